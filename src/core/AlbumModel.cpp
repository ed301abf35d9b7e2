#include "core/AlbumModel.h"

bool ImageList::Append(ImageEntry entry)
{
    if (IsFull())
        return false;
    m_entries.push_back(std::move(entry));
    return true;
}

void ImageList::RemoveAt(int index)
{
    if (index < 0 || index >= Count())
        return;
    m_entries.erase(m_entries.begin() + index);
}
