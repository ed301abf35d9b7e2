#include "images/PreviewController.h"

#include "images/PreviewCanvas.h"

#include <limits>
#include <utility>

PreviewController::PreviewController(PreviewCanvas& view, QObject* parent)
    : QObject(parent),
      m_view(view),
      m_viewAlive(view.LifetimeObject()),
      m_viewTracked(view.LifetimeObject() != nullptr),
      m_decoder(&DecodePreview)
{
    m_pool.setMaxThreadCount(1);
}

PreviewController::~PreviewController()
{
    // No request has this generation: a running decode stops at its next read.
    m_latest->store(std::numeric_limits<quint64>::max());
    m_waiting.reset();
    m_pool.waitForDone();
    // A result it posted is dropped with this object's pending events.
}

void PreviewController::Show(const ImageEntry& entry)
{
    const quint64 generation = ++m_generation;
    m_latest->store(generation);
    // Everything the decode needs is read here, on the interface thread.
    PreviewRequest request{entry.Path, QSize(m_view.InnerWidth(), m_view.InnerHeight()), m_surface.BlankColor};

    if (m_cache.Capacity() > 0) {
        if (const PreviewOutcome* cached = m_cache.Find(PreviewCacheKey::Of(request))) {
            m_waiting.reset();
            const PreviewOutcome outcome = *cached;
            if (ApplyPreviewOutcome(m_surface, m_view, outcome))
                emit previewShown();
            return;
        }
    }

    Job job{generation, std::move(request)};
    if (m_running) {
        // Takes the place of any request that was waiting, which is never decoded.
        m_waiting = std::move(job);
        return;
    }
    Start(std::move(job));
}

void PreviewController::Clear()
{
    m_latest->store(++m_generation);
    m_waiting.reset();
    m_surface = PreviewSurface();
    m_view.Clear();
}

void PreviewController::Start(Job job)
{
    m_running = true;
    m_pool.start([this, job = std::move(job), latest = m_latest, decoder = m_decoder] {
        const quint64 generation = job.Generation;
        const PreviewStop stop = [latest, generation] { return latest->load(std::memory_order_relaxed) != generation; };
        // The key is taken before the file is read, so that a file changed meanwhile is not
        // found under its new state.
        const PreviewCacheKey key = PreviewCacheKey::Of(job.Request);
        PreviewOutcome outcome;
        outcome.Outcome = PreviewOutcome::Result::Stopped;
        if (!stop())
            outcome = decoder(job.Request, stop);
        // Released here, after the outcome is on its way, and before this worker takes the next
        // request: never two decoders' memory at once.
        std::shared_ptr<void> leftover = std::exchange(outcome.Leftover, nullptr);
        QMetaObject::invokeMethod(
            this, [this, generation, key, outcome] { Finished(generation, key, outcome); }, Qt::QueuedConnection);
        leftover.reset();
    });
}

void PreviewController::Finished(quint64 generation, const PreviewCacheKey& key, const PreviewOutcome& outcome)
{
    m_running = false;
    // A superseded decode that got to its end is still a finished preview of that file.
    m_cache.Insert(key, outcome);
    if (m_waiting) {
        // A newer request waits, so this result is not the newest: it is dropped.
        Job next = std::move(*m_waiting);
        m_waiting.reset();
        Start(std::move(next));
        return;
    }
    if (generation == m_generation && (!m_viewTracked || m_viewAlive) && ApplyPreviewOutcome(m_surface, m_view, outcome))
        emit previewShown();
    // A receiver of previewShown may have asked for the next picture already.
    if (!m_running)
        emit idle();
}
