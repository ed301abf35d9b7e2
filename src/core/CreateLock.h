#pragma once
// One Create of a page at a time. Two Creates of the same page at once (a window and the
// command line, or two windows) would each clear the thumbnails the other just made, and the
// page that lands last would show pictures that are gone. A Create holds this lock on the page's
// folder from its first thumbnail to its last clean-up; a second Create of a page in the same
// folder finds it held and stops before it touches anything. The lock is the operating
// system's, taken on the folder itself: no file is made for it, and it goes with the process
// that held it, however that process ends. CreateLock_posix.cpp, CreateLock_win.cpp.

#include <QString>

#include <memory>

namespace Files {

class CreateLock {
public:
    enum class State {
        Held,     // this Create holds the lock
        Busy,     // another Create holds it
        Failed    // the folder could not be opened: the Create's own steps will say why
    };

    CreateLock();
    ~CreateLock();
    CreateLock(CreateLock&&) noexcept;
    CreateLock& operator=(CreateLock&&) noexcept;

    // Takes the lock of folder without waiting.
    static CreateLock TryTake(const QString& folder);

    State Current() const { return m_state; }
    bool Held() const { return m_state == State::Held; }
    // Gives the lock back (also when it goes).
    void Release();

    struct Handle;

private:
    State m_state = State::Failed;
    std::unique_ptr<Handle> m_handle;
};

}  // namespace Files
