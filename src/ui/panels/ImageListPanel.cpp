#include "ui/panels/ImageListPanel.h"

#include "core/PageSet.h"
#include "images/ImageListModel.h"
#include "images/ImageOrder.h"
#include "images/PhotoDate.h"
#include "images/PreviewController.h"
#include "platform/Pickers.h"
#include "platform/UserPrompts.h"
#include "ui/WindowState.h"
#include "ui/widgets/ImageListView.h"
#include "ui/widgets/KeyButton.h"
#include "ui/widgets/Labels.h"
#include "ui/widgets/PreviewBox.h"
#include "ui/widgets/SlantLine.h"
#include "ui/widgets/TextBox.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {

// A button that opens its menu: with the mouse, Space, and Return or Enter as well.
class MenuButton : public KeyButton {
public:
    using KeyButton::KeyButton;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && event->modifiers() == Qt::NoModifier && menu() != nullptr) {
            event->accept();
            showMenu();
            return;
        }
        KeyButton::keyPressEvent(event);
    }
};

// A history long enough for an afternoon's work; the oldest steps go first.
constexpr int UndoLimit = 1000;

}  // namespace

ImageListPanel::ImageListPanel(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(Indexed("BoxLine", 4));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    // Two rows the user can share out by a handle between them: the list with its buttons and
    // the preview (another handle between those two), and the comment. The list, the preview
    // and the comment grow with the panel.
    auto* outer = new QVBoxLayout(this);
    m_rows = new QSplitter(Qt::Vertical, this);
    m_rows->setObjectName(QStringLiteral("CommentSplitter"));
    m_rows->setChildrenCollapsible(false);
    outer->addWidget(m_rows);
    auto* upper = new QWidget(m_rows);
    upper->setObjectName(QStringLiteral("ImagesPane"));
    auto* lower = new QWidget(m_rows);
    lower->setObjectName(QStringLiteral("CommentPane"));
    m_rows->addWidget(upper);
    m_rows->addWidget(lower);
    // Both rows take a share of room the panel gains, three parts to one.
    for (QWidget* pane : {upper, lower})
        pane->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_rows->setStretchFactor(0, 3);
    m_rows->setStretchFactor(1, 1);

    auto* grid = new QGridLayout(upper);
    grid->setContentsMargins(0, 0, 0, 0);
    QLabel* listCaption = NewCaption(Indexed("LBL", 22), QStringLiteral("画像"), upper);
    grid->addWidget(listCaption, 0, 0);

    m_columns = new QSplitter(Qt::Horizontal, upper);
    m_columns->setObjectName(QStringLiteral("PreviewSplitter"));
    m_columns->setChildrenCollapsible(false);
    auto* listPane = new QWidget(m_columns);
    listPane->setObjectName(QStringLiteral("ListPane"));
    auto* listRow = new QHBoxLayout(listPane);
    listRow->setContentsMargins(0, 0, 0, 0);

    m_model = new ImageListModel(this);
    m_list = new ImageListView(listPane);
    m_list->setModel(m_model);
    m_list->setAccessibleName(QStringLiteral("画像"));
    listCaption->setBuddy(m_list);
    m_list->setMinimumHeight(PreviewBox::DesignSide);
    listRow->addWidget(m_list, 1);

    // Two columns of buttons: what adds and removes images, and what puts them in order.
    auto* buttons = new QGridLayout;
    m_add = new KeyButton(QStringLiteral("追加"), Indexed("SBTN", 7), listPane);
    m_remove = new KeyButton(QStringLiteral("削除"), Indexed("SBTN", 8), listPane);
    m_clear = new KeyButton(QStringLiteral("全消"), Indexed("SBTN", 9), listPane);
    m_moveUp = new KeyButton(QStringLiteral("上へ"), QStringLiteral("MoveUp"), listPane);
    m_moveDown = new KeyButton(QStringLiteral("下へ"), QStringLiteral("MoveDown"), listPane);
    m_sort = new MenuButton(QStringLiteral("並べ替え"), QStringLiteral("Sort"), listPane);
    m_moveUp->setAccessibleName(QStringLiteral("上へ移動"));
    m_moveDown->setAccessibleName(QStringLiteral("下へ移動"));
    buttons->addWidget(m_add, 0, 0);
    buttons->addWidget(m_remove, 1, 0);
    buttons->addWidget(m_clear, 2, 0);
    buttons->addWidget(m_moveUp, 0, 1);
    buttons->addWidget(m_moveDown, 1, 1);
    buttons->addWidget(m_sort, 2, 1);
    buttons->setRowStretch(3, 1);
    listRow->addLayout(buttons);
    // Paths or thumbnails: a switch of the list's look, beside the count under it.
    m_thumbnails = new QCheckBox(QStringLiteral("縮小表示"), upper);
    m_thumbnails->setObjectName(QStringLiteral("Thumbnails"));

    auto* sortMenu = new QMenu(m_sort);
    sortMenu->setObjectName(QStringLiteral("SortMenu"));
    const auto addSort = [this, sortMenu](const QString& name, const QString& text, SortKey key, Qt::SortOrder order) {
        QAction* action = sortMenu->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, [this, key, order] { Sort(key, order); });
    };
    addSort(QStringLiteral("SortByNameAscending"), QStringLiteral("ファイル名順（昇順）"), SortKey::FileName, Qt::AscendingOrder);
    addSort(QStringLiteral("SortByNameDescending"), QStringLiteral("ファイル名順（降順）"), SortKey::FileName, Qt::DescendingOrder);
    addSort(QStringLiteral("SortByDateAscending"), QStringLiteral("撮影日時順（古い順）"), SortKey::DateTaken, Qt::AscendingOrder);
    addSort(QStringLiteral("SortByDateDescending"), QStringLiteral("撮影日時順（新しい順）"), SortKey::DateTaken, Qt::DescendingOrder);
    m_sort->setMenu(sortMenu);

    m_view = new PreviewBox(m_columns);
    m_view->setObjectName(QStringLiteral("VIEW"));
    m_view->setAccessibleName(QStringLiteral("プレビュー"));
    m_columns->addWidget(listPane);
    m_columns->addWidget(m_view);
    listPane->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_columns->setStretchFactor(0, 2);
    m_columns->setStretchFactor(1, 1);
    grid->addWidget(m_columns, 1, 0);
    m_preview = new PreviewController(*m_view, this);
    // A box that grew or shrank shows the selected picture again at its new size, once the
    // handle or the window has come to rest.
    m_previewResize = new QTimer(this);
    m_previewResize->setSingleShot(true);
    m_previewResize->setInterval(100);
    connect(m_view, &PreviewBox::resized, m_previewResize, qOverload<>(&QTimer::start));
    connect(m_previewResize, &QTimer::timeout, this, [this] {
        if (m_editedIndex >= 0 && m_editedIndex == SelectedIndex())
            m_preview->Show(m_model->At(m_editedIndex));
    });

    // The count as a fraction: images in the list over the cells of the grid.
    auto* fraction = new QHBoxLayout;
    fraction->addWidget(NewCaption(Indexed("LBL", 24), QStringLiteral("画像数"), upper));
    fraction->addSpacing(8);
    m_count = NewCaption(Indexed("DSP", 14), QStringLiteral("0"), upper);
    m_count->setAccessibleName(QStringLiteral("画像数"));
    m_count->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_count->setMinimumWidth(m_count->fontMetrics().horizontalAdvance(QStringLiteral("32768")) + 4);
    auto* line = new SlantLine(upper);
    line->setFixedWidth(20);
    m_cells = NewCaption(Indexed("DSP", 15), QString(), upper);
    m_cells->setAccessibleName(QStringLiteral("升目の数"));
    m_cells->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_cells->setMinimumWidth(m_count->minimumWidth());
    fraction->addWidget(m_count);
    fraction->addWidget(line);
    fraction->addWidget(m_cells);
    m_pages = NewCaption(QStringLiteral("PageCount"), QString(), upper);
    m_pages->setAccessibleName(QStringLiteral("ページ数"));
    m_pages->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    fraction->addWidget(m_pages);
    fraction->addStretch(1);
    fraction->addWidget(m_thumbnails);
    grid->addLayout(fraction, 2, 0);
    grid->setRowStretch(1, 1);

    auto* commentRows = new QVBoxLayout(lower);
    commentRows->setContentsMargins(0, 0, 0, 0);
    QLabel* commentCaption = NewCaption(Indexed("LBL", 23), QStringLiteral("コメント"), lower);
    m_comment = new TextBox(Indexed("FLD", 3), QStringLiteral("コメント"), lower);
    commentCaption->setBuddy(m_comment);
    // What is typed goes into the page as it stands: the box says so before anything is typed.
    const QString commentIsHtml = QStringLiteral("コメントはそのまま HTML としてページに書かれます (<b>太字</b> なども使えます)");
    m_comment->setPlaceholderText(commentIsHtml);
    m_comment->setToolTip(commentIsHtml.toHtmlEscaped());
    m_comment->setAccessibleDescription(commentIsHtml);
    commentRows->addWidget(commentCaption);
    commentRows->addWidget(m_comment, 1);

    // Where the handles stood last time; at first, three parts of the height to the list and
    // one to the comment, two of the width to the list and its buttons and one to the preview.
    if (!WindowState::RestoreSplitter(*m_rows))
        m_rows->setSizes({3000, 1000});
    if (!WindowState::RestoreSplitter(*m_columns))
        m_columns->setSizes({2000, 1000});

    // The history, and the keys of the panel. They answer while the focus is anywhere on the
    // panel; the comment box keeps Ctrl+Z for its own typing while it takes typing.
    // One sort by date reads at a time (with several readers of its own), in the order asked.
    m_dateReader.setMaxThreadCount(1);

    m_undo = new QUndoStack(this);
    m_undo->setUndoLimit(UndoLimit);
    const auto addKey = [this](QWidget* owner, const QString& name, const QString& text,
                               const QList<QKeySequence>& keys, Qt::ShortcutContext context) {
        auto* action = new QAction(text, owner);
        action->setObjectName(name);
        action->setShortcuts(keys);
        action->setShortcutContext(context);
        owner->addAction(action);
        return action;
    };
    m_undoAction = addKey(this, QStringLiteral("Undo"), QStringLiteral("元に戻す"),
                          {QKeySequence(Qt::CTRL | Qt::Key_Z)}, Qt::WidgetWithChildrenShortcut);
    m_redoAction = addKey(this, QStringLiteral("Redo"), QStringLiteral("やり直し"),
                          {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
                          Qt::WidgetWithChildrenShortcut);
    QAction* up = addKey(this, QStringLiteral("MoveUpKey"), QStringLiteral("上へ移動"),
                         {QKeySequence(Qt::CTRL | Qt::Key_Up)}, Qt::WidgetWithChildrenShortcut);
    QAction* down = addKey(this, QStringLiteral("MoveDownKey"), QStringLiteral("下へ移動"),
                           {QKeySequence(Qt::CTRL | Qt::Key_Down)}, Qt::WidgetWithChildrenShortcut);
    // Delete removes the selected image while the focus is on the list, as "削除" does;
    // elsewhere the key keeps its own meaning (in the comment box it deletes a character).
    QAction* remove = addKey(m_list, QStringLiteral("DeleteKey"), QStringLiteral("削除"),
                             {QKeySequence(Qt::Key_Delete)}, Qt::WidgetShortcut);
    connect(m_undoAction, &QAction::triggered, this, &ImageListPanel::Undo);
    connect(m_redoAction, &QAction::triggered, this, &ImageListPanel::Redo);
    connect(up, &QAction::triggered, this, [this] { MoveSelected(-1); });
    connect(down, &QAction::triggered, this, [this] { MoveSelected(+1); });
    connect(remove, &QAction::triggered, this, &ImageListPanel::RemoveSelected);
    // From the comment box to the next or the previous image without leaving the box: the
    // comment is stored as the selection moves, and the focus stays where the typing goes on.
    QAction* next = addKey(m_comment, QStringLiteral("NextImageKey"), QStringLiteral("次の画像"),
                           {QKeySequence(Qt::ALT | Qt::Key_Down)}, Qt::WidgetShortcut);
    QAction* previous = addKey(m_comment, QStringLiteral("PreviousImageKey"), QStringLiteral("前の画像"),
                               {QKeySequence(Qt::ALT | Qt::Key_Up)}, Qt::WidgetShortcut);
    connect(next, &QAction::triggered, this, [this] { SelectNeighbour(+1); });
    connect(previous, &QAction::triggered, this, [this] { SelectNeighbour(-1); });
    connect(m_undo, &QUndoStack::indexChanged, this, &ImageListPanel::UpdateActions);
    connect(m_comment, &QPlainTextEdit::textChanged, this, &ImageListPanel::UpdateActions);
    connect(m_comment, &QPlainTextEdit::textChanged, this, [this] {
        if (m_editedIndex >= 0)
            emit changed();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &ImageListPanel::changed);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &ImageListPanel::changed);
    connect(m_model, &QAbstractItemModel::rowsMoved, this, &ImageListPanel::changed);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &ImageListPanel::changed);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ImageListPanel::changed);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &ImageListPanel::changed);

    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_changingRows)
            LST_Click();
    });
    connect(m_list, &ImageListView::imagesDropped, this, &ImageListPanel::ImagesDropped);
    connect(m_list, &ImageListView::lineDropped, this, &ImageListPanel::MoveLine);
    connect(m_add, &QPushButton::clicked, this, &ImageListPanel::AddFromPicker);
    connect(m_remove, &QPushButton::clicked, this, &ImageListPanel::RemoveSelected);
    connect(m_clear, &QPushButton::clicked, this, &ImageListPanel::ClearAll);
    connect(m_moveUp, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(m_moveDown, &QPushButton::clicked, this, [this] { MoveSelected(+1); });
    connect(m_thumbnails, &QCheckBox::toggled, m_list, &ImageListView::SetThumbnails);
    SetEditedIndex(-1);
    UpdateActions();
}

