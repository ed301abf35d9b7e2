#include "ui/widgets/ImageListView.h"

#include "core/PathHelpers.h"
#include "images/ImageListModel.h"
#include "images/ThumbnailLoader.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QUrl>

namespace {

const QString LineFormat = QStringLiteral("application/x-quillory-image-line");

// The least width of a line: the list scrolls sideways only when it is narrower.
int LeastLineWidth(const QFontMetrics& metrics)
{
    return metrics.averageCharWidth() * 6;
}

// A line of text: the file name, then its folder, fitted to the part of the line the list
// shows (a line is never wider than the list, so that no folder ends out of sight).
class LineDelegate : public QStyledItemDelegate {
public:
    explicit LineDelegate(ImageListView& view) : QStyledItemDelegate(&view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize natural = QStyledItemDelegate::sizeHint(option, index);
        return QSize(std::max(LeastLineWidth(option.fontMetrics), m_view.viewport()->width()), natural.height());
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.rect.setRight(std::min(opt.rect.right(), m_view.viewport()->rect().right()));
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // The style draws the text inside this rectangle, a margin in from either side.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const int width = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).width() - 2 * margin;
        opt.text = ImageListView::FittedLine(index.data(ImageListModel::FileNameRole).toString(),
                                             index.data(ImageListModel::FolderRole).toString(), opt.fontMetrics,
                                             width);
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }

private:
    ImageListView& m_view;
};

// A line of the thumbnail view: the picture in a square on the left, beside it the file name
// over its folder. A picture not made yet is asked for and its square left empty until it
// comes.
class ThumbnailDelegate : public QStyledItemDelegate {
public:
    ThumbnailDelegate(ImageListView& view, ThumbnailLoader& loader)
        : QStyledItemDelegate(&view), m_view(view), m_loader(loader)
    {
    }

    static constexpr int Padding = 3;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // As wide as the list shows without scrolling sideways: the name is cut to fit. Two
        // lines of text beside the picture.
        const int side = m_loader.Box().height();
        const int width = std::max(side + 3 * Padding + LeastLineWidth(option.fontMetrics), m_view.viewport()->width());
        return QSize(width, std::max(side, 2 * option.fontMetrics.height()) + 2 * Padding);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.text.clear();
        opt.rect.setRight(std::min(opt.rect.right(), m_view.viewport()->rect().right()));
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

        const QString path = index.data(ImageListModel::PathRole).toString();
        const QSize box = m_loader.Box();
        const QRect square(opt.rect.left() + Padding, opt.rect.top() + (opt.rect.height() - box.height()) / 2,
                           box.width(), box.height());
        if (const std::optional<QImage> thumbnail = m_loader.Cached(path)) {
            if (thumbnail->isNull()) {
                // The file could not be read: a crossed square says so.
                painter->save();
                painter->setPen(opt.palette.color(QPalette::Mid));
                painter->drawRect(square.adjusted(0, 0, -1, -1));
                painter->drawLine(square.topLeft(), square.bottomRight());
                painter->drawLine(square.topRight(), square.bottomLeft());
                painter->restore();
            } else {
                const QSize size = thumbnail->size();
                const QPoint at(square.left() + (box.width() - size.width()) / 2,
                                square.top() + (box.height() - size.height()) / 2);
                painter->drawImage(at, *thumbnail);
            }
        } else {
            m_loader.Request(path);
        }

        // The name over the folder, the two lines together in the middle of the line's height.
        const int lineHeight = opt.fontMetrics.height();
        const int left = square.right() + 1 + 2 * Padding;
        const int width = opt.rect.right() - left - Padding;
        const int top = opt.rect.top() + (opt.rect.height() - 2 * lineHeight) / 2;
        const QRect nameRect(left, top, width, lineHeight);
        const QRect folderRect(left, top + lineHeight, width, lineHeight);
        const bool selected = opt.state & QStyle::State_Selected;
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
                                          selected ? QPalette::HighlightedText : QPalette::Text));
        const QString name = index.data(ImageListModel::FileNameRole).toString();
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                          opt.fontMetrics.elidedText(name, Qt::ElideMiddle, width));
        painter->drawText(folderRect, Qt::AlignLeft | Qt::AlignVCenter,
                          ImageListView::FittedFolder(index.data(ImageListModel::FolderRole).toString(),
                                                      opt.fontMetrics, width));
        painter->restore();
    }

private:
    ImageListView& m_view;
    ThumbnailLoader& m_loader;
};

}  // namespace

ImageListView::ImageListView(QWidget* parent)
    : QListView(parent)
{
    setObjectName(QStringLiteral("LST"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every line is as high as the others: the view need not measure each of thousands of
    // lines.
    setUniformItemSizes(true);
    // Lines are dragged to other places in the list; files come in from outside.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The place a line would go is drawn by the view itself, between lines.
    setDropIndicatorShown(false);
    m_dragToken = QByteArray::number(QCoreApplication::applicationPid()) + ':'
                  + QByteArray::number(quintptr(this), 16);
    // Lines are as wide as the list: no line needs scrolling sideways to be read.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_plainDelegate = new LineDelegate(*this);
    setItemDelegate(m_plainDelegate);
}

ImageListView::~ImageListView()
{
    // The delegate draws from the loader: it goes first.
    setItemDelegate(m_plainDelegate);
    delete m_thumbnailDelegate;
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
        result.Paths.append(QDir::toNativeSeparators(info.absoluteFilePath()));
    }
    return result;
}

std::unique_ptr<QMimeData> ImageListView::LineDragData(int row) const
{
    auto data = std::make_unique<QMimeData>();
    data->setData(LineFormat, m_dragToken + ' ' + QByteArray::number(row));
    return data;
}

int ImageListView::DraggedLine(const QMimeData* data) const
{
    if (data == nullptr || model() == nullptr || !data->hasFormat(LineFormat))
        return -1;
    const QList<QByteArray> parts = data->data(LineFormat).split(' ');
    if (parts.size() != 2 || parts[0] != m_dragToken)
        return -1;
    bool ok = false;
    const int row = parts[1].toInt(&ok);
    return ok && row >= 0 && row < model()->rowCount() ? row : -1;
}

int ImageListView::GapAt(const QPoint& pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return pos.y() < 0 ? 0 : model()->rowCount();
    const QRect line = visualRect(index);
    return pos.y() < line.center().y() ? index.row() : index.row() + 1;
}

void ImageListView::startDrag(Qt::DropActions)
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(LineDragData(rows.first().row()).release());
    // The panel moves the entry when the line is dropped; nothing is left to do here after.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

bool ImageListView::TakeDrag(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (DraggedLine(data) >= 0) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return true;
    }
    // Files from outside are taken as a copy; anything else is refused.
    if (data != nullptr && data->hasUrls()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return true;
    }
    event->ignore();
    return false;
}

