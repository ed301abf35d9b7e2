/*
 * Builds a modal dialog whose controls hold the edits while the record it was given stays
 * unchanged in m_style. The constructor makes and connects the controls and fixes the frame; the
 * record's values reach them when the dialog is shown, through ShowStyle. From then on the check
 * boxes decide whether the list and the colour buttons can be used, and the list, the bar and the
 * colour picker update the labels and swatches. Edit runs the dialog and, once it is accepted, has
 * EditedStyle read a new record back from the controls.
 */
#include "ui/FontStyleDialog.h"

#include "platform/Pickers.h"
#include "ui/FontFamilies.h"
#include "ui/widgets/ColorSwatch.h"
#include "ui/widgets/KeyButton.h"
#include "ui/widgets/Labels.h"
#include "ui/widgets/SpinBar.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QShowEvent>
#include <QSignalBlocker>

#include <utility>

// EditedStyle compares the shown text with this to tell "no family" from a name, so the label must
// show exactly this text while none is chosen.
const QString FontStyleDialog::NoSelect = QStringLiteral("No Select");

namespace {

// The least size of the dialog's client area, 290 × 368 pixels: the size it has when the
// captions fit in it.
constexpr QSize DesignSize(290, 368);

QCheckBox* NewCheck(const QString& caption, int index, QWidget* parent)
{
    auto* check = new QCheckBox(caption, parent);
    check->setObjectName(Indexed("CHK", index));
    return check;
}

QLabel* NewDisplay(int index, const QString& accessibleName, QWidget* parent)
{
    auto* display = new QLabel(parent);
    display->setObjectName(Indexed("DSP", index));
    display->setAccessibleName(accessibleName);
    display->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    display->setIndent(3);
    return display;
}

}  // namespace

FontStyleDialog::FontStyleDialog(const FontStyle& style, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint)
    , m_style(style)
{
    setObjectName(QStringLiteral("FontStyleDialog"));
    setWindowTitle(tr("フォント指定"));
    setSizeGripEnabled(false);

    auto* grid = new QGridLayout(this);
    grid->setColumnStretch(1, 1);

    // Made in reading order, which is the order of Tab.
    grid->addWidget(NewCaption(Indexed("LBL", 0), tr("フォント名"), this), 0, 0);
    m_useFont = NewCheck(tr("フォントを指定する"), 0, this);
    grid->addWidget(m_useFont, 0, 1, 1, 3);
    m_family = NewDisplay(0, tr("フォント名"), this);
    // Wide enough for every name it can show: the record's and each family of the list, in
    // this fixed frame.
    QString widest = NoSelect;
    QStringList names = FontFamilies();
    names.append(style.FontName);
    const QFontMetrics metrics = m_family->fontMetrics();
    for (const QString& name : std::as_const(names)) {
        if (metrics.horizontalAdvance(name) > metrics.horizontalAdvance(widest))
            widest = name;
    }
    // The widest name is set only to be measured: the label's size hint follows its text, and the
    // minimum width taken from it stays when "No Select" is put back.
    m_family->setText(widest);
    m_family->setMinimumWidth(m_family->minimumSizeHint().width());
    m_family->setText(NoSelect);
    grid->addWidget(m_family, 1, 1, 1, 3);
    m_families = new QListWidget(this);
    m_families->setObjectName(QStringLiteral("LST"));
    m_families->setAccessibleName(tr("フォント名の一覧"));
    m_families->setSortingEnabled(false);
    m_families->setSelectionMode(QAbstractItemView::SingleSelection);
    m_families->setUniformItemSizes(true);
    grid->addWidget(m_families, 2, 1, 1, 3);
    grid->setRowStretch(2, 1);

    grid->addWidget(NewCaption(Indexed("LBL", 1), tr("サイズ"), this), 3, 0);
    m_size = NewDisplay(1, tr("サイズ"), this);
    m_size->setAlignment(Qt::AlignCenter);
    m_size->setMinimumWidth(m_size->fontMetrics().horizontalAdvance(tr("指定なし")) + 16);
    // Position 0 stands for no size, 1 to 7 for the size itself; ShowSize and EditedStyle rely on
    // this.
    m_sizeBar = new SpinBar(Qt::Horizontal, 0, 7, QStringLiteral("HSCR"), tr("サイズ"), this);
    grid->addWidget(m_size, 3, 1);
    grid->addWidget(m_sizeBar, 3, 2, 1, 2);

    // The last three parameters are references to the member pointers, so each call sets the
    // members of its row. Both calls must come before the connections below, which use those
    // members.
    const auto colourRow = [&](int row, int captionIndex, const QString& caption, int checkIndex,
                               const QString& checkCaption, int swatchIndex, int buttonIndex,
                               QCheckBox*& check, ColorSwatch*& swatch, KeyButton*& button) {
        grid->addWidget(NewCaption(Indexed("LBL", captionIndex), caption, this), row, 0);
        check = NewCheck(checkCaption, checkIndex, this);
        swatch = new ColorSwatch(Indexed("DSP", swatchIndex), caption, this);
        button = new KeyButton(QStringLiteral("..."), Indexed("SBTN", buttonIndex), this);
        button->setAccessibleName(caption + tr("を選ぶ"));
        grid->addWidget(check, row, 1, 1, 1);
        grid->addWidget(swatch, row, 2, Qt::AlignRight);
        grid->addWidget(button, row, 3);
    };
    // The "･" of the two colour captions is the half-width middle dot.
    colourRow(4, 2, tr("色･文字"), 1, tr("文字に色をつける"), 2, 0,
              m_useTextColor, m_textColor, m_textColorButton);
    colourRow(5, 3, tr("色･背景"), 2, tr("背景に色をつける"), 3, 1,
              m_useBackColor, m_backColor, m_backColorButton);

    grid->addWidget(NewCaption(Indexed("LBL", 4), tr("太字"), this), 6, 0);
    m_bold = NewCheck(tr("太字にする"), 3, this);
    grid->addWidget(m_bold, 6, 1, 1, 3);

    auto* buttons = new QHBoxLayout;
    m_ok = new KeyButton(tr("決定"), Indexed("BTN", 0), this);
    m_close = new KeyButton(tr("閉じる"), Indexed("BTN", 1), this);
    buttons->addWidget(m_ok);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    grid->addLayout(buttons, 7, 0, 1, 4);

    for (QCheckBox* check : {m_useFont, m_useTextColor, m_useBackColor})
        connect(check, &QCheckBox::toggled, this, &FontStyleDialog::UpdateEnabling);
    connect(m_families, &QListWidget::itemSelectionChanged, this, &FontStyleDialog::FamilyChosen);
    connect(m_sizeBar, &QScrollBar::valueChanged, this, &FontStyleDialog::ShowSize);
    connect(m_textColorButton, &QPushButton::clicked, this, [this] { PickSwatchColor(*m_textColor); });
    connect(m_backColorButton, &QPushButton::clicked, this, [this] { PickSwatchColor(*m_backColor); });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // The bar has sent no valueChanged since it was connected, so the label is filled by hand
    // before the frame is measured.
    ShowSize();

    // A fixed frame: the designed size, or more where the captions need it in the font in use.
    const QSize needed = sizeHint().expandedTo(minimumSizeHint());
    // Width and height are compared separately: a needed size of 310 × 350 gives a frame of 310 ×
    // 368.
    setFixedSize(needed.expandedTo(DesignSize));
}

