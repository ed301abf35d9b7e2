/*
 * Builds the form for one heading of the album page and carries its values between the controls
 * and the settings. The constructor picks one of two name tables, so a single layout serves both
 * headings under different control indexes. Load fills the controls and keeps a copy of the font
 * style; Store reads the controls back but leaves the style out, so a caller collects that through
 * Style(). The style changes through Load or an accepted style dialog, and the summary label is
 * rebuilt from it each time.
 */
#include "ui/panels/HeadingPanel.h"

#include "platform/Pickers.h"
#include "platform/DialogService.h"
#include "ui/FontStyleSummary.h"
#include "ui/widgets/Combos.h"
#include "ui/widgets/KeyButton.h"
#include "ui/widgets/Labels.h"
#include "ui/widgets/PathLabel.h"
#include "ui/widgets/TextBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRadioButton>

namespace {

// The names of one heading panel's controls in the album's vocabulary.
struct HeadingNames {
    int panel;
    const char* title;
    const char* heading;  // spoken before each control's own name
    // Indexes into the LBL array. The next row holds indexes into CHK, CMB, DSP, FLD, OPT, DSP,
    // SBTN and SBTN, in that order. Both tables are filled by position, so a field moved here must
    // move in both.
    int titleCaption, alignCaption, fontCaption, illustrationCaption;
    int check, combo, summary, text, firstOption, illustration, styleButton, illustrationButton;
};

constexpr HeadingNames UpperNames{1, QT_TRANSLATE_NOOP("HeadingPanel", "見出し上"), QT_TRANSLATE_NOOP("HeadingPanel", "見出し上"), 4, 5, 6, 20, 0, 0, 8, 1, 2, 9, 3, 4};
// The caption numbers run downwards here (10, 9, 8) where the upper heading's run upwards (4, 5,
// 6), so one table can't be had from the other by adding an offset.
constexpr HeadingNames LowerNames{2, QT_TRANSLATE_NOOP("HeadingPanel", "見出し下"), QT_TRANSLATE_NOOP("HeadingPanel", "見出し下"), 10, 9, 8, 21, 1, 1, 10, 2, 5, 11, 5, 6};

}  // namespace

