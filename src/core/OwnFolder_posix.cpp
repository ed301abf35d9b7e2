// The program's own folder on POSIX systems: the user's folder and the own folder inside it are
// held open as descriptors, and every file is reached relative to the own folder's.

#include "core/OwnFolder.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Files {

namespace {

constexpr int MaxNameTries = 16;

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

struct OwnFolder::Impl {
    OwnFolder::State State = OwnFolder::State::Failed;
    int Error = 0;
    QString Path;
    QString Name;
    bool Created = false;
    int Parent = -1;
    int Folder = -1;
    dev_t Device = 0;
    ino_t Inode = 0;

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
OwnFolder::OwnFolder(OwnFolder&& other) noexcept = default;
OwnFolder& OwnFolder::operator=(OwnFolder&& other) noexcept = default;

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
        if (::mkdirat(d.Parent, own.constData(), 0777) == 0)
            d.Created = true;
        else if (errno != EEXIST) {
            fail(State::Failed, errno);
            return folder;
        }
    }
    d.Folder = ::openat(d.Parent, own.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (d.Folder < 0) {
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

OwnFolder::WriteResult OwnFolder::Write(const QString& name, const QByteArray& content, bool sync,
                                        const std::function<bool()>& abandon) const
{
    QString temporary;
    WriteResult result = WriteAside(name, content, sync, &temporary);
    if (!result.Ok())
        return result;
    if (abandon && abandon()) {
        Discard(temporary);
        result.Abandoned = true;
        return result;
    }
    result.Error = PutInPlace(temporary, name);
    if (result.Error != 0)
        Discard(temporary);
    return result;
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
        candidate = QLatin1Char('.') + name + QLatin1Char('.') +
                    QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')) +
                    QStringLiteral(".part");
        fd = ::openat(folder, Encoded(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        result.Error = errno;
        return result;
    }
    int error = 0;
    const char* data = content.constData();
    qint64 left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        if (n == 0) {
            // A write that writes nothing and tells no reason: the disk takes no more.
            error = ENOSPC;
            break;
        }
        data += n;
        left -= n;
    }
    if (error == 0 && sync && ::fdatasync(fd) != 0)
        error = errno;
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
        same = got == held.size() && held == content;
    }
    ::close(fd);
    return same;
}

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
    if (::fstatat(d.Parent, own.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_dev != d.Device || info.st_ino != d.Inode)
        return false;
    if (::unlinkat(d.Parent, own.constData(), AT_REMOVEDIR) != 0)
        return false;
    ::close(d.Folder);
    d.Folder = -1;
    d.State = State::Missing;
    return true;
}

}  // namespace Files
