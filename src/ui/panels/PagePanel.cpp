/*
 * Lays out the page settings, copies them to and from an AlbumSettings, and tells listeners by
 * signal when the number of grid cells, the split into pages or the page style changes. The
 * widgets hold the state, and Store, Style, SplitIntoPages and GridCells read it straight from
 * them. Load sends the three signals itself at the end of each part, so listeners are brought up
 * to date even when a loaded value changes nothing. The two background options share a rule for
 * their buttons, kept by BackgroundOptionChosen and deliberately suspended by Load.
 */
#include "ui/panels/PagePanel.h"

#include "core/AlbumDefaults.h"
#include "platform/Pickers.h"
#include "ui/widgets/ColorSwatch.h"
#include "ui/widgets/KeyButton.h"
#include "ui/widgets/Labels.h"
#include "ui/widgets/PathLabel.h"
#include "ui/widgets/SpinBar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// Only marked for translation here; each use has to go through tr().
const char* const None = QT_TRANSLATE_NOOP("PagePanel", "なし");

}  // namespace

PagePanel::PagePanel(QWidget* parent)
    : QFrame(parent)
{
    using namespace AlbumDefaults;
    setObjectName(QStringLiteral("BoxLine(0)"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    // Columns: 0 captions, 1 second captions and options, 2 to 7 the two spin pairs with their
    // units, 8 the stretch, 9 the "..." buttons.
    auto* grid = new QGridLayout(this);
    grid->setColumnStretch(8, 1);

    // Controls are made in reading order, which is the order of Tab.
    QLabel* titleCaption = NewCaption(Indexed("LBL", 0), tr("ページタイトル"), this);
    m_title = new QLineEdit(this);
    m_title->setObjectName(Indexed("FLD", 0));
    m_title->setAccessibleName(titleCaption->text());
    titleCaption->setBuddy(m_title);
    grid->addWidget(titleCaption, 0, 0);
    grid->addWidget(m_title, 0, 1, 1, 9);

    grid->addWidget(NewCaption(Indexed("LBL", 3), tr("シート"), this), 1, 0);
    grid->addWidget(NewCaption(Indexed("LBL", 14), tr("サイズ"), this), 1, 1);
    const QString widest = QStringLiteral("88");
    m_rows = new SpinBar(Qt::Vertical, RowsMin, RowsMax, Indexed("VSCR", 0), tr("行数"), this);
    m_rowsShown = NewNumberDisplay(Indexed("DSP", 0), tr("行数"), widest, this);
    m_columns = new SpinBar(Qt::Vertical, ColumnsMin, ColumnsMax, Indexed("VSCR", 1), tr("列数"), this);
    m_columnsShown = NewNumberDisplay(Indexed("DSP", 1), tr("列数"), widest, this);
    grid->addWidget(m_rows, 1, 2);
    grid->addWidget(m_rowsShown, 1, 3);
    grid->addWidget(NewCaption(Indexed("LBL", 1), tr("行×"), this), 1, 4);
    grid->addWidget(m_columns, 1, 5);
    grid->addWidget(m_columnsShown, 1, 6);
    grid->addWidget(NewCaption(Indexed("LBL", 2), tr("列"), this), 1, 7);

    grid->addWidget(NewCaption(Indexed("LBL", 15), tr("枠"), this), 2, 1);
    m_spacing = new SpinBar(Qt::Vertical, TableMin, TableMax, Indexed("VSCR", 2), tr("枠 セルの間隔"), this);
    m_spacingShown = NewNumberDisplay(Indexed("DSP", 2), tr("枠 セルの間隔"), widest, this);
    m_padding = new SpinBar(Qt::Vertical, TableMin, TableMax, Indexed("VSCR", 3), tr("枠 セルの余白"), this);
    m_paddingShown = NewNumberDisplay(Indexed("DSP", 3), tr("枠 セルの余白"), widest, this);
    grid->addWidget(m_spacing, 2, 2);
    grid->addWidget(m_spacingShown, 2, 3);
    grid->addWidget(NewCaption(Indexed("LBL", 17), tr("Px×"), this), 2, 4);
    grid->addWidget(m_padding, 2, 5);
    grid->addWidget(m_paddingShown, 2, 6);
    grid->addWidget(NewCaption(Indexed("LBL", 18), QStringLiteral("Px"), this), 2, 7);

    grid->addWidget(NewCaption(Indexed("LBL", 16), tr("隙間"), this), 3, 1);
    m_border = new SpinBar(Qt::Horizontal, TableMin, TableMax, Indexed("HSCR", 0), tr("隙間"), this);
    // Gets the word for "none" as its widest text where the other displays get two digits, because
    // ShowValues shows that word for a border of 0.
    m_borderShown = NewNumberDisplay(Indexed("DSP", 4), tr("隙間"), tr(None), this);
    grid->addWidget(m_border, 3, 2, 1, 4);
    grid->addWidget(m_borderShown, 3, 6);

    grid->addWidget(NewCaption(Indexed("LBL", 7), tr("背景"), this), 4, 0);
    m_useColor = new QRadioButton(tr("色指定"), this);
    m_useColor->setObjectName(Indexed("OPT", 0));
    m_color = new ColorSwatch(Indexed("DSP", 5), tr("背景色"), this);
    m_colorButton = new KeyButton(QStringLiteral("..."), Indexed("SBTN", 0), this);
    m_colorButton->setAccessibleName(tr("背景色を選ぶ"));
    grid->addWidget(m_useColor, 4, 1);
    grid->addWidget(m_color, 4, 2, 1, 2);
    grid->addWidget(m_colorButton, 4, 9);

    m_useImage = new QRadioButton(tr("画像指定"), this);
    m_useImage->setObjectName(Indexed("OPT", 1));
    m_image = new PathLabel(Indexed("DSP", 6), tr("背景画像"), this);
    m_imageButton = new KeyButton(QStringLiteral("..."), Indexed("SBTN", 1), this);
    m_imageButton->setAccessibleName(tr("背景画像を選ぶ"));
    grid->addWidget(m_useImage, 5, 1);
    grid->addWidget(m_image, 5, 2, 1, 7);
    grid->addWidget(m_imageButton, 5, 9);
    // The group is exclusive by default, so checking one option unchecks the other. Store and
    // BackgroundOptionChosen rely on that when they ask only m_useImage.
    auto* background = new QButtonGroup(this);
    background->addButton(m_useColor);
    background->addButton(m_useImage);

    QLabel* fileCaption = NewCaption(Indexed("LBL", 19), tr("ファイル名"), this);
    m_outputFile = new PathLabel(Indexed("DSP", 7), fileCaption->text(), this);
    m_outputButton = new KeyButton(QStringLiteral("..."), Indexed("SBTN", 2), this);
    m_outputButton->setAccessibleName(tr("ファイル名を選ぶ"));
    grid->addWidget(fileCaption, 6, 0);
    grid->addWidget(m_outputFile, 6, 1, 1, 8);
    grid->addWidget(m_outputButton, 6, 9);

    // More images than cells make more pages, beside the output file.
    m_splitPages = new QCheckBox(tr("複数ページに分ける"), this);
    m_splitPages->setObjectName(QStringLiteral("SplitPages"));
    m_splitPages->setAccessibleName(m_splitPages->text());
    m_splitPages->setAccessibleDescription(
        tr("画像が升目より多いとき、次のページ、その次のページと分けて作成します"));
    grid->addWidget(m_splitPages, 7, 1, 1, 8);

    // The fixed table the pages have always had, or a page that fits any screen, with a page
    // for every photo.
    QLabel* styleCaption = NewCaption(QStringLiteral("PageStyleCaption"), tr("ページの形式"), this);
    m_style = new QComboBox(this);
    m_style->setObjectName(QStringLiteral("PageStyle"));
    // Each entry carries its PageStyle as data. Style() and Load go by that data, so entries can
    // be reordered or retranslated without changing what is stored; only the fallback in Load
    // depends on which entry is first.
    m_style->addItem(tr("従来の表"), int(PageStyle::Classic));
    m_style->addItem(tr("スマートフォン対応"), int(PageStyle::Responsive));
    m_style->setAccessibleName(styleCaption->text());
    m_style->setAccessibleDescription(
        tr("従来の表は決まった大きさの表のページ、スマートフォン対応は画面の幅に合わせて並びが変わるページで、"
           "写真ごとのページも作ります"));
    styleCaption->setBuddy(m_style);
    grid->addWidget(styleCaption, 8, 0);
    grid->addWidget(m_style, 8, 1, 1, 8, Qt::AlignLeft);
    grid->setRowStretch(9, 1);

    for (SpinBar* bar : {m_rows, m_columns, m_spacing, m_padding, m_border})
        connect(bar, &QScrollBar::valueChanged, this, &PagePanel::ShowValues);
    // Rows and columns report separately, so a load that changes both passes through a mixed
    // state. From 3×4 to 5×6 listeners hear 5×4 = 20, then 30, then 30 again from Load itself.
    connect(m_rows, &QScrollBar::valueChanged, this, [this] { emit gridCellsChanged(GridCells()); });
    connect(m_columns, &QScrollBar::valueChanged, this, [this] { emit gridCellsChanged(GridCells()); });
    for (QRadioButton* option : {m_useColor, m_useImage})
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            // Switching options makes both buttons send toggled, one with false and one with true.
            // Only the button that was switched on is acted upon, so the rule is applied once per
            // switch.
            if (on)
                BackgroundOptionChosen();
        });
    connect(m_colorButton, &QPushButton::clicked, this, &PagePanel::PickBackgroundColor);
    connect(m_imageButton, &QPushButton::clicked, this, &PagePanel::PickBackgroundImage);
    connect(m_outputButton, &QPushButton::clicked, this, &PagePanel::PickOutputFile);
    // The signal is passed straight on as the panel's own, with the new state of the box.
    connect(m_splitPages, &QCheckBox::toggled, this, &PagePanel::splitIntoPagesChanged);
    // The combo box reports an index, which means nothing outside the panel, so the style itself
    // is sent instead.
    connect(m_style, &QComboBox::currentIndexChanged, this, [this] { emit pageStyleChanged(Style()); });
}

