// Fortified inline wrappers of open and openat would clash with the definitions below.
#undef _FORTIFY_SOURCE
// A preload library for the page writer's durability test: makes one kind of call fail, stop
// the process, or move a folder away, for the files of one folder only. Everything else goes
// straight to the C library. Chosen by the environment, read at each call:
//
//   QUILLORY_FAULT_FOLDER     the folder, as /proc/self/fd names it (an absolute, resolved path)
//   QUILLORY_FAULT_CALL       write | fdatasync | close: a call on a file directly in the folder
//                             (close: of a file open for writing, not one only looked at);
//                             fsync-folder: fsync of the folder itself;
//                             syncfs: syncfs of the folder (the sync of its file system);
//                             rename: a rename (rename, renameat, renameat2) of a new file of
//                             the folder (a name ending in .quillory-partial) into its place
//   QUILLORY_FAULT_SKIP       N: the first N calls chosen go through, the action comes at the
//                             next one and at that one only (counted from the last
//                             quillory_fault_reset()); without it, at every call chosen
//   QUILLORY_FAULT_ACTION     errno=N: the call fails with N (close closes all the same);
//                             kill: the process is killed with SIGKILL at the call (write
//                             first writes half of what it was given);
//                             move-folder=PATH: the folder is renamed to PATH, then the call
//                             goes through
//   QUILLORY_FAULT_NO_TMPFILE 1: opening an O_TMPFILE file in the folder fails with EOPNOTSUPP,
//                             as on file systems without it (vfat, exFAT, SMB, NFS)
//   QUILLORY_FAULT_FULL       1: the folder's disk is full (also when set, with the folder, at the
//                             start of the process only): writes to a file opened for writing
//                             directly in the folder fail with ENOSPC, and statvfs of the folder,
//                             or of a path in it, tells no free block. Told by the descriptors
//                             marked when such a file is opened, so that a write makes no call
//                             of its own to find its file (an SSH server's sandbox, which kills
//                             the process at any call it does not allow, sees none)

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

