#pragma once
// A folder of the program's own inside a folder the user chose: the thumbnails beside a page.
// The user's folder is opened once, by its path, and must exist; the folder inside it is
// opened (or made) by its name only, never through a symbolic link, and only when it is a
// folder of this user. Every file of it is then reached through that open folder: a link put
// in its place, or the folder moved meanwhile, leads nothing elsewhere. Only regular files of
// this user are ever removed from it.
//
// POSIX: descriptors and the *at calls (OwnFolder_posix.cpp). Windows: paths, with reparse
// points (links, junctions) refused (OwnFolder_win.cpp).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Files {

class OwnFolder {
public:
    enum class State {
        Open,           // ready for use
        Missing,        // not there, and not to be made
        ParentMissing,  // the user's folder is not there or is not a folder (Error says which)
        SymbolicLink,   // a symbolic link (or another kind of reparse point) stands at the name
        NotAFolder,     // something that is not a folder stands at the name
        NotOwned,       // a folder of another user
        Failed,         // the system refused to make or open it: Error
    };

    // What Write did. Error is the system's error number of the call that failed (errno, or on
    // Windows GetLastError()'s value, a full disk given as ENOSPC).
    struct WriteResult {
        int Error = 0;
        bool Abandoned = false;  // abandon said true: nothing was left in the folder
        bool Ok() const { return Error == 0 && !Abandoned; }
    };

    OwnFolder();
    ~OwnFolder();
    OwnFolder(OwnFolder&& other) noexcept;
    OwnFolder& operator=(OwnFolder&& other) noexcept;
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;

    // Opens the folder called name (one name, no separator) inside parent, the user's folder
    // given by its path. With create, the folder is made when it is missing; parent never is.
    static OwnFolder Open(const QString& parent, const QString& name, bool create);

    State Status() const;
    bool IsOpen() const { return Status() == State::Open; }
    int Error() const;
    // The folder's path, parent and name, with a trailing separator.
    QString Path() const;
    // The folder was made by this Open.
    bool Created() const;

    // The last count bytes of the regular file name of the folder (a link is not followed);
    // empty when there is no such file or it is shorter. Safe from several threads at once,
    // as every call below but RemoveIfEmpty.
    QByteArray Tail(const QString& name, qint64 count) const;

    // Writes content to a new file named "." + name + "." + eight lower-case hexadecimal
    // digits + ".part" until it is complete, synced to the disk with sync, and,
    // unless abandon (asked once it is written) says true, renames it to name, replacing what
    // stands there. On failure or when abandoned the new file is removed again.
    WriteResult Write(const QString& name, const QByteArray& content, bool sync,
                      const std::function<bool()>& abandon = {}) const;

    // Write in two steps, for many files that are put on disk together before any of them is
    // put in place: WriteAside writes content to a new file named as Write names it, synced
    // with sync, and tells its name in *temporary; PutInPlace renames it to name, replacing what
    // stands there (the system's error number, 0 on success); Discard removes it. On failure
    // WriteAside leaves nothing behind.
    WriteResult WriteAside(const QString& name, const QByteArray& content, bool sync, QString* temporary) const;
    int PutInPlace(const QString& temporary, const QString& name) const;
    void Discard(const QString& temporary) const;
    // Puts on disk everything written to the file system the folder is on, the files written
    // aside without a sync of their own among it (Linux: syncfs). The system's error number, 0
    // on success; ENOSYS where the system has no such call, whose files must each be synced.
    int SyncFileSystem() const;
    // Whether SyncFileSystem does: else every file written aside must be synced by itself.
    static bool SyncsFileSystem();

    // Whether name is a regular file of the folder (a link is not followed) that holds exactly
    // content: a file that need not be written again.
    bool Holds(const QString& name, const QByteArray& content) const;

    // The names in the folder, "." and ".." left out.
    QStringList Names() const;
    // Removes name when it is a regular file of this user (a link, a folder, a device, a FIFO
    // or another's file stays). False when nothing was removed.
    bool RemoveFile(const QString& name) const;
    // Syncs the folder (the names renamed into it) and, when it was made by Open, the parent
    // folder (the folder's own name). The system's error number, 0 when both succeeded.
    int Sync() const;
    // Removes the folder when it is empty and still the very folder that was opened; it is
    // closed then. False when it stays.
    bool RemoveIfEmpty();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace Files