void PagePanel::Load(const AlbumSettings& s)
{
    m_title->setText(s.PageTitle);
    m_rows->setValue(s.Rows);
    m_columns->setValue(s.Columns);
    m_spacing->setValue(s.CellSpacing);
    m_padding->setValue(s.CellPadding);
    m_border->setValue(s.Border);
    // The displays follow every write, also one of the value a bar already had.
    ShowValues();
    // Sent even if neither bar moved, since the bars stay silent when they are given the value
    // they already have.
    emit gridCellsChanged(GridCells());

    m_color->SetColor(s.BackgroundColor);
    m_image->SetPath(s.BackgroundImage);
    // At start no option is chosen by the program, so both buttons stay enabled.
    {
        // Keeps the check mark's change from reaching BackgroundOptionChosen, which would disable
        // one of the buttons. Both options are blocked because either may be the one switched on.
        // Blocking stops only their signals; the group still unchecks the other option.
        const QSignalBlocker blockColor(m_useColor);
        const QSignalBlocker blockImage(m_useImage);
        (s.UseBackgroundImage ? m_useImage : m_useColor)->setChecked(true);
    }
    // Enabled explicitly, because a choice made before this load may have left one of them
    // disabled. Both stay enabled until an option is switched or a background image is picked.
    m_colorButton->setEnabled(true);
    m_imageButton->setEnabled(true);
    m_outputFile->SetPath(s.OutputFile);
    m_splitPages->setChecked(s.SplitIntoPages);
    // If the box changed, toggled has already sent this signal, so listeners can get the same
    // value twice and must be able to take it.
    emit splitIntoPagesChanged(s.SplitIntoPages);
    {
        const QSignalBlocker blockStyle(m_style);
        // findData gives -1 for a style that has no entry; max turns this into 0, the classic
        // table, where -1 would leave the combo box with nothing selected.
        m_style->setCurrentIndex(std::max(0, m_style->findData(int(s.Style))));
    }
    // With the combo box blocked above, this is the one announcement of the style per load,
    // whether it changed or not.
    emit pageStyleChanged(Style());
}

