#pragma once
// The image list of the images panel: one line per image, the full path of each, one line
// selected at a time. It also takes image files dragged from a file manager and hands on their
// full paths, so that the same code adds picked and dropped images.

#include <QListView>
#include <QStringList>

class QMimeData;

class ImageListView : public QListView {
    Q_OBJECT

public:
    explicit ImageListView(QWidget* parent = nullptr);

    // Extensions taken from a drop, compared without regard to letter case.
    static bool IsImageFileName(const QString& fileName);

    struct DropResult {
        // The full path of every image taken, grouped by folder: the folders in the order in
        // which each first appears among the dropped files, each with its files in drop order.
        QStringList Paths;
        // Dropped items not taken: folders, files that are not images, URLs that name no
        // local file.
        int Skipped = 0;
    };
    static DropResult CollectImages(const QMimeData& mimeData);

signals:
    // Sent for every drop that carried URLs, also when no image was among them (then paths is
    // empty and skipped tells how many items were refused).
    void imagesDropped(const QStringList& paths, int skipped);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