ImageListPanel::~ImageListPanel()
{
    // The children go after this part of the panel: what they signal while they go must not
    // reach it.
    for (QObject* child : std::initializer_list<QObject*>{m_model, m_list, m_list->selectionModel(), m_comment, m_undo})
        disconnect(child, nullptr, this, nullptr);
}

void ImageListPanel::Load(const ImageList& images)
{
    StopDateSort();
    m_changingRows = true;
    m_list->selectionModel()->clear();
    m_model->SetImages(images);
    m_changingRows = false;
    ++m_revision;
    m_undo->clear();
    // Another album: no comment or picture of the one before stays in sight.
    m_comment->SetStoredText(QString());
    m_preview->Clear();
    SetEditedIndex(-1);
    ShowImageCount();
}

ImageList ImageListPanel::Images() const
{
    return m_model->Images();
}

ImageList ImageListPanel::ImagesAsTyped() const
{
    ImageList images = m_model->Images();
    if (m_editedIndex >= 0 && m_editedIndex < images.Count())
        images[m_editedIndex].Comment = m_comment->StoredText();
    return images;
}

void ImageListPanel::ShowGridCells(int cells)
{
    SetShownValue(*m_cells, QString::number(qint16(cells)));
    m_gridCells = cells;
    ShowPageCount();
}

