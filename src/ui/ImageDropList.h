#pragma once
// The image list box of the main window. Besides being a plain unsorted single-selection list,
// it takes image files dragged from a file manager and hands them on in the form of an open
// dialog's result, so that the same code adds picked and dropped images.

#include <QListWidget>
#include <QStringList>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;

class ImageDropList : public QListWidget {
    Q_OBJECT

public:
    explicit ImageDropList(QWidget* parent = nullptr);

    // Extensions taken from a drop, compared without regard to letter case.
    static bool IsImageFileName(const QString& fileName);

    struct DropResult {
        // One entry per folder, in the order in which each folder first appears among the
        // dropped files: a single full path when one file of that folder was taken, or the
        // folder (no trailing separator except at the root) and the file names, separated by
        // single NUL characters, with no NUL at the end.
        QStringList SelectionResults;
        // Dropped items not taken: folders, files that are not images, URLs that name no
        // local file.
        int Skipped = 0;
    };
    // What a drop of these data would hand on; the order of the files is kept.
    static DropResult CollectImages(const QMimeData& mimeData);

signals:
    // Sent for every drop that carried URLs, also when no image was among them (then
    // selectionResults is empty and skipped tells how many items were refused).
    void imagesDropped(const QStringList& selectionResults, int skipped);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
