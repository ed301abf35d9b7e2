/*
 * Creates socket files and restarts the running program with a library preloaded, handing state to
 * the restarted process through environment variables.
 */
#include "PosixFiles.h"

#include <QFile>
#include <QtGlobal>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace PosixFiles {

bool MakeSocket(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (fd < 0)
        return false;
    // The name must be shorter than sun_path, so that a zero from the cleared structure still ends
    // it.
    if (size_t(name.size()) >= sizeof address.sun_path) {
        ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

bool RunWithPreloaded(const char* library, const char* loadedSymbol, char* argv[])
{
    // Finding the symbol means the library is already loaded, so no restart is needed.
    if (dlsym(RTLD_DEFAULT, loadedSymbol))
        return true;
    // Restarted once at most: a library that still is not there is told by the tests.
    if (qEnvironmentVariableIsSet("QUILLORY_FAULT_REEXEC"))
        return true;
    // An existing list is kept behind the new library: "a.so" before "b.so" gives "a.so:b.so".
    QByteArray preload = library;
    if (const QByteArray before = qgetenv("LD_PRELOAD"); !before.isEmpty())
        preload += ':' + before;
    qputenv("LD_PRELOAD", preload);
    const QByteArray asan = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", (asan.isEmpty() ? QByteArray() : asan + ':') + "verify_asan_link_order=0");
    qputenv("QUILLORY_FAULT_REEXEC", "1");
    ::execv("/proc/self/exe", argv);
    // A successful execv replaces the process, so this is reached only on failure.
    std::perror("execv");
    return false;
}

}  // namespace PosixFiles