HeadingPanel::HeadingPanel(Which which, QWidget* parent)
    : QFrame(parent)
{
    const HeadingNames& n = which == Which::Upper ? UpperNames : LowerNames;
    const QString heading = tr(n.heading);
    // Both headings have the same captions, so the heading goes in front to tell them apart when
    // read aloud, as in "見出し上 作成する". It holds a reference to a local and must not outlive the
    // constructor.
    const auto spoken = [&heading](const QString& what) { return heading + u' ' + what; };
    setObjectName(Indexed("BoxLine", n.panel));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    auto* grid = new QGridLayout(this);
    grid->setColumnStretch(1, 1);

    grid->addWidget(NewCaption(Indexed("LBL", n.titleCaption), tr(n.title), this), 0, 0);
    m_writeText = new QCheckBox(tr("作成する"), this);
    m_writeText->setObjectName(Indexed("CHK", n.check));
    m_writeText->setAccessibleName(spoken(tr("作成する")));
    grid->addWidget(m_writeText, 0, 1, 1, 2);

    QLabel* alignCaption = NewCaption(Indexed("LBL", n.alignCaption), tr("配置"), this);
    m_align = new AlignmentCombo(Indexed("CMB", n.combo), spoken(alignCaption->text()),
                                 {tr("中央"), tr("左寄せ"), tr("右寄せ")},
                                 this);
    alignCaption->setBuddy(m_align);
    grid->addWidget(alignCaption, 1, 0);
    grid->addWidget(m_align, 1, 1, Qt::AlignLeft);

    QLabel* fontCaption = NewCaption(Indexed("LBL", n.fontCaption), tr("フォント"), this);
    m_summary = new QLabel(this);
    m_summary->setObjectName(Indexed("DSP", n.summary));
    m_summary->setAccessibleName(spoken(fontCaption->text()));
    m_summary->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Two lines at least; as many as the summary needs, so that nothing of it is cut off.
    m_summary->setWordWrap(true);
    // Reads the frame width, so the frame style has to be set first. With a line spacing of 16 and
    // a frame of 1 the minimum is 32 + 2 + 2 = 36 pixels.
    m_summary->setMinimumHeight(2 * m_summary->fontMetrics().lineSpacing() + 2 * m_summary->frameWidth() + 2);
    m_summary->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    // A label takes no focus by default; this lets the Tab key reach the summary.
    m_summary->setFocusPolicy(Qt::TabFocus);
    m_styleButton = new KeyButton(QStringLiteral("..."), Indexed("SBTN", n.styleButton), this);
    m_styleButton->setAccessibleName(spoken(tr("フォント指定")));
    grid->addWidget(fontCaption, 2, 0, Qt::AlignTop);
    grid->addWidget(m_summary, 2, 1);
    grid->addWidget(m_styleButton, 2, 2, Qt::AlignTop);

    m_text = new TextBox(Indexed("FLD", n.text), spoken(tr("テキスト")), this);
    grid->addWidget(m_text, 3, 0, 1, 3);

    grid->addWidget(NewCaption(Indexed("LBL", n.illustrationCaption), tr("イラスト"), this), 4, 0);
    auto* options = new QHBoxLayout;
    // Keeps the three options exclusive: checking one, as Load and PickIllustration do, unchecks
    // the others.
    auto* placement = new QButtonGroup(this);
    const QString captions[] = {tr("つけない"), tr("見出しの上"),
                                tr("見出しの下")};
    // Same order as the captions, since k picks from both. For the lower heading firstOption is 5,
    // so k = 2 gives OPT 7, stored in m_below.
    QRadioButton** buttons[] = {&m_noIllustration, &m_above, &m_below};
    for (int k = 0; k < 3; ++k) {
        auto* option = new QRadioButton(captions[k], this);
        option->setObjectName(Indexed("OPT", n.firstOption + k));
        option->setAccessibleName(spoken(tr("イラスト ") + captions[k]));
        placement->addButton(option);
        options->addWidget(option);
        *buttons[k] = option;
    }
    options->addStretch(1);
    grid->addLayout(options, 4, 1, 1, 2);

    m_illustration = new PathLabel(Indexed("DSP", n.illustration), spoken(tr("イラスト")), this);
    m_illustrationButton = new KeyButton(QStringLiteral("..."), Indexed("SBTN", n.illustrationButton), this);
    m_illustrationButton->setAccessibleName(spoken(tr("イラストを選ぶ")));
    grid->addWidget(m_illustration, 5, 1);
    grid->addWidget(m_illustrationButton, 5, 2);
    // Only the text box's row has a stretch, so it takes the spare height.
    grid->setRowStretch(3, 1);

    connect(m_styleButton, &QPushButton::clicked, this, &HeadingPanel::EditStyle);
    connect(m_illustrationButton, &QPushButton::clicked, this, &HeadingPanel::PickIllustration);
}

void HeadingPanel::Load(const HeadingSettings& s, const FontStyle& style)
{
    m_writeText->setChecked(s.WriteText);
    m_align->Set(s.Align);
    m_text->SetStoredText(s.Text);
    switch (s.Placement) {
    case IllustrationPlacement::Above:
        m_above->setChecked(true);
        break;
    case IllustrationPlacement::Below:
        m_below->setChecked(true);
        break;
    case IllustrationPlacement::None:
        m_noIllustration->setChecked(true);
        break;
    }
    m_illustration->SetPath(s.Illustration);
    m_style = style;
    ShowSummary();  // empty for a record with nothing set
}

void HeadingPanel::Store(HeadingSettings& s) const
{
    s.WriteText = m_writeText->isChecked();
    s.Align = m_align->Horizontal();
    s.Text = m_text->StoredText();
    // With no option checked, as before the first Load, the result is None.
    s.Placement = m_above->isChecked()   ? IllustrationPlacement::Above
                  : m_below->isChecked() ? IllustrationPlacement::Below
                                         : IllustrationPlacement::None;
    // Stored whatever the placement, so a path survives while "つけない" is chosen.
    s.Illustration = m_illustration->Path();
}

void HeadingPanel::EditStyle()
{
    if (const auto edited = DialogService::Current().EditFontStyle(window(), {m_style})) {
        m_style = *edited;
        // Sent after m_style is replaced, so a directly connected receiver already gets the new
        // record from Style(), though the summary still shows the old one. Load doesn't send it.
        emit styleChanged();
    }
    // Made again however the dialog closed: after "閉じる" from the unchanged record.
    ShowSummary();
}

void HeadingPanel::ShowSummary()
{
    SetShownValue(*m_summary, DescribeFontStyle(m_style));
}

void HeadingPanel::PickIllustration()
{
    const auto path = PickFile(window(), FileKind::Image);
    // Without a chosen file both the path and the placement stay as they were.
    if (!path)
        return;
    m_illustration->SetPath(*path);
    // Choosing an illustration while none is to be shown places it below the heading.
    if (m_noIllustration->isChecked())
        m_below->setChecked(true);
}
