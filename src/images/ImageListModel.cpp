/*
 * Presents an ImageList to Qt's views as a flat list and changes it in step with the model's
 * signals. Additions go through InsertEntries and removals through TakeEntries; both work at the
 * list's end and use Rotate to bring a run of entries to or from its row. MoveImage is a one-row
 * moveRows, which also rests on Rotate. Each change to the rows stands between its begin and end
 * calls, so that views and persistent indexes follow it.
 */
#include "images/ImageListModel.h"

#include "core/PathHelpers.h"

#include <algorithm>
#include <utility>

const QString ImageListModel::NameFolderSeparator = QStringLiteral(" — ");

QString ImageListModel::FileNamePart(const QString& path)
{
    return Paths::FileNameOf(path);
}

QString ImageListModel::FolderPart(const QString& path)
{
    // Cutting the name off by its length leaves the folder with its trailing separator; a path
    // that is only a name leaves an empty text.
    QString folder = path.left(path.size() - FileNamePart(path).size());
    // "/photos/" reads "/photos"; "/" and "C:\" stay as they are, or nothing would be left.
    if (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        && !(folder.size() == 3 && folder.at(1) == u':'))
        folder.chop(1);
    return folder;
}

QString ImageListModel::LineText(const QString& path)
{
    const QString folder = FolderPart(path);
    return folder.isEmpty() ? FileNamePart(path) : FileNamePart(path) + NameFolderSeparator + folder;
}

ImageListModel::ImageListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

std::vector<ImageEntry> ImageListModel::EntriesFor(const QStringList& paths) const
{
    const int room = ImageList::MaxEntries - m_images.Count();
    // A negative room would turn into a huge size_t in the reserve below, so it is held at 0.
    const int taken = std::max(0, std::min(room, int(paths.size())));
    std::vector<ImageEntry> entries;
    entries.reserve(size_t(taken));
    for (int i = 0; i < taken; ++i) {
        const QString& path = paths.at(i);
        entries.push_back(ImageEntry{path, Paths::FileNameOf(path)});
    }
    return entries;
}

ImageListModel::AddOutcome ImageListModel::AddImages(const QStringList& paths)
{
    AddOutcome outcome;
    outcome.Added = InsertEntries(m_images.Count(), EntriesFor(paths));
    // Whatever did not fit counts as refused: five paths with room for two give Added 2 and
    // Refused 3.
    outcome.Refused = int(paths.size()) - outcome.Added;
    return outcome;
}

void ImageListModel::RemoveImage(int index)
{
    // An index out of range is turned away by TakeEntries; the entry taken out is dropped.
    TakeEntries(index, 1);
}

void ImageListModel::ClearImages()
{
    beginResetModel();
    m_images.Clear();
    endResetModel();
}

void ImageListModel::SetImages(const ImageList& images)
{
    beginResetModel();
    m_images = images;
    endResetModel();
}

// Brings [middle, last) in front of [first, middle), keeping the order inside both runs. A B C
// with first 0, middle 2 and last 3 becomes C B A, then C A B. It emits no signals, so callers
// wrap it in the matching begin and end calls. An empty run on either side leaves the list as it
// is.
void ImageListModel::Rotate(int first, int middle, int last)
{
    // ImageList hands out its entries one by one; swapping them costs two pointer swaps each.
    if (first >= middle || middle >= last)
        return;
    int next = middle;
    while (first != next) {
        std::swap(m_images[first++], m_images[next++]);
        // The back run is used up: what still has to be placed starts at middle again.
        if (next == last)
            next = middle;
        else if (first == middle)
            middle = next;
    }
}

int ImageListModel::InsertEntries(int row, std::vector<ImageEntry> entries)
{
    const int count = m_images.Count();
    if (row < 0 || row > count)
        return 0;
    // The limit is applied here again, since entries may come from a caller that did not go
    // through EntriesFor; those beyond it are dropped.
    const int taken = std::min(ImageList::MaxEntries - count, int(entries.size()));
    if (taken <= 0)
        return 0;
    // One insertion for the whole run, whatever its length.
    beginInsertRows(QModelIndex(), row, row + taken - 1);
    m_images.Reserve(count + taken);
    for (int i = 0; i < taken; ++i)
        m_images.Append(std::move(entries[size_t(i)]));
    // The new entries stand at the end and are turned into place: two inserted at row 1 of five
    // rotate rows 1 to 6 around row 5.
    Rotate(row, count, count + taken);
    endInsertRows();
    return taken;
}