void ImageListView::dragEnterEvent(QDragEnterEvent* event)
{
    TakeDrag(event);
}

void ImageListView::dragMoveEvent(QDragMoveEvent* event)
{
    const int gap = TakeDrag(event) && DraggedLine(event->mimeData()) >= 0
                        ? GapAt(event->position().toPoint())
                        : -1;
    if (gap != m_dropGap) {
        m_dropGap = gap;
        viewport()->update();
    }
    // Near the top or the bottom the list scrolls on, so a line can be dragged anywhere.
    const int y = event->position().toPoint().y();
    if (gap >= 0 && (y < autoScrollMargin() || y > viewport()->height() - autoScrollMargin()))
        startAutoScroll();
}

void ImageListView::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_dropGap = -1;
    viewport()->update();
    stopAutoScroll();
    event->accept();
}

void ImageListView::dropEvent(QDropEvent* event)
{
    m_dropGap = -1;
    viewport()->update();
    stopAutoScroll();
    if (!TakeDrag(event))
        return;
    const int from = DraggedLine(event->mimeData());
    if (from >= 0) {
        const int gap = GapAt(event->position().toPoint());
        const int to = gap > from ? gap - 1 : gap;
        if (to != from)
            emit lineDropped(from, to);
        return;
    }
    const DropResult result = CollectImages(*event->mimeData());
    emit imagesDropped(result.Paths, result.Skipped);
}

bool ImageListView::viewportEvent(QEvent* event)
{
    // Lines are as wide as the list shows them, which changes with the list's width and with its
    // scroll bar: they are measured again.
    if (event->type() == QEvent::Resize)
        scheduleDelayedItemsLayout();
    return QListView::viewportEvent(event);
}

QString ImageListView::FittedFolder(const QString& folder, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(folder) <= width)
        return folder;
    // The folders nearest the file tell most: the leading ones go first, whole.
    const QString ellipsis(QChar(0x2026));
    for (qsizetype at = 1; at < folder.size(); ++at) {
        if (folder.at(at) != u'/' && folder.at(at) != u'\\')
            continue;
        const QString shortened = ellipsis + folder.mid(at);
        if (at + 1 < folder.size() && metrics.horizontalAdvance(shortened) <= width)
            return shortened;
    }
    return metrics.elidedText(folder, Qt::ElideLeft, width);
}

QString ImageListView::FittedLine(const QString& fileName, const QString& folder, const QFontMetrics& metrics,
                                  int width)
{
    const QString whole = folder.isEmpty() ? fileName : fileName + ImageListModel::NameFolderSeparator + folder;
    if (metrics.horizontalAdvance(whole) <= width)
        return whole;
    if (!folder.isEmpty()) {
        const QString head = fileName + ImageListModel::NameFolderSeparator;
        const QString tail = FittedFolder(folder, metrics, width - metrics.horizontalAdvance(head));
        // A folder cut to nothing but the ellipsis says nothing: the name is shown alone then.
        if (tail.size() > 1)
            return head + tail;
    }
    return metrics.elidedText(fileName, Qt::ElideMiddle, width);
}

void ImageListView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (m_dropGap < 0 || model() == nullptr)
        return;
    const int count = model()->rowCount();
    int y = 0;
    if (count > 0) {
        y = m_dropGap < count ? visualRect(model()->index(m_dropGap, 0)).top()
                              : visualRect(model()->index(count - 1, 0)).bottom() + 1;
    }
    QPainter painter(viewport());
    painter.fillRect(QRect(0, std::max(0, y - 1), viewport()->width(), 2), palette().color(QPalette::Highlight));
}

int ImageListView::ThumbnailSide() const
{
    // Large enough to tell photos apart, and never smaller than two lines of text.
    return std::max(40, 2 * fontMetrics().height());
}

void ImageListView::SetThumbnails(bool on)
{
    if (on == m_thumbnails)
        return;
    m_thumbnails = on;
    if (on) {
        if (!m_loader) {
            const int side = ThumbnailSide();
            m_loader = std::make_unique<ThumbnailLoader>(QSize(side, side));
            // Whatever arrives is drawn with the next paint; many arrivals make one paint.
            connect(m_loader.get(), &ThumbnailLoader::thumbnailReady, viewport(),
                    [this] { viewport()->update(); });
            m_thumbnailDelegate = new ThumbnailDelegate(*this, *m_loader);
        }
        setItemDelegate(m_thumbnailDelegate);
    } else {
        setItemDelegate(m_plainDelegate);
    }
    scheduleDelayedItemsLayout();
    const QModelIndex current = currentIndex();
    if (current.isValid())
        scrollTo(current);
}
