#include "images/ImageListModel.h"

#include "core/PathHelpers.h"

#include <algorithm>

ImageListModel::ImageListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

ImageListModel::AddOutcome ImageListModel::AddImages(const QStringList& paths)
{
    AddOutcome outcome;
    const int room = ImageList::MaxEntries - m_images.Count();
    const int taken = std::min(room, int(paths.size()));
    outcome.Refused = int(paths.size()) - taken;
    if (taken <= 0)
        return outcome;

    // One insertion for the whole selection, whatever its length.
    const int first = m_images.Count();
    beginInsertRows(QModelIndex(), first, first + taken - 1);
    m_images.Reserve(first + taken);
    for (int i = 0; i < taken; ++i) {
        const QString& path = paths.at(i);
        m_images.Append(ImageEntry{path, Paths::FileNameOf(path)});
    }
    endInsertRows();
    outcome.Added = taken;
    return outcome;
}

void ImageListModel::RemoveImage(int index)
{
    if (index < 0 || index >= m_images.Count())
        return;
    beginRemoveRows(QModelIndex(), index, index);
    m_images.RemoveAt(index);
    endRemoveRows();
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

void ImageListModel::SetComment(int index, const QString& comment)
{
    if (index < 0 || index >= m_images.Count() || m_images[index].Comment == comment)
        return;
    m_images[index].Comment = comment;
    const QModelIndex changed = this->index(index);
    emit dataChanged(changed, changed, {CommentRole});
}

int ImageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_images.Count();
}

QVariant ImageListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_images.Count())
        return {};
    const ImageEntry& entry = m_images[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return entry.Path;
    case CommentRole:
        return entry.Comment;
    default:
        return {};
    }
}