void ImageListPanel::ShowSplitIntoPages(bool on)
{
    m_splitIntoPages = on;
    ShowPageCount();
}

void ImageListPanel::ShowPageCount()
{
    const QString text = m_splitIntoPages
        ? QStringLiteral("(%1ページ)").arg(PageSet::PagesFor(m_gridCells, m_model->Count()))
        : QString();
    SetShownValue(*m_pages, text);
}

int ImageListPanel::SelectedIndex() const
{
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ImageListPanel::LST_Click()
{
    StoreTypedComment();
    const int selected = SelectedIndex();
    if (selected < 0) {
        // The comment box stays tied to no entry: it keeps its text but takes no typing.
        SetEditedIndex(-1);
        return;
    }
    m_preview->Show(m_model->At(selected));
    m_comment->SetStoredText(m_model->At(selected).Comment);
    SetEditedIndex(selected);
}

void ImageListPanel::StoreTypedComment()
{
    if (m_editedIndex < 0 || m_editedIndex >= m_model->Count())
        return;
    const QString typed = m_comment->StoredText();
    const QString stored = m_model->At(m_editedIndex).Comment;
    if (typed == stored)
        return;
    m_model->SetComment(m_editedIndex, typed);
    m_undo->push(new CommentCommand(*this, m_editedIndex, stored, typed));
}

void ImageListPanel::StoreEditedComment()
{
    if (SelectedIndex() < 0)
        LST_Click();  // nothing to change, but the comment is stored all the same
    else
        SelectRow(-1);
}

void ImageListPanel::SelectRow(int row)
{
    QItemSelectionModel* selection = m_list->selectionModel();
    if (row < 0 || row >= m_model->Count()) {
        selection->clear();
        return;
    }
    const QModelIndex index = m_model->index(row);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_list->scrollTo(index);
}

void ImageListPanel::SelectNeighbour(int delta)
{
    const int selected = SelectedIndex();
    const int row = selected + delta;
    if (selected < 0 || row < 0 || row >= m_model->Count())
        return;
    SelectRow(row);
}

void ImageListPanel::SetEditedIndex(int index)
{
    m_editedIndex = index;
    m_comment->setReadOnly(index < 0);
    // A box that takes no typing is not worth a stop of the Tab key.
    m_comment->setFocusPolicy(index < 0 ? Qt::ClickFocus : Qt::StrongFocus);
    UpdateActions();
}

void ImageListPanel::UpdateActions()
{
    const int selected = SelectedIndex();
    m_moveUp->setEnabled(selected > 0);
    m_moveDown->setEnabled(selected >= 0 && selected < m_model->Count() - 1);
    m_sort->setEnabled(m_model->Count() > 1 && !m_dateSortRunning);
    // A comment typed and not stored yet is a step that can be taken back.
    const bool typed = m_editedIndex >= 0 && m_editedIndex < m_model->Count()
                       && m_comment->StoredText() != m_model->At(m_editedIndex).Comment;
    m_undoAction->setEnabled(m_undo->canUndo() || typed);
    m_redoAction->setEnabled(m_undo->canRedo() && !typed);
}

void ImageListPanel::AddFromPicker()
{
    if (const auto paths = PickImages(window()))
        AddPaths(*paths);
    ShowImageCount();
}

void ImageListPanel::AddPaths(const QStringList& paths)
{
    StoreTypedComment();
    std::vector<ImageEntry> entries = m_model->EntriesFor(paths);
    const int refused = int(paths.size() - qsizetype(entries.size()));
    if (entries.empty())
        SelectRow(m_model->Count() - 1);
    else
        m_undo->push(new InsertImagesCommand(*this, m_model->Count(), std::move(entries), SelectedIndex()));
    ShowImageCount();
    if (refused > 0)
        UserPrompts::ShowInformation(
            window(), QStringLiteral("画像の追加"),
            QStringLiteral("画像は %1 件までしか登録できません。\n%2 件の画像は追加しませんでした。")
                .arg(ImageList::MaxEntries)
                .arg(refused));
}

void ImageListPanel::RemoveSelected()
{
    const int index = SelectedIndex();
    if (index >= 0) {
        // What was typed for the removed image is stored with it first, so that an undo
        // brings both back.
        StoreTypedComment();
        m_undo->push(new RemoveImagesCommand(*this, QStringLiteral("画像の削除"), index, 1, index));
    }
    ShowImageCount();
}

void ImageListPanel::ClearAll()
{
    if (UserPrompts::AskYesNo(window(), QStringLiteral("確認"),
                              QStringLiteral("全ての画像＆コメントを消しますか？"))
        != Answer::Yes)
        return;
    StoreTypedComment();
    if (m_model->Count() > 0)
        m_undo->push(new RemoveImagesCommand(*this, QStringLiteral("全消去"), 0, m_model->Count(), SelectedIndex()));
    SelectRow(-1);
    SetEditedIndex(-1);
    ShowImageCount();
}

void ImageListPanel::MoveSelected(int delta)
{
    const int from = SelectedIndex();
    if (from >= 0)
        MoveLine(from, from + delta);
}

void ImageListPanel::MoveLine(int from, int to)
{
    const int count = m_model->Count();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    StoreTypedComment();
    m_undo->push(new MoveImageCommand(*this, from, to));
}

void ImageListPanel::Sort(SortKey key, Qt::SortOrder order)
{
    StoreTypedComment();
    // The sort asked for last is the one made: a sort by date still reading gives way.
    StopDateSort();
    if (key == SortKey::FileName)
        SortInto(QStringLiteral("ファイル名順に並べ替え"), ImageOrder::ByFileName(m_model->Images(), order));
    else
        StartDateSort(order);
}

void ImageListPanel::StopDateSort()
{
    if (!m_dateSortRunning)
        return;
    ++m_dateSortRequest;  // what the readers still send is dropped
    m_dateSortRunning = false;
    unsetCursor();
    UpdateActions();
}

void ImageListPanel::StartDateSort(Qt::SortOrder order)
{
    QStringList paths;
    paths.reserve(m_model->Count());
    for (const ImageEntry& entry : m_model->Images().Entries())
        paths.append(entry.Path);
    m_dateSortRunning = true;
    m_dateSortOrder = order;
    setCursor(Qt::BusyCursor);
    UpdateActions();
    const quint64 request = ++m_dateSortRequest;
    const quint64 revision = m_revision;
    // The result goes to the panel through its event queue; the pool is waited for before the
    // panel goes, and what is still queued then goes with it.
    m_dateReader.start([this, paths, request, revision] {
        const std::vector<std::optional<QDateTime>> dates = PhotoDate::DatesTaken(paths);
        QMetaObject::invokeMethod(
            this, [this, request, revision, dates] { DatesRead(request, revision, dates); }, Qt::QueuedConnection);
    });
}

void ImageListPanel::DatesRead(quint64 request, quint64 revision, const std::vector<std::optional<QDateTime>>& dates)
{
    if (!m_dateSortRunning || request != m_dateSortRequest)
        return;
    if (revision != m_revision) {
        // Images were added, removed or moved while the dates were read: read those of the
        // list as it is now.
        StartDateSort(m_dateSortOrder);
        return;
    }
    m_dateSortRunning = false;
    unsetCursor();
    UpdateActions();
    StoreTypedComment();
    SortInto(QStringLiteral("撮影日時順に並べ替え"), ImageOrder::ByDate(dates, m_dateSortOrder));
}

void ImageListPanel::SortInto(const QString& text, std::vector<int> order)
{
    if (ImageOrder::IsIdentity(order))
        return;
    m_undo->push(new ReorderImagesCommand(*this, text, std::move(order)));
}

void ImageListPanel::Undo()
{
    StoreTypedComment();
    m_undo->undo();
    UpdateActions();
}

void ImageListPanel::Redo()
{
    StoreTypedComment();
    m_undo->redo();
    UpdateActions();
}

void ImageListPanel::InsertEntries(int row, std::vector<ImageEntry> entries, int select)
{
    const int count = int(entries.size());
    m_changingRows = true;
    m_model->InsertEntries(row, std::move(entries));
    if (m_editedIndex >= row)
        m_editedIndex += count;
    FinishRowChange(select);
}

std::vector<ImageEntry> ImageListPanel::TakeEntries(int row, int count, int select)
{
    m_changingRows = true;
    std::vector<ImageEntry> taken = m_model->TakeEntries(row, count);
    if (m_editedIndex >= row + count)
        m_editedIndex -= count;
    else if (m_editedIndex >= row)
        m_editedIndex = -1;  // the box keeps showing the removed comment, tied to nothing
    FinishRowChange(select);
    return taken;
}

void ImageListPanel::MoveEntry(int from, int to)
{
    m_changingRows = true;
    m_model->MoveImage(from, to);
    if (m_editedIndex == from)
        m_editedIndex = to;
    else if (from < m_editedIndex && m_editedIndex <= to)
        --m_editedIndex;
    else if (to <= m_editedIndex && m_editedIndex < from)
        ++m_editedIndex;
    FinishRowChange(to);
}

void ImageListPanel::ReorderEntries(const std::vector<int>& order)
{
    m_changingRows = true;
    const int selected = SelectedIndex();
    int newEdited = -1;
    int newSelected = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] == m_editedIndex)
            newEdited = int(i);
        if (order[i] == selected)
            newSelected = int(i);
    }
    m_model->Reorder(order);
    m_editedIndex = newEdited;
    FinishRowChange(newSelected);
}

