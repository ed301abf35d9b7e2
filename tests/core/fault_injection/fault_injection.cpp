// Fortified inline wrappers of open and openat would clash with the definitions below.
#undef _FORTIFY_SOURCE
// A preload library for the page writer's durability test: makes one kind of call fail, stop
// the process, or move a folder away, for the files of one folder only. Everything else goes
// straight to the C library. Chosen by the environment, read at each call:
//
//   QUILLORY_FAULT_FOLDER     the folder, as /proc/self/fd names it (an absolute, resolved path)
//   QUILLORY_FAULT_CALL       write | fdatasync | close: a call on a file directly in the folder;
//                             fsync-folder: fsync of the folder itself
//   QUILLORY_FAULT_ACTION     errno=N: the call fails with N (close closes all the same);
//                             kill: the process is killed with SIGKILL at the call (write
//                             first writes half of what it was given);
//                             move-folder=PATH: the folder is renamed to PATH, then the call
//                             goes through
//   QUILLORY_FAULT_NO_TMPFILE 1: opening an O_TMPFILE file in the folder fails with EOPNOTSUPP,
//                             as on file systems without it (vfat, exFAT, SMB, NFS)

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

const char* Folder()
{
    const char* folder = std::getenv("QUILLORY_FAULT_FOLDER");
    return folder && *folder ? folder : nullptr;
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

// Carries out the action. Returns true when the call must fail with *error, false when it is
// to go through.
bool Act(int* error)
{
    const char* action = std::getenv("QUILLORY_FAULT_ACTION");
    if (!action)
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

int close(int fd)
{
    static const auto real = Next<int (*)(int)>("close");
    int error = 0;
    if (CallIs("close") && InFolder(fd) && Act(&error)) {
        real(fd);  // Linux frees the descriptor even when close reports an error
        errno = error;
        return -1;
    }
    return real(fd);
}

ssize_t write(int fd, const void* data, size_t size)
{
    static const auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
    if (CallIs("write") && InFolder(fd)) {
        const char* action = std::getenv("QUILLORY_FAULT_ACTION");
        if (action && std::strcmp(action, "kill") == 0) {
            real(fd, data, size / 2);
            std::raise(SIGKILL);
        }
        int error = 0;
        if (Act(&error)) {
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
    return real(path, flags, mode);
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
    return real(path, flags, mode);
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
    return real(dirfd, path, flags, mode);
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
    return real(dirfd, path, flags, mode);
}

}  // extern "C"
