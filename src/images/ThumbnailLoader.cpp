#include "images/ThumbnailLoader.h"

#include <QImageReader>
#include <QMetaObject>

ThumbnailLoader::ThumbnailLoader(QSize box, int capacity, QObject* parent)
    : QObject(parent)
    , m_box(box)
    , m_cache(capacity)
{
    // Two decoders keep the list filling while leaving the machine to the window and the
    // preview.
    m_pool.setMaxThreadCount(2);
}

ThumbnailLoader::~ThumbnailLoader()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_waiting.clear();
    }
    m_pool.waitForDone();
}

std::optional<QImage> ThumbnailLoader::Cached(const QString& path)
{
    if (const QImage* thumbnail = m_cache.object(path))
        return *thumbnail;
    return std::nullopt;
}

int ThumbnailLoader::Waiting() const
{
    const std::lock_guard lock(m_mutex);
    return int(m_waiting.size());
}

void ThumbnailLoader::Request(const QString& path)
{
    if (m_asked.contains(path) || m_cache.contains(path))
        return;
    m_asked.insert(path);
    bool startWorker = false;
    {
        const std::lock_guard lock(m_mutex);
        m_waiting.push_back(path);
        while (int(m_waiting.size()) > MaxWaiting) {
            m_asked.remove(m_waiting.front());
            m_waiting.pop_front();
        }
        if (m_workers < m_pool.maxThreadCount()) {
            ++m_workers;
            startWorker = true;
        }
    }
    if (startWorker)
        m_pool.start([this] { Work(); });
}

void ThumbnailLoader::Work()
{
    for (;;) {
        QString path;
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping || m_waiting.empty()) {
                --m_workers;
                return;
            }
            path = std::move(m_waiting.back());
            m_waiting.pop_back();
        }
        const QImage thumbnail = MakeThumbnail(path, m_box);
        // Queued to the interface thread; dropped there if the loader has gone by then.
        QMetaObject::invokeMethod(
            this, [this, path, thumbnail] { Deliver(path, thumbnail); }, Qt::QueuedConnection);
    }
}

void ThumbnailLoader::Deliver(const QString& path, const QImage& thumbnail)
{
    m_asked.remove(path);
    m_cache.insert(path, new QImage(thumbnail));
    emit thumbnailReady(path);
}

QImage ThumbnailLoader::MakeThumbnail(const QString& path, QSize box)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    if (natural.isValid()) {
        if (qint64(natural.width()) * natural.height() > MaxPixels || natural.isEmpty())
            return QImage();
        // Read at the size it is shown: the decoder does the scaling, and for a JPEG skips
        // most of the work.
        if (natural.width() > box.width() || natural.height() > box.height())
            reader.setScaledSize(natural.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull())
        return QImage();
    // A reader that cannot tell the size beforehand, or that turned the picture by its
    // orientation tag, may hand back more than fits.
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
