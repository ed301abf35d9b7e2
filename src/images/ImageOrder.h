#pragma once
// The orders the image list can be sorted into: by file name as a person reads names (digits
// as numbers, so "img2" comes before "img10"; letter case aside; Japanese names in the order
// the Japanese collation gives) and by the date each photo was taken.
//
// Each answers a permutation for ImageListModel::Reorder: new row i is the entry that was at
// row order[i]. Entries that compare equal keep the order they had, in either direction.

#include "core/AlbumModel.h"

#include <QDateTime>
#include <Qt>

#include <optional>
#include <vector>

namespace ImageOrder {

// By the bare file name of each entry's path (the folder does not count).
std::vector<int> ByFileName(const ImageList& images, Qt::SortOrder order);

// By dates[i], the date entry i was taken (DatesTaken); entries without a date (files that
// cannot be read) come last in either direction, in the order they had.
std::vector<int> ByDate(const std::vector<std::optional<QDateTime>>& dates, Qt::SortOrder order);

// True when order leaves every entry where it is.
bool IsIdentity(const std::vector<int>& order);

}  // namespace ImageOrder
