#include "ui/panels/ImageListPanel.h"

#include "images/ImageListModel.h"
#include "images/PreviewBox.h"
#include "images/PreviewController.h"
#include "platform/Pickers.h"
#include "platform/UserPrompts.h"
#include "ui/widgets/ImageListView.h"
#include "ui/widgets/KeyButton.h"
#include "ui/widgets/Labels.h"
#include "ui/widgets/SlantLine.h"
#include "ui/widgets/TextBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QVBoxLayout>

ImageListPanel::ImageListPanel(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(Indexed("BoxLine", 4));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    auto* grid = new QGridLayout(this);
    grid->setColumnStretch(0, 1);

    QLabel* listCaption = NewCaption(Indexed("LBL", 22), QStringLiteral("画像"), this);
    grid->addWidget(listCaption, 0, 0, 1, 2);

    m_model = new ImageListModel(this);
    m_list = new ImageListView(this);
    m_list->setModel(m_model);
    m_list->setAccessibleName(QStringLiteral("画像"));
    listCaption->setBuddy(m_list);
    m_list->setMinimumHeight(PreviewBox::DesignSide);
    grid->addWidget(m_list, 1, 0);

    auto* buttons = new QVBoxLayout;
    m_add = new KeyButton(QStringLiteral("追加"), Indexed("SBTN", 7), this);
    m_remove = new KeyButton(QStringLiteral("削除"), Indexed("SBTN", 8), this);
    m_clear = new KeyButton(QStringLiteral("全消"), Indexed("SBTN", 9), this);
    for (KeyButton* button : {m_add, m_remove, m_clear})
        buttons->addWidget(button);
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 1);

    m_view = new PreviewBox(this);
    m_view->setObjectName(QStringLiteral("VIEW"));
    m_view->setFixedSize(PreviewBox::DesignSide, PreviewBox::DesignSide);
    m_view->setAccessibleName(QStringLiteral("プレビュー"));
    grid->addWidget(m_view, 1, 2, Qt::AlignTop);
    m_preview = new PreviewController(*m_view, this);

    // The count as a fraction: images in the list over the cells of the grid.
    auto* fraction = new QHBoxLayout;
    fraction->addWidget(NewCaption(Indexed("LBL", 24), QStringLiteral("画像数"), this));
    fraction->addSpacing(8);
    m_count = NewCaption(Indexed("DSP", 14), QStringLiteral("0"), this);
    m_count->setAccessibleName(QStringLiteral("画像数"));
    m_count->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_count->setMinimumWidth(m_count->fontMetrics().horizontalAdvance(QStringLiteral("32768")) + 4);
    auto* line = new SlantLine(this);
    line->setFixedWidth(20);
    m_cells = NewCaption(Indexed("DSP", 15), QString(), this);
    m_cells->setAccessibleName(QStringLiteral("升目の数"));
    m_cells->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_cells->setMinimumWidth(m_count->minimumWidth());
    fraction->addWidget(m_count);
    fraction->addWidget(line);
    fraction->addWidget(m_cells);
    fraction->addStretch(1);
    grid->addLayout(fraction, 2, 0, 1, 3);

    QLabel* commentCaption = NewCaption(Indexed("LBL", 23), QStringLiteral("コメント"), this);
    m_comment = new TextBox(Indexed("FLD", 3), QStringLiteral("コメント"), this);
    commentCaption->setBuddy(m_comment);
    grid->addWidget(commentCaption, 3, 0, 1, 3);
    grid->addWidget(m_comment, 4, 0, 1, 3);
    // The list and the comment share the height the panel has beyond its fixed rows.
    grid->setRowStretch(1, 1);
    grid->setRowStretch(4, 1);

    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_changingRows)
            LST_Click();
    });
    connect(m_list, &ImageListView::imagesDropped, this, &ImageListPanel::ImagesDropped);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &ImageListPanel::changed);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &ImageListPanel::changed);
    connect(m_model, &QAbstractItemModel::rowsMoved, this, &ImageListPanel::changed);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ImageListPanel::changed);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &ImageListPanel::changed);
    connect(m_comment, &QPlainTextEdit::textChanged, this, [this] {
        if (m_editedIndex >= 0)
            emit changed();
    });
    connect(m_add, &QPushButton::clicked, this, &ImageListPanel::AddFromPicker);
    connect(m_remove, &QPushButton::clicked, this, &ImageListPanel::RemoveSelected);
    connect(m_clear, &QPushButton::clicked, this, &ImageListPanel::ClearAll);
    SetEditedIndex(-1);
}