std::optional<FontStyle> FontStyleDialog::Edit(const FontStyle& style, QWidget* owner)
{
    // The dialog lives until this method returns, so its controls can still be read after exec has
    // closed it.
    FontStyleDialog dialog(style, owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.EditedStyle();
}

// Loads the record at an opening only; doing so on a restore as well would overwrite the edits
// made so far.
void FontStyleDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show is the window system's (a restore); the program's show is an opening.
    if (!event->spontaneous())
        ShowStyle();
}

void FontStyleDialog::ShowStyle()
{
    if (!m_style.FontName.isEmpty()) {
        m_useFont->setChecked(true);
        m_family->setText(m_style.FontName);
    } else {
        m_useFont->setChecked(false);
        m_family->setText(NoSelect);
    }

    // Filling the list selects nothing, not even the family shown above it.
    {
        // Keeps selection changes during the refill from reaching FamilyChosen, which could
        // replace the family just put in the label.
        const QSignalBlocker blocker(m_families);
        m_families->clear();
        m_families->addItems(FontFamilies());
        m_families->clearSelection();
    }

    m_textColor->SetColor(m_style.TextColor);
    // The bar holds the value to its range, so a size of 9 would show, and be given back, as 7.
    m_sizeBar->setValue(m_style.Size);
    // setValue sends no signal when the value stays the same, as with size 0 on a bar already at
    // 0, so the label is refreshed here in any case.
    ShowSize();
    m_useTextColor->setChecked(m_style.UseTextColor);
    m_useBackColor->setChecked(m_style.UseBackColor);
    m_backColor->SetColor(m_style.BackColor);
    m_bold->setChecked(m_style.Bold);
    // Likewise, setChecked sends toggled only on a change; a record with every switch off would
    // otherwise leave the list and the buttons enabled on a first opening.
    UpdateEnabling();
}

void FontStyleDialog::UpdateEnabling()
{
    // Unchecking never clears the family shown or a swatch.
    m_families->setEnabled(m_useFont->isChecked());
    m_textColorButton->setEnabled(m_useTextColor->isChecked());
    m_backColorButton->setEnabled(m_useBackColor->isChecked());
}

// Reads the bar rather than the signal's argument, so the constructor and ShowStyle can call it
// directly too.
void FontStyleDialog::ShowSize()
{
    const int value = m_sizeBar->value();
    m_size->setText(value == 0 ? tr("指定なし") : QString::number(value));
}

void FontStyleDialog::FamilyChosen()
{
    // An empty selection leaves the label alone, so the record's family stays shown until another
    // is picked, even if the list lacks it.
    const QList<QListWidgetItem*> selected = m_families->selectedItems();
    if (!selected.isEmpty())
        m_family->setText(selected.front()->text());
}

// Changes the swatch alone; the colour enters a record only when EditedStyle reads it.
void FontStyleDialog::PickSwatchColor(ColorSwatch& swatch)
{
    // The colour picker with this dialog as owner, starting on the swatch's colour; a cancel
    // changes nothing.
    if (const auto color = PickColor(this, swatch.Color()))
        swatch.SetColor(*color);
}

FontStyle FontStyleDialog::EditedStyle() const
{
    // Starting from the record handed in keeps the value of any field that has no control here.
    FontStyle style = m_style;
    const QString shown = m_family->text();
    // An empty name means no family, which ShowStyle reads back as an unchecked box. It results
    // from unchecking the box, though the label still shows a name, and also from checking it
    // without picking a family.
    style.FontName = (m_useFont->isChecked() && shown != NoSelect) ? shown : QString();
    // Both colours are taken whatever their switches say.
    style.TextColor = m_textColor->Color();
    style.BackColor = m_backColor->Color();
    style.UseTextColor = m_useTextColor->isChecked();
    style.UseBackColor = m_useBackColor->isChecked();
    // The bar's range of 0 to 7 fits in qint16, so the cast loses nothing.
    style.Size = qint16(m_sizeBar->value());
    style.Bold = m_bold->isChecked();
    return style;
}
