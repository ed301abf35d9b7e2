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

    // Writes content to a new file (WriteNew: unnamed where the file system allows it, else
    // named "." + name + "." + eight lower-case hexadecimal digits + ".part") until it is
    // complete, synced to the disk with sync, and, unless abandon (asked once it is written)
    // says true, puts it in place under name, replacing what stands there. On failure or when
    // abandoned the new file is removed again.
    WriteResult Write(const QString& name, const QByteArray& content, bool sync,
                      const std::function<bool()>& abandon = {}) const;

    // A file written into the folder (WriteNew) that is not in place yet. Where the file system
    // allows it (Linux's O_TMPFILE) it has no name at all until PutInPlace gives it its own, so
    // that nobody ever sees it and a program killed meanwhile leaves nothing, and making it
    // takes no lock of the folder; elsewhere it has a temporary name as WriteAside gives it.
    // One that goes out of scope before it is put in place is discarded.
    class NewFile {
    public:
        NewFile() = default;
        ~NewFile();
        NewFile(NewFile&& other) noexcept;
        NewFile& operator=(NewFile&& other) noexcept;
        NewFile(const NewFile&) = delete;
        NewFile& operator=(const NewFile&) = delete;

        bool IsEmpty() const { return m_folder == nullptr; }
        // The file has a temporary name in the folder (no unnamed files there).
        bool Named() const { return !m_temporary.isEmpty(); }

    private:
        friend class OwnFolder;
        void Discard();

        const OwnFolder* m_folder = nullptr;
        int m_descriptor = -1;  // POSIX: the file, open (unnamed or not)
        QString m_temporary;    // its temporary name when it has one
    };

    // Writes content to a new file of the folder as NewFile says (name gives the temporary name
    // its pattern), synced to the disk with sync. An unnamed file holds a descriptor until it is
    // put in place: with named, the file gets its temporary name at once and holds none. On
    // failure nothing is left and file is empty. The folder must outlive file.
    WriteResult WriteNew(const QString& name, const QByteArray& content, bool sync, NewFile* file,
                         bool named = false) const;
    // Gives file the name name, replacing what stands there: the system's error number, 0 on
    // success. file is empty after, and on failure nothing of it is left.
    int PutInPlace(NewFile& file, const QString& name) const;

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
