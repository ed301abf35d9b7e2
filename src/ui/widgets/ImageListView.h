#pragma once
// The image list of the images panel: one line per image, one line selected at a time. Each
// line shows the file name first and then its folder, which gives way to the name when the
// list is narrow: the folder loses its leading folders first ("photo1.jpg — …/trip/2019"). Or
// it shows a small picture of each image with its file name over its folder (SetThumbnails);
// the pictures are made off the interface thread, so scrolling never waits for a file. The full
// path is each line's tooltip.
//
// A line can be dragged to another place in the list: the view only says where it was dropped
// (lineDropped), the panel moves the entry. It also takes image files dragged from a file
// manager and hands on their full paths in the order they were dropped, so that the same code
// adds picked and dropped images.

#include <QListView>
#include <QStringList>

#include <memory>

class QFontMetrics;
class QMimeData;
class QStyledItemDelegate;
class ThumbnailLoader;

class ImageListView : public QListView {
    Q_OBJECT

public:
    explicit ImageListView(QWidget* parent = nullptr);
    ~ImageListView() override;

    // Extensions taken from a drop, compared without regard to letter case.
    static bool IsImageFileName(const QString& fileName);

    struct DropResult {
        // The full path of every image taken, in the order they were dropped.
        QStringList Paths;
        // Dropped items not taken: folders, files that are not images, URLs that name no
        // local file.
        int Skipped = 0;
    };
    static DropResult CollectImages(const QMimeData& mimeData);

    // What a drag of line row carries: the line, and which list it comes from, so that a line
    // dragged from another window of the program is not taken for one of this list.
    std::unique_ptr<QMimeData> LineDragData(int row) const;

    // The text of a line at most width pixels wide in metrics: the file name whole and the
    // folder after it; when both do not fit, the folder without its leading folders ("…/" in
    // their place), then cut at its start; when the name alone does not fit, the name cut in
    // the middle, keeping its extension.
    static QString FittedLine(const QString& fileName, const QString& folder, const QFontMetrics& metrics,
                              int width);
    // The folder alone, cut the same way to width pixels.
    static QString FittedFolder(const QString& folder, const QFontMetrics& metrics, int width);

    // Thumbnails with file names and folders (on) or lines of text (off, at start).
    void SetThumbnails(bool on);
    bool Thumbnails() const { return m_thumbnails; }
    // The loader of the thumbnails; made when they are first shown.
    ThumbnailLoader* Loader() const { return m_loader.get(); }
    // The side of a thumbnail.
    int ThumbnailSide() const;

signals:
    // Sent for every drop that carried URLs, also when no image was among them (then paths is
    // empty and skipped tells how many items were refused).
    void imagesDropped(const QStringList& paths, int skipped);
    // Line from was dropped so that it would stand at row to (to differs from from).
    void lineDropped(int from, int to);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // The line of this list that data carries; -1 when it carries none.
    int DraggedLine(const QMimeData* data) const;
    // The gap between lines (0 above the first, rowCount() below the last) nearest to pos.
    int GapAt(const QPoint& pos) const;
    bool TakeDrag(QDropEvent* event);

    QByteArray m_dragToken;
    int m_dropGap = -1;  // where a dragged line would go, drawn as a line; -1 for none
    bool m_thumbnails = false;
    std::unique_ptr<ThumbnailLoader> m_loader;
    QAbstractItemDelegate* m_plainDelegate = nullptr;
    QStyledItemDelegate* m_thumbnailDelegate = nullptr;
};
