// The program's own folder on POSIX systems: the user's folder and the own folder inside it are
// held open as descriptors, and every file is reached relative to the own folder's.

#include "core/OwnFolder.h"

#include <QFile>
#include <QRandomGenerator>

#include <atomic>
#include <utility>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Files {

namespace {

// Bounds the search for a free temporary name: only EEXIST leads to another try, and after the
// last one that error is reported.
constexpr int MaxNameTries = 16;

// close may overwrite errno; putting it back lets a caller clean up after a failure and still read
// the number of that failure.
int CloseKeepingErrno(int fd)
{
    const int saved = errno;
    const int result = ::close(fd);
    errno = saved;
    return result;
}

QByteArray Encoded(const QString& name)
{
    return QFile::encodeName(name);
}

}  // namespace

// The descriptors alone do not tell whether the folder may be used: with NotOwned, Folder is open
// all the same. The methods therefore ask IsOpen, which goes by State.
struct OwnFolder::Impl {
    OwnFolder::State State = OwnFolder::State::Failed;
    int Error = 0;
    QString Path;
    QString Name;
    bool Created = false;
    // Kept after Open because Sync and RemoveIfEmpty need the parent: the folder's own name is an
    // entry there.
    int Parent = -1;
    int Folder = -1;
    // Device and inode identify the folder that was opened, whatever its name leads to later;
    // RemoveIfEmpty compares them.
    dev_t Device = 0;
    ino_t Inode = 0;

    // Also closes what an Open that failed halfway had opened, so the failure paths there simply
    // return.
    ~Impl()
    {
        if (Folder >= 0)
            ::close(Folder);
        if (Parent >= 0)
            ::close(Parent);
    }
};

OwnFolder::OwnFolder() = default;
OwnFolder::~OwnFolder() = default;
// Moving hands over the Impl and its descriptors; the object moved from has none and answers as
// Failed with EBADF.
OwnFolder::OwnFolder(OwnFolder&& other) noexcept = default;
OwnFolder& OwnFolder::operator=(OwnFolder&& other) noexcept = default;

