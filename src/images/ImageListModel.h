#pragma once
// The album's images as a list model: one row per ImageEntry, in page order. A list view shows
// each row as the full path of its image; the comment of each entry is the CommentRole.
// AddImages, RemoveImage and ClearImages are the only operations that change the rows.

#include "core/AlbumModel.h"

#include <QAbstractListModel>
#include <QStringList>

class ImageListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { CommentRole = Qt::UserRole + 1 };

    explicit ImageListModel(QObject* parent = nullptr);

    struct AddOutcome {
        int Added = 0;    // entries appended
        int Refused = 0;  // files left out because the list was full
    };

    // Appends one entry per full path, in order; each entry's comment is its bare file name.
    // A full list (ImageList::MaxEntries) takes nothing more. No file is opened or tested.
    AddOutcome AddImages(const QStringList& paths);
    // Removes entry index and moves every later entry up by one; an index out of range does
    // nothing.
    void RemoveImage(int index);
    // Removes every entry.
    void ClearImages();
    // Replaces every entry (an album being loaded).
    void SetImages(const ImageList& images);

    const ImageList& Images() const { return m_images; }
    int Count() const { return m_images.Count(); }
    const ImageEntry& At(int index) const { return m_images[index]; }
    void SetComment(int index, const QString& comment);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    ImageList m_images;
};
