#include "ui/panels/ImageListPanel.h"

#include "app/ImageListEditor.h"
#include "core/PageSet.h"
#include "images/ImageListModel.h"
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
    QLabel* listCaption = NewCaption(Indexed("LBL", 22), tr("画像"), upper);
    grid->addWidget(listCaption, 0, 0);

    m_columns = new QSplitter(Qt::Horizontal, upper);
    m_columns->setObjectName(QStringLiteral("PreviewSplitter"));
    m_columns->setChildrenCollapsible(false);
    auto* listPane = new QWidget(m_columns);
    listPane->setObjectName(QStringLiteral("ListPane"));
    auto* listRow = new QHBoxLayout(listPane);
    listRow->setContentsMargins(0, 0, 0, 0);

    m_editor = new ImageListEditor(this);
    m_list = new ImageListView(listPane);
    m_list->setModel(&m_editor->Model());
    m_list->setAccessibleName(tr("画像"));
    listCaption->setBuddy(m_list);
    m_list->setMinimumHeight(PreviewBox::DesignSide);
    listRow->addWidget(m_list, 1);

    // Two columns of buttons: what adds and removes images, and what puts them in order.
    auto* buttons = new QGridLayout;
    m_add = new KeyButton(tr("追加"), Indexed("SBTN", 7), listPane);
    m_remove = new KeyButton(tr("削除"), Indexed("SBTN", 8), listPane);
    m_clear = new KeyButton(tr("全消"), Indexed("SBTN", 9), listPane);
    m_moveUp = new KeyButton(tr("上へ"), QStringLiteral("MoveUp"), listPane);
    m_moveDown = new KeyButton(tr("下へ"), QStringLiteral("MoveDown"), listPane);
    m_sort = new MenuButton(tr("並べ替え"), QStringLiteral("Sort"), listPane);
    m_moveUp->setAccessibleName(tr("上へ移動"));
    m_moveDown->setAccessibleName(tr("下へ移動"));
    buttons->addWidget(m_add, 0, 0);
    buttons->addWidget(m_remove, 1, 0);
    buttons->addWidget(m_clear, 2, 0);
    buttons->addWidget(m_moveUp, 0, 1);
    buttons->addWidget(m_moveDown, 1, 1);
    buttons->addWidget(m_sort, 2, 1);
    buttons->setRowStretch(3, 1);
    listRow->addLayout(buttons);
    // Paths or thumbnails: a switch of the list's look, beside the count under it.
    m_thumbnails = new QCheckBox(tr("縮小表示"), upper);
    m_thumbnails->setObjectName(QStringLiteral("Thumbnails"));

    auto* sortMenu = new QMenu(m_sort);
    sortMenu->setObjectName(QStringLiteral("SortMenu"));
    const auto addSort = [this, sortMenu](const QString& name, const QString& text, SortKey key, Qt::SortOrder order) {
        QAction* action = sortMenu->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, [this, key, order] { Sort(key, order); });
    };
    addSort(QStringLiteral("SortByNameAscending"), tr("ファイル名順（昇順）"), SortKey::FileName, Qt::AscendingOrder);
    addSort(QStringLiteral("SortByNameDescending"), tr("ファイル名順（降順）"), SortKey::FileName, Qt::DescendingOrder);
    addSort(QStringLiteral("SortByDateAscending"), tr("撮影日時順（古い順）"), SortKey::DateTaken, Qt::AscendingOrder);
    addSort(QStringLiteral("SortByDateDescending"), tr("撮影日時順（新しい順）"), SortKey::DateTaken, Qt::DescendingOrder);
    m_sort->setMenu(sortMenu);

    m_view = new PreviewBox(m_columns);
    m_view->setObjectName(QStringLiteral("VIEW"));
    m_view->setAccessibleName(tr("プレビュー"));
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
        const int edited = m_editor->EditedIndex();
        if (edited >= 0 && edited == m_editor->Current())
            m_preview->Show(m_editor->Model().At(edited));
    });

    // The count as a fraction: images in the list over the cells of the grid.
    auto* fraction = new QHBoxLayout;
    fraction->addWidget(NewCaption(Indexed("LBL", 24), tr("画像数"), upper));
    fraction->addSpacing(8);
    m_count = NewCaption(Indexed("DSP", 14), QStringLiteral("0"), upper);
    m_count->setAccessibleName(tr("画像数"));
    m_count->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_count->setMinimumWidth(m_count->fontMetrics().horizontalAdvance(QStringLiteral("32768")) + 4);
    auto* line = new SlantLine(upper);
    line->setFixedWidth(20);
    m_cells = NewCaption(Indexed("DSP", 15), QString(), upper);
    m_cells->setAccessibleName(tr("升目の数"));
    m_cells->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_cells->setMinimumWidth(m_count->minimumWidth());
    fraction->addWidget(m_count);
    fraction->addWidget(line);
    fraction->addWidget(m_cells);
    m_pages = NewCaption(QStringLiteral("PageCount"), QString(), upper);
    m_pages->setAccessibleName(tr("ページ数"));
    m_pages->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    fraction->addWidget(m_pages);
    fraction->addStretch(1);
    fraction->addWidget(m_thumbnails);
    grid->addLayout(fraction, 2, 0);
    grid->setRowStretch(1, 1);

    auto* commentRows = new QVBoxLayout(lower);
    commentRows->setContentsMargins(0, 0, 0, 0);
    QLabel* commentCaption = NewCaption(Indexed("LBL", 23), tr("コメント"), lower);
    m_comment = new TextBox(Indexed("FLD", 3), tr("コメント"), lower);
    commentCaption->setBuddy(m_comment);
    // What is typed goes into the page as it stands: the box says so before anything is typed.
    const QString commentIsHtml = tr("コメントはそのまま HTML としてページに書かれます (<b>太字</b> なども使えます)");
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
    const auto addKey = [this](QWidget* owner, const QString& name, const QString& text,
                               const QList<QKeySequence>& keys, Qt::ShortcutContext context) {
        auto* action = new QAction(text, owner);
        action->setObjectName(name);
        action->setShortcuts(keys);
        action->setShortcutContext(context);
        owner->addAction(action);
        return action;
    };
    m_undoAction = addKey(this, QStringLiteral("Undo"), tr("元に戻す"),
                          {QKeySequence(Qt::CTRL | Qt::Key_Z)}, Qt::WidgetWithChildrenShortcut);
    m_redoAction = addKey(this, QStringLiteral("Redo"), tr("やり直し"),
                          {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
                          Qt::WidgetWithChildrenShortcut);
    QAction* up = addKey(this, QStringLiteral("MoveUpKey"), tr("上へ移動"),
                         {QKeySequence(Qt::CTRL | Qt::Key_Up)}, Qt::WidgetWithChildrenShortcut);
    QAction* down = addKey(this, QStringLiteral("MoveDownKey"), tr("下へ移動"),
                           {QKeySequence(Qt::CTRL | Qt::Key_Down)}, Qt::WidgetWithChildrenShortcut);
    // Delete removes the selected image while the focus is on the list, as "削除" does;
    // elsewhere the key keeps its own meaning (in the comment box it deletes a character).
    QAction* remove = addKey(m_list, QStringLiteral("DeleteKey"), tr("削除"),
                             {QKeySequence(Qt::Key_Delete)}, Qt::WidgetShortcut);
    connect(m_undoAction, &QAction::triggered, this, &ImageListPanel::Undo);
    connect(m_redoAction, &QAction::triggered, this, &ImageListPanel::Redo);
    connect(up, &QAction::triggered, this, [this] { MoveSelected(-1); });
    connect(down, &QAction::triggered, this, [this] { MoveSelected(+1); });
    connect(remove, &QAction::triggered, this, &ImageListPanel::RemoveSelected);
    // From the comment box to the next or the previous image without leaving the box: the
    // comment is stored as the selection moves, and the focus stays where the typing goes on.
    QAction* next = addKey(m_comment, QStringLiteral("NextImageKey"), tr("次の画像"),
                           {QKeySequence(Qt::ALT | Qt::Key_Down)}, Qt::WidgetShortcut);
    QAction* previous = addKey(m_comment, QStringLiteral("PreviousImageKey"), tr("前の画像"),
                               {QKeySequence(Qt::ALT | Qt::Key_Up)}, Qt::WidgetShortcut);
    connect(next, &QAction::triggered, m_editor, [this] { m_editor->SelectNeighbour(+1); });
    connect(previous, &QAction::triggered, m_editor, [this] { m_editor->SelectNeighbour(-1); });
    // What the user types is the editor's typed comment, as the page will take it.
    connect(m_comment, &QPlainTextEdit::textChanged, this, [this] {
        m_editor->SetTypedComment(m_comment->StoredText());
        UpdateActions();
    });
    connect(&m_editor->UndoStack(), &QUndoStack::indexChanged, this, &ImageListPanel::UpdateActions);
    connect(m_editor, &ImageListEditor::Changed, this, &ImageListPanel::changed);
    connect(m_editor, &ImageListEditor::Changed, this, &ImageListPanel::UpdateActions);
    connect(m_editor, &ImageListEditor::CurrentChanged, this, &ImageListPanel::ShowCurrent);
    connect(m_editor, &ImageListEditor::EditedIndexChanged, this, &ImageListPanel::ShowEditedIndex);
    connect(m_editor, &ImageListEditor::TypedCommentChanged, m_comment, &TextBox::SetStoredText);
    connect(m_editor, &ImageListEditor::EntryOpened, this,
            [this](int row) { m_preview->Show(m_editor->Model().At(row)); });
    // Another album: no picture of the one before stays in sight.
    connect(m_editor, &ImageListEditor::Loaded, m_preview, &PreviewController::Clear);
    connect(m_editor, &ImageListEditor::SortingByDateChanged, this, &ImageListPanel::ShowSortingByDate);
    const ImageListModel* model = &m_editor->Model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &ImageListPanel::ShowImageCount);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ImageListPanel::ShowImageCount);
    connect(model, &QAbstractItemModel::modelReset, this, &ImageListPanel::ShowImageCount);

    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ImageListPanel::LST_Click);
    connect(m_list, &ImageListView::imagesDropped, this, &ImageListPanel::ImagesDropped);
    connect(m_list, &ImageListView::lineDropped, this, &ImageListPanel::MoveLine);
    connect(m_add, &QPushButton::clicked, this, &ImageListPanel::AddFromPicker);
    connect(m_remove, &QPushButton::clicked, this, &ImageListPanel::RemoveSelected);
    connect(m_clear, &QPushButton::clicked, this, &ImageListPanel::ClearAll);
    connect(m_moveUp, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(m_moveDown, &QPushButton::clicked, this, [this] { MoveSelected(+1); });
    connect(m_thumbnails, &QCheckBox::toggled, m_list, &ImageListView::SetThumbnails);
    ShowEditedIndex(-1);
    UpdateActions();
}

