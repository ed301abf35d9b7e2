#pragma once
// What the platform parts of the file replacement (AtomicFile_posix.cpp, AtomicFile_win.cpp)
// give the part they share (AtomicFile.cpp): one file's replacement in its steps, and the look
// through a folder for what interrupted replacements left behind.

#include "core/AtomicFile.h"

#include <memory>
#include <vector>

namespace Files::Platform {

// One file's replacement. Prepare does everything before the rename, content written and synced
// (signature: what leftovers of this path begin with); Commit renames (and with syncFolder,
// syncs the folder); Abandon removes a prepared new file.
class FileReplacement {
public:
    virtual ~FileReplacement() = default;
    virtual ReplaceResult Prepare(const QByteArray& content, const Signature& signature, Existing existing,
                                  Leftovers leftovers) = 0;
    virtual ReplaceResult Commit(bool syncFolder) = 0;
    virtual void Abandon() = 0;
    // Syncs the folder after renames committed without it; where a rename is durable by itself
    // there is nothing to do.
    virtual ReplaceResult SyncFolder() = 0;
    // Whether other's file lies in the same folder as this one's: one sync serves both.
    virtual bool SameFolderAs(const FileReplacement& other) const = 0;
};

// The replacement of the file at path.
std::unique_ptr<FileReplacement> NewReplacement(const QString& path);

// The result of a Commit of a replacement that was never prepared.
ReplaceResult NotPrepared();

// Commits prepared replacements all or none, as CommitReplacements tells; every one of them
// ends renamed or abandoned.
ReplaceResult CommitTogether(const std::vector<FileReplacement*>& replacements, qsizetype* failedIndex,
                             qsizetype* inPlace);

// FinishInterruptedCommit for the first path's folder and file name.
Interrupted FinishInterruptedIn(const QString& folder, const QString& firstFileName, const Signature& signature);

// InspectTarget.
TargetState Inspect(const QString& path, const Signature& signature);

// Removes, from folder, the files of interrupted replacements of any of fileNames.
void RemoveLeftoversIn(const QString& folder, const QStringList& fileNames, const Signature& signature);

}  // namespace Files::Platform
