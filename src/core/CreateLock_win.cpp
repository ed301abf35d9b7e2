// The Create's lock on Windows: a named semaphore of one for the folder, in the session's
// namespace (a mutex would belong to a thread, and be taken again by the same thread: the lock
// is taken and given back by the window's thread while the Create runs on another). The name
// is a hash of the folder's full path, compared without case as the file systems do. The
// semaphore goes with its last handle, so a Create that died holds nothing once no other
// process has it open.

#include "core/CreateLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <windows.h>

namespace Files {

struct CreateLock::Handle {
    HANDLE Semaphore = nullptr;
    ~Handle()
    {
        if (Semaphore) {
            ReleaseSemaphore(Semaphore, 1, nullptr);
            CloseHandle(Semaphore);
        }
    }
};

CreateLock::CreateLock() = default;
CreateLock::~CreateLock() = default;
CreateLock::CreateLock(CreateLock&&) noexcept = default;
CreateLock& CreateLock::operator=(CreateLock&&) noexcept = default;

CreateLock CreateLock::TryTake(const QString& folder)
{
    CreateLock lock;
    const QString full = QDir::cleanPath(QFileInfo(folder.isEmpty() ? QStringLiteral(".") : folder).absoluteFilePath()).toLower();
    const QString name = QStringLiteral("Local\\Quillory-Create-")
                         + QString::fromLatin1(QCryptographicHash::hash(full.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
    HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, reinterpret_cast<const wchar_t*>(name.utf16()));
    if (!semaphore)
        return lock;
    if (WaitForSingleObject(semaphore, 0) != WAIT_OBJECT_0) {
        CloseHandle(semaphore);
        lock.m_state = State::Busy;
        return lock;
    }
    lock.m_handle = std::make_unique<Handle>();
    lock.m_handle->Semaphore = semaphore;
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
