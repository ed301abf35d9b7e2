/*
 * Reads image entries from a block that copies of a list share, and changes them only after
 * Changing() has made the block this list's own.
 */
#include "core/AlbumModel.h"

const std::vector<ImageEntry>& ImageList::Entries() const
{
    static const std::vector<ImageEntry> none;
    const Shared* shared = m_shared.constData();
    return shared ? shared->Entries : none;
}

std::vector<ImageEntry>& ImageList::Changing()
{
    if (!m_shared)
        m_shared = new Shared;
    // The non-const access copies the entries when another list shares them.
    return m_shared->Entries;
}

bool ImageList::Append(ImageEntry entry)
{
    if (IsFull())
        return false;
    Changing().push_back(std::move(entry));
    return true;
}

void ImageList::RemoveAt(int index)
{
    // Checked before Changing(), so a refused index copies no shared entries.
    if (index < 0 || index >= Count())
        return;
    std::vector<ImageEntry>& entries = Changing();
    entries.erase(entries.begin() + index);
}
