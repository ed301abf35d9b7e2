#pragma once
// Replacing a file whole and durably. The new content goes into a file of its own in the same
// folder, which is written, synced and closed with every result checked, and only then renamed
// over the old file; the folder is synced after the rename. Any failure before the rename
// leaves the old file as it was and removes the new one. The platform parts are
// AtomicFile_posix.cpp and AtomicFile_win.cpp.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <vector>

namespace Files {

// The step of a replacement that failed.
enum class ReplaceStep {
    None,
    OpenFolder,      // the folder of the path could not be opened
    InspectPath,     // what stands at the path could not be examined
    WriteProtected,  // the file at the path may not be written by this user
    CreateNew,       // no new file could be made in the folder (not CreateFile: a macro of Windows)
    Write,
    Sync,            // the new file's content could not be put on disk
    Close,
    Rename,          // the new file could not be put in the old one's place
    SyncFolder       // the new file is in place, but the folder's change is not known to be on disk
};

// What stands at the path after a replacement that did not succeed (or a write that was
// never tried).
enum class PathState {
    EarlierFileKept,  // the file that stood at the path is there as it was
    NothingBefore,    // nothing stood at the path, and nothing was put there
    FolderGone,       // the folder is no longer where it was: nothing can be said of the file
    NewFileInPlace,   // the new content stands at the path, but is not known to be on disk
    Unknown           // could not be established
};

struct ReplaceResult {
    ReplaceStep FailedStep = ReplaceStep::None;
    int Error = 0;          // the operating system's error number (errno, or GetLastError())
    QString SystemReason;   // the operating system's description of Error
    PathState State = PathState::Unknown;  // after a failure

    bool Ok() const { return FailedStep == ReplaceStep::None; }
    // What failed and why, for the user: "<step>: <system reason>".
    QString Reason() const;
};

// Replaces the file at path with content. A symbolic link at path stays, and the file it
// leads to is replaced. Before the new file is made, what an interrupted replacement of the
// same path left behind is removed (by the rule below); leftoverSignature is the start that
// every content ever written to this path has in common.
ReplaceResult ReplaceFile(const QString& path, const QByteArray& content,
                          const QByteArray& leftoverSignature);

// Whether a replacement's Prepare looks through its folder for what interrupted replacements
// of its path left behind, or leaves that to a RemoveLeftovers of its whole batch made before.
enum class Leftovers { Remove, RemovedBefore };

// Removes what interrupted replacements of any of paths left behind (by the rule below) with
// one look through each of their folders: for a batch of replacements prepared with
// Leftovers::RemovedBefore, in a folder that a look for each path would read through as many
// times as there are paths. Nothing here can fail a replacement.
void RemoveLeftovers(const QStringList& paths, const QByteArray& leftoverSignature);

// A replacement in two steps, for files that must all be put in place or none: Prepare does
// everything ReplaceFile does before the rename (the checks of the path, the new file written,
// synced and closed beside it), Commit the rename and the folder's sync. Until Commit, the file
// at the path is untouched; a replacement that is destroyed without its Commit removes its new
// file. The folder of a prepared replacement should not be moved before its Commit.
class PreparedReplacement {
public:
    PreparedReplacement();
    ~PreparedReplacement();
    PreparedReplacement(PreparedReplacement&&) noexcept;
    PreparedReplacement& operator=(PreparedReplacement&&) noexcept;

    // The result of a failed Prepare has the state of the path, which is then untouched.
    ReplaceResult Prepare(const QString& path, const QByteArray& content, const QByteArray& leftoverSignature,
                          Leftovers leftovers = Leftovers::Remove);
    bool IsPrepared() const;
    // syncFolder off leaves the folder's sync to the caller (CommitReplacements syncs each
    // folder once, after all the renames).
    ReplaceResult Commit(bool syncFolder = true);
    // Removes the new file of a prepared replacement; the path stays as it was.
    void Abandon();

    struct Impl;

private:
    friend ReplaceResult CommitReplacements(std::vector<PreparedReplacement>&, qsizetype*);
    std::unique_ptr<Impl> m_impl;
};

// Commits prepared replacements in their order, then syncs their folders. Stops at the first
// rename that fails: *failedIndex is its index (the ones before it are in place, the ones after
// it are abandoned). A failed sync of a folder gives SyncFolder with *failedIndex the first
// replacement in that folder.
ReplaceResult CommitReplacements(std::vector<PreparedReplacement>& replacements, qsizetype* failedIndex);

// What stands at a path that nothing was written to: EarlierFileKept when something is there,
// NothingBefore when nothing is.
PathState UntouchedPathState(const QString& path);

// The rule by which the files of interrupted replacements are recognised, and nothing else:
//  - the name is the one PartialFileName makes for this file name: "." + the file name (cut
//    at the end when the whole would be too long for a file system) + "." + eight lower-case
//    hexadecimal digits + ".quillory-partial";
//  - it is a regular file (no link, no folder) of the user who replaces;
//  - its content is a start of leftoverSignature, or begins with all of it (a replacement
//    stopped at any point has written some start of the content); with an empty signature
//    nothing counts as a leftover;
//  - no replacement that is still running holds it: a running one keeps a lock on its file
//    until its rename is done.
inline constexpr QLatin1StringView PartialSuffix{".quillory-partial"};
QString PartialFileName(const QString& fileName, quint32 nonce);
bool IsPartialFileNameOf(const QString& candidate, const QString& fileName);
bool IsLeftoverContent(const QByteArray& head, qint64 size, const QByteArray& leftoverSignature);

}  // namespace Files
