#include "images/ImageListOps.h"

#include "core/PathHelpers.h"

#include <QListWidget>
#include <QSignalBlocker>
#include <QStringList>

#include <algorithm>

namespace ImageListOps {

AddOutcome AddImages(QListWidget& LST, ImageList& images, const QString& result)
{
    AddOutcome outcome;
    if (result.isEmpty())
        return outcome;

    const QChar nul(u'\0');
    const qsizetype firstNul = result.indexOf(nul);
    if (firstNul < 0) {
        if (!images.Append(ImageEntry{result, Paths::FileNameOf(result)})) {
            outcome.Refused = 1;
            return outcome;
        }
        LST.addItem(result);
        outcome.Added = 1;
        return outcome;
    }

    // One pass over the result: the names follow the folder up to the end or to the first
    // empty name, whatever the length of the selection.
    const QString folder = Paths::WithTrailingBackslash(result.left(firstNul));
    const int room = ImageList::MaxEntries - images.Count();
    QStringList lines;
    qsizetype start = firstNul + 1;
    while (start < result.size()) {
        qsizetype end = result.indexOf(nul, start);
        if (end < 0)
            end = result.size();
        if (end == start)
            break;
        if (outcome.Added < room) {
            const QString name = result.mid(start, end - start);
            QString path = folder + name;
            images.Append(ImageEntry{path, name});
            lines.append(std::move(path));
            ++outcome.Added;
        } else {
            ++outcome.Refused;
        }
        start = end + 1;
    }
    LST.addItems(lines);
    return outcome;
}

void RemoveImage(QListWidget& LST, ImageList& images, qint16& EditedIndex, qint16 index)
{
    if (index < 0 || index >= images.Count() || index >= LST.count())
        return;
    {
        // Taking the current line would move the current row to a neighbour; that move is no
        // choice of the user and must not store or show a comment.
        const QSignalBlocker blocker(&LST);
        delete LST.takeItem(index);
    }
    images.RemoveAt(index);
    EditedIndex = -1;
    LST.setCurrentRow(-1);
}

void ClearImages(QListWidget& LST, ImageList& images, qint16& EditedIndex)
{
    // The selection change runs the window's selection handler, which may store the comment
    // box into the entry being edited: that entry still exists here and is dropped below.
    LST.setCurrentRow(-1);
    EditedIndex = -1;
    {
        const QSignalBlocker blocker(&LST);
        LST.clear();
    }
    images.Clear();
}

}  // namespace ImageListOps
