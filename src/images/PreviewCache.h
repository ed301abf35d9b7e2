#pragma once
// Finished previews, kept so that going back to a photo shows it at once. A preview is found
// again only for the same file unchanged (path, size and modification time) in a box of the same
// size and background; the cache holds a few dozen, the least recently used going first.

#include "images/Preview.h"

#include <QRgb>
#include <QSize>
#include <QString>

#include <list>
#include <utility>

struct PreviewCacheKey {
    QString Path;
    qint64 Size = -1;      // -1: not a regular file, never cached
    qint64 Modified = 0;   // milliseconds since the epoch
    QSize ViewSize;
    QRgb Blank = 0;

    bool Valid() const { return Size >= 0; }
    friend bool operator==(const PreviewCacheKey&, const PreviewCacheKey&) = default;

    // The key of request's file as it is now on disk (one status call).
    static PreviewCacheKey Of(const PreviewRequest& request);
};

class PreviewCache {
public:
    static constexpr int DefaultCapacity = 32;
    // Previews are as large as the box at most; this bounds a cache of a box made very large.
    static constexpr qint64 ByteLimit = 32 * 1024 * 1024;

    explicit PreviewCache(int capacity = DefaultCapacity) : m_capacity(capacity) {}

    // The preview stored under key, made the most recently used; null when there is none.
    const PreviewOutcome* Find(const PreviewCacheKey& key);

    // Stores a loaded preview under key, dropping the least recently used beyond the bounds.
    // Anything but a loaded picture with a valid key is not stored: a failure may pass.
    void Insert(const PreviewCacheKey& key, const PreviewOutcome& outcome);

    void SetCapacity(int entries);
    int Capacity() const { return m_capacity; }
    int Count() const { return int(m_entries.size()); }

private:
    void Trim();

    int m_capacity;
    qint64 m_bytes = 0;
    std::list<std::pair<PreviewCacheKey, PreviewOutcome>> m_entries;  // most recent first
};