ImageListPanel::~ImageListPanel() = default;

void ImageListPanel::Load(const ImageList& images)
{
    m_changingRows = true;
    m_list->selectionModel()->clear();
    m_model->SetImages(images);
    m_changingRows = false;
    SetEditedIndex(-1);
    ShowImageCount();
}

ImageList ImageListPanel::Images() const
{
    return m_model->Images();
}

void ImageListPanel::ShowGridCells(int cells)
{
    m_cells->setText(QString::number(qint16(cells)));
}

int ImageListPanel::SelectedIndex() const
{
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ImageListPanel::LST_Click()
{
    if (m_editedIndex >= 0 && m_editedIndex < m_model->Count())
        m_model->SetComment(m_editedIndex, m_comment->StoredText());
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

void ImageListPanel::StoreEditedComment()
{
    if (SelectedIndex() < 0)
        LST_Click();  // nothing to change, but the comment is stored all the same
    else
        SelectRow(-1);
}

void ImageListPanel::StoreTypedComment()
{
    if (m_editedIndex >= 0 && m_editedIndex < m_model->Count())
        m_model->SetComment(m_editedIndex, m_comment->StoredText());
}

ImageList ImageListPanel::ImagesAsTyped() const
{
    ImageList images = m_model->Images();
    if (m_editedIndex >= 0 && m_editedIndex < images.Count())
        images[m_editedIndex].Comment = m_comment->StoredText();
    return images;
}

void ImageListPanel::SelectRow(int row)
{
    QItemSelectionModel* selection = m_list->selectionModel();
    if (row < 0) {
        selection->clear();
        return;
    }
    const QModelIndex index = m_model->index(row);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_list->scrollTo(index);
}

void ImageListPanel::SetEditedIndex(int index)
{
    m_editedIndex = index;
    m_comment->setReadOnly(index < 0);
    // A box that takes no typing is not worth a stop of the Tab key.
    m_comment->setFocusPolicy(index < 0 ? Qt::ClickFocus : Qt::StrongFocus);
}

void ImageListPanel::AddFromPicker()
{
    if (const auto paths = PickImages(window()))
        AddPaths(*paths);
    ShowImageCount();
}

void ImageListPanel::AddPaths(const QStringList& paths)
{
    const ImageListModel::AddOutcome outcome = m_model->AddImages(paths);
    // The last line is selected, so that the newest image is previewed with its comment.
    SelectRow(m_model->Count() - 1);
    ShowImageCount();
    if (outcome.Refused > 0)
        UserPrompts::ShowInformation(
            window(), QStringLiteral("画像の追加"),
            QStringLiteral("画像は %1 件までしか登録できません。\n%2 件の画像は追加しませんでした。")
                .arg(ImageList::MaxEntries)
                .arg(outcome.Refused));
}

void ImageListPanel::RemoveSelected()
{
    const int index = SelectedIndex();
    if (index >= 0) {
        // The removed entry's comment, with any edit, goes with it.
        SetEditedIndex(-1);
        m_changingRows = true;
        m_model->RemoveImage(index);
        m_list->selectionModel()->clear();
        m_changingRows = false;
        LST_Click();
    }
    ShowImageCount();
}

void ImageListPanel::ClearAll()
{
    if (UserPrompts::AskYesNo(window(), QStringLiteral("確認"),
                              QStringLiteral("全ての画像＆コメントを消しますか？"))
        != Answer::Yes)
        return;
    SelectRow(-1);
    SetEditedIndex(-1);
    m_changingRows = true;
    m_model->ClearImages();
    m_changingRows = false;
    ShowImageCount();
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
    m_count->setText(QString::number(m_model->Count()));
}