// Opens the parent by path, makes the folder if asked, then opens it by name relative to the
// parent and checks type and owner on the open descriptor. Whatever happens, the result has an
// Impl: a failure is told by Status and Error, and State becomes Open only after the last check.
OwnFolder OwnFolder::Open(const QString& parent, const QString& name, bool create)
{
    OwnFolder folder;
    folder.m_impl = std::make_unique<Impl>();
    Impl& d = *folder.m_impl;
    d.Name = name;
    d.Path = parent + (parent.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + name + QLatin1Char('/');
    const auto fail = [&d](State state, int error) {
        d.State = state;
        d.Error = error;
        return;
    };
    // A slash or ".." would lead out of the parent and "." would be the parent itself, so the name
    // is refused before the disk is touched.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String("..")) {
        fail(State::Failed, EINVAL);
        return folder;
    }
    // The user's folder: followed as the user named it, but never made.
    d.Parent = ::open(Encoded(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d.Parent < 0) {
        fail(State::ParentMissing, errno);
        return folder;
    }
    const QByteArray own = Encoded(name);
    if (create) {
        // EEXIST is no failure: what stands at the name is judged by the openat below. Created
        // stays false then, so Sync leaves the parent alone. The umask narrows the mode 0777.
        if (::mkdirat(d.Parent, own.constData(), 0777) == 0)
            d.Created = true;
        else if (errno != EEXIST) {
            fail(State::Failed, errno);
            return folder;
        }
    }
    d.Folder = ::openat(d.Parent, own.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (d.Folder < 0) {
        // Saved because the fstatat below may change errno. That call only sorts out the reason: a
        // link or a plain file gets its own state, while a real folder that may not be read stays
        // Failed with the EACCES of openat.
        const int error = errno;
        struct stat info {};
        if (::fstatat(d.Parent, own.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            fail(errno == ENOENT ? State::Missing : State::Failed, errno);
        else if (S_ISLNK(info.st_mode))
            fail(State::SymbolicLink, ELOOP);
        else if (!S_ISDIR(info.st_mode))
            fail(State::NotAFolder, ENOTDIR);
        else
            fail(State::Failed, error);
        return folder;
    }
    // Asked of the descriptor, not of the name, so type, owner and identity belong to the very
    // folder that was opened even if the name changes meanwhile.
    struct stat info {};
    if (::fstat(d.Folder, &info) != 0) {
        fail(State::Failed, errno);
        return folder;
    }
    if (!S_ISDIR(info.st_mode)) {
        fail(State::NotAFolder, ENOTDIR);
        return folder;
    }
    if (info.st_uid != ::geteuid()) {
        fail(State::NotOwned, EPERM);
        return folder;
    }
    d.Device = info.st_dev;
    d.Inode = info.st_ino;
    d.State = State::Open;
    d.Error = 0;
    return folder;
}

OwnFolder::State OwnFolder::Status() const
{
    // A default-constructed or moved-from object has no Impl and counts as Failed.
    return m_impl ? m_impl->State : State::Failed;
}

int OwnFolder::Error() const
{
    return m_impl ? m_impl->Error : EBADF;
}

QString OwnFolder::Path() const
{
    return m_impl ? m_impl->Path : QString();
}

bool OwnFolder::Created() const
{
    return m_impl && m_impl->Created;
}

// Reads from the end by the size fstat gives: for 1000 bytes and a count of 100 the first pread
// starts at 900, and after 40 bytes the next starts at 940. Each call opens a descriptor of its
// own, so threads share no read position.
QByteArray OwnFolder::Tail(const QString& name, qint64 count) const
{
    if (!IsOpen() || count <= 0)
        return QByteArray();
    // Not blocking: a FIFO of that name must not hold the reader.
    const int fd = ::openat(m_impl->Folder, Encoded(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    QByteArray tail;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= count) {
        tail.resize(qsizetype(count));
        qint64 got = 0;
        while (got < count) {
            const ssize_t n = ::pread(fd, tail.data() + got, size_t(count - got), off_t(info.st_size - count + got));
            if (n < 0 && errno == EINTR)
                continue;
            // 0 means the file became shorter after fstat. As with an error, the partial tail is
            // dropped below: the caller gets count bytes or none.
            if (n <= 0)
                break;
            got += n;
        }
        if (got != count)
            tail.clear();
    }
    ::close(fd);
    return tail;
}

// Joins WriteNew and PutInPlace, with abandon asked between them, when the content is whole but
// nothing has changed at name. An early return leaves the clean-up to file's destructor.
OwnFolder::WriteResult OwnFolder::Write(const QString& name, const QByteArray& content, bool sync,
                                        const std::function<bool()>& abandon) const
{
    NewFile file;
    WriteResult result = WriteNew(name, content, sync, &file);
    if (!result.Ok())
        return result;
    if (abandon && abandon()) {
        file.Discard();
        result.Abandoned = true;
        return result;
    }
    result.Error = PutInPlace(file, name);
    return result;
}

namespace {

// A name of Write's pattern for the new file of name: "." + name + "." + eight lower-case
// hexadecimal digits + ".part".
QString TemporaryName(const QString& name)
{
    // Zeros pad the number to eight digits: for a.jpg and 0x1a2b the name is .a.jpg.00001a2b.part.
    return QLatin1Char('.') + name + QLatin1Char('.') +
           QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')) +
           QStringLiteral(".part");
}

// Writes all of content to fd, and syncs it with sync: 0, or the system's error number.
int WriteAll(int fd, const QByteArray& content, bool sync)
{
    const char* data = content.constData();
    qint64 left = content.size();
    // write may take only a part: of 10000 bytes with 4096 taken, the next round offers the 5904
    // left. Empty content skips the loop and leaves a file of 0 bytes.
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC;  // a write that writes nothing and tells no reason: the disk takes no more
        data += n;
        left -= n;
    }
    // fdatasync covers the content and the size needed to read it back, not the file's name in the
    // folder; that is what OwnFolder::Sync is for.
    if (sync && ::fdatasync(fd) != 0)
        return errno;
    return 0;
}

#ifdef O_TMPFILE
// How an unnamed file is given a name: by its descriptor (AT_EMPTY_PATH, which needs the right to
// search any folder) or through its link in /proc. Found with the first file and kept.
std::atomic<int> g_linkByDescriptor{-1};

// g_linkByDescriptor is -1 until a link succeeds, then 1 for the descriptor way or 0 for /proc,
// where the first way is no longer tried. Threads that race here merely try both ways again, so
// relaxed order is enough.
int LinkUnnamed(int fd, int folder, const QByteArray& name)
{
    if (g_linkByDescriptor.load(std::memory_order_relaxed) != 0) {
        if (::linkat(fd, "", folder, name.constData(), AT_EMPTY_PATH) == 0) {
            g_linkByDescriptor.store(1, std::memory_order_relaxed);
            return 0;
        }
        // These two errors can mean that the right is lacking, so /proc is tried. Others go back
        // at once, EEXIST among them, which PutInPlace acts on.
        if (errno != ENOENT && errno != EPERM)
            return errno;
    }
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    // The entry in /proc is a symbolic link; without AT_SYMLINK_FOLLOW the call would try to link
    // that entry instead of the open file.
    if (::linkat(AT_FDCWD, self.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW) != 0)
        return errno;
    g_linkByDescriptor.store(0, std::memory_order_relaxed);
    return 0;
}
#endif

}  // namespace

OwnFolder::NewFile::~NewFile()
{
    Discard();
}

OwnFolder::NewFile::NewFile(NewFile&& other) noexcept
    : m_folder(std::exchange(other.m_folder, nullptr)), m_descriptor(std::exchange(other.m_descriptor, -1)),
      m_temporary(std::move(other.m_temporary))
{
    // A moved-from QString need not be empty, and a name left here would make Named() true for a
    // file that has been handed over.
    other.m_temporary.clear();
}

OwnFolder::NewFile& OwnFolder::NewFile::operator=(NewFile&& other) noexcept
{
    // Without this test, moving a file onto itself would discard it first.
    if (this != &other) {
        Discard();
        m_folder = std::exchange(other.m_folder, nullptr);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_temporary = std::move(other.m_temporary);
        other.m_temporary.clear();
    }
    return *this;
}

// Closing the descriptor is enough to drop an unnamed file; a named one is also unlinked. The
// fields are reset, so a second call, such as the destructor's, does nothing.
void OwnFolder::NewFile::Discard()
{
    if (m_descriptor >= 0)
        CloseKeepingErrno(m_descriptor);
    if (m_folder && !m_temporary.isEmpty())
        m_folder->Discard(m_temporary);
    m_folder = nullptr;
    m_descriptor = -1;
    m_temporary.clear();
}

// Whatever file held before is discarded first. It is filled only after the content is written
// completely, so a failure leaves it empty.
OwnFolder::WriteResult OwnFolder::WriteNew(const QString& name, const QByteArray& content, bool sync,
                                           NewFile* file, bool named) const
{
    *file = NewFile();
    WriteResult result;
    if (!IsOpen()) {
        result.Error = Error() != 0 ? Error() : EBADF;
        return result;
    }
#ifdef O_TMPFILE
    // Unnamed: made without the folder's lock, which every name made or changed in the folder
    // takes in turn; the name is given once, when the file is whole.
    const int fd = named ? -1 : ::openat(m_impl->Folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // When openat failed, its errno is read below this block to choose between giving up and a
    // named file, so no other call may come between.
    if (fd >= 0) {
        result.Error = WriteAll(fd, content, sync);
        if (result.Error != 0) {
            CloseKeepingErrno(fd);  // an unnamed file is gone with its last descriptor
            return result;
        }
        // The descriptor stays open on purpose: closing it now would delete the file, which has no
        // name yet.
        file->m_folder = this;
        file->m_descriptor = fd;
        return result;
    }
    // Without O_TMPFILE in the kernel (EISDIR) or the file system (EOPNOTSUPP), a named file.
    if (!named && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        result.Error = errno;
        return result;
    }
#endif
    QString temporary;
    result = WriteAside(name, content, sync, &temporary);
    if (result.Ok()) {
        file->m_folder = this;
        file->m_temporary = temporary;
    }
    return result;
}

// Takes over file in every case: it is empty on return, whether its content reached name or was
// removed.
int OwnFolder::PutInPlace(NewFile& file, const QString& name) const
{
    if (file.IsEmpty())
        return EBADF;
    if (!IsOpen()) {
        file.Discard();
        return Error() != 0 ? Error() : EBADF;
    }
    if (file.Named()) {
        // The name is taken out first so that Discard only resets the object; otherwise it would
        // unlink the file about to be renamed.
        const QString temporary = std::exchange(file.m_temporary, QString());
        file.Discard();
        const int error = PutInPlace(temporary, name);
        if (error != 0)
            Discard(temporary);
        return error;
    }
    int error = 0;
#ifdef O_TMPFILE
    const int folder = m_impl->Folder;
    const QByteArray own = Encoded(name);
    // Taken out before Discard, which would close it and lose the unnamed file before it is
    // linked.
    const int fd = std::exchange(file.m_descriptor, -1);
    file.Discard();
    // linkat never replaces an existing name. A free name is thus filled in one step, and EEXIST
    // leads to the detour through a temporary name and a rename.
    error = LinkUnnamed(fd, folder, own);
    if (error == EEXIST) {
        // Something stands at the name (a file cut short, say): the new file gets a temporary
        // name first and replaces it by a rename, as one in a single step.
        error = 0;
        QString temporary;
        for (int attempt = 0; attempt < MaxNameTries; ++attempt) {
            temporary = TemporaryName(name);
            error = LinkUnnamed(fd, folder, Encoded(temporary));
            if (error != EEXIST)
                break;
        }
        if (error == 0) {
            error = PutInPlace(temporary, name);
            if (error != 0)
                Discard(temporary);
        }
    }
    // close reports what a network file system could not write back: then the name goes again.
    if (::close(fd) != 0 && errno != EINTR && error == 0) {
        // Taken before unlinkat can change errno.
        error = errno;
        ::unlinkat(folder, own.constData(), 0);
    }
#else
    // Without O_TMPFILE, WriteNew gives each file a temporary name, so one without a name cannot
    // be put in place here.
    file.Discard();
    error = EBADF;
#endif
    return error;
}

OwnFolder::WriteResult OwnFolder::WriteAside(const QString& name, const QByteArray& content, bool sync,
                                             QString* temporary) const
{
    WriteResult result;
    if (!IsOpen()) {
        result.Error = Error() != 0 ? Error() : EBADF;
        return result;
    }
    const int folder = m_impl->Folder;
    QString candidate;
    int fd = -1;
    for (int attempt = 0; attempt < MaxNameTries && fd < 0; ++attempt) {
        candidate = TemporaryName(name);
        // O_EXCL makes the call fail with EEXIST if anything stands at the name, even a link, so
        // no existing file is written over; the loop then draws another name.
        fd = ::openat(folder, Encoded(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        result.Error = errno;
        return result;
    }
    // The error is kept rather than returned at once, because the descriptor must be closed and
    // the partial file removed first.
    int error = WriteAll(fd, content, sync);
    // close reports what a network file system could not write back.
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error != 0) {
        Discard(candidate);
        result.Error = error;
        return result;
    }
    *temporary = candidate;
    return result;
}

// The rename swaps the entry in one step: a reader finds the old file or the new one, and a link
// at name is itself replaced, not followed. On failure the temporary file stays, and the caller
// has to discard it.
int OwnFolder::PutInPlace(const QString& temporary, const QString& name) const
{
    if (!IsOpen())
        return Error() != 0 ? Error() : EBADF;
    if (::renameat(m_impl->Folder, Encoded(temporary).constData(), m_impl->Folder, Encoded(name).constData()) != 0)
        return errno;
    return 0;
}

void OwnFolder::Discard(const QString& temporary) const
{
    if (IsOpen())
        ::unlinkat(m_impl->Folder, Encoded(temporary).constData(), 0);
}

int OwnFolder::SyncFileSystem() const
{
    if (!IsOpen())
        return Error() != 0 ? Error() : EBADF;
#ifdef __linux__
    // Any descriptor on the file system serves to name it; the folder's is at hand.
    if (::syncfs(m_impl->Folder) != 0)
        return errno;
    return 0;
#else
    return ENOSYS;
#endif
}

bool OwnFolder::SyncsFileSystem()
{
#ifdef __linux__
    return true;
#else
    return false;
#endif
}

// Type, owner and size are compared before any byte is read, so a file of another length costs
// only the open and fstat. Another user's file counts as not held even with equal bytes.
bool OwnFolder::Holds(const QString& name, const QByteArray& content) const
{
    if (!IsOpen())
        return false;
    // Not blocking: a FIFO of that name must not hold the reader.
    const int fd = ::openat(m_impl->Folder, Encoded(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool same = false;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
        && qint64(info.st_size) == content.size()) {
        QByteArray held(content.size(), Qt::Uninitialized);
        qint64 got = 0;
        while (got < held.size()) {
            const ssize_t n = ::pread(fd, held.data() + got, size_t(held.size() - got), off_t(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        // A file cut short during the reading fails the first test. Empty content skips the loop
        // and matches an empty file.
        same = got == held.size() && held == content;
    }
    ::close(fd);
    return same;
}

// The duplicated descriptor shares its read position with the folder's, so without rewinddir a
// second listing would start where the first ended. An empty list can also mean that the folder is
// not open or could not be listed.
QStringList OwnFolder::Names() const
{
    QStringList names;
    if (!IsOpen())
        return names;
    // The listing gets a descriptor of its own: closedir closes it, and reading moves its offset.
    const int fd = ::fcntl(m_impl->Folder, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return names;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        CloseKeepingErrno(fd);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names << name;
    }
    ::closedir(dir);
    return names;
}

// The entry itself is looked at, so a link shows as a link and is left alone, whatever it points
// to.
bool OwnFolder::RemoveFile(const QString& name) const
{
    if (!IsOpen())
        return false;
    const QByteArray own = Encoded(name);
    struct stat info {};
    if (::fstatat(m_impl->Folder, own.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid())
        return false;
    return ::unlinkat(m_impl->Folder, own.constData(), 0) == 0;
}

int OwnFolder::Sync() const
{
    if (!IsOpen())
        return Error() != 0 ? Error() : EBADF;
    if (::fsync(m_impl->Folder) != 0)
        return errno;
    // The folder's own name is an entry of the parent, so a newly made folder needs this second
    // sync to last.
    if (m_impl->Created && ::fsync(m_impl->Parent) != 0)
        return errno;
    return 0;
}

bool OwnFolder::RemoveIfEmpty()
{
    if (!IsOpen() || !Names().isEmpty())
        return false;
    Impl& d = *m_impl;
    const QByteArray own = Encoded(d.Name);
    struct stat info {};
    // Removal goes by name, and the name may lead elsewhere by now: if the folder was moved and
    // another put in its place, device or inode differ and that one stays.
    if (::fstatat(d.Parent, own.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_dev != d.Device || info.st_ino != d.Inode)
        return false;
    // AT_REMOVEDIR makes this an rmdir, which refuses a folder that holds anything: a file added
    // since Names was asked, or one it could not list, keeps the folder in place.
    if (::unlinkat(d.Parent, own.constData(), AT_REMOVEDIR) != 0)
        return false;
    ::close(d.Folder);
    // Reset so that ~Impl does not close the number again, which may belong to another file by
    // then.
    d.Folder = -1;
    // Error stays 0 here, which is why the calls that return an error number give EBADF for a
    // closed folder instead of a 0 that would read as success.
    d.State = State::Missing;
    return true;
}

}  // namespace Files