ImageListPanel::~ImageListPanel()
{
    // The children go after this part of the panel: what they signal while they go must not
    // reach it.
    for (const QObject* child : std::initializer_list<const QObject*>{
             m_editor, &m_editor->Model(), &m_editor->UndoStack(), m_list, m_list->selectionModel(), m_comment})
        disconnect(child, nullptr, this, nullptr);
}

void ImageListPanel::Load(const ImageList& images)
{
    m_editor->Load(images);
}

ImageList ImageListPanel::Images() const
{
    return m_editor->Images();
}

ImageList ImageListPanel::ImagesAsTyped() const
{
    return m_editor->ImagesAsTyped();
}

int ImageListPanel::EditedIndex() const
{
    return m_editor->EditedIndex();
}

ImageListModel& ImageListPanel::Model() const
{
    return m_editor->Model();
}

const QUndoStack& ImageListPanel::UndoStack() const
{
    return m_editor->UndoStack();
}

bool ImageListPanel::SortingByDate() const
{
    return m_editor->SortingByDate();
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
        ? tr("(%1ページ)").arg(PageSet::PagesFor(m_gridCells, m_editor->Model().Count()))
        : QString();
    SetShownValue(*m_pages, text);
}

int ImageListPanel::SelectedIndex() const
{
    return m_editor->Current();
}