// Writes only this panel's fields. The background colour and the image path are both saved
// whichever option is chosen, so the unused one is still there after a later switch. The bars'
// values are narrowed to 16 bits, which their limits must fit.
void PagePanel::Store(AlbumSettings& s) const
{
    s.PageTitle = m_title->text();
    s.Rows = qint16(m_rows->value());
    s.Columns = qint16(m_columns->value());
    s.CellSpacing = qint16(m_spacing->value());
    s.CellPadding = qint16(m_padding->value());
    s.Border = qint16(m_border->value());
    s.BackgroundColor = m_color->Color();
    s.UseBackgroundImage = m_useImage->isChecked();
    s.BackgroundImage = m_image->Path();
    s.OutputFile = m_outputFile->Path();
    s.SplitIntoPages = m_splitPages->isChecked();
    s.Style = Style();
}

// There is always a current entry to read: the combo box selects the first one added, and Load
// never sets an index below 0.
PageStyle PagePanel::Style() const
{
    return PageStyle(m_style->currentData().toInt());
}

bool PagePanel::SplitIntoPages() const
{
    return m_splitPages->isChecked();
}

// Reads the bars and not the displays, so the result is right inside a valueChanged handler too,
// whatever the order in which the handlers run.
int PagePanel::GridCells() const
{
    return m_rows->value() * m_columns->value();
}

