#pragma once
// The memory that decodes running at once may take together. Thumbnails are made on every core,
// and a photo's file (up to 512 MB is read whole) and its decode (a large PNG or BMP, or a JPEG
// in several scans, takes hundreds of megabytes) could take more than the machine has, sixteen
// of them at once. Each photo asks for its bytes and what its decode will take, together,
// before it reads them and waits while the others hold too much; one that asks for more than
// the whole budget runs alone. Nobody waits while holding: that is what keeps two photos from
// each holding a part and waiting for the other's.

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

        // Gives back all but bytes of what is held (a part that is no longer needed).
        void KeepOnly(qint64 bytes)
        {
            if (m_memory && bytes < m_bytes) {
                m_memory->Give(m_bytes - bytes);
                m_bytes = bytes;
            }
        }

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
    qint64 Budget() const { return m_budget; }

private:
    // bytes fit beside what is held, or nothing is held. Called with m_mutex locked.
    bool Fits(qint64 bytes) const { return m_held == 0 || m_held + bytes <= m_budget; }

    const qint64 m_budget;
    mutable std::mutex m_mutex;
    std::condition_variable m_given;
    qint64 m_held = 0;
};