void ImageListPanel::LST_Click()
{
    if (m_syncingSelection)
        return;
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    m_syncingSelection = true;
    m_editor->Select(rows.isEmpty() ? -1 : rows.first().row());
    m_syncingSelection = false;
}

void ImageListPanel::ShowCurrent(int row)
{
    UpdateActions();
    // The user's own selection coming back from the editor stays as the user made it (a
    // Ctrl+click takes the selection away and leaves the focused line where it is).
    if (m_syncingSelection)
        return;
    m_syncingSelection = true;
    SelectRow(row);
    m_syncingSelection = false;
}

void ImageListPanel::StoreTypedComment()
{
    m_editor->StoreTypedComment();
}

void ImageListPanel::StoreEditedComment()
{
    m_editor->StoreEditedComment();
}

void ImageListPanel::SelectRow(int row)
{
    QItemSelectionModel* selection = m_list->selectionModel();
    if (row < 0 || row >= m_editor->Model().Count()) {
        selection->clear();
        return;
    }
    const QModelIndex index = m_editor->Model().index(row);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_list->scrollTo(index);
}

void ImageListPanel::ShowEditedIndex(int index)
{
    m_comment->setReadOnly(index < 0);
    // A box that takes no typing is not worth a stop of the Tab key.
    m_comment->setFocusPolicy(index < 0 ? Qt::ClickFocus : Qt::StrongFocus);
    UpdateActions();
}

