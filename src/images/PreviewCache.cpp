/*
 * Keeps finished previews in a list ordered by use, with a running byte total beside it. Find
 * moves a hit to the front and Insert adds there; Insert and SetCapacity end in Trim, which drops
 * from the back. The total must follow each change of the list, because Trim relies on it.
 */
#include "images/PreviewCache.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

namespace {

qint64 BytesOf(const PreviewOutcome& outcome)
{
    return outcome.Surface ? qint64(outcome.Surface->Picture.sizeInBytes()) : 0;
}

}  // namespace

PreviewCacheKey PreviewCacheKey::Of(const PreviewRequest& request)
{
    PreviewCacheKey key;
    const QFileInfo info(request.Path);
    // A missing file or a folder leaves Size at -1, so Find and Insert both ignore the key.
    if (request.Path.isEmpty() || !info.isFile())
        return key;
    key.Path = request.Path;
    key.Size = info.size();
    key.Modified = info.lastModified().toMSecsSinceEpoch();
    key.ViewSize = request.ViewSize;
    key.Blank = request.BlankColor.rgba();
    return key;
}

const PreviewOutcome* PreviewCache::Find(const PreviewCacheKey& key)
{
    if (!key.Valid())
        return nullptr;
    const auto found =
        std::find_if(m_entries.begin(), m_entries.end(), [&key](const auto& entry) { return entry.first == key; });
    if (found == m_entries.end())
        return nullptr;
    // Relinks the node without copying it.
    m_entries.splice(m_entries.begin(), m_entries, found);
    return &m_entries.front().second;
}

void PreviewCache::Insert(const PreviewCacheKey& key, const PreviewOutcome& outcome)
{
    if (m_capacity <= 0 || !key.Valid() || outcome.Outcome != PreviewOutcome::Result::Loaded || !outcome.Surface)
        return;
    const auto same =
        std::find_if(m_entries.begin(), m_entries.end(), [&key](const auto& entry) { return entry.first == key; });
    if (same != m_entries.end()) {
        // Taken off before the erase, or the replaced picture would still be counted.
        m_bytes -= BytesOf(same->second);
        m_entries.erase(same);
    }
    m_entries.emplace_front(key, outcome);
    m_bytes += BytesOf(outcome);
    Trim();
}

void PreviewCache::SetCapacity(int entries)
{
    m_capacity = std::max(entries, 0);
    Trim();
}

void PreviewCache::Trim()
{
    // A single picture above ByteLimit empties the list, itself included.
    while (!m_entries.empty() && (int(m_entries.size()) > m_capacity || m_bytes > ByteLimit)) {
        m_bytes -= BytesOf(m_entries.back().second);
        m_entries.pop_back();
    }
}
