/*
 * Edits one heading style on a private copy of its record. Showing the dialog runs ShowStyle,
 * which copies the record into m_workingStyle and the controls; the click handlers then change
 * only the controls. BTN_Click reads the controls back into the copy and stores it whole, or drops
 * it. The displays are data as well as decoration: DSP(0) holds the family name and the back
 * colours of DSP(2) and DSP(3) hold the colours.
 */
#include "ui/frmFont.h"

#include "platform/ColorLabel.h"
#include "platform/Pickers.h"
#include "ui/basFontListGet.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>

#include <algorithm>

// Doubles as a marker: BTN_Click compares the display with this text to tell that no family was
// chosen, so display and comparison must use the same constant.
const QString frmFont::NoSelect = u"No Select"_qs;

namespace {

// The client area as designed: 4350 x 5520 twips at 15 twips to the pixel. The dialog grows
// beyond it only where a font needs more room for its captions.
constexpr int DesignWidth = 4350 / 15;
// The design comes to 290 x 368 pixels.
constexpr int DesignHeight = 5520 / 15;

constexpr int Margin = 8;
constexpr int Gap = 6;
constexpr int RowGap = 8;

QLabel* MakeLabel(QWidget* parent, const QString& objectName, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLabel* MakeDisplay(QWidget* parent, const QString& objectName, Qt::Alignment alignment)
{
    auto* display = new QLabel(parent);
    display->setObjectName(objectName);
    display->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    display->setLineWidth(1);
    display->setAlignment(alignment | Qt::AlignVCenter);
    display->setIndent(3);
    return display;
}

QPushButton* MakeButton(QWidget* parent, const QString& objectName, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    // Return must not store the record behind the user's back.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// The hints leave the title bar with a close button only. The styles are held by reference, so
// they must outlive the dialog.
frmFont::frmFont(HeadingStyles& headingStyles, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint)
    , m_headingStyles(headingStyles)
{
    setObjectName(u"frmFont"_qs);
    setWindowTitle(u"フォント指定"_qs);
    setSizeGripEnabled(false);
    CreateControls();
    // Measures the captions of the controls, so it can only run once CreateControls has made them.
    LayOut();
}

void frmFont::CreateControls()
{
    static const char16_t* const labelCaptions[5] = {u"フォント名", u"サイズ", u"色･文字",
                                                     u"色･背景", u"太字"};
    for (int i = 0; i < 5; ++i) {
        LBL[i] = MakeLabel(this, u"LBL(%1)"_qs.arg(i), QString::fromUtf16(labelCaptions[i]));
    }

    static const char16_t* const checkCaptions[4] = {u"フォントを指定する", u"文字に色をつける",
                                                     u"背景に色をつける", u"太字にする"};
    for (int i = 0; i < 4; ++i) {
        CHK[i] = new QCheckBox(QString::fromUtf16(checkCaptions[i]), this);
        CHK[i]->setObjectName(u"CHK(%1)"_qs.arg(i));
        // i is captured by value: the lambda runs long after the loop variable is gone.
        connect(CHK[i], &QCheckBox::toggled, this, [this, i] { CHK_Click(i); });
    }

    DSP[0] = MakeDisplay(this, u"DSP(0)"_qs, Qt::AlignLeft);
    DSP[0]->setText(NoSelect);
    DSP[1] = MakeDisplay(this, u"DSP(1)"_qs, Qt::AlignHCenter);
    DSP[2] = MakeDisplay(this, u"DSP(2)"_qs, Qt::AlignLeft);
    DSP[3] = MakeDisplay(this, u"DSP(3)"_qs, Qt::AlignLeft);
    ColorLabel::SetBackColor(*DSP[2], 0);
    ColorLabel::SetBackColor(*DSP[3], 0);

    LST = new QListWidget(this);
    LST->setObjectName(u"LST"_qs);
    LST->setSortingEnabled(false);
    LST->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(LST, &QListWidget::itemSelectionChanged, this, [this] { LST_Click(); });

    HSCR = new QScrollBar(Qt::Horizontal, this);
    HSCR->setObjectName(u"HSCR"_qs);
    // 0 stands for no size and is shown as words by HSCR_Change; 1 to 7 are the sizes themselves.
    HSCR->setRange(0, 7);
    HSCR->setSingleStep(1);
    HSCR->setPageStep(1);
    connect(HSCR, &QScrollBar::valueChanged, this, [this] { HSCR_Change(); });
    // The bar already stands at 0, so no valueChanged has filled the size display yet.
    HSCR_Change();

    for (int i = 0; i < 2; ++i) {
        SBTN[i] = MakeButton(this, u"SBTN(%1)"_qs.arg(i), u"..."_qs);
        connect(SBTN[i], &QPushButton::clicked, this, [this, i] { SBTN_Click(i); });
    }
    BTN[0] = MakeButton(this, u"BTN(0)"_qs, u"決定"_qs);
    BTN[1] = MakeButton(this, u"BTN(1)"_qs, u"閉じる"_qs);
    for (int i = 0; i < 2; ++i)
        connect(BTN[i], &QPushButton::clicked, this, [this, i] { BTN_Click(i); });
}

// Places the controls from top to bottom in the designed client area, measured with the
// dialog's font so that every caption stays whole; the family list takes the height left.
void frmFont::LayOut()
{
    const QFontMetrics metrics(font());

    int rowHeight = std::max(20, metrics.height() + 6);
    int labelWidth = 64;
    for (QLabel* label : LBL) {
        rowHeight = std::max(rowHeight, label->sizeHint().height());
        labelWidth = std::max(labelWidth, label->sizeHint().width());
    }
    for (QCheckBox* check : CHK)
        rowHeight = std::max(rowHeight, check->sizeHint().height());

    int buttonWidth = 80;
    int buttonHeight = 24;
    for (QPushButton* button : BTN) {
        buttonWidth = std::max(buttonWidth, button->sizeHint().width());
        buttonHeight = std::max(buttonHeight, button->sizeHint().height());
    }
    const int swatchWidth = 32;
    const int colourButtonWidth = std::max(28, metrics.horizontalAdvance(SBTN[0]->text()) + 14);
    const int sizeDisplayWidth =
        std::max(72, metrics.horizontalAdvance(u"指定なし"_qs) + 2 * DSP[1]->frameWidth() + 12);
    // The bar is at least 17 pixels high but never higher than its row, in which it is centred
    // further down.
    const int scrollHeight = std::min(rowHeight, std::max(17, HSCR->sizeHint().height()));

    const int left = Margin + labelWidth + Gap;
    int columnWidth = CHK[0]->sizeHint().width();
    columnWidth = std::max(columnWidth, CHK[3]->sizeHint().width());
    columnWidth = std::max(columnWidth, sizeDisplayWidth + Gap + 80);
    // These two rows hold a check box, a swatch and a button side by side, so the column must be
    // wide enough for all three.
    for (int i = 1; i <= 2; ++i) {
        columnWidth = std::max(columnWidth, CHK[i]->sizeHint().width() + Gap + swatchWidth + 4
                                                + colourButtonWidth);
    }
    const int clientWidth =
        std::max({DesignWidth, left + columnWidth + Margin, 2 * Margin + 2 * buttonWidth + 16});
    // The column takes up whatever width the dialog ended with. With labels 64 wide and no long
    // captions, left is 78, the client 290 and the column 290 - 8 - 78 = 204.
    columnWidth = clientWidth - Margin - left;
    const int right = clientWidth - Margin;

    // Everything but the list, from top to bottom.
    const int fixedHeight = Margin + (rowHeight + 4) * 2 + RowGap + (rowHeight + RowGap) * 4
                            + buttonHeight + Margin;
    // With rows of 20 and buttons of 24 the fixed part is 208, which leaves the list 160 and keeps
    // the height at 368. With rows of 40 it is 328; the list then stays at its minimum of 80 and
    // the dialog grows to 408.
    const int listHeight = std::max(80, DesignHeight - fixedHeight);
    const int clientHeight = fixedHeight + listHeight;

    int y = Margin;
    LBL[0]->setGeometry(Margin, y, labelWidth, rowHeight);
    CHK[0]->setGeometry(left, y, CHK[0]->sizeHint().width(), rowHeight);
    y += rowHeight + 4;
    DSP[0]->setGeometry(left, y, columnWidth, rowHeight);
    y += rowHeight + 4;
    LST->setGeometry(left, y, columnWidth, listHeight);
    y += listHeight + RowGap;

    LBL[1]->setGeometry(Margin, y, labelWidth, rowHeight);
    DSP[1]->setGeometry(left, y, sizeDisplayWidth, rowHeight);
    const int scrollLeft = left + sizeDisplayWidth + Gap;
    HSCR->setGeometry(scrollLeft, y + (rowHeight - scrollHeight) / 2, right - scrollLeft,
                      scrollHeight);
    y += rowHeight + RowGap;

    // Row i pairs CHK(i) with LBL(i+1), SBTN(i-1) and DSP(i+1): the text colour row uses LBL(2),
    // SBTN(0) and DSP(2).
    for (int i = 1; i <= 2; ++i) {
        LBL[i + 1]->setGeometry(Margin, y, labelWidth, rowHeight);
        CHK[i]->setGeometry(left, y, CHK[i]->sizeHint().width(), rowHeight);
        SBTN[i - 1]->setGeometry(right - colourButtonWidth, y, colourButtonWidth, rowHeight);
        DSP[i + 1]->setGeometry(right - colourButtonWidth - 4 - swatchWidth, y, swatchWidth,
                                rowHeight);
        y += rowHeight + RowGap;
    }

    LBL[4]->setGeometry(Margin, y, labelWidth, rowHeight);
    CHK[3]->setGeometry(left, y, CHK[3]->sizeHint().width(), rowHeight);
    y += rowHeight + RowGap;

    BTN[0]->setGeometry(Margin, y, buttonWidth, buttonHeight);
    BTN[1]->setGeometry(right - buttonWidth, y, buttonWidth, buttonHeight);

    setFixedSize(clientWidth, clientHeight);
}

bool frmFont::IndexIsValid() const
{
    // Guards both the read in ShowStyle and the write in BTN_Click, since intFontIndex is public
    // and can hold a negative number or one past the end.
    return intFontIndex >= 0 && intFontIndex < qint16(m_headingStyles.size());
}

void frmFont::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show is the window system's (a restore); the program's show is an opening.
    if (!event->spontaneous())
        ShowStyle();
}

void frmFont::ShowStyle()
{
    if (IndexIsValid()) {
        // A copy, so nothing reaches the heading styles before "決定".
        m_workingStyle = m_headingStyles[size_t(intFontIndex)];
    } else {
        qWarning("frmFont: no heading style record %d; nothing will be stored", int(intFontIndex));
        m_workingStyle = FontStyle{};
    }

    // An empty name is how a record says that no font is specified; BTN_Click writes it the same
    // way.
    if (!m_workingStyle.FontName.isEmpty()) {
        CHK[0]->setChecked(true);
        DSP[0]->setText(m_workingStyle.FontName);
    } else {
        CHK[0]->setChecked(false);
        DSP[0]->setText(NoSelect);
    }

    // Filling the list selects nothing, not even the family shown above it.
    {
        // Blocked so that refilling the list cannot run LST_Click and replace the name just put
        // into DSP(0).
        const QSignalBlocker blocker(LST);
        basFontListGet::FillFontList(*LST);
        LST->clearSelection();
    }

    ColorLabel::SetBackColor(*DSP[2], m_workingStyle.TextColor);
    HSCR->setValue(m_workingStyle.Size);
    // setValue signals only a real change; the direct call refreshes the display when the size
    // equals the bar's old position.
    HSCR_Change();
    CHK[1]->setChecked(m_workingStyle.UseTextColor != 0);
    CHK[2]->setChecked(m_workingStyle.UseBackColor != 0);
    ColorLabel::SetBackColor(*DSP[3], m_workingStyle.BackColor);
    CHK[3]->setChecked(m_workingStyle.Bold != 0);

    // toggled stays silent when a box already had the wanted state. In a new dialog the boxes
    // start unchecked, so for a record without a font only this call disables the list.
    for (int i = 0; i <= 2; ++i)
        CHK_Click(i);
}

void frmFont::CHK_Click(int Index)
{
    switch (Index) {
    case 0:
        // Only the list is switched. The name in DSP(0) stays, so checking the box again brings
        // the same family back into effect.
        LST->setEnabled(CHK[0]->isChecked());
        break;
    case 1:
        SBTN[0]->setEnabled(CHK[1]->isChecked());
        break;
    case 2:
        SBTN[1]->setEnabled(CHK[2]->isChecked());
        break;
    default:  // bold: nothing to enable
        break;
    }
}

void frmFont::HSCR_Change()
{
    const int value = HSCR->value();
    DSP[1]->setText(value == 0 ? u"指定なし"_qs : QString::number(value));
}

void frmFont::LST_Click()
{
    const QList<QListWidgetItem*> selected = LST->selectedItems();
    // An emptied selection keeps the name shown before.
    if (selected.isEmpty())
        return;
    DSP[0]->setText(selected.front()->text());
}

void frmFont::SBTN_Click(int Index)
{
    // Keeps Index + 2 on the two swatches, DSP(2) and DSP(3).
    if (Index < 0 || Index > 1)
        return;
    // The colour picker's steps, with this dialog as owner; a cancel changes nothing.
    PickColor(this, *DSP[Index + 2]);
}

void frmFont::BTN_Click(int Index)
{
    if (Index == 0) {
        const QString shown = DSP[0]->text();
        // The name is stored only when the box is on and a family was chosen. A checked box over
        // "No Select" is stored as an empty name and so comes back unchecked.
        m_workingStyle.FontName = (CHK[0]->isChecked() && shown != NoSelect) ? shown : QString();
        // Both colours are stored even while their switches are off, so a colour is still there
        // when its switch is turned on at a later opening.
        m_workingStyle.TextColor = ColorLabel::BackColorOf(*DSP[2]);
        m_workingStyle.BackColor = ColorLabel::BackColorOf(*DSP[3]);
        m_workingStyle.UseTextColor = CHK[1]->isChecked() ? 1 : 0;
        m_workingStyle.UseBackColor = CHK[2]->isChecked() ? 1 : 0;
        m_workingStyle.Size = qint16(HSCR->value());
        m_workingStyle.Bold = CHK[3]->isChecked() ? 1 : 0;
        // With an invalid index the dialog still closes as accepted, but the heading styles stay
        // unchanged.
        if (IndexIsValid())
            m_headingStyles[size_t(intFontIndex)] = m_workingStyle;
        accept();
    } else {
        reject();
    }
}
