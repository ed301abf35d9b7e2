#pragma once
// The album's images as a list model: one row per ImageEntry, in page order. A line reads file
// name first, then the folder it is in ("photo1.jpg — /home/me/trip/2019"), so that the names
// stand one under the other and two files of the same name in different folders differ at a
// glance; the full path is the tooltip, the accessible description and the PathRole. The
// comment of each entry is the CommentRole.
//
// Rows change only through the operations below: adding at the end, inserting and removing a
// run of entries, moving rows (also through moveRows, as a view moves a dragged line), putting
// every row in a new order, and clearing. Every change keeps persistent indexes on the entries
// they named, so a selection follows its entry wherever it goes.

#include "core/AlbumModel.h"

#include <QAbstractListModel>
#include <QStringList>

#include <vector>

class ImageListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        CommentRole = Qt::UserRole + 1,
        PathRole,      // the full path, as the entry holds it
        FileNameRole,  // the part after the last separator
        FolderRole,    // the folder, without its closing separator (a root folder keeps it)
    };

    // What stands between the file name and its folder on a line.
    static const QString NameFolderSeparator;
    // The parts of a full path as the roles above give them, and the text of its line.
    static QString FileNamePart(const QString& path);
    static QString FolderPart(const QString& path);
    static QString LineText(const QString& path);

    explicit ImageListModel(QObject* parent = nullptr);

    struct AddOutcome {
        int Added = 0;    // entries appended
        int Refused = 0;  // files left out because the list was full
    };

    // The entries that adding paths would append: one per full path, in order, each with its
    // bare file name as its comment, as many as the list has room for.
    std::vector<ImageEntry> EntriesFor(const QStringList& paths) const;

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

    // Inserts entries before row (0 to Count()), in one insertion; what would take the list
    // past ImageList::MaxEntries is left out. Answers how many were inserted.
    int InsertEntries(int row, std::vector<ImageEntry> entries);
    // Removes count entries from row on and hands them back; a range that leaves the list
    // removes nothing.
    std::vector<ImageEntry> TakeEntries(int row, int count);
    // Moves entry from so that it ends up at row to (both 0 to Count() - 1); false when either
    // is out of range or they are the same.
    bool MoveImage(int from, int to);
    // Puts the entries in a new order: new row i holds the entry that was at row order[i].
    // order must be a permutation of 0 to Count() - 1; anything else changes nothing and
    // answers false.
    bool Reorder(const std::vector<int>& order);

    const ImageList& Images() const { return m_images; }
    int Count() const { return m_images.Count(); }
    const ImageEntry& At(int index) const { return m_images[index]; }
    void SetComment(int index, const QString& comment);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Moves count rows from sourceRow to stand before destinationChild (both of the root),
    // as QAbstractItemModel defines it.
    bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                  const QModelIndex& destinationParent, int destinationChild) override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }

private:
    // Moves entries [first, middle) behind [middle, last), as std::rotate does.
    void Rotate(int first, int middle, int last);

    ImageList m_images;
};
