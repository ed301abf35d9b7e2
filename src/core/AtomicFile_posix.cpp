// Replacing a file on POSIX systems. Where the file system has O_TMPFILE (Linux: ext4, xfs,
// btrfs, tmpfs), the new file has no name until its content is on disk, so an interrupted
// replacement leaves nothing; elsewhere (vfat, exFAT, SMB, NFS) it has a name of the pattern
// of PartialFileName from the start, and the next replacement of the same path removes it.
// What stands at the path is opened by name within the folder's descriptor with O_NOFOLLOW,
// O_NONBLOCK and O_NOCTTY, so that neither a link nor a FIFO nor a terminal does anything
// when it is looked at.

#include "core/AtomicFile.h"
#include "core/AtomicFilePlatform.h"
#include "core/Parallel.h"
#include "core/ReplacementJournal.h"
#include "core/SystemReason.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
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

constexpr int MaxNameTries = 100;
constexpr qint64 MaxJournalBytes = qint64(1) << 24;

QString SystemText(int error)
{
    return Files::SystemReason(error);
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

// What stands at name in folder, and its lstat.
struct Seen {
    Target Kind = Target::Unknown;
    int Error = 0;
    struct stat Info {};
};

// Looks at name in folder without following a link or waiting on a FIFO, reading no more of a
// regular file than the signature's length.
Seen InspectAt(int folder, const char* name, const Signature& signature)
{
    Seen seen;
    Descriptor file(::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!file.IsOpen()) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            seen.Kind = Target::Missing;
            return seen;
        }
        // A link (ELOOP), a socket (ENXIO), a file this user may not read (EACCES): told by its
        // lstat.
        if (::fstatat(folder, name, &seen.Info, AT_SYMLINK_NOFOLLOW) != 0) {
            seen.Kind = errno == ENOENT ? Target::Missing : Target::Unknown;
            seen.Error = errno;
            return seen;
        }
    } else if (::fstat(file.Get(), &seen.Info) != 0) {
        seen.Error = errno;
        return seen;
    }
    if (!S_ISREG(seen.Info.st_mode)) {
        seen.Kind = Target::NotRegular;
        return seen;
    }
    if (seen.Info.st_uid != ::geteuid()) {
        seen.Kind = Target::OtherOwner;
        return seen;
    }
    seen.Kind = Target::Foreign;
    if (file.IsOpen() && !signature.IsEmpty()) {
        QByteArray head(signature.Longest(), Qt::Uninitialized);
        ssize_t n;
        do {
            n = ::pread(file.Get(), head.data(), static_cast<size_t>(head.size()), 0);
        } while (n < 0 && errno == EINTR);
        if (n > 0) {
            head.truncate(n);
            if (signature.Begins(head))
                seen.Kind = Target::Own;
        }
    }
    return seen;
}

// The step that refuses what was seen under existing, None when it may be replaced.
ReplaceStep Refusal(const Seen& seen, Existing existing)
{
    switch (seen.Kind) {
    case Target::Missing:
    case Target::Own: return ReplaceStep::None;
    case Target::Foreign: return existing == Existing::AnyRegular ? ReplaceStep::None : ReplaceStep::NotOwnFile;
    case Target::NotRegular: return ReplaceStep::NotRegularFile;
    case Target::OtherOwner: return ReplaceStep::OtherOwner;
    case Target::Unknown: break;
    }
    return ReplaceStep::InspectPath;
}

// The reason told for a refusal: the kind of what stands there, or the system's reason.
QString RefusalReason(ReplaceStep step, const Seen& seen)
{
    if (step == ReplaceStep::NotRegularFile) {
        const mode_t mode = seen.Info.st_mode;
        if (S_ISLNK(mode))
            return QCoreApplication::translate("AtomicFile", "シンボリックリンクです");
        if (S_ISDIR(mode))
            return QCoreApplication::translate("AtomicFile", "フォルダです (%1)").arg(SystemText(EISDIR));
        if (S_ISFIFO(mode))
            return QCoreApplication::translate("AtomicFile", "FIFO です");
        if (S_ISSOCK(mode))
            return QCoreApplication::translate("AtomicFile", "ソケットです");
        return QCoreApplication::translate("AtomicFile", "デバイスです");
    }
    if (step == ReplaceStep::OtherOwner)
        return QCoreApplication::translate("AtomicFile", "所有者のユーザー ID は %1 です").arg(seen.Info.st_uid);
    if (step == ReplaceStep::NotOwnFile)
        return QCoreApplication::translate("AtomicFile", "このプログラムのページの始まりがありません");
    return SystemText(seen.Error);
}

