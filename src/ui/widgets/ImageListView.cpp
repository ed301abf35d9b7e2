#include "ui/widgets/ImageListView.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <utility>
#include <vector>

ImageListView::ImageListView(QWidget* parent)
    : QListView(parent)
{
    setObjectName(QStringLiteral("LST"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every line is one line of text: the view need not measure each of thousands of lines.
    setUniformItemSizes(true);
    // Files come in from outside; lines are not dragged about inside the list.
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDefaultDropAction(Qt::CopyAction);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

bool ImageListView::IsImageFileName(const QString& fileName)
{
    static const QStringList extensions = {QStringLiteral("gif"), QStringLiteral("jpg"),
                                           QStringLiteral("jpeg"), QStringLiteral("png"),
                                           QStringLiteral("bmp"), QStringLiteral("ico")};
    const QString suffix = QFileInfo(fileName).suffix();
    return extensions.contains(suffix, Qt::CaseInsensitive);
}

ImageListView::DropResult ImageListView::CollectImages(const QMimeData& mimeData)
{
    DropResult result;
    // Folders in the order of first appearance, each with its files in drop order.
    std::vector<std::pair<QString, QStringList>> groups;

    for (const QUrl& url : mimeData.urls()) {
        if (!url.isLocalFile()) {
            ++result.Skipped;
            continue;
        }
        const QFileInfo info(url.toLocalFile());
        if (!info.isFile() || !IsImageFileName(info.fileName())) {
            ++result.Skipped;
            continue;
        }
        const QString folder = info.absolutePath();
        auto group = groups.begin();
        while (group != groups.end() && group->first != folder)
            ++group;
        if (group == groups.end()) {
            groups.emplace_back(folder, QStringList());
            group = groups.end() - 1;
        }
        group->second.append(QDir::toNativeSeparators(info.absoluteFilePath()));
    }
    for (const auto& group : groups)
        result.Paths.append(group.second);
    return result;
}

namespace {

// Drags that carry URLs are taken as a copy; anything else is refused.
bool AcceptUrls(QDropEvent* event)
{
    if (event->mimeData() == nullptr || !event->mimeData()->hasUrls()) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

}  // namespace

void ImageListView::dragEnterEvent(QDragEnterEvent* event)
{
    AcceptUrls(event);
}

void ImageListView::dragMoveEvent(QDragMoveEvent* event)
{
    AcceptUrls(event);
}

void ImageListView::dropEvent(QDropEvent* event)
{
    if (!AcceptUrls(event))
        return;
    const DropResult result = CollectImages(*event->mimeData());
    emit imagesDropped(result.Paths, result.Skipped);
}