void ImageListPanel::ShowSortingByDate(bool running)
{
    if (running)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
    UpdateActions();
}

void ImageListPanel::UpdateActions()
{
    const int selected = m_editor->Current();
    const int count = m_editor->Model().Count();
    m_moveUp->setEnabled(selected > 0);
    m_moveDown->setEnabled(selected >= 0 && selected < count - 1);
    m_sort->setEnabled(count > 1 && !m_editor->SortingByDate());
    m_undoAction->setEnabled(m_editor->CanUndo());
    m_redoAction->setEnabled(m_editor->CanRedo());
}

void ImageListPanel::AddFromPicker()
{
    if (const auto paths = PickImages(window()))
        AddPaths(*paths);
    // Also after a cancel, the count is shown afresh.
    ShowImageCount();
}

void ImageListPanel::AddPaths(const QStringList& paths)
{
    const ImageListModel::AddOutcome outcome = m_editor->AddPaths(paths);
    ShowImageCount();
    if (outcome.Refused > 0)
        UserPrompts::ShowInformation(
            window(), tr("画像の追加"),
            tr("画像は %1 件までしか登録できません。\n%2 件の画像は追加しませんでした。")
                .arg(ImageList::MaxEntries)
                .arg(outcome.Refused));
}

void ImageListPanel::RemoveSelected()
{
    m_editor->RemoveCurrent();
    ShowImageCount();
}

void ImageListPanel::ClearAll()
{
    if (UserPrompts::AskYesNo(window(), tr("確認"), tr("全ての画像＆コメントを消しますか？")) != Answer::Yes)
        return;
    m_editor->Clear();
    ShowImageCount();
}

void ImageListPanel::MoveSelected(int delta)
{
    m_editor->MoveCurrent(delta);
}

void ImageListPanel::MoveLine(int from, int to)
{
    m_editor->MoveLine(from, to);
}

void ImageListPanel::Sort(SortKey key, Qt::SortOrder order)
{
    if (key == SortKey::FileName)
        m_editor->SortByName(order);
    else
        m_editor->SortByDate(order);
}

void ImageListPanel::Undo()
{
    m_editor->Undo();
    UpdateActions();
}

void ImageListPanel::Redo()
{
    m_editor->Redo();
    UpdateActions();
}

void ImageListPanel::ImagesDropped(const QStringList& paths, int skipped)
{
    if (!paths.isEmpty())
        AddPaths(paths);
    ShowImageCount();
    if (skipped > 0)
        UserPrompts::ShowInformation(
            window(), tr("画像の追加"), tr("画像ではない %1 個の項目は追加しませんでした。").arg(skipped));
}

void ImageListPanel::ShowImageCount()
{
    SetShownValue(*m_count, QString::number(m_editor->Model().Count()));
    ShowPageCount();
}