// Runs for a change of any of the five bars and rewrites all five displays. Only the border has a
// word for 0; the others show the digit.
void PagePanel::ShowValues()
{
    SetShownValue(*m_rowsShown, QString::number(m_rows->value()));
    SetShownValue(*m_columnsShown, QString::number(m_columns->value()));
    SetShownValue(*m_spacingShown, QString::number(m_spacing->value()));
    SetShownValue(*m_paddingShown, QString::number(m_padding->value()));
    SetShownValue(*m_borderShown, m_border->value() == 0 ? tr(None) : QString::number(m_border->value()));
}

// Runs when an option is switched on, and directly from PickBackgroundImage when the image option
// was on already.
void PagePanel::BackgroundOptionChosen()
{
    // The colour button serves the colour option, the image button the image option.
    const bool image = m_useImage->isChecked();
    m_imageButton->setEnabled(image);
    m_colorButton->setEnabled(!image);
}

// The picker is given the present colour, and a cancel returns no value, which leaves the swatch
// as it was.
void PagePanel::PickBackgroundColor()
{
    if (const auto color = PickColor(window(), m_color->Color()))
        m_color->SetColor(*color);
}

// Picking an image also chooses the image option; a cancel returns before anything is touched.
void PagePanel::PickBackgroundImage()
{
    const auto path = PickFile(window(), FileKind::Image);
    if (!path)
        return;
    m_image->SetPath(*path);
    // With the option already on, setChecked(true) would send no toggled signal, and the colour
    // button that Load left enabled would stay so. The rule is therefore applied directly. In the
    // other case checking the option sends the signal, which applies it.
    if (m_useImage->isChecked())
        BackgroundOptionChosen();
    else
        m_useImage->setChecked(true);
}

// Changes only the field shown in the panel; the new name reaches the settings through Store.
void PagePanel::PickOutputFile()
{
    // A cancel leaves the output file as it was.
    if (const auto path = PickFile(window(), FileKind::Page))
        m_outputFile->SetPath(*path);
}
