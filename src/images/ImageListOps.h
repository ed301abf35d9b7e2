#pragma once
// The operations that change the album's image list. The list box LST and the ImageList show
// the same entries in the same order, index for index; every operation here changes both.
// EditedIndex is the index of the entry whose comment the comment box shows and will store
// back, or -1.

#include "core/AlbumModel.h"

#include <QString>
#include <QtGlobal>

class QListWidget;

namespace ImageListOps {

struct AddOutcome {
    int Added = 0;    // entries appended
    int Refused = 0;  // files left out because the list was full
};

// Appends one entry and one list line per file of an open dialog's result: either one full
// path, or the folder followed by the file names, separated by single NUL characters. Each
// entry's comment is its bare file name. The selection, EditedIndex and the comment box are
// left to the caller. A full list (ImageList::MaxEntries) takes nothing more.
AddOutcome AddImages(QListWidget& LST, ImageList& images, const QString& result);

// Removes entry index and its line (a negative index does nothing), then EditedIndex becomes
// -1 and the list has no selection.
void RemoveImage(QListWidget& LST, ImageList& images, qint16& EditedIndex, qint16 index);

// Removes every entry and line; the list has no selection and EditedIndex becomes -1.
void ClearImages(QListWidget& LST, ImageList& images, qint16& EditedIndex);

}  // namespace ImageListOps