std::string LinkOf(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const int saved = errno;
    const ssize_t n = readlink(link, target, sizeof target - 1);
    errno = saved;
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// The full disk of the environment the library was loaded with: a process that replaces its
// environment later (an SSH server's session does) keeps it.
// (Plain storage, set up before any constructor runs: the order of this library's constructors
// is not to be relied on.)
char g_startFolder[4096];
bool g_startFull = false;

__attribute__((constructor)) void ReadStart()
{
    const char* full = std::getenv("QUILLORY_FAULT_FULL");
    const char* folder = std::getenv("QUILLORY_FAULT_FOLDER");
    g_startFull = full && std::strcmp(full, "1") == 0 && folder && *folder && std::strlen(folder) < sizeof g_startFolder;
    if (g_startFull)
        std::strcpy(g_startFolder, folder);
}

const char* Folder()
{
    const char* folder = std::getenv("QUILLORY_FAULT_FOLDER");
    if (folder && *folder)
        return folder;
    return g_startFull ? g_startFolder : nullptr;
}

bool CallIs(const char* call)
{
    const char* chosen = std::getenv("QUILLORY_FAULT_CALL");
    return chosen && std::strcmp(chosen, call) == 0;
}

// A file directly in the folder: "<folder>/<name>", an unnamed one as "<folder>/#123 (deleted)".
bool InFolder(int fd)
{
    const char* folder = Folder();
    if (!folder)
        return false;
    const std::string path = LinkOf(fd);
    const size_t length = std::strlen(folder);
    return path.size() > length + 1 && path.compare(0, length, folder) == 0 && path[length] == '/'
           && path.find('/', length + 1) == std::string::npos;
}

bool IsFolder(int fd)
{
    const char* folder = Folder();
    return folder && LinkOf(fd) == folder;
}

int g_chosenCalls = 0;  // calls chosen since the last reset

// Whether the chosen call that has come is past the ones QUILLORY_FAULT_SKIP lets through.
bool PastSkipped()
{
    const char* skip = std::getenv("QUILLORY_FAULT_SKIP");
    const int call = g_chosenCalls++;
    return skip ? call == std::atoi(skip) : true;
}

// Carries out the action. Returns true when the call must fail with *error, false when it is
// to go through.
bool Act(int* error)
{
    const char* action = std::getenv("QUILLORY_FAULT_ACTION");
    if (!action || !PastSkipped())
        return false;
    if (std::strncmp(action, "errno=", 6) == 0) {
        *error = std::atoi(action + 6);
        return true;
    }
    if (std::strcmp(action, "kill") == 0) {
        std::raise(SIGKILL);
        return false;
    }
    if (std::strncmp(action, "move-folder=", 12) == 0) {
        // Once: the folder is gone from its place after this.
        const std::string folder = Folder();
        unsetenv("QUILLORY_FAULT_FOLDER");
        std::rename(folder.c_str(), action + 12);
    }
    return false;
}

// A name directly in the folder: path relative to dirfd.
bool IsFileInFolder(int dirfd, const char* path)
{
    const char* folder = Folder();
    if (!folder || !path)
        return false;
    const std::string name = path;
    const size_t slash = name.rfind('/');
    std::string parent;
    if (slash == std::string::npos)
        parent = dirfd == AT_FDCWD ? std::string(".") : LinkOf(dirfd);
    else if (name[0] == '/' || dirfd == AT_FDCWD)
        parent = name.substr(0, slash);
    else
        parent = LinkOf(dirfd) + '/' + name.substr(0, slash);
    char resolved[4096];
    const int saved = errno;
    const bool ok = realpath(parent.c_str(), resolved) != nullptr;
    errno = saved;
    return ok && std::strcmp(resolved, folder) == 0;
}

// A name in the folder that ends as the writer's new files do: path relative to dirfd.
bool IsNewFileInFolder(int dirfd, const char* path)
{
    static const std::string suffix = ".quillory-partial";
    const std::string name = path ? path : "";
    if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    return IsFileInFolder(dirfd, path);
}

bool FullDisk()
{
    const char* full = std::getenv("QUILLORY_FAULT_FULL");
    return (full && std::strcmp(full, "1") == 0) || g_startFull;
}

// The descriptors of files opened for writing directly in the folder while its disk is full.
constexpr int Tracked = 4096;
bool g_onFullDisk[Tracked];

// After an open: marks (or unmarks) the descriptor it gave.
int Opened(int fd, int dirfd, const char* path, int flags)
{
    if (fd >= 0 && fd < Tracked)
        g_onFullDisk[fd] = FullDisk() && (flags & O_ACCMODE) != O_RDONLY && IsFileInFolder(dirfd, path);
    return fd;
}

bool WritesToFullDisk(int fd)
{
    return fd >= 0 && fd < Tracked && g_onFullDisk[fd] && FullDisk();
}

bool RefusesTmpfile(int dirfd, const char* path, int flags)
{
    if ((flags & O_TMPFILE) != O_TMPFILE)
        return false;
    const char* no = std::getenv("QUILLORY_FAULT_NO_TMPFILE");
    const char* folder = Folder();
    if (!no || std::strcmp(no, "1") != 0 || !folder)
        return false;
    std::string target = path;
    if (target.empty() || target == ".")
        target = dirfd == AT_FDCWD ? std::string() : LinkOf(dirfd);
    while (target.size() > 1 && target.back() == '/')
        target.pop_back();
    return target == folder;
}

// Whether path is the folder or lies in it, with QUILLORY_FAULT_FULL set.
bool ReportsFull(const char* path)
{
    const char* folder = Folder();
    if (!FullDisk() || !folder || !path)
        return false;
    char resolved[4096];
    const int saved = errno;
    const bool ok = realpath(path, resolved) != nullptr;
    errno = saved;
    const size_t length = std::strlen(folder);
    return ok && std::strncmp(resolved, folder, length) == 0 && (resolved[length] == '\0' || resolved[length] == '/');
}

mode_t ModeArgument(int flags, va_list args)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" {

// Lets the test see that it runs with this library preloaded.
int quillory_fault_injection_loaded()
{
    return 1;
}

// Starts the count of chosen calls again, for QUILLORY_FAULT_SKIP.
void quillory_fault_reset()
{
    g_chosenCalls = 0;
}

int rename(const char* from, const char* to)
{
    static const auto real = Next<int (*)(const char*, const char*)>("rename");
    int error = 0;
    if (CallIs("rename") && IsNewFileInFolder(AT_FDCWD, from) && Act(&error)) {
        errno = error;
        return -1;
    }
    return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    static const auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
    int error = 0;
    if (CallIs("rename") && IsNewFileInFolder(fromDir, from) && Act(&error)) {
        errno = error;
        return -1;
    }
    return real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    static const auto real = Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    int error = 0;
    if (CallIs("rename") && IsNewFileInFolder(fromDir, from) && Act(&error)) {
        errno = error;
        return -1;
    }
    return real(fromDir, from, toDir, to, flags);
}

int fdatasync(int fd)
{
    static const auto real = Next<int (*)(int)>("fdatasync");
    int error = 0;
    if (CallIs("fdatasync") && InFolder(fd) && Act(&error)) {
        errno = error;
        return -1;
    }
    return real(fd);
}

int fsync(int fd)
{
    static const auto real = Next<int (*)(int)>("fsync");
    int error = 0;
    if (CallIs("fsync-folder") && IsFolder(fd) && Act(&error)) {
        errno = error;
        return -1;
    }
    return real(fd);
}

int syncfs(int fd)
{
    static const auto real = Next<int (*)(int)>("syncfs");
    int error = 0;
    if (CallIs("syncfs") && IsFolder(fd) && Act(&error)) {
        errno = error;
        return -1;
    }
    return real(fd);
}

int close(int fd)
{
    static const auto real = Next<int (*)(int)>("close");
    if (fd >= 0 && fd < Tracked)
        g_onFullDisk[fd] = false;
    int error = 0;
    const int flags = fcntl(fd, F_GETFL);
    if (CallIs("close") && flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && InFolder(fd) && Act(&error)) {
        real(fd);  // Linux frees the descriptor even when close reports an error
        errno = error;
        return -1;
    }
    return real(fd);
}

ssize_t write(int fd, const void* data, size_t size)
{
    static const auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
    if (WritesToFullDisk(fd)) {
        errno = ENOSPC;
        return -1;
    }
    if (CallIs("write") && InFolder(fd)) {
        const char* action = std::getenv("QUILLORY_FAULT_ACTION");
        if (action && std::strcmp(action, "kill") == 0) {
            if (PastSkipped()) {
                real(fd, data, size / 2);
                std::raise(SIGKILL);
            }
        } else if (int error = 0; Act(&error)) {
            errno = error;
            return -1;
        }
    }
    return real(fd, data, size);
}

int open(const char* path, int flags, ...)
{
    static const auto real = Next<int (*)(const char*, int, ...)>("open");
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    if (RefusesTmpfile(AT_FDCWD, path, flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return Opened(real(path, flags, mode), AT_FDCWD, path, flags);
}

int open64(const char* path, int flags, ...)
{
    static const auto real = Next<int (*)(const char*, int, ...)>("open64");
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    if (RefusesTmpfile(AT_FDCWD, path, flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return Opened(real(path, flags, mode), AT_FDCWD, path, flags);
}

int openat(int dirfd, const char* path, int flags, ...)
{
    static const auto real = Next<int (*)(int, const char*, int, ...)>("openat");
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    if (RefusesTmpfile(dirfd, path, flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return Opened(real(dirfd, path, flags, mode), dirfd, path, flags);
}

int openat64(int dirfd, const char* path, int flags, ...)
{
    static const auto real = Next<int (*)(int, const char*, int, ...)>("openat64");
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    if (RefusesTmpfile(dirfd, path, flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return Opened(real(dirfd, path, flags, mode), dirfd, path, flags);
}

int statvfs(const char* path, struct statvfs* space)
{
    static const auto real = Next<int (*)(const char*, struct statvfs*)>("statvfs");
    const int result = real(path, space);
    if (result == 0 && ReportsFull(path)) {
        space->f_bfree = 0;
        space->f_bavail = 0;
    }
    return result;
}

// The same under its large-file name, which programs built with 64-bit file offsets call.
int statvfs64(const char* path, struct statvfs64* space)
{
    static const auto real = Next<int (*)(const char*, struct statvfs64*)>("statvfs64");
    const int result = real(path, space);
    if (result == 0 && ReportsFull(path)) {
        space->f_bfree = 0;
        space->f_bavail = 0;
    }
    return result;
}

}  // extern "C"