bool SameInode(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A regular file of this user at name in folder (not followed), with its lstat.
bool OwnRegularAt(int folder, const QByteArray& name, struct stat* info)
{
    return ::fstatat(folder, name.constData(), info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info->st_mode)
           && info->st_uid == ::geteuid();
}

int SyncFolderFd(int folder)
{
    if (::fsync(folder) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EOPNOTSUPP)
        return errno;
    return 0;
}

// Removes the files of interrupted replacements of any of fileNames in the folder, by the rule
// told above PartialFileName in AtomicFile.h, and the backups that no journal names any more
// (a link of the file itself, so nothing is lost). Nothing here can fail the replacement.
void RemoveLeftovers(int folder, const QStringList& fileNames, const Signature& signature)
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
        if (entry->d_name[0] == '.'
            && QByteArrayView(entry->d_name).endsWith(QByteArrayView(BackupSuffix.data(), BackupSuffix.size()))) {
            const QString name = QFile::decodeName(entry->d_name);
            for (const QString& fileName : fileNames) {
                struct stat backup {};
                struct stat file {};
                if (IsBackupFileNameOf(name, fileName) && OwnRegularAt(folder, entry->d_name, &backup)
                    && OwnRegularAt(folder, QFile::encodeName(fileName), &file) && SameInode(backup, file)) {
                    ::unlinkat(folder, entry->d_name, 0);
                    break;
                }
            }
            continue;
        }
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
        QByteArray head(signature.Longest(), Qt::Uninitialized);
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
        // The path as given: a link at it is what stands there, never what it leads to.
        const QFileInfo target(path);
        m_folderPath = target.path();
        m_fileName = target.fileName();
    }
    ~Replacement() override = default;

    ReplaceResult Prepare(const QByteArray& content, const Signature& signature, Existing existing,
                          Leftovers leftovers) override;
    ReplaceResult Commit(bool syncFolder) override;
    void Abandon() override;
    ReplaceResult SyncFolder() override;
    bool SameFolderAs(const FileReplacement& other) const override
    {
        const auto& folder = static_cast<const Replacement&>(other).m_folderInfo;
        return folder.st_ino == m_folderInfo.st_ino && folder.st_dev == m_folderInfo.st_dev;
    }

    // Looks at what stands at the path again, just before it is replaced: what the Prepare
    // checked may have been replaced since. A refusal removes the new file.
    ReplaceResult Recheck();
    ReplaceResult Rename();

    int Folder() const { return m_folder.Get(); }
    const QString& FolderPath() const { return m_folderPath; }
    const QString& FileName() const { return m_fileName; }
    const QByteArray& Name() const { return m_name; }
    const QByteArray& PartialName() const { return m_partialName; }
    bool Existed() const { return m_existed; }
    const struct stat& ExistingInfo() const { return m_existing; }
    const Files::Signature& OwnSignature() const { return m_signature; }
    // The new file is gone (renamed back, or removed by a roll-back): nothing more to remove.
    void Forget()
    {
        m_partialName.clear();
        m_lock.Reset();
    }
    ReplaceResult Failure(ReplaceStep step, int error) { return Fail(step, error); }

private:
    ReplaceResult Fail(ReplaceStep step, int error);
    ReplaceResult FailUntouched(ReplaceStep step, int error);
    ReplaceResult Refuse(ReplaceStep step, const Seen& seen);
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
    Files::Signature m_signature;
    Existing m_policy = Existing::Own;

    Descriptor m_folder;
    struct stat m_folderInfo {};
    bool m_existed = false;
    struct stat m_existing {};

    Descriptor m_file;       // the new file, until it has been closed
    Descriptor m_lock;
    QByteArray m_partialName;  // the new file's name in the folder, once it has one
    bool m_renamed = false;
};

