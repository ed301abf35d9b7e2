// Mapping a file on POSIX systems, with the guard against a file made shorter meanwhile: a
// handler of SIGBUS that, for a page of the range mapped by the thread that faults, maps a page
// of zeros over the rest of the range and lets the read be made again. Any other SIGBUS goes on
// to the handler that was there before (by default, the process ends as it would have).

#include "core/MappedFile.h"

#include <QFile>

#include <atomic>
#include <csignal>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace Files {

namespace {

// The range this thread has mapped, and whether a page of it was replaced. Plain data with a
// constant initialiser, so that the handler reaches it without any call.
struct Guard {
    char* Start = nullptr;
    char* End = nullptr;  // rounded up to a whole page
    volatile sig_atomic_t Shortened = 0;
};
thread_local Guard t_guard;

struct sigaction g_previous {};
size_t g_pageSize = 4096;
bool g_guarded = false;

void OnBusError(int signal, siginfo_t* info, void* context)
{
    Guard& guard = t_guard;
    char* const address = static_cast<char*>(info->si_addr);
    if (guard.Start && address >= guard.Start && address < guard.End) {
        char* const page = guard.Start + size_t(address - guard.Start) / g_pageSize * g_pageSize;
        // mmap is a plain system call here, safe in a handler as the system's own calls are.
        if (::mmap(page, size_t(guard.End - page), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0)
            != MAP_FAILED) {
            guard.Shortened = 1;
            return;
        }
    }
    if ((g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_sigaction) {
        g_previous.sa_sigaction(signal, info, context);
        return;
    }
    if (!(g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
        return;
    }
    // The default: the fault comes again on return and ends the process.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGBUS, &fallback, nullptr);
}

bool InstallGuard()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_pageSize = size_t(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        ::sigemptyset(&action.sa_mask);
        g_guarded = ::sigaction(SIGBUS, &action, &g_previous) == 0;
    });
    return g_guarded;
}

}  // namespace

MappedFile::~MappedFile()
{
    Unmap();
}

bool MappedFile::Map(QFile& file, qint64 size)
{
    Unmap();
    // One guarded range for each thread: a second file is read instead.
    if (size <= 0 || file.handle() < 0 || t_guard.Start || !InstallGuard())
        return false;
    void* data = ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, file.handle(), 0);
    if (data == MAP_FAILED)
        return false;
    // No madvise of the range: a photo is in the system's cache as a rule (copied or looked at
    // moments before), where asking for it ahead costs more than the faults it saves; one that
    // is not is read ahead by the faults' own read-around.
    m_data = static_cast<uchar*>(data);
    m_size = size;
    m_shortened = false;
    t_guard.Shortened = 0;
    t_guard.End = reinterpret_cast<char*>(data) + (size_t(size) + g_pageSize - 1) / g_pageSize * g_pageSize;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_guard.Start = reinterpret_cast<char*>(data);
    return true;
}

QByteArray MappedFile::Bytes() const
{
    return m_data ? QByteArray::fromRawData(reinterpret_cast<const char*>(m_data), qsizetype(m_size)) : QByteArray();
}

bool MappedFile::Shortened() const
{
    return m_data ? t_guard.Shortened != 0 : m_shortened;
}

void MappedFile::Unmap()
{
    if (!m_data)
        return;
    m_shortened = t_guard.Shortened != 0;
    t_guard.Start = nullptr;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_guard.End = nullptr;
    ::munmap(m_data, size_t(m_size));
    m_data = nullptr;
    m_size = 0;
}

}  // namespace Files