void ImageListPanel::SetEntryComment(int row, const QString& comment)
{
    m_model->SetComment(row, comment);
    if (row == m_editedIndex)
        m_comment->SetStoredText(comment);
    // The line whose comment changed is selected, so the user sees what the step did.
    SelectRow(row);
    UpdateActions();
}

void ImageListPanel::FinishRowChange(int select)
{
    m_changingRows = false;
    ++m_revision;
    ShowImageCount();
    SetEditedIndex(m_editedIndex);
    // The entry being edited went with its row, and its comment with it: a change of the
    // selection now stores the box into that same entry, and shows the newly selected one.
    SelectRow(select);
    if (SelectedIndex() != m_editedIndex)
        LST_Click();
    UpdateActions();
}

void ImageListPanel::ImagesDropped(const QStringList& paths, int skipped)
{
    if (!paths.isEmpty())
        AddPaths(paths);
    ShowImageCount();
    if (skipped > 0)
        UserPrompts::ShowInformation(
            window(), QStringLiteral("画像の追加"),
            QStringLiteral("画像ではない %1 個の項目は追加しませんでした。").arg(skipped));
}

void ImageListPanel::ShowImageCount()
{
    SetShownValue(*m_count, QString::number(m_model->Count()));
    ShowPageCount();
}
