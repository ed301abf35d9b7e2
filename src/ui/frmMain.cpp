/*
 * The album form: six panels of settings, of which a combo box shows one at a time, and the
 * buttons that write and open the page. The constructor builds and measures the controls, connects
 * the handlers and then loads the start values through them, in that order. The controls
 * themselves hold most settings, and SettingsFromControls reads them back when a page is written.
 * Image comments live in ImageList; EditedIndex names the entry whose comment is in the text box,
 * and LST_Click moves text between the two.
 */
#include "ui/frmMain.h"

#include "core/AlbumDefaults.h"
#include "core/PageWriter.h"
#include "core/PathHelpers.h"
#include "images/ImageListOps.h"
#include "images/PreviewBox.h"
#include "platform/ColorLabel.h"
#include "platform/ShellLaunch.h"
#include "platform/UserPrompts.h"
#include "ui/ImageDropList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <initializer_list>

namespace {

// Design positions are in twips, 15 to the pixel at 96 dots per inch.
constexpr int Px(int twips) { return twips / 15; }

constexpr int Margin = 8;
constexpr int Gap = 4;
// 17 pixels; the bars are placed 17 x 17, so they serve as a pair of arrows beside a number.
constexpr int SpinSide = Px(255);              // a vertical bar as tall as its two arrows
constexpr int PanelLeft = Px(120);
constexpr int DesignPanelTop = Px(480);
constexpr int DesignPanelWidth = Px(5175);
constexpr int DesignClientWidth = Px(5415);
constexpr int DesignClientHeight = Px(5085);
// (240, 16) inside the image list panel; the list and its buttons are fitted into the space to the
// left of it.
constexpr QPoint ViewPosition(Px(3600), Px(240));

// The display labels that hold a path.
bool IsPathDisplay(int index)
{
    // NewDisplay makes a PathLabel for exactly these indexes, and SetPathCaption casts to
    // PathLabel on the strength of it. An index added here changes the class of the label as well.
    return index == 6 || index == 7 || index == 9 || index == 11 || (index >= 16 && index <= 21);
}

QString Indexed(const char* tag, int index)
{
    // Indexed("LBL", 3) gives "LBL(3)". BuildPanels also finds the captions of the link panel by
    // names made here, so both places must use the same tag and number.
    return QStringLiteral("%1(%2)").arg(QLatin1String(tag)).arg(index);
}

// A path label: the full path is its caption; when it is wider than the label, the start is
// elided on the screen so that the file name stays readable, and the tool tip tells it whole.
class PathLabel : public QLabel {
public:
    using QLabel::QLabel;

    void setPath(const QString& path)
    {
        // text() keeps the full path whatever is drawn, so the settings can be read from the
        // label. Setting the text without this method would leave the old path in the tool tip.
        setText(path);
        setToolTip(path);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // Calls QFrame and passes over QLabel on purpose: the frame is drawn, but QLabel would
        // also draw the whole text under the elided one.
        QFrame::paintEvent(event);
        QPainter painter(this);
        const QRect area = contentsRect().adjusted(2, 0, -2, 0);
        // The pen is chosen by hand because the text is drawn here and not by QLabel, which would
        // grey it when disabled.
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::WindowText));
        painter.drawText(area, int(alignment()),
                         fontMetrics().elidedText(text(), Qt::ElideLeft, area.width()));
    }
};

// Line1: the slanted stroke of the image-count fraction, from lower left to upper right.
class SlantLine : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
        painter.drawLine(QPointF(2, height() - 2), QPointF(width() - 2, 2));
    }
};