std::vector<ImageEntry> ImageListModel::TakeEntries(int row, int count)
{
    std::vector<ImageEntry> taken;
    const int total = m_images.Count();
    if (row < 0 || count <= 0 || row + count > total)
        return taken;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    // The run goes to the end first, so that the entries behind it close up in their order and the
    // removals below take only last entries.
    Rotate(row, row + count, total);
    taken.reserve(size_t(count));
    for (int i = total - count; i < total; ++i)
        taken.push_back(std::move(m_images[i]));
    for (int i = total - 1; i >= total - count; --i)
        m_images.RemoveAt(i);
    endRemoveRows();
    return taken;
}

bool ImageListModel::MoveImage(int from, int to)
{
    const int count = m_images.Count();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return false;
    // moveRows counts its destination before the row is taken out, so a move down needs one more:
    // from 1 to 3 passes 4, and the entry ends at row 3.
    return moveRows(QModelIndex(), from, 1, QModelIndex(), to > from ? to + 1 : to);
}

bool ImageListModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                              const QModelIndex& destinationParent, int destinationChild)
{
    const int total = m_images.Count();
    // A destination within the run or at either edge of it would move nothing, and beginMoveRows
    // does not accept one.
    if (sourceParent.isValid() || destinationParent.isValid() || count <= 0 || sourceRow < 0
        || sourceRow + count > total || destinationChild < 0 || destinationChild > total
        || (destinationChild >= sourceRow && destinationChild <= sourceRow + count))
        return false;
    beginMoveRows(QModelIndex(), sourceRow, sourceRow + count - 1, QModelIndex(), destinationChild);
    // Either way two neighbouring runs change places: moving up, the rows from the destination to
    // the source are passed; moving down, those behind the source.
    if (destinationChild < sourceRow)
        Rotate(destinationChild, sourceRow, sourceRow + count);
    else
        Rotate(sourceRow, sourceRow + count, destinationChild);
    endMoveRows();
    return true;
}

// order[i] names the old row whose entry goes to row i. The whole order is checked before any
// signal or move, so a refused one leaves the model untouched.
bool ImageListModel::Reorder(const std::vector<int>& order)
{
    const int count = m_images.Count();
    if (int(order.size()) != count)
        return false;
    // newRow[old] is where the entry of row old goes; every old row must be named once.
    std::vector<int> newRow(size_t(count), -1);
    // With as many items as rows, none out of range and none twice, every row is named. The order
    // 2, 0, 1 gives newRow 1, 2, 0.
    for (int i = 0; i < count; ++i) {
        const int old = order[size_t(i)];
        if (old < 0 || old >= count || newRow[size_t(old)] >= 0)
            return false;
        newRow[size_t(old)] = i;
    }

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    ImageList reordered;
    reordered.Reserve(count);
    // Moving out of m_images is sound only because each old row occurs once in order.
    for (int i = 0; i < count; ++i)
        reordered.Append(std::move(m_images[order[size_t(i)]]));
    m_images = std::move(reordered);

    // Read after layoutAboutToBeChanged, as views may create persistent indexes in answer to it;
    // these still carry the old rows, which newRow translates.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(this->index(newRow[size_t(index.row())]));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return true;
}

void ImageListModel::SetComment(int index, const QString& comment)
{
    // An unchanged comment emits nothing, which spares the views a needless update.
    if (index < 0 || index >= m_images.Count() || m_images[index].Comment == comment)
        return;
    m_images[index].Comment = comment;
    const QModelIndex changed = this->index(index);
    emit dataChanged(changed, changed, {CommentRole});
}

int ImageListModel::rowCount(const QModelIndex& parent) const
{
    // The entries of a flat list have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_images.Count();
}

QVariant ImageListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_images.Count())
        return {};
    const ImageEntry& entry = m_images[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return LineText(entry.Path);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
    case PathRole:
        return entry.Path;
    case FileNameRole:
        return FileNamePart(entry.Path);
    case FolderRole:
        return FolderPart(entry.Path);
    case CommentRole:
        return entry.Comment;
    default:
        return {};
    }
}

Qt::ItemFlags ImageListModel::flags(const QModelIndex& index) const
{
    // A line can be picked up and dragged to another place in the list.
    Qt::ItemFlags flags = QAbstractListModel::flags(index);
    if (index.isValid())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}
