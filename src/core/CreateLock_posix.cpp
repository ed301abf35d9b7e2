// The Create's lock on POSIX systems: flock on a descriptor of the folder. Each TryTake opens the
// folder anew, so two Creates in one process exclude each other as two processes do. On a file
// system without locks (some network ones) flock succeeds or says so; either way the Create goes
// on, since it cannot be told apart from one that is alone.

#include "core/CreateLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Files {

struct CreateLock::Handle {
    int Fd = -1;
    ~Handle()
    {
        if (Fd >= 0)
            ::close(Fd);  // closing the last descriptor gives the lock back
    }
};

CreateLock::CreateLock() = default;
CreateLock::~CreateLock() = default;
CreateLock::CreateLock(CreateLock&&) noexcept = default;
CreateLock& CreateLock::operator=(CreateLock&&) noexcept = default;

CreateLock CreateLock::TryTake(const QString& folder)
{
    CreateLock lock;
    const int fd = ::open(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return lock;
    lock.m_handle = std::make_unique<Handle>();
    lock.m_handle->Fd = fd;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0 && errno == EWOULDBLOCK) {
        lock.m_handle.reset();
        lock.m_state = State::Busy;
        return lock;
    }
    lock.m_state = State::Held;
    return lock;
}

void CreateLock::Release()
{
    m_handle.reset();
    if (m_state == State::Held)
        m_state = State::Failed;
}

}  // namespace Files
