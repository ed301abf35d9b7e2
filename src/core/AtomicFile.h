#pragma once
// Replacing a file whole and durably. The new content goes into a file of its own in the same
// folder, which is written, synced and closed with every result checked, and only then renamed
// over the old file; the folder is synced after the rename. Any failure before the rename
// leaves the old file as it was and removes the new one. The platform parts are
// AtomicFile_posix.cpp and AtomicFile_win.cpp.
//
// What stands at the path is never followed: a symbolic link, a folder, a FIFO, a device or a
// socket there is refused, and so is a file of another user. Which regular files of the user's
// own may be replaced is the caller's choice (Existing). What stands there is looked at through
// the folder, opened once, and looked at again just before the rename, so that what was
// checked is what is replaced.

#include "core/FileSignature.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <vector>

namespace Files {

// Which file standing at the path a replacement may replace (nothing standing there is always
// fine). Own: a regular file of this user whose content begins with the signature, one that
// this program wrote. AnyRegular: any regular file of this user, once the user has agreed.
enum class Existing { Own, AnyRegular };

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
    SyncFolder,      // the new file is in place, but the folder's change is not known to be on disk
    NotRegularFile,  // a symbolic link, a folder, a FIFO, a device or a socket stands at the path
    OtherOwner,      // the file at the path belongs to another user
    NotOwnFile,      // the file at the path was not written by this program (Existing::Own)
    Journal          // the record that puts several files in place all or none could not be made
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

// Replaces the file at path with content, when what stands there may be replaced by existing
// (else NotRegularFile, OtherOwner or NotOwnFile, with the path untouched). Before the new file
// is made, what an interrupted replacement of the same path left behind is removed (by the rule
// below); signature is the start that every content ever written to this path has in common,
// which also tells a file of this program under Existing::Own.
ReplaceResult ReplaceFile(const QString& path, const QByteArray& content, const Signature& signature,
                          Existing existing);

// What stands at a path, for asking the user before a replacement: reads no more of a file
// than the signature's length and follows no link.
enum class Target {
    Missing,     // nothing (nor the folder)
    Own,         // a regular file of this user that begins with the signature
    Foreign,     // a regular file of this user that does not (or cannot be read)
    NotRegular,  // a symbolic link, a folder, a FIFO, a device or a socket
    OtherOwner,  // a regular file of another user
    Unknown      // could not be examined: Error
};
struct TargetState {
    Target Kind = Target::Unknown;
    int Error = 0;  // errno (GetLastError() on Windows) for Unknown
};
TargetState InspectTarget(const QString& path, const Signature& signature);

// Whether a replacement's Prepare looks through its folder for what interrupted replacements
// of its path left behind, or leaves that to a RemoveLeftovers of its whole batch made before.
enum class Leftovers { Remove, RemovedBefore };

// Removes what interrupted replacements of any of paths left behind (by the rule below) with
// one look through each of their folders: for a batch of replacements prepared with
// Leftovers::RemovedBefore, in a folder that a look for each path would read through as many
// times as there are paths. Nothing here can fail a replacement.
void RemoveLeftovers(const QStringList& paths, const Signature& leftoverSignature);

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
    // existing: as for ReplaceFile, checked here and again at the Commit.
    ReplaceResult Prepare(const QString& path, const QByteArray& content, const Signature& signature,
                          Existing existing, Leftovers leftovers = Leftovers::Remove);
    bool IsPrepared() const;
    // syncFolder off leaves the folder's sync to the caller (CommitReplacements syncs each
    // folder once, after all the renames).
    ReplaceResult Commit(bool syncFolder = true);
    // Removes the new file of a prepared replacement; the path stays as it was.
    void Abandon();

    struct Impl;

private:
    friend ReplaceResult CommitReplacements(std::vector<PreparedReplacement>&, qsizetype*, qsizetype*);
    std::unique_ptr<Impl> m_impl;
};

// Commits prepared replacements all or none. On POSIX systems, with the files in one folder
// that takes hard links: each file that stands at a path is first linked to a backup name
// (BackupFileName), and a journal (JournalFileName of the first path) naming every path, its
// new file and its backup is written and synced with the folder; then the renames, the
// folder's sync, and the backups and the journal go. A rename that fails puts every backup back
// and removes the new files: *failedIndex is its index and *inPlace 0. A process killed or a
// machine stopped after the journal is on disk is finished by FinishInterruptedCommit. A
// failed sync of the folder after the renames gives SyncFolder with *inPlace every one (the
// journal stays for FinishInterruptedCommit). Elsewhere (Windows, a file system without hard
// links, files in several folders) the renames run one after the other and stop at the first
// that fails, the ones before it in place (*inPlace).
ReplaceResult CommitReplacements(std::vector<PreparedReplacement>& replacements, qsizetype* failedIndex,
                                 qsizetype* inPlace = nullptr);

// What FinishInterruptedCommit found beside firstPath.
enum class Interrupted {
    None,        // no journal of it
    Finished,    // a journal, carried out to its end: every new file it names is in place
    RolledBack,  // a journal of a failed commit, carried out: every earlier file is back
    Unreadable   // a journal that does not read as one, left as it is
};
// Finishes what a commit of several replacements, the first at firstPath, left when its process
// ended after its journal was on disk: the new files still standing beside their paths are put
// in place, then the backups and the journal go. Touches only regular files of this user of the
// patterns of PartialFileName, BackupFileName and JournalFileName (new files only when they begin
// with signature), by name within the folder, never through a link. To be run before the
// leftovers of the same paths are removed, which would take the new files away; no other
// replacement of these paths may run meanwhile. Nothing here fails a replacement.
Interrupted FinishInterruptedCommit(const QString& firstPath, const Signature& signature);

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

// The names of a commit's backups and journal, made as PartialFileName's with suffixes of their
// own. A backup that no journal names and that is a link of its file itself holds nothing the
// file does not, and goes with the leftovers.
inline constexpr QLatin1StringView BackupSuffix{".quillory-backup"};
inline constexpr QLatin1StringView JournalSuffix{".quillory-journal"};
QString BackupFileName(const QString& fileName, quint32 nonce);
bool IsBackupFileNameOf(const QString& candidate, const QString& fileName);
QString JournalFileName(const QString& firstFileName, quint32 nonce);
bool IsJournalFileNameOf(const QString& candidate, const QString& firstFileName);
bool IsLeftoverContent(const QByteArray& head, qint64 size, const Signature& leftoverSignature);

}  // namespace Files
