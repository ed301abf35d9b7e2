#include "images/DecodeMemory.h"

#include <chrono>

DecodeMemory& DecodeMemory::Shared()
{
    // A gigabyte: four decodes of Qt's largest picture (256 MB) at once, or a handful of
    // 48-megapixel JPEGs in several scans.
    static DecodeMemory memory(1024LL * 1024 * 1024);
    return memory;
}

bool DecodeMemory::TryTake(qint64 bytes)
{
    const std::lock_guard lock(m_mutex);
    if (!Fits(bytes))
        return false;
    m_held += bytes;
    return true;
}

std::optional<DecodeMemory::Hold> DecodeMemory::Take(qint64 bytes, const PreviewStop& stop)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (Fits(bytes)) {
            m_held += bytes;
            return Hold(*this, bytes);
        }
        if (stop && stop())
            return std::nullopt;
        // Woken by every Give; the stop is asked now and then meanwhile.
        m_given.wait_for(lock, std::chrono::milliseconds(20));
    }
}

void DecodeMemory::Give(qint64 bytes)
{
    {
        const std::lock_guard lock(m_mutex);
        m_held -= bytes;
    }
    m_given.notify_all();
}

qint64 DecodeMemory::Held() const
{
    const std::lock_guard lock(m_mutex);
    return m_held;
}
