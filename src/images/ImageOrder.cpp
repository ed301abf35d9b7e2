/*
 * Computes new row orders as lists of old row indexes and leaves the entries themselves untouched.
 * Both sorts start from the identity permutation and stable-sort it against values prepared once
 * per entry. For descending order they swap the operands of the comparison; reversing an ascending
 * result would also reverse entries that compare equal.
 */
#include "images/ImageOrder.h"

#include "core/PathHelpers.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>

namespace ImageOrder {

namespace {

std::vector<int> Identity(int count)
{
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    return order;
}

}  // namespace

std::vector<int> ByFileName(const ImageList& images, Qt::SortOrder order)
{
    // The options must be set before the first sortKey call, since each key is built under the
    // settings then in force.
    QCollator collator(QLocale(QLocale::Japanese, QLocale::Japan));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);

    // One sort key per entry: comparing two keys is a comparison of bytes, where comparing
    // two names through the collator would run the collation again for every comparison.
    const int count = images.Count();
    // Filled by push_back because QCollatorSortKey has no default constructor; keys[i] belongs to
    // old row i.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        keys.push_back(collator.sortKey(Paths::FileNameOf(images[i].Path)));

    std::vector<int> result = Identity(count);
    if (order == Qt::AscendingOrder)
        std::stable_sort(result.begin(), result.end(),
                         [&keys](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    else
        std::stable_sort(result.begin(), result.end(),
                         [&keys](int a, int b) { return keys[size_t(b)].compare(keys[size_t(a)]) < 0; });
    return result;
}

std::vector<int> ByDate(const std::vector<std::optional<QDateTime>>& dates, Qt::SortOrder order)
{
    // The result is as long as dates, so Reorder accepts it only if dates has one element per
    // entry.
    std::vector<int> result = Identity(int(dates.size()));
    // Milliseconds since the epoch, so that each comparison is one of two numbers.
    std::vector<qint64> when(dates.size());
    // The 0 for a missing date is a filler that is never compared, as the sorts below stop at
    // dated.
    for (size_t i = 0; i < dates.size(); ++i)
        when[i] = dates[i] ? dates[i]->toMSecsSinceEpoch() : 0;
    // With dates {none, 5, 3} this gives 1, 2, 0; ascending then yields 2, 1, 0 and descending 1,
    // 2, 0.
    const auto dated = std::stable_partition(result.begin(), result.end(),
                                             [&dates](int i) { return dates[size_t(i)].has_value(); });
    if (order == Qt::AscendingOrder)
        std::stable_sort(result.begin(), dated, [&when](int a, int b) { return when[size_t(a)] < when[size_t(b)]; });
    else
        std::stable_sort(result.begin(), dated, [&when](int a, int b) { return when[size_t(b)] < when[size_t(a)]; });
    return result;
}

// An empty order counts as the identity.
bool IsIdentity(const std::vector<int>& order)
{
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] != int(i))
            return false;
    return true;
}

}  // namespace ImageOrder
