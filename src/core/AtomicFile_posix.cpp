// Replacing a file on POSIX systems. Where the file system has O_TMPFILE (Linux: ext4, xfs,
// btrfs, tmpfs), the new file has no name until its content is on disk, so an interrupted
// replacement leaves nothing; elsewhere (vfat, exFAT, SMB, NFS) it has a name of the pattern
// of PartialFileName from the start, and the next replacement of the same path removes it.

#include "core/AtomicFile.h"
#include "core/AtomicFilePlatform.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Files {

namespace {

constexpr int MaxLinkDepth = 40;
constexpr int MaxNameTries = 100;

QString SystemText(int error)
{
    return qt_error_string(error);
}

// A descriptor that is closed when it goes, for those whose close has nothing to report
// (read-only ones, and one that is given up after a failure).
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    void Reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// The file a path ends at, through any symbolic links: the link stays, its target is replaced.
QString FollowLinks(const QString& path)
{
    QString target = path;
    for (int depth = 0; depth < MaxLinkDepth; ++depth) {
        struct stat info {};
        if (::lstat(QFile::encodeName(target).constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return target;
        target = QFileInfo(target).symLinkTarget();
    }
    return target;  // a loop: the calls below fail with ELOOP
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
           && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool WriteAll(int fd, const char* data, qsizetype size, int* error)
{
    while (size > 0) {
        const size_t chunk = static_cast<size_t>(std::min<qsizetype>(size, qsizetype(1) << 30));
        const ssize_t n = ::write(fd, data, chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            return false;
        }
        if (n == 0) {
            *error = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// A stopped call of fdatasync has consumed no error of the file, so it is repeated.
int SyncData(int fd)
{
    int rc;
    do {
        rc = ::fdatasync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

quint32 Nonce()
{
    return QRandomGenerator::global()->generate();
}

// Holds a lock on the new file through a descriptor of its own until the rename is done, so
// that a replacement running at the same time does not take it for a leftover. Best effort:
// where the file system has no locks, there is nothing to hold.
int LockOpenFile(const char* path, int flags)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | flags);
    if (fd >= 0)
        ::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

// Removes the files of interrupted replacements of any of fileNames in the folder, by the rule
// told above PartialFileName in AtomicFile.h. Nothing here can fail the replacement.
void RemoveLeftovers(int folder, const QStringList& fileNames, const QByteArray& signature)
{
    const int listFd = ::dup(folder);
    if (listFd < 0)
        return;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        // Only names of the partial pattern are compared with each of fileNames.
        if (entry->d_name[0] != '.' || !QByteArrayView(entry->d_name).endsWith(QByteArrayView(PartialSuffix.data(), PartialSuffix.size())))
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        if (std::none_of(fileNames.begin(), fileNames.end(),
                         [&](const QString& fileName) { return IsPartialFileNameOf(name, fileName); })) {
            continue;
        }
        Descriptor candidate(::openat(folder, entry->d_name,
                                      O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        struct stat info {};
        if (!candidate.IsOpen() || ::fstat(candidate.Get(), &info) != 0 || !S_ISREG(info.st_mode)
            || info.st_uid != ::geteuid()) {
            continue;
        }
        if (::flock(candidate.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            continue;  // a replacement that is still running
        QByteArray head(signature.size(), Qt::Uninitialized);
        const ssize_t n = ::pread(candidate.Get(), head.data(), static_cast<size_t>(head.size()), 0);
        if (n < 0)
            continue;
        head.truncate(n);
        if (IsLeftoverContent(head, qint64(info.st_size), signature))
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(dir);
}

class Replacement final : public Platform::FileReplacement {
public:
    explicit Replacement(const QString& path)
    {
        const QFileInfo target(FollowLinks(path));
        m_folderPath = target.path();
        m_fileName = target.fileName();
    }
    ~Replacement() override = default;

    ReplaceResult Prepare(const QByteArray& content, const QByteArray& signature, Leftovers leftovers) override;
    ReplaceResult Commit(bool syncFolder) override;
    void Abandon() override;
    ReplaceResult SyncFolder() override;
    bool SameFolderAs(const FileReplacement& other) const override
    {
        const auto& folder = static_cast<const Replacement&>(other).m_folderInfo;
        return folder.st_ino == m_folderInfo.st_ino && folder.st_dev == m_folderInfo.st_dev;
    }

private:
    ReplaceResult Fail(ReplaceStep step, int error);
    ReplaceResult FailUntouched(ReplaceStep step, int error);
    bool CreateNewFile(int* error);
    bool NameAnonymousFile(int* error);
    PathState StateAfterFailure() const;
    QByteArray FolderEntry(const QByteArray& name) const
    {
        return QFile::encodeName(m_folderPath) + '/' + name;
    }

    QString m_folderPath;
    QString m_fileName;
    QByteArray m_name;       // m_fileName, encoded

    Descriptor m_folder;
    struct stat m_folderInfo {};
    bool m_existed = false;
    struct stat m_existing {};

    Descriptor m_file;       // the new file, until it has been closed
    Descriptor m_lock;
    QByteArray m_partialName;  // the new file's name in the folder, once it has one
    bool m_renamed = false;
};

ReplaceResult Replacement::Prepare(const QByteArray& content, const QByteArray& signature, Leftovers leftovers)
{
    if (m_fileName.isEmpty())
        return FailUntouched(ReplaceStep::InspectPath, EISDIR);
    m_name = QFile::encodeName(m_fileName);

    m_folder.Reset(::open(QFile::encodeName(m_folderPath).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!m_folder.IsOpen())
        return FailUntouched(ReplaceStep::OpenFolder, errno);
    if (::fstat(m_folder.Get(), &m_folderInfo) != 0)
        return FailUntouched(ReplaceStep::OpenFolder, errno);

    if (::fstatat(m_folder.Get(), m_name.constData(), &m_existing, AT_SYMLINK_NOFOLLOW) == 0) {
        m_existed = true;
        if (S_ISDIR(m_existing.st_mode))
            return FailUntouched(ReplaceStep::InspectPath, EISDIR);
        // A write-protected file is not replaced behind its protection. A read-only file
        // system is left to the creation of the new file to report.
        if (::faccessat(m_folder.Get(), m_name.constData(), W_OK, AT_EACCESS) != 0) {
            if (errno == EACCES || errno == EPERM)
                return FailUntouched(ReplaceStep::WriteProtected, errno);
            if (errno != EROFS)
                return FailUntouched(ReplaceStep::InspectPath, errno);
        }
    } else if (errno != ENOENT) {
        return FailUntouched(ReplaceStep::InspectPath, errno);
    }

    if (leftovers == Leftovers::Remove)
        RemoveLeftovers(m_folder.Get(), QStringList{m_fileName}, signature);

    int error = 0;
    if (!CreateNewFile(&error))
        return Fail(ReplaceStep::CreateNew, error);
    // The new page takes the old one's permissions; where the file system has none to give
    // (vfat), it keeps what it was made with.
    if (m_existed)
        ::fchmod(m_file.Get(), m_existing.st_mode & 07777);

    if (!WriteAll(m_file.Get(), content.constData(), content.size(), &error))
        return Fail(ReplaceStep::Write, error);
    if (SyncData(m_file.Get()) != 0)
        return Fail(ReplaceStep::Sync, errno);
    if (m_partialName.isEmpty() && !NameAnonymousFile(&error))
        return Fail(ReplaceStep::CreateNew, error);
    // close is not repeated when stopped by a signal: the descriptor is gone either way, and
    // whatever the close had to report is lost, so that counts as a failure too.
    if (::close(m_file.Release()) != 0)
        return Fail(ReplaceStep::Close, errno);
    return ReplaceResult();
}

ReplaceResult Replacement::Commit(bool syncFolder)
{
    // Through the folder's path, not its descriptor: if the folder was moved away meanwhile,
    // the page must not silently go wherever it went.
    if (::rename(FolderEntry(m_partialName).constData(), FolderEntry(m_name).constData()) != 0)
        return Fail(ReplaceStep::Rename, errno);
    m_renamed = true;
    m_lock.Reset();
    return syncFolder ? SyncFolder() : ReplaceResult();
}

ReplaceResult Replacement::SyncFolder()
{
    // File systems that cannot sync a folder say so with EINVAL; their rename is as durable
    // as they make it.
    if (::fsync(m_folder.Get()) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EOPNOTSUPP)
        return Fail(ReplaceStep::SyncFolder, errno);
    return ReplaceResult();
}

void Replacement::Abandon()
{
    m_file.Reset();
    if (!m_renamed && !m_partialName.isEmpty() && m_folder.IsOpen())
        ::unlinkat(m_folder.Get(), m_partialName.constData(), 0);
    m_partialName.clear();
    m_lock.Reset();
}

bool Replacement::CreateNewFile(int* error)
{
    const int fd = ::openat(m_folder.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        m_file.Reset(fd);
        // Opened again through its /proc link (which must be followed), since the lock must
        // outlive the descriptor that is closed before the rename.
        m_lock.Reset(LockOpenFile(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), 0));
        return true;
    }
    // Without O_TMPFILE in the kernel (EISDIR) or the file system (EOPNOTSUPP), a named file.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        *error = errno;
        return false;
    }
    for (int attempt = 0; attempt < MaxNameTries; ++attempt) {
        const QByteArray name = QFile::encodeName(PartialFileName(m_fileName, Nonce()));
        const int named = ::openat(m_folder.Get(), name.constData(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (named >= 0) {
            m_file.Reset(named);
            m_partialName = name;
            m_lock.Reset(LockOpenFile(FolderEntry(name).constData(), O_NOFOLLOW));
            return true;
        }
        if (errno != EEXIST) {
            *error = errno;
            return false;
        }
    }
    *error = EEXIST;
    return false;
}

// Gives the anonymous new file a name of the partial pattern, from which it is renamed.
bool Replacement::NameAnonymousFile(int* error)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_file.Get());
    for (int attempt = 0; attempt < MaxNameTries; ++attempt) {
        const QByteArray name = QFile::encodeName(PartialFileName(m_fileName, Nonce()));
        if (::linkat(AT_FDCWD, self.constData(), m_folder.Get(), name.constData(), AT_SYMLINK_FOLLOW) == 0
            || ::linkat(m_file.Get(), "", m_folder.Get(), name.constData(), AT_EMPTY_PATH) == 0) {
            m_partialName = name;
            return true;
        }
        if (errno != EEXIST) {
            *error = errno;
            return false;
        }
    }
    *error = EEXIST;
    return false;
}

ReplaceResult Replacement::Fail(ReplaceStep step, int error)
{
    ReplaceResult result;
    result.FailedStep = step;
    result.Error = error;
    result.SystemReason = SystemText(error);
    m_file.Reset();
    if (!m_renamed && !m_partialName.isEmpty())
        ::unlinkat(m_folder.Get(), m_partialName.constData(), 0);
    m_lock.Reset();
    result.State = m_renamed ? PathState::NewFileInPlace : StateAfterFailure();
    return result;
}

ReplaceResult Replacement::FailUntouched(ReplaceStep step, int error)
{
    ReplaceResult result;
    result.FailedStep = step;
    result.Error = error;
    result.SystemReason = SystemText(error);
    result.State = UntouchedPathState(m_folderPath + QLatin1Char('/') + m_fileName);
    return result;
}

PathState Replacement::StateAfterFailure() const
{
    struct stat folderNow {};
    if (::stat(QFile::encodeName(m_folderPath).constData(), &folderNow) != 0
        || folderNow.st_dev != m_folderInfo.st_dev || folderNow.st_ino != m_folderInfo.st_ino) {
        return PathState::FolderGone;
    }
    struct stat now {};
    if (::fstatat(m_folder.Get(), m_name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0)
        return m_existed && SameFile(now, m_existing) ? PathState::EarlierFileKept : PathState::Unknown;
    if (errno == ENOENT)
        return m_existed ? PathState::Unknown : PathState::NothingBefore;
    return PathState::Unknown;
}

}  // namespace

namespace Platform {

std::unique_ptr<FileReplacement> NewReplacement(const QString& path)
{
    return std::make_unique<Replacement>(path);
}

ReplaceResult NotPrepared()
{
    ReplaceResult result;
    result.FailedStep = ReplaceStep::Rename;
    result.Error = EINVAL;
    result.SystemReason = SystemText(EINVAL);
    return result;
}

QString FollowLinks(const QString& path)
{
    return Files::FollowLinks(path);
}

void RemoveLeftoversIn(const QString& folder, const QStringList& fileNames, const QByteArray& signature)
{
    const Descriptor fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.IsOpen())
        RemoveLeftovers(fd.Get(), fileNames, signature);
}

}  // namespace Platform

}  // namespace Files