// The width at which the caption of w shows whole.
int NaturalWidth(const QWidget& w)
{
    // 16 pixels are added for the button's edges, with a floor of 25: a caption 60 wide gives 76,
    // while one of 6 gives 25 rather than 22.
    if (const auto* button = qobject_cast<const QPushButton*>(&w))
        return std::max(button->fontMetrics().horizontalAdvance(button->text()) + 16, SpinSide + 8);
    if (const auto* combo = qobject_cast<const QComboBox*>(&w)) {
        // Measured from the entries, as the combo box itself measures them once shown.
        int text = 0;
        for (int i = 0; i < combo->count(); ++i)
            text = std::max(text, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        // The style adds its own frame and arrow to the widest entry; the result is then compared
        // with the size hint and the larger one is used.
        const QSize size = combo->style()->sizeFromContents(
            QStyle::CT_ComboBox, &option, QSize(text, combo->fontMetrics().height()), combo);
        return std::max(size.width(), combo->sizeHint().width()) + 4;
    }
    return w.sizeHint().width();
}

int WidestOf(std::initializer_list<const QWidget*> widgets)
{
    // An empty list gives 0, so the column would collapse to its gaps.
    int widest = 0;
    for (const QWidget* w : widgets)
        widest = std::max(widest, NaturalWidth(*w));
    return widest;
}

// Lays controls out on the rows of one panel and remembers how far they reach, so that the
// panels can be widened until every caption fits.
class Placer {
public:
    Placer(int rowHeight, int width) : m_row(rowHeight), m_width(width) {}

    int Row() const { return m_row; }
    int Right() const { return m_width - Margin; }
    int Reach() const { return m_reach; }
    int Bottom() const { return m_bottom; }

    // At least minWidth wide and never narrower than its caption; returns its right edge.
    int Put(QWidget* w, int x, int y, int minWidth = 0, int height = 0)
    {
        // Captions may push a control beyond the panel's present width. That is noted as reach,
        // and BuildPanels answers by widening the panels.
        return Exact(w, x, y, std::max(minWidth, NaturalWidth(*w)), height);
    }

    // Exactly width × height (a row's height when 0), centred in the row when lower.
    int Exact(QWidget* w, int x, int y, int width, int height = 0)
    {
        const int h = height > 0 ? height : m_row;
        // In a row of 21 a bar 17 high starts (21 - 17) / 2 = 2 pixels lower. A control higher
        // than the row starts at y and hangs below it.
        const int top = h < m_row ? y + (m_row - h) / 2 : y;
        w->setGeometry(x, top, width, h);
        Note(x + width, top + h);
        return x + width;
    }

    // From x to right, never narrower than minWidth.
    void Stretch(QWidget* w, int x, int y, int right, int minWidth, int height = 0)
    {
        const int h = height > 0 ? height : m_row;
        w->setGeometry(x, y, std::max(right - x, minWidth), h);
        // Only the minimum width counts as reach. The rest merely fills the space there is and
        // must not look like a demand for a wider panel.
        Note(x + minWidth, y + h);
        m_bottom = std::max(m_bottom, y + h);
    }

    // A "..." button at the right edge of the panel; returns its left edge.
    int PutAtRight(QPushButton* button, int y)
    {
        const int width = NaturalWidth(*button);
        // The button ends at Right(), so its reach plus Margin equals the current width and never
        // asks for more.
        Exact(button, Right() - width, y, width);
        Note(Margin + width, y + m_row);
        return Right() - width;
    }

private:
    void Note(int right, int bottom)
    {
        // Both values only grow, so the order in which controls are placed does not matter.
        m_reach = std::max(m_reach, right);
        m_bottom = std::max(m_bottom, bottom);
    }

    int m_row;
    int m_width;
    int m_reach = 0;
    int m_bottom = 0;
};

QPlainTextEdit* NewTextBox(QWidget& parent, int index)
{
    auto* box = new QPlainTextEdit(&parent);
    box->setObjectName(Indexed("FLD", index));
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control instead of putting a tab character into the text.
    box->setTabChangesFocus(true);
    return box;
}

// The text boxes hold line breaks as CR LF, as the page writer takes them.
QString ToStoredText(const QString& shown)
{
    QString text = shown;
    // Expects the bare line feeds that toPlainText gives: "a\nb" becomes "a\r\nb". Text that
    // already has CR LF would get a second CR, so it must not be converted twice.
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

QString ToShownText(const QString& stored)
{
    QString text = stored;
    // The inverse of ToStoredText. A CR without a line feed after it is left as it is.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

// An editable combo box whose typed text never selects an entry: the alignment is the item
// data of an entry chosen from the list, and only choosing an entry switches a panel.
QComboBox* NewEditableCombo(QWidget& parent, const QString& name)
{
    auto* combo = new QComboBox(&parent);
    combo->setObjectName(name);
    // Comes before the completer and the line edit are touched: a combo box has a line edit only
    // while it is editable.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    // QComboBox selects the entry that matches the typed text on Return and when editing
    // ends; those two links are cut, so the text field is only text.
    QLineEdit* edit = combo->lineEdit();
    QObject::disconnect(edit, SIGNAL(returnPressed()), combo, nullptr);
    QObject::disconnect(edit, SIGNAL(editingFinished()), combo, nullptr);
    return combo;
}

void FillAlignments(QComboBox& combo, const QStringList& captions)
{
    // The position in the captions is the alignment code kept as item data, so the order of the
    // captions passed in carries meaning and must not be changed for looks.
    for (int code = 0; code < captions.size(); ++code)
        combo.addItem(captions.at(code), code);
    // Starts with no entry selected but the first caption visible. Clearing the index also empties
    // the text field, so the text is set after it. AlignmentOf reads the missing selection as code
    // 0, which is the code of that first caption.
    combo.setCurrentIndex(-1);
    combo.setEditText(captions.at(0));
}

AlignCode AlignmentOf(const QComboBox& combo)
{
    return combo.currentIndex() < 0 ? AlignCode(0) : AlignCode(combo.currentData().toInt());
}

}  // namespace

frmMain::frmMain(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Quillory"));
    setWindowIcon(QIcon(QStringLiteral(":/quillory/quillory.png")));
    // The order matters: the handlers need controls to connect to, and Form_Load relies on
    // connected handlers to fill the displays from the start values.
    BuildPanels();
    ConnectHandlers();
    Form_Load();
}

frmMain::~frmMain() = default;

QLabel* frmMain::NewLabel(QWidget& parent, const QString& name, const QString& caption)
{
    auto* label = new QLabel(caption, &parent);
    label->setObjectName(name);
    return label;
}

// Creates DSP(index) on the panel and enters it in the array through which the placing code and
// the handlers reach it. Without framed the label has no border.
QLabel* frmMain::NewDisplay(QWidget& parent, qint16 index, bool framed)
{
    auto* label = IsPathDisplay(index) ? new PathLabel(&parent) : new QLabel(&parent);
    label->setObjectName(Indexed("DSP", index));
    if (framed)
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    DSP[size_t(index)] = label;
    return label;
}

// Works in two stages. First the controls are made, panel by panel, without positions; then they
// are all measured and placed together, because the common row height and panel width depend on
// captions from every panel. The results the rest of the form needs are m_panelTop and
// m_clientSize.
void frmMain::BuildPanels()
{
    FCMB = NewEditableCombo(*this, QStringLiteral("FCMB"));
    // The order of the entries is the order of the panels: FCMB_Click shows the BoxLine whose
    // index equals the current entry.
    FCMB->addItems({QStringLiteral("ページ全体の設定"), QStringLiteral("見出し上段の設定"),
                    QStringLiteral("見出し下段の設定"), QStringLiteral("画像・コメントの設定１"),
                    QStringLiteral("画像・コメントの設定２"), QStringLiteral("ハイパーリンクの設定")});

    for (int i = 0; i < 6; ++i) {
        auto* panel = new QFrame(this);
        panel->setObjectName(Indexed("BoxLine", i));
        panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        // Hidden until FCMB_Click picks one; all six later share the same place and size.
        panel->hide();
        BoxLine[size_t(i)] = panel;
    }
    BuildPagePanel(*BoxLine[0]);
    // Both headings use one builder; the second argument tells the upper (0) from the lower (1).
    BuildHeadingPanel(*BoxLine[1], 0);
    BuildHeadingPanel(*BoxLine[2], 1);
    BuildImageSizePanel(*BoxLine[3]);
    BuildImageListPanel(*BoxLine[4]);
    BuildLinkPanel(*BoxLine[5]);

    // The button numbers are not consecutive: BTN(9) closes the form, and ConnectHandlers and
    // BTN_Click use the same three numbers.
    const std::pair<int, const char*> buttons[] = {{0, "作成"}, {1, "ビュー"}, {9, "閉じる"}};
    for (const auto& [index, caption] : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(caption), this);
        button->setObjectName(Indexed("BTN", index));
        button->setAutoDefault(false);
        BTN[size_t(index)] = button;
    }

    // Sizes are measured as the controls will be shown: fonts and style resolved.
    ensurePolished();
    // Rows are as high as the tallest single-line control; the panels are as wide as the
    // design, or wider where a caption would not fit.
    int rowHeight = Px(315);
    for (const QWidget* w : std::initializer_list<const QWidget*>{FCMB, FLD[0], SBTN[0], CHK[0], OPT[0]})
        rowHeight = std::max(rowHeight, w->sizeHint().height());

    int width = DesignPanelWidth;
    int height = 0;
    // Placing reveals how wide the panels must be, so it is repeated when the width was too small,
    // at most three times. If the widest panel needs 380 where 345 was assumed, the second pass
    // runs with 380, its reach then equals the width, and the loop ends.
    for (int attempt = 0; attempt < 3; ++attempt) {
        int reach = 0;
        height = 0;
        for (int i = 0; i < 6; ++i) {
            // A new Placer for each panel, so one panel's reach and bottom do not carry over; the
            // maxima are gathered after the switch.
            Placer placer(rowHeight, width);
            switch (i) {
            case 0: {
                // c1 is where the controls start after the widest row title, c2 where they start
                // after the second column of captions.
                const int c1 = Margin + WidestOf({LBL[0], LBL[3], LBL[7], LBL[19]}) + 2 * Gap;
                const int c2 = c1 + WidestOf({LBL[14], LBL[15], LBL[16]}) + Gap;
                // "なし" is measured because the gap display shows it in place of 0 and it can be
                // wider than the digits.
                const int numberWidth = std::max(Px(495), fontMetrics().horizontalAdvance(QStringLiteral("なし")) + 10);
                int y = Margin;
                placer.Put(LBL[0], Margin, y);
                placer.Stretch(FLD[0], c1, y, placer.Right(), 120);
                y += rowHeight + Gap;
                // Two rows of spin pairs share their columns.
                placer.Put(LBL[3], Margin, y);
                placer.Put(LBL[14], c1, y);
                placer.Put(LBL[15], c1, y + rowHeight + Gap);
                int x = c2;
                for (int row = 0; row < 2; ++row) {
                    const int top = y + row * (rowHeight + Gap);
                    // The upper row takes VSCR and DSP 0 and 1, the lower row 2 and 3.
                    const int first = row == 0 ? 0 : 2;
                    placer.Exact(VSCR[size_t(first)], x, top, SpinSide, SpinSide);
                    placer.Exact(DSP[size_t(first)], x + SpinSide + 2, top, numberWidth);
                }
                x += SpinSide + 2 + numberWidth + Gap;
                placer.Put(LBL[1], x, y);
                placer.Put(LBL[17], x, y + rowHeight + Gap);
                // The second spin pair starts after the wider of the two captions, so it lines up
                // in both rows.
                x += WidestOf({LBL[1], LBL[17]}) + Gap;
                for (int row = 0; row < 2; ++row) {
                    const int top = y + row * (rowHeight + Gap);
                    const int second = row == 0 ? 1 : 3;
                    placer.Exact(VSCR[size_t(second)], x, top, SpinSide, SpinSide);
                    placer.Exact(DSP[size_t(second)], x + SpinSide + 2, top, numberWidth);
                    placer.Put(LBL[size_t(row == 0 ? 2 : 18)], x + SpinSide + 2 + numberWidth + Gap, top);
                }
                y += 2 * (rowHeight + Gap);
                placer.Put(LBL[16], c1, y);
                const int bar = placer.Exact(HSCR[0], c2, y, Px(1500), SpinSide);
                placer.Exact(DSP[4], bar + Gap, y, numberWidth);
                y += rowHeight + Gap;
                placer.Put(LBL[7], Margin, y);
                placer.Put(OPT[0], c1, y);
                const int option = c1 + WidestOf({OPT[0], OPT[1]}) + Gap;
                int left = placer.PutAtRight(SBTN[0], y);
                // The swatch is 40 pixels wide, or less when the picker button leaves no room for
                // that.
                placer.Exact(DSP[5], option, y, std::min(Px(600), left - Gap - option));
                y += rowHeight + Gap;
                placer.Put(OPT[1], c1, y);
                left = placer.PutAtRight(SBTN[1], y);
                placer.Stretch(DSP[6], option, y, left - Gap, 60);
                y += rowHeight + Gap;
                placer.Put(LBL[19], Margin, y);
                left = placer.PutAtRight(SBTN[2], y);
                placer.Stretch(DSP[7], c1, y, left - Gap, 100);
                break;
            }
            case 1:
            case 2: {
                // h is the heading, 0 upper and 1 lower. The numbers of the captions follow no
                // formula (4 and 10, 5 and 9, 6 and 8, 20 and 21), hence the choices spelled out
                // in each call.
                const int h = i - 1;
                const int c1 = Margin + WidestOf({LBL[h == 0 ? 4 : 10], LBL[h == 0 ? 5 : 9],
                                                  LBL[h == 0 ? 6 : 8], LBL[h == 0 ? 20 : 21]}) + 2 * Gap;
                int y = Margin;
                placer.Put(LBL[h == 0 ? 4 : 10], Margin, y);
                placer.Put(CHK[size_t(h)], c1, y);
                y += rowHeight + Gap;
                placer.Put(LBL[h == 0 ? 5 : 9], Margin, y);
                placer.Put(CMB[size_t(h)], c1, y, Px(1500));
                y += rowHeight + Gap;
                placer.Put(LBL[h == 0 ? 6 : 8], Margin, y);
                int left = placer.PutAtRight(SBTN[h == 0 ? 3 : 5], y);
                // The font summary wraps, so it gets the height of two text lines with 6 pixels to
                // spare, but at least one row.
                const int twoLines = std::max(rowHeight, 2 * fontMetrics().lineSpacing() + 6);
                placer.Stretch(DSP[h == 0 ? 8 : 10], c1, y, left - Gap, 100, twoLines);
                y += twoLines + Gap;
                placer.Stretch(FLD[size_t(h + 1)], Margin, y, placer.Right(), 200,
                               3 * fontMetrics().lineSpacing() + 12);
                y += 3 * fontMetrics().lineSpacing() + 12 + Gap;
                placer.Put(LBL[h == 0 ? 20 : 21], Margin, y);
                int x = c1;
                // The three placement options sit side by side, each starting where the one before
                // ended: OPT(2) to OPT(4) for the upper heading, OPT(5) to OPT(7) for the lower.
                for (int k = 0; k < 3; ++k)
                    x = placer.Put(OPT[size_t(2 + 3 * h + k)], x, y) + 2 * Gap;
                y += rowHeight + Gap;
                left = placer.PutAtRight(SBTN[h == 0 ? 4 : 6], y);
                placer.Stretch(DSP[h == 0 ? 9 : 11], c1, y, left - Gap, 100);
                break;
            }
            case 3: {
                const int c1 = Margin + WidestOf({LBL[30], LBL[11]}) + 2 * Gap;
                const int c2 = c1 + WidestOf({LBL[25], LBL[12], LBL[13]}) + Gap;
                const int numberWidth = std::max(Px(495), fontMetrics().horizontalAdvance(QStringLiteral("640")) + 10);
                int y = Margin;
                placer.Put(LBL[30], Margin, y);
                placer.Put(LBL[25], c1, y);
                int x = placer.Exact(VSCR[4], c2, y, SpinSide, SpinSide);
                x = placer.Exact(DSP[12], x + 2, y, numberWidth);
                x = placer.Put(LBL[31], x + Gap, y) + Gap;
                x = placer.Exact(VSCR[5], x, y, SpinSide, SpinSide);
                x = placer.Exact(DSP[13], x + 2, y, numberWidth);
                placer.Put(LBL[32], x + Gap, y);
                y += rowHeight + Gap;
                placer.Put(CHK[2], c1, y);
                y += rowHeight + Gap;
                placer.Put(CHK[3], c1, y);
                y += rowHeight + 3 * Gap;
                placer.Put(LBL[11], Margin, y);
                placer.Put(LBL[12], c1, y);
                placer.Put(CMB[2], c2, y, Px(1500));
                y += rowHeight + Gap;
                placer.Put(LBL[13], c1, y);
                placer.Put(CMB[3], c2, y, Px(1500));
                break;
            }
            case 4: {
                int y = Margin;
                placer.Put(LBL[22], Margin, y);
                y += rowHeight;
                const int buttonWidth = WidestOf({SBTN[7], SBTN[8], SBTN[9]});
                // Worked out from the right: the preview's place is fixed, the buttons stand just
                // left of it and the list gets what remains, but at least 80 pixels.
                const int buttonLeft = ViewPosition.x() - Gap - buttonWidth;
                // With rows of 21 this is 63 + 8 + 8 = 79, slightly more than the 71 pixels the
                // three buttons beside the list take up.
                const int listHeight = 3 * rowHeight + 2 * Gap + 8;
                placer.Stretch(LST, Margin, y, buttonLeft - Gap, 80, listHeight);
                for (int k = 0; k < 3; ++k)
                    placer.Exact(SBTN[size_t(7 + k)], buttonLeft, y + k * (rowHeight + Gap), buttonWidth);
                placer.Exact(VIEW, ViewPosition.x(), ViewPosition.y(), PreviewBox::DesignSide,
                             PreviewBox::DesignSide);
                // The next row starts below the list or the preview, whichever reaches lower.
                y = std::max(y + listHeight, ViewPosition.y() + PreviewBox::DesignSide) + Gap;
                const int countWidth = std::max(Px(600), fontMetrics().horizontalAdvance(QStringLiteral("32768")) + 6);
                int x = placer.Put(LBL[24], Margin, y) + 2 * Gap;
                placer.Exact(DSP[14], x, y, countWidth);
                x += countWidth;
                // Draws a fraction: the image count stands at y, the number of cells half a row
                // lower to the right, and the slanted line fills the 20 pixels between them.
                placer.Exact(Line1, x, y + rowHeight / 4, Px(300), rowHeight);
                x += Px(300);
                placer.Exact(DSP[15], x, y + rowHeight / 2, countWidth);
                y += rowHeight + rowHeight / 2 + Gap;
                placer.Put(LBL[23], Margin, y);
                y += rowHeight;
                placer.Stretch(FLD[3], Margin, y, placer.Right(), 200, 3 * fontMetrics().lineSpacing() + 12);
                break;
            }
            case 5: {
                const int c1 = Margin + WidestOf({LBL[26], LBL[27], LBL[28]}) + 3 * Gap;
                QList<QLabel*> captions;
                // The captions are collected in the order target, image for each link, which is
                // what the index 2 * k + part below counts on. These labels are not in the LBL
                // array, so they are found by name.
                for (int k = 0; k < 3; ++k)
                    for (const char* part : {"LinkTargetCaption", "LinkImageCaption"})
                        captions.append(BoxLine[5]->findChild<QLabel*>(Indexed(part, k)));
                int c2 = c1;
                for (const QLabel* caption : captions)
                    c2 = std::max(c2, c1 + NaturalWidth(*caption) + Gap);
                int y = Margin;
                for (int k = 0; k < 3; ++k) {
                    placer.Put(LBL[size_t(26 + k)], Margin, y);
                    for (int part = 0; part < 2; ++part) {
                        // For k = 1 and part = 1 this is 19: the image of the next-page link,
                        // whose picker is SBTN(13).
                        const int index = 16 + 2 * k + part;
                        placer.Put(captions.at(2 * k + part), c1, y);
                        const int left = placer.PutAtRight(SBTN[size_t(index - 6)], y);
                        placer.Stretch(DSP[size_t(index)], c2, y, left - Gap, 100);
                        y += rowHeight + Gap;
                    }
                    y += 2 * Gap;
                }
                break;
            }
            }
            reach = std::max(reach, placer.Reach() + Margin);
            height = std::max(height, placer.Bottom() + Margin);
        }
        // Every panel fits the width it was placed with, so the positions are final.
        if (reach <= width)
            break;
        width = reach;
    }

    const int fcmbHeight = FCMB->sizeHint().height();
    FCMB->setGeometry(PanelLeft, Px(120), std::max(Px(3000), NaturalWidth(*FCMB)), fcmbHeight);
    // The panels start at 32 as designed, or lower under a tall combo box: with a height of 24 it
    // is 8 + 24 + 4 = 36.
    m_panelTop = std::max(DesignPanelTop, Px(120) + fcmbHeight + Gap);
    for (QFrame* panel : BoxLine)
        panel->resize(width, height);

    // The buttons hang below the common panel height, so they stay put when another panel is
    // shown.
    const int buttonTop = m_panelTop + height + Margin;
    const int buttonWidth = std::max(Px(1095), WidestOf({BTN[0], BTN[1], BTN[9]}));
    const int buttonHeight = BTN[0]->sizeHint().height();
    BTN[0]->setGeometry(PanelLeft, buttonTop, buttonWidth, buttonHeight);
    BTN[1]->setGeometry(PanelLeft + buttonWidth + Gap, buttonTop, buttonWidth, buttonHeight);
    BTN[9]->setGeometry(PanelLeft + width - buttonWidth, buttonTop, buttonWidth, buttonHeight);
    // Only remembered here; InitDefaults gives the form this size.
    m_clientSize = QSize(std::max(DesignClientWidth, PanelLeft + width + Margin),
                         std::max(DesignClientHeight, buttonTop + buttonHeight + Margin));
}

QLabel* frmMain::NewCaption(QWidget& parent, qint16 index, const QString& caption)
{
    QLabel* label = NewLabel(parent, Indexed("LBL", index), caption);
    // Captions are entered in LBL because BuildPanels measures and places them by number
    // afterwards.
    LBL[size_t(index)] = label;
    return label;
}

QPushButton* frmMain::NewPickerButton(QWidget& parent, qint16 index, const QString& caption)
{
    auto* button = new QPushButton(caption, &parent);
    button->setObjectName(Indexed("SBTN", index));
    button->setAutoDefault(false);
    SBTN[size_t(index)] = button;
    return button;
}

QScrollBar* frmMain::NewScrollBar(QWidget& parent, Qt::Orientation orientation, const char* tag,
                                  qint16 index, int minimum, int maximum)
{
    auto* bar = new QScrollBar(orientation, &parent);
    // tag and index only form the object name; the caller stores the returned bar in VSCR or HSCR.
    bar->setObjectName(Indexed(tag, index));
    bar->setRange(minimum, maximum);
    // Steps of 1 for the arrows and for clicks on the track alike.
    bar->setSingleStep(1);
    bar->setPageStep(1);
    return bar;
}

void frmMain::BuildPagePanel(QFrame& panel)
{
    using namespace AlbumDefaults;
    NewCaption(panel, 0, QStringLiteral("ページタイトル"));
    auto* title = new QLineEdit(PageTitle, &panel);
    title->setObjectName(Indexed("FLD", 0));
    FLD[0] = title;

    NewCaption(panel, 3, QStringLiteral("シート"));
    NewCaption(panel, 14, QStringLiteral("サイズ"));
    VSCR[0] = NewScrollBar(panel, Qt::Vertical, "VSCR", 0, RowsMin, RowsMax);
    // Set before ConnectHandlers, so no handler runs and the displays stay empty until
    // InitDefaults.
    VSCR[0]->setValue(Rows);
    NewDisplay(panel, 0);
    NewCaption(panel, 1, QStringLiteral("行×"));
    VSCR[1] = NewScrollBar(panel, Qt::Vertical, "VSCR", 1, ColumnsMin, ColumnsMax);
    VSCR[1]->setValue(Columns);
    NewDisplay(panel, 1);
    NewCaption(panel, 2, QStringLiteral("列"));

    NewCaption(panel, 15, QStringLiteral("枠"));
    VSCR[2] = NewScrollBar(panel, Qt::Vertical, "VSCR", 2, TableMin, TableMax);
    NewDisplay(panel, 2);
    NewCaption(panel, 17, QStringLiteral("Px×"));
    VSCR[3] = NewScrollBar(panel, Qt::Vertical, "VSCR", 3, TableMin, TableMax);
    NewDisplay(panel, 3);
    NewCaption(panel, 18, QStringLiteral("Px"));

    NewCaption(panel, 16, QStringLiteral("隙間"));
    HSCR[0] = NewScrollBar(panel, Qt::Horizontal, "HSCR", 0, TableMin, TableMax);
    NewDisplay(panel, 4);

    NewCaption(panel, 7, QStringLiteral("背景"));
    for (int i = 0; i < 2; ++i) {
        // Radio buttons with the same parent exclude one another. Each group of options therefore
        // needs a panel of its own, as the page and the two headings have.
        OPT[size_t(i)] = new QRadioButton(i == 0 ? QStringLiteral("色指定") : QStringLiteral("画像指定"), &panel);
        OPT[size_t(i)]->setObjectName(Indexed("OPT", i));
    }
    OPT[0]->setChecked(true);
    NewDisplay(panel, 5);
    ColorLabel::SetBackColor(*DSP[5], BackgroundColor);
    NewPickerButton(panel, 0, QStringLiteral("..."));
    NewDisplay(panel, 6);
    NewPickerButton(panel, 1, QStringLiteral("..."));

    NewCaption(panel, 19, QStringLiteral("ファイル名"));
    NewDisplay(panel, 7);
    NewPickerButton(panel, 2, QStringLiteral("..."));
}

// Builds the controls of one heading. Numbers in the arrays CHK, CMB, FLD and OPT follow from
// heading, while those of the captions, displays and picker buttons are chosen case by case and
// must match the ones BuildPanels places.
void frmMain::BuildHeadingPanel(QFrame& panel, int heading)
{
    const bool upper = heading == 0;
    NewCaption(panel, upper ? 4 : 10, upper ? QStringLiteral("見出し上") : QStringLiteral("見出し下"));
    CHK[size_t(heading)] = new QCheckBox(QStringLiteral("作成する"), &panel);
    CHK[size_t(heading)]->setObjectName(Indexed("CHK", heading));
    CHK[size_t(heading)]->setChecked(true);

    NewCaption(panel, upper ? 5 : 9, QStringLiteral("配置"));
    CMB[size_t(heading)] = NewEditableCombo(panel, Indexed("CMB", heading));
    FillAlignments(*CMB[size_t(heading)],
                   {QStringLiteral("中央"), QStringLiteral("左寄せ"), QStringLiteral("右寄せ")});

    NewCaption(panel, upper ? 6 : 8, QStringLiteral("フォント"));
    QLabel* summary = NewDisplay(panel, upper ? 8 : 10);
    summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    summary->setWordWrap(true);
    NewPickerButton(panel, upper ? 3 : 5, QStringLiteral("..."));

    QPlainTextEdit* text = NewTextBox(panel, heading + 1);
    // The default text has CR LF line breaks when stored, so it is converted for the box and
    // converted back by SettingsFromControls.
    text->setPlainText(ToShownText(upper ? AlbumDefaults::UpperText : AlbumDefaults::LowerText));
    FLD[size_t(heading + 1)] = text;

    NewCaption(panel, upper ? 20 : 21, QStringLiteral("イラスト"));
    const QString placements[] = {QStringLiteral("つけない"), QStringLiteral("見出しの上"),
                                  QStringLiteral("見出しの下")};
    for (int k = 0; k < 3; ++k) {
        // Heading 1 with k = 2 gives OPT(7). The order none, above, below is what the placement
        // lambda in SettingsFromControls expects.
        const int index = 2 + 3 * heading + k;
        OPT[size_t(index)] = new QRadioButton(placements[k], &panel);
        OPT[size_t(index)]->setObjectName(Indexed("OPT", index));
    }
    OPT[size_t(2 + 3 * heading)]->setChecked(true);
    NewDisplay(panel, upper ? 9 : 11);
    NewPickerButton(panel, upper ? 4 : 6, QStringLiteral("..."));
}

void frmMain::BuildImageSizePanel(QFrame& panel)
{
    using namespace AlbumDefaults;
    NewCaption(panel, 30, QStringLiteral("画像サイズ"));
    NewCaption(panel, 25, QStringLiteral("サイズ"));
    VSCR[4] = NewScrollBar(panel, Qt::Vertical, "VSCR", 4, ImageWidthMin, ImageWidthMax);
    NewDisplay(panel, 12);
    NewCaption(panel, 31, QStringLiteral("Pix×"));
    VSCR[5] = NewScrollBar(panel, Qt::Vertical, "VSCR", 5, ImageHeightMin, ImageHeightMax);
    NewDisplay(panel, 13);
    NewCaption(panel, 32, QStringLiteral("Pix"));

    CHK[2] = new QCheckBox(QStringLiteral("空の部分は、空白にする"), &panel);
    CHK[2]->setObjectName(Indexed("CHK", 2));
    CHK[2]->setChecked(BlankEmptyCells);
    CHK[3] = new QCheckBox(QStringLiteral("ファイルがない場合は、空白にする"), &panel);
    CHK[3]->setObjectName(Indexed("CHK", 3));
    CHK[3]->setChecked(BlankMissingFiles);

    NewCaption(panel, 11, QStringLiteral("コメント"));
    NewCaption(panel, 12, QStringLiteral("横配置"));
    CMB[2] = NewEditableCombo(panel, Indexed("CMB", 2));
    FillAlignments(*CMB[2], {QStringLiteral("中央"), QStringLiteral("左寄せ"), QStringLiteral("右寄せ")});
    NewCaption(panel, 13, QStringLiteral("縦配置"));
    CMB[3] = NewEditableCombo(panel, Indexed("CMB", 3));
    // The second entry ends in a blank, as the entry has always read.
    FillAlignments(*CMB[3], {QStringLiteral("中央"), QStringLiteral("上寄せ "), QStringLiteral("下寄せ")});
}

void frmMain::BuildImageListPanel(QFrame& panel)
{
    NewCaption(panel, 22, QStringLiteral("画像"));
    LST = new ImageDropList(&panel);
    LST->setObjectName(QStringLiteral("LST"));
    // Every line is one line of text: the list need not measure each of thousands of lines.
    LST->setUniformItemSizes(true);
    NewPickerButton(panel, 7, QStringLiteral("追加"));
    NewPickerButton(panel, 8, QStringLiteral("削除"));
    NewPickerButton(panel, 9, QStringLiteral("全消"));

    VIEW = new PreviewBox(&panel);
    VIEW->setObjectName(QStringLiteral("VIEW"));

    NewCaption(panel, 24, QStringLiteral("画像数"));
    NewDisplay(panel, 14, false)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    DSP[14]->setText(QStringLiteral("0"));
    Line1 = new SlantLine(&panel);
    Line1->setObjectName(QStringLiteral("Line1"));
    NewDisplay(panel, 15, false);

    NewCaption(panel, 23, QStringLiteral("コメント"));
    FLD[3] = NewTextBox(panel, 3);
}

void frmMain::BuildLinkPanel(QFrame& panel)
{
    const QString titles[] = {QStringLiteral("ホームページへ"), QStringLiteral("次のページへ"),
                              QStringLiteral("前のページへ")};
    // Link k owns the displays 16 + 2k (target) and 17 + 2k (image) and the buttons 10 + 2k and 11
    // + 2k, so the last link ends at DSP(21) and SBTN(15).
    for (int k = 0; k < 3; ++k) {
        NewCaption(panel, qint16(26 + k), titles[k]);
        NewLabel(panel, Indexed("LinkTargetCaption", k), QStringLiteral("リンク先"));
        NewDisplay(panel, qint16(16 + 2 * k));
        NewPickerButton(panel, qint16(10 + 2 * k), QStringLiteral("..."));
        NewLabel(panel, Indexed("LinkImageCaption", k), QStringLiteral("画像"));
        NewDisplay(panel, qint16(17 + 2 * k));
        NewPickerButton(panel, qint16(11 + 2 * k), QStringLiteral("..."));
    }
}

// From here on a change made by the program runs the same handlers as one made by the user. The
// Set... methods below build on that and call a handler themselves only when Qt would send no
// signal.
void frmMain::ConnectHandlers()
{
    connect(FCMB, &QComboBox::currentIndexChanged, this, [this] { FCMB_Click(); });
    for (qint16 i = 0; i < qint16(VSCR.size()); ++i)
        connect(VSCR[size_t(i)], &QScrollBar::valueChanged, this, [this, i] { VSCR_Change(i); });
    connect(HSCR[0], &QScrollBar::valueChanged, this, [this] { HSCR_Change(0); });
    for (qint16 i = 0; i < qint16(OPT.size()); ++i)
        connect(OPT[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            // toggled also fires for the button that goes off; without the test one choice would
            // run OPT_Click for both buttons.
            if (on)
                OPT_Click(i);
        });
    for (qint16 i : {0, 1, 9})
        connect(BTN[size_t(i)], &QPushButton::clicked, this, [this, i] { BTN_Click(i); });
    for (qint16 i = 0; i < qint16(SBTN.size()); ++i)
        connect(SBTN[size_t(i)], &QPushButton::clicked, this, [this, i] { SBTN_Click(i); });
    connect(LST, &QListWidget::currentRowChanged, this, [this] { LST_Click(); });
    connect(LST, &ImageDropList::imagesDropped, this, &frmMain::ImagesDropped);
}

void frmMain::Form_Load()
{
    InitDefaults();
}

void frmMain::InitDefaults()
{
    using namespace AlbumDefaults;
    // Adding the entries to the empty combo box has already made entry 0 current, so a plain
    // setCurrentIndex(0) would signal nothing and no panel would appear. SetFcmbIndex calls the
    // handler in that case.
    SetFcmbIndex(0);

    // Goes through SetScrollValue so that the displays are filled as well: a bar that already
    // stands at its start value sends no signal.
    SetScrollValue(*VSCR[0], Rows);
    SetScrollValue(*VSCR[1], Columns);
    SetScrollValue(*VSCR[2], CellSpacing);
    SetScrollValue(*VSCR[3], CellPadding);
    SetScrollValue(*HSCR[0], Border);
    SetScrollValue(*VSCR[4], ImageWidth);
    SetScrollValue(*VSCR[5], ImageHeight);

    OutputPath = Paths::WithTrailingBackslash(Paths::ApplicationDirectory()) + OutputFileName;
    SetPathCaption(7, OutputPath);

    // No entry's comment is in the text box any more, so the next LST_Click has nothing to store.
    EditedIndex = -1;
    ImageList.Clear();

    // The design's size, or larger where the captions of this platform's font need room.
    resize(m_clientSize);
}

void frmMain::SetScrollValue(QScrollBar& bar, int value)
{
    if (bar.value() != value) {
        // Returns right after, or the handler would run a second time by the search below.
        bar.setValue(value);  // valueChanged runs the handler
        return;
    }
    for (qint16 i = 0; i < qint16(VSCR.size()); ++i)
        if (VSCR[size_t(i)] == &bar)
            VSCR_Change(i);
    if (HSCR[0] == &bar)
        HSCR_Change(0);
}

void frmMain::SetListIndex(int index)
{
    // Selecting the current row again sends no signal, yet LST_Click must run: it stores the
    // comment being edited and refreshes the preview. Index -1 clears the selection.
    if (LST->currentRow() == index)
        LST_Click();
    else
        LST->setCurrentRow(index);  // currentRowChanged runs LST_Click
}

void frmMain::SelectOption(qint16 Index)
{
    QRadioButton* option = OPT[size_t(Index)];
    // Makes the handler run exactly once, whether or not the option was already chosen.
    if (option->isChecked())
        OPT_Click(Index);
    else
        option->setChecked(true);  // toggled runs OPT_Click
}

void frmMain::SetFcmbIndex(int index)
{
    if (FCMB->currentIndex() == index)
        FCMB_Click();
    else
        FCMB->setCurrentIndex(index);
}

void frmMain::FCMB_Click()
{
    for (int i = 0; i < 6; ++i) {
        // Each panel is moved as well as switched, so the position from BuildPanels takes effect
        // here. With no current entry (-1) all panels are hidden.
        BoxLine[size_t(i)]->move(PanelLeft, m_panelTop);
        BoxLine[size_t(i)]->setVisible(i == FCMB->currentIndex());
    }
}

void frmMain::VSCR_Change(qint16 Index)
{
    const QString value = QString::number(VSCR[size_t(Index)]->value());
    switch (Index) {
    case 0:
    case 1:
        // The label is more than a display: SettingsFromControls reads the number of rows or
        // columns back from its text.
        DSP[size_t(Index)]->setText(value);
        // The number of cells on a sheet, refreshed when either factor changes: 3 rows and 4
        // columns show 12 under the image count.
        DSP[15]->setText(QString::number(qint16(VSCR[0]->value() * VSCR[1]->value())));
        break;
    case 2:
    case 3:
        DSP[size_t(Index)]->setText(value);
        break;
    case 4:
    case 5:
        // Bars 4 and 5 belong to the displays 12 and 13, the image width and height.
        DSP[size_t(Index + 8)]->setText(value);
        break;
    default:
        break;
    }
}

void frmMain::HSCR_Change(qint16 Index)
{
    if (Index != 0)
        return;
    const int value = HSCR[0]->value();
    // Since 0 is shown as a word, SettingsFromControls takes this value from the bar and not from
    // the label.
    DSP[4]->setText(value == 0 ? QStringLiteral("なし") : QString::number(value));
}

void frmMain::OPT_Click(qint16 Index)
{
    // The colour picker and the image picker of the background take turns. Options from 2 up
    // belong to the headings and change nothing here.
    if (Index == 0) {
        SBTN[0]->setEnabled(true);
        SBTN[1]->setEnabled(false);
    } else if (Index == 1) {
        SBTN[1]->setEnabled(true);
        SBTN[0]->setEnabled(false);
    }
}

void frmMain::BTN_Click(qint16 Index)
{
    switch (Index) {
    case 0: {
        // Clearing the selection stores the comment being edited into its entry.
        SetListIndex(-1);
        // Must follow the cleared selection: gathered earlier, the album would lack the latest
        // changes to the comment in the box.
        const Album album = AlbumFromControls();
        const PageWriter::WriteResult result = PageWriter::WriteAlbumPage(album, OutputPath);
        if (!result.Ok())
            UserPrompts::ShowError(this, result.Title(), result.Message());
        break;
    }
    case 1:
        // Opens the page last written at OutputPath; settings changed since then are not in it.
        Shell::OpenWithShell(Shell::ShellOpenAlbumPage, OutputPath);
        break;
    case 9:
        close();
        break;
    default:
        break;
    }
}

// Runs on each change of the selected line. It first saves the comment box into the entry shown so
// far, then loads the new one; the other way round, the new entry's comment would be lost. With
// nothing selected, the box and EditedIndex stay as they are, so further typing still belongs to
// the same entry.
void frmMain::LST_Click()
{
    // The upper bound matters when ImageList has become shorter since EditedIndex was set.
    if (EditedIndex >= 0 && EditedIndex < ImageList.Count())
        ImageList[EditedIndex].Comment = CommentBoxText();
    const int selected = LST->currentRow();
    if (selected >= 0 && selected < ImageList.Count()) {
        ShowPreview(LoadPIC, *VIEW, ImageList[selected]);
        SetCommentBoxText(ImageList[selected].Comment);
        EditedIndex = qint16(selected);
    }
}

QString frmMain::CommentBoxText() const
{
    // The cast holds because BuildImageListPanel fills FLD(3) from NewTextBox. FLD(0), a
    // QLineEdit, must not be read this way.
    return ToStoredText(static_cast<const QPlainTextEdit*>(FLD[3])->toPlainText());
}

void frmMain::SetCommentBoxText(const QString& text)
{
    static_cast<QPlainTextEdit*>(FLD[3])->setPlainText(ToShownText(text));
}

// Gathers the settings from the controls and changes none of them. The comment still in the text
// box is not among them; LST_Click has to store that first.
AlbumSettings frmMain::SettingsFromControls() const
{
    // A label whose text is not a number gives 0, as toShort does on failure.
    const auto number = [](const QLabel* label) { return qint16(label->text().toShort()); };
    const auto text = [this](int index) {
        return ToStoredText(static_cast<const QPlainTextEdit*>(FLD[size_t(index)])->toPlainText());
    };
    // firstOption is the "none" button of a group, 2 or 5. The two after it mean above and below;
    // when neither is on, the result is None.
    const auto placement = [this](int firstOption) {
        if (OPT[size_t(firstOption + 1)]->isChecked())
            return IllustrationPlacement::Above;
        if (OPT[size_t(firstOption + 2)]->isChecked())
            return IllustrationPlacement::Below;
        return IllustrationPlacement::None;
    };

    AlbumSettings s;
    s.PageTitle = static_cast<const QLineEdit*>(FLD[0])->text();
    s.Rows = number(DSP[0]);
    s.Columns = number(DSP[1]);
    s.CellSpacing = number(DSP[2]);
    s.CellPadding = number(DSP[3]);
    s.Border = qint16(HSCR[0]->value());
    s.BackgroundColor = ColorLabel::BackColorOf(*DSP[5]);
    s.UseBackgroundImage = OPT[1]->isChecked();
    // The label returns the whole path here, even when it is drawn with its start elided.
    s.BackgroundImage = DSP[6]->text();
    s.OutputFile = DSP[7]->text();
    // Text boxes and placement groups follow from h: the lower heading (1) reads FLD(2) and the
    // options from OPT(5) on, but its illustration comes from DSP(11).
    for (int h = 0; h < 2; ++h) {
        HeadingSettings& heading = h == 0 ? s.Upper : s.Lower;
        heading.WriteText = CHK[size_t(h)]->isChecked();
        heading.Align = AlignmentOf(*CMB[size_t(h)]);
        heading.Text = text(h + 1);
        heading.Placement = placement(2 + 3 * h);
        heading.Illustration = DSP[h == 0 ? 9 : 11]->text();
    }
    s.ImageWidth = number(DSP[12]);
    s.ImageHeight = number(DSP[13]);
    s.BlankEmptyCells = CHK[2]->isChecked();
    s.BlankMissingFiles = CHK[3]->isChecked();
    s.CommentAlign = AlignmentOf(*CMB[2]);
    s.CommentVAlign = AlignmentOf(*CMB[3]);
    // Each pair is the link's target followed by its image.
    s.Home = {DSP[16]->text(), DSP[17]->text()};
    s.Next = {DSP[18]->text(), DSP[19]->text()};
    s.Previous = {DSP[20]->text(), DSP[21]->text()};
    return s;
}

Album frmMain::AlbumFromControls() const
{
    return Album{SettingsFromControls(), HeadingStyles, ImageList};
}

void frmMain::AddSelection(const QStringList& selectionResults)
{
    int refused = 0;
    // Each result is added on its own and its refusals are summed, so the user gets one message at
    // the end rather than one for each result.
    for (const QString& result : selectionResults)
        refused += ImageListOps::AddImages(*LST, ImageList, result).Refused;
    // The last line is selected, so that the newest image is previewed with its comment.
    SetListIndex(LST->count() - 1);
    // Told last, after the list already shows what was added.
    if (refused > 0)
        UserPrompts::ShowInformation(
            this, QStringLiteral("画像の追加"),
            QStringLiteral("画像は %1 件までしか登録できません。\n%2 件の画像は追加しませんでした。")
                .arg(ImageList::MaxEntries)
                .arg(refused));
}

void frmMain::ImagesDropped(const QStringList& selectionResults, int skipped)
{
    // A drop without a single image leaves the selection alone, but the skipped items are still
    // reported.
    if (!selectionResults.isEmpty())
        AddSelection(selectionResults);
    ShowImageCount();
    if (skipped > 0)
        UserPrompts::ShowInformation(
            this, QStringLiteral("画像の追加"),
            QStringLiteral("画像ではない %1 個の項目は追加しませんでした。").arg(skipped));
}

void frmMain::ShowImageCount()
{
    // Counts the lines of the list, not ImageList, so it must be called after the lines have been
    // added or removed.
    DSP[14]->setText(QString::number(LST->count()));
}

void frmMain::SetPathCaption(qint16 Index, const QString& path)
{
    // The cast below is valid only for the labels NewDisplay made as PathLabel. The check works in
    // debug builds only, because Q_ASSERT compiles to nothing in release builds.
    Q_ASSERT(IsPathDisplay(Index));
    static_cast<PathLabel*>(DSP[size_t(Index)])->setPath(path);
}
