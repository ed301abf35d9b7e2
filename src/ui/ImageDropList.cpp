#include "ui/ImageDropList.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <utility>
#include <vector>

ImageDropList::ImageDropList(QWidget* parent)
    : QListWidget(parent)
{
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Files come in from outside; lines are never dragged about inside the list, since the
    // list and the album's image entries must stay in step index for index.
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDefaultDropAction(Qt::CopyAction);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

bool ImageDropList::IsImageFileName(const QString& fileName)
{
    static const QStringList extensions = {QStringLiteral("gif"), QStringLiteral("jpg"),
                                           QStringLiteral("jpeg"), QStringLiteral("png"),
                                           QStringLiteral("bmp"), QStringLiteral("ico")};
    const QString suffix = QFileInfo(fileName).suffix();
    return extensions.contains(suffix, Qt::CaseInsensitive);
}

ImageDropList::DropResult ImageDropList::CollectImages(const QMimeData& mimeData)
{
    DropResult result;
    // Folders in the order of first appearance, each with its files in drop order.
    std::vector<std::pair<QString, QList<QFileInfo>>> groups;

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
        // absolutePath() carries no trailing separator except at the root ("/", "C:/").
        const QString folder = QDir::toNativeSeparators(info.absolutePath());
        auto group = groups.begin();
        while (group != groups.end() && group->first != folder)
            ++group;
        if (group == groups.end()) {
            groups.emplace_back(folder, QList<QFileInfo>());
            group = groups.end() - 1;
        }
        group->second.append(info);
    }

    for (const auto& [folder, files] : groups) {
        if (files.size() == 1) {
            result.SelectionResults.append(QDir::toNativeSeparators(files.front().absoluteFilePath()));
            continue;
        }
        QString selection = folder;
        for (const QFileInfo& file : files)
            selection += QChar(u'\0') + file.fileName();
        result.SelectionResults.append(selection);
    }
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

void ImageDropList::dragEnterEvent(QDragEnterEvent* event)
{
    AcceptUrls(event);
}

void ImageDropList::dragMoveEvent(QDragMoveEvent* event)
{
    AcceptUrls(event);
}

void ImageDropList::dropEvent(QDropEvent* event)
{
    if (!AcceptUrls(event))
        return;
    const DropResult result = CollectImages(*event->mimeData());
    emit imagesDropped(result.SelectionResults, result.Skipped);
}
