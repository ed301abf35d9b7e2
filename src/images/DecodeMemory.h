#pragma once
// The memory that decodes running at once may take together. Thumbnails are made on every core,
// and a large PNG or BMP, or a JPEG in several scans, takes hundreds of megabytes while it is
// decoded: sixteen of them at once could take more than the machine has. Each such decode asks
// for what it will take before it begins and waits while the others hold too much; one that
// asks for more than the whole budget runs alone.

#include "images/PreviewStop.h"

#include <QtGlobal>

#include <condition_variable>
#include <mutex>
#include <optional>

class DecodeMemory {
public:
    explicit DecodeMemory(qint64 budget) : m_budget(budget) {}

    // The budget that the thumbnails of a Create share.
    static DecodeMemory& Shared();

    // What a decode took, given back when it ends.
    class Hold {
    public:
        Hold() = default;
        Hold(DecodeMemory& memory, qint64 bytes) : m_memory(&memory), m_bytes(bytes) {}
        Hold(Hold&& other) noexcept : m_memory(other.m_memory), m_bytes(other.m_bytes) { other.m_memory = nullptr; }
        Hold& operator=(Hold&& other) noexcept
        {
            if (this != &other) {
                Release();
                m_memory = other.m_memory;
                m_bytes = other.m_bytes;
                other.m_memory = nullptr;
            }
            return *this;
        }
        ~Hold() { Release(); }

        void Release()
        {
            if (m_memory)
                m_memory->Give(m_bytes);
            m_memory = nullptr;
        }

    private:
        DecodeMemory* m_memory = nullptr;
        qint64 m_bytes = 0;
    };

    // Takes bytes when they fit beside what is held (or when nothing is held); false otherwise.
    bool TryTake(qint64 bytes);
    // Waits until bytes can be taken and holds them; nothing, with nothing taken, once stop
    // says true.
    std::optional<Hold> Take(qint64 bytes, const PreviewStop& stop = {});
    void Give(qint64 bytes);

    qint64 Held() const;

private:
    // bytes fit beside what is held, or nothing is held. Called with m_mutex locked.
    bool Fits(qint64 bytes) const { return m_held == 0 || m_held + bytes <= m_budget; }

    const qint64 m_budget;
    mutable std::mutex m_mutex;
    std::condition_variable m_given;
    qint64 m_held = 0;
};
