#pragma once
// The one owner of the preview: the hidden work surface and the box it is drawn into. The
// image list asks it to show an entry and goes on at once; the picture is decoded on a worker
// thread and applied to the box when it arrives, with the preview's outcomes (a PNG that cannot
// be shown clears the box, any other failure shows the surface's previous picture again).
//
// Each request carries a generation number, and only the result of the newest is applied: an
// older result that arrives later is dropped, and never touches the box or the surface. At most
// one decode runs and one waits; a request made while one waits takes its place, so a run of key
// presses ends in one decode of the last picture. A decode that is superseded stops at its next
// read or row. Finished previews are kept in a small cache, so going back to a photo shows it
// without decoding it again.

#include "core/AlbumModel.h"
#include "images/Preview.h"
#include "images/PreviewCache.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class PreviewCanvas;

class PreviewController : public QObject {
    Q_OBJECT

public:
    // What a worker runs for a request: DecodePreview, unless replaced.
    using Decoder = std::function<PreviewOutcome(const PreviewRequest&, const PreviewStop&)>;

    explicit PreviewController(PreviewCanvas& view, QObject* parent = nullptr);
    // Tells a running decode to stop and waits for it.
    ~PreviewController() override;

    // Shows the picture of entry (only its Path is read) in the box. Returns at once; a preview
    // found in the cache is drawn before it returns.
    void Show(const ImageEntry& entry);

    // Forgets every request made so far and clears the box: a decode still running is told to
    // stop, and no result of an earlier request is applied any more (another album is shown).
    void Clear();

    PreviewCanvas& View() const { return m_view; }
    // LoadPIC: the last picture applied.
    const PreviewSurface& Surface() const { return m_surface; }

    // A decode runs or waits.
    bool Busy() const { return m_running; }

    // How many finished previews are kept; 0 keeps none.
    void SetCacheCapacity(int entries) { m_cache.SetCapacity(entries); }
    int CacheCapacity() const { return m_cache.Capacity(); }

    // Replaces what the worker runs for the decodes started from now on (a stand-in that can be
    // held back, in tests). The decoder runs on the worker thread.
    void SetDecoder(Decoder decoder) { m_decoder = std::move(decoder); }

signals:
    // The box shows the outcome of the latest Show.
    void previewShown();
    // No decode runs or waits any more.
    void idle();

private:
    struct Job {
        quint64 Generation = 0;
        PreviewRequest Request;
    };

    void Start(Job job);
    void Finished(quint64 generation, const PreviewCacheKey& key, const PreviewOutcome& outcome);

    PreviewCanvas& m_view;
    QPointer<QObject> m_viewAlive;  // the canvas's lifetime object, when it has one
    bool m_viewTracked = false;
    PreviewSurface m_surface;  // LoadPIC: the last picture loaded
    PreviewCache m_cache;
    Decoder m_decoder;

    quint64 m_generation = 0;  // of the latest Show
    // The latest generation, as the workers' stop questions read it.
    std::shared_ptr<std::atomic<quint64>> m_latest = std::make_shared<std::atomic<quint64>>(0);
    bool m_running = false;
    std::optional<Job> m_waiting;
    QThreadPool m_pool;  // one worker thread
};
