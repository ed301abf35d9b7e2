#pragma once
// Small pictures of the images for the list's thumbnail view. A thumbnail is asked for and
// the caller goes on at once: it is decoded on a worker thread, at the size it is shown (a JPEG
// is read at a fraction of its size by the decoder itself), and thumbnailReady tells when it
// is there. The newest requests are served first, so the lines in sight come before lines
// scrolled past; only a few requests wait, the oldest are dropped (a line that is drawn again
// asks again). Finished thumbnails are kept in a bounded cache, the least recently used going
// first; a file that cannot be read is kept as a null picture, so it is not read again and
// again.

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <deque>
#include <mutex>
#include <optional>

class ThumbnailLoader : public QObject {
    Q_OBJECT

public:
    // Requests that wait for a worker; older ones are dropped.
    static constexpr int MaxWaiting = 64;
    // Pictures larger than this, by the size their header claims, are not decoded.
    static constexpr qint64 MaxPixels = 100'000'000;

    // Thumbnails fit in box; capacity thumbnails are kept.
    explicit ThumbnailLoader(QSize box, int capacity = 2048, QObject* parent = nullptr);
    // Drops the waiting requests and waits for the decodes that run.
    ~ThumbnailLoader() override;

    QSize Box() const { return m_box; }

    // The thumbnail of path once it has been made (a null image for a file that could not be
    // read); none while it has not been made. Counts as a use for the cache.
    std::optional<QImage> Cached(const QString& path);
    // Asks for the thumbnail of path; returns at once. Nothing happens for a thumbnail that is
    // cached or already asked for.
    void Request(const QString& path);

    int CachedCount() const { return m_cache.size(); }
    int Capacity() const { return m_cache.maxCost(); }
    // Requests asked for and not yet answered (waiting, being decoded, or decoded and on
    // their way to the interface thread).
    int Outstanding() const { return int(m_asked.size()); }
    // Requests waiting for a worker: never more than MaxWaiting.
    int Waiting() const;

    // Decodes the picture at path into a thumbnail that fits in box, keeping its proportions
    // and its orientation tag; a picture smaller than box keeps its size. A null image for a
    // file that cannot be read. Safe on any thread.
    static QImage MakeThumbnail(const QString& path, QSize box);

signals:
    void thumbnailReady(const QString& path);

private:
    void Work();
    void Deliver(const QString& path, const QImage& thumbnail);

    const QSize m_box;
    QCache<QString, QImage> m_cache;
    QSet<QString> m_asked;  // interface thread only

    mutable std::mutex m_mutex;  // guards what follows
    std::deque<QString> m_waiting;  // newest at the back
    int m_workers = 0;
    bool m_stopping = false;

    QThreadPool m_pool;  // last: waited for before the rest goes
};