ReplaceResult Replacement::Prepare(const QByteArray& content, const Signature& signature, Existing existing,
                                   Leftovers leftovers)
{
    if (m_fileName.isEmpty())
        return FailUntouched(ReplaceStep::InspectPath, EISDIR);
    m_name = QFile::encodeName(m_fileName);
    m_signature = signature;
    m_policy = existing;

    m_folder.Reset(::open(QFile::encodeName(m_folderPath).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!m_folder.IsOpen())
        return FailUntouched(ReplaceStep::OpenFolder, errno);
    if (::fstat(m_folder.Get(), &m_folderInfo) != 0)
        return FailUntouched(ReplaceStep::OpenFolder, errno);

    const Seen seen = InspectAt(m_folder.Get(), m_name.constData(), signature);
    if (seen.Kind == Target::Unknown)
        return FailUntouched(ReplaceStep::InspectPath, seen.Error);
    if (const ReplaceStep refused = Refusal(seen, existing); refused != ReplaceStep::None)
        return Refuse(refused, seen);
    m_existed = seen.Kind != Target::Missing;
    m_existing = seen.Info;
    if (m_existed) {
        // A write-protected file is not replaced behind its protection. A read-only file
        // system is left to the creation of the new file to report.
        if (::faccessat(m_folder.Get(), m_name.constData(), W_OK, AT_EACCESS) != 0) {
            if (errno == EACCES || errno == EPERM)
                return FailUntouched(ReplaceStep::WriteProtected, errno);
            if (errno != EROFS)
                return FailUntouched(ReplaceStep::InspectPath, errno);
        }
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

ReplaceResult Replacement::Recheck()
{
    const Seen seen = InspectAt(m_folder.Get(), m_name.constData(), m_signature);
    if (const ReplaceStep refused = Refusal(seen, m_policy); refused != ReplaceStep::None) {
        ReplaceResult result = Refuse(refused, seen);
        Abandon();
        return result;
    }
    m_existed = seen.Kind != Target::Missing;
    m_existing = seen.Info;
    return ReplaceResult();
}

ReplaceResult Replacement::Rename()
{
    // Through the folder's path, not its descriptor: if the folder was moved away meanwhile,
    // the page must not silently go wherever it went.
    if (::rename(FolderEntry(m_partialName).constData(), FolderEntry(m_name).constData()) != 0)
        return Fail(ReplaceStep::Rename, errno);
    m_renamed = true;
    m_lock.Reset();
    return ReplaceResult();
}

ReplaceResult Replacement::Commit(bool syncFolder)
{
    // What stands at the path is looked at again right before the rename; what is left between
    // the two is the time of one system call.
    if (const ReplaceResult checked = Recheck(); !checked.Ok())
        return checked;
    if (const ReplaceResult renamed = Rename(); !renamed.Ok())
        return renamed;
    return syncFolder ? SyncFolder() : ReplaceResult();
}

ReplaceResult Replacement::SyncFolder()
{
    // File systems that cannot sync a folder say so with EINVAL; their rename is as durable
    // as they make it.
    if (const int error = SyncFolderFd(m_folder.Get()); error != 0)
        return Fail(ReplaceStep::SyncFolder, error);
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

ReplaceResult Replacement::Refuse(ReplaceStep step, const Seen& seen)
{
    ReplaceResult result;
    result.FailedStep = step;
    result.Error = seen.Kind == Target::Unknown ? seen.Error : (S_ISDIR(seen.Info.st_mode) ? EISDIR : 0);
    result.SystemReason = RefusalReason(step, seen);
    // Something stands there, and it was not touched; only what could not be examined is unknown.
    result.State = seen.Kind == Target::Unknown ? PathState::Unknown : PathState::EarlierFileKept;
    return result;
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


// Carries out a journal in folder. Forward: each new file still beside its path (a regular file
// of this user that begins with signature) goes in place over a regular file of this user or
// nothing. Back: each backup goes back over its file; a file that had none before and whose new
// file is gone (it was put in place) is removed when it is a page of this program; the new files
// left are removed. Then the backups go, and the folder is synced. False when some step could
// not be done (the journal then stays).
bool CarryOut(int folder, const std::vector<JournalEntry>& entries, Direction direction, const Signature& signature)
{
    bool done = true;
    const auto ownNewFile = [&](const QByteArray& name) {
        Seen seen = InspectAt(folder, name.constData(), signature);
        return seen.Kind == Target::Own;
    };
    for (const JournalEntry& entry : entries) {
        struct stat info {};
        if (direction == Direction::Forward) {
            if (!ownNewFile(entry.Partial))
                continue;  // already in place
            const bool free = ::fstatat(folder, entry.Name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
            if ((!free && !OwnRegularAt(folder, entry.Name, &info))
                || ::renameat(folder, entry.Partial.constData(), folder, entry.Name.constData()) != 0) {
                done = false;
            }
        } else if (!entry.Backup.isEmpty()) {
            if (OwnRegularAt(folder, entry.Backup, &info)
                && ::renameat(folder, entry.Backup.constData(), folder, entry.Name.constData()) != 0) {
                done = false;
            }
        } else if (::fstatat(folder, entry.Partial.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT
                   && InspectAt(folder, entry.Name.constData(), signature).Kind == Target::Own) {
            if (::unlinkat(folder, entry.Name.constData(), 0) != 0)
                done = false;
        }
    }
    for (const JournalEntry& entry : entries) {
        struct stat info {};
        if (direction == Direction::Back && OwnRegularAt(folder, entry.Partial, &info))
            ::unlinkat(folder, entry.Partial.constData(), 0);
        if (!entry.Backup.isEmpty() && OwnRegularAt(folder, entry.Backup, &info))
            ::unlinkat(folder, entry.Backup.constData(), 0);
    }
    return SyncFolderFd(folder) == 0 && done;
}

// Writes a journal beside the pages, synced with the folder (which also puts the new files'
// names and the backups' on disk). name: its name, once it has one.
ReplaceResult WriteJournal(const QString& folderPath, const QString& firstFileName, const std::vector<JournalEntry>& entries,
                           Direction direction, QString* name)
{
    const QByteArray magic(JournalMagic.data(), JournalMagic.size());
    if (name->isEmpty())
        *name = JournalFileName(firstFileName, Nonce());
    Replacement journal(folderPath + QLatin1Char('/') + *name);
    ReplaceResult result = journal.Prepare(ComposeJournal(entries, direction), magic, Existing::Own, Leftovers::Remove);
    if (result.Ok())
        result = journal.Commit(true);
    return result;
}

// The renames of replacements one after the other, as before there was a journal: stops at the
// first that fails, the ones before it in place.
ReplaceResult CommitInTurn(const std::vector<Replacement*>& replacements, qsizetype* failedIndex, qsizetype* inPlace)
{
    std::vector<size_t> firstInFolder;
    for (size_t i = 0; i < replacements.size(); ++i) {
        const ReplaceResult result = replacements[i]->Commit(false);
        if (!result.Ok()) {
            *failedIndex = qsizetype(i);
            *inPlace = qsizetype(i);
            for (size_t j = i + 1; j < replacements.size(); ++j)
                replacements[j]->Abandon();
            return result;
        }
        if (std::none_of(firstInFolder.begin(), firstInFolder.end(),
                         [&](size_t k) { return replacements[k]->SameFolderAs(*replacements[i]); })) {
            firstInFolder.push_back(i);
        }
    }
    *inPlace = qsizetype(replacements.size());
    for (size_t k : firstInFolder) {
        const ReplaceResult result = replacements[k]->SyncFolder();
        if (!result.Ok()) {
            *failedIndex = qsizetype(k);
            return result;
        }
    }
    return ReplaceResult();
}

// The backups go on several threads at once: the last name of an earlier file takes its data
// with it, and freeing the data of one file after another waits on the file system each time,
// where the files of many threads are freed together. Their order does not matter: a backup is
// a second name only, and the journal that names them goes after all of them.
void RemoveBackups(int folder, const std::vector<JournalEntry>& entries)
{
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < entries.size(); i = next++) {
            if (!entries[i].Backup.isEmpty())
                ::unlinkat(folder, entries[i].Backup.constData(), 0);
        }
    };
    const auto threads = qsizetype(std::clamp<size_t>(entries.size() / 8, 1, 16));
    Parallel::RunOnThreads(threads, threads, work);
}

ReplaceResult FailedJournal(int error)
{
    ReplaceResult result;
    result.FailedStep = ReplaceStep::Journal;
    result.Error = error;
    result.SystemReason = SystemText(error);
    result.State = PathState::EarlierFileKept;
    return result;
}

ReplaceResult CommitWithJournal(const std::vector<Replacement*>& replacements, qsizetype* failedIndex,
                                qsizetype* inPlace)
{
    const auto abandonAll = [&] {
        for (Replacement* replacement : replacements)
            replacement->Abandon();
    };
    // Each path looked at again, as a single Commit does, before anything changes.
    for (size_t i = 0; i < replacements.size(); ++i) {
        const ReplaceResult checked = replacements[i]->Recheck();
        if (!checked.Ok()) {
            abandonAll();
            *failedIndex = qsizetype(i);
            return checked;
        }
    }

    // A backup of each file that stands at a path: a second name of the same file, which is
    // checked to be the file that was looked at.
    const int folder = replacements.front()->Folder();
    std::vector<JournalEntry> entries;
    for (size_t i = 0; i < replacements.size(); ++i) {
        const Replacement& r = *replacements[i];
        JournalEntry entry{r.Name(), r.PartialName(), QByteArray()};
        if (r.Existed()) {
            int error = EEXIST;
            for (int attempt = 0; attempt < MaxNameTries && error == EEXIST; ++attempt) {
                const QByteArray backup = QFile::encodeName(BackupFileName(r.FileName(), Nonce()));
                error = ::linkat(folder, r.Name().constData(), folder, backup.constData(), 0) == 0 ? 0 : errno;
                if (error == 0)
                    entry.Backup = backup;
            }
            struct stat linked {};
            if (error == 0 && (!OwnRegularAt(folder, entry.Backup, &linked) || !SameInode(linked, r.ExistingInfo())))
                error = EAGAIN;  // the file was replaced meanwhile
            if (error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == EMLINK || error == EXDEV) {
                // A file system without hard links (vfat, exFAT, some network shares): the
                // renames go one after the other, as they did before there was a journal.
                RemoveBackups(folder, entries);
                return CommitInTurn(replacements, failedIndex, inPlace);
            }
            if (error != 0) {
                if (error == EAGAIN && !entry.Backup.isEmpty())
                    ::unlinkat(folder, entry.Backup.constData(), 0);
                RemoveBackups(folder, entries);
                abandonAll();
                *failedIndex = qsizetype(i);
                return FailedJournal(error);
            }
        }
        entries.push_back(std::move(entry));
    }

    QString journalName;
    const QString firstPath = replacements.front()->FileName();
    const ReplaceResult journaled = WriteJournal(replacements.front()->FolderPath(), firstPath, entries,
                                                 Direction::Forward, &journalName);
    const QByteArray journal = QFile::encodeName(journalName);
    if (!journaled.Ok()) {
        RemoveBackups(folder, entries);
        abandonAll();
        *failedIndex = 0;
        return FailedJournal(journaled.Error);
    }

    for (size_t i = 0; i < replacements.size(); ++i) {
        ReplaceResult renamed = replacements[i]->Rename();
        if (renamed.Ok())
            continue;
        // Every file back as it was: the journal turned round first, so that a process that ends
        // meanwhile leaves the way back to the next one.
        *failedIndex = qsizetype(i);
        QString backName = journalName;
        const bool turned =
            WriteJournal(replacements.front()->FolderPath(), firstPath, entries, Direction::Back, &backName).Ok();
        for (size_t j = i + 1; j < replacements.size(); ++j)
            replacements[j]->Abandon();
        const bool restored = CarryOut(folder, entries, Direction::Back, replacements.front()->OwnSignature());
        if (restored || !turned) {
            ::unlinkat(folder, journal.constData(), 0);
            SyncFolderFd(folder);
        }
        *inPlace = restored ? 0 : qsizetype(i);
        renamed.State = replacements[i]->Existed() ? PathState::EarlierFileKept : PathState::NothingBefore;
        return renamed;
    }

    *inPlace = qsizetype(replacements.size());
    if (const int error = SyncFolderFd(folder); error != 0) {
        // The journal stays: should the renames not reach the disk, the next Create finishes them.
        *failedIndex = 0;
        return replacements.front()->Failure(ReplaceStep::SyncFolder, error);
    }
    RemoveBackups(folder, entries);
    ::unlinkat(folder, journal.constData(), 0);
    SyncFolderFd(folder);
    return ReplaceResult();
}

// The journals of firstFileName in folder, and the names a journal's own replacement gives its
// new file (the partial pattern of a journal's name) in journalNews.
QList<QByteArray> JournalsOf(int folder, const QString& firstFileName, QStringList* journalNews)
{
    QList<QByteArray> found;
    const int listFd = ::dup(folder);
    if (listFd < 0)
        return found;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return found;
    }
    ::rewinddir(dir);
    const qsizetype nonceAndSuffix = 1 + 8 + PartialSuffix.size();
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        if (IsJournalFileNameOf(name, firstFileName)) {
            found << QByteArray(entry->d_name);
        } else if (name.endsWith(PartialSuffix) && name.size() > 1 + nonceAndSuffix) {
            const QString journal = name.mid(1, name.size() - 1 - nonceAndSuffix);
            if (IsJournalFileNameOf(journal, firstFileName) && IsPartialFileNameOf(name, journal))
                *journalNews << journal;
        }
    }
    ::closedir(dir);
    return found;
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

ReplaceResult CommitTogether(const std::vector<FileReplacement*>& replacements, qsizetype* failedIndex,
                             qsizetype* inPlace)
{
    std::vector<Replacement*> all;
    for (FileReplacement* replacement : replacements)
        all.push_back(static_cast<Replacement*>(replacement));
    if (all.empty())
        return ReplaceResult();
    const bool oneFolder = std::all_of(all.begin(), all.end(), [&](const Replacement* r) { return r->SameFolderAs(*all.front()); });
    if (all.size() == 1 || !oneFolder)
        return CommitInTurn(all, failedIndex, inPlace);
    return CommitWithJournal(all, failedIndex, inPlace);
}

Interrupted FinishInterruptedIn(const QString& folderPath, const QString& firstFileName, const Signature& signature)
{
    const Descriptor folder(::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen())
        return Interrupted::None;
    QStringList journalNews;
    const QList<QByteArray> journals = JournalsOf(folder.Get(), firstFileName, &journalNews);
    // What a journal's own replacement left when it was stopped: that journal was never in place.
    if (!journalNews.isEmpty())
        RemoveLeftovers(folder.Get(), journalNews, QByteArray(JournalMagic.data(), JournalMagic.size()));

    Interrupted outcome = Interrupted::None;
    for (const QByteArray& name : journals) {
        Descriptor file(::openat(folder.Get(), name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        struct stat info {};
        QByteArray text;
        if (file.IsOpen() && ::fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
            && info.st_size <= MaxJournalBytes) {
            text.resize(qsizetype(info.st_size));
            const ssize_t n = ::pread(file.Get(), text.data(), size_t(text.size()), 0);
            text.truncate(n < 0 ? 0 : n);
        }
        std::vector<JournalEntry> entries;
        Direction direction = Direction::Forward;
        if (!ParseJournal(text, &entries, &direction)
            || QFile::decodeName(entries.front().Name) != firstFileName) {
            if (outcome == Interrupted::None)
                outcome = Interrupted::Unreadable;
            continue;  // left as it is
        }
        if (CarryOut(folder.Get(), entries, direction, signature)) {
            ::unlinkat(folder.Get(), name.constData(), 0);
            SyncFolderFd(folder.Get());
        }
        outcome = direction == Direction::Forward ? Interrupted::Finished : Interrupted::RolledBack;
    }
    return outcome;
}

TargetState Inspect(const QString& path, const Signature& signature)
{
    const QFileInfo target(path);
    TargetState state;
    if (target.fileName().isEmpty()) {
        state.Kind = Target::NotRegular;
        return state;
    }
    const Descriptor folder(::open(QFile::encodeName(target.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen()) {
        state.Error = errno;
        state.Kind = state.Error == ENOENT || state.Error == ENOTDIR ? Target::Missing : Target::Unknown;
        return state;
    }
    const Seen seen = InspectAt(folder.Get(), QFile::encodeName(target.fileName()).constData(), signature);
    state.Kind = seen.Kind;
    state.Error = seen.Kind == Target::Unknown ? seen.Error : 0;
    return state;
}

void RemoveLeftoversIn(const QString& folder, const QStringList& fileNames, const Signature& signature)
{
    const Descriptor fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.IsOpen())
        RemoveLeftovers(fd.Get(), fileNames, signature);
}

}  // namespace Platform

}  // namespace Files
