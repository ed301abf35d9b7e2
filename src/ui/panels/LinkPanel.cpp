/*
 * Builds the same block of controls for each of three links from a table of captions and control
 * numbers, and copies their fields to and from the settings. Index 0, 1 and 2 stand for home, next
 * and previous in the table, in m_links and in the arrays of Load and Store, so a change of order
 * has to be made in all of them. The buttons write only into the path labels; the settings change
 * when Store is called.
 */
#include "ui/panels/LinkPanel.h"

#include "platform/Pickers.h"
#include "ui/widgets/KeyButton.h"
#include "ui/widgets/Labels.h"
#include "ui/widgets/PathLabel.h"

#include <QGridLayout>

#include <algorithm>

namespace {

// The title is the untranslated text. QT_TRANSLATE_NOOP only marks it for translation, and the
// constructor's tr() looks it up, so the context given there must remain the class name.
struct LinkNames {
    const char* title;
    int caption;                    // LBL
    int target, targetButton;       // DSP, SBTN
    int image, imageButton;         // DSP, SBTN
};

constexpr LinkNames Names[3] = {
    {QT_TRANSLATE_NOOP("LinkPanel", "ホームページへ"), 26, 16, 10, 17, 11},
    {QT_TRANSLATE_NOOP("LinkPanel", "次のページへ"), 27, 18, 12, 19, 13},
    {QT_TRANSLATE_NOOP("LinkPanel", "前のページへ"), 28, 20, 14, 21, 15},
};

}  // namespace

LinkPanel::LinkPanel(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(Indexed("BoxLine", 5));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    // Columns: 0 the link's caption, 1 the row's caption, 2 the field, 3 "...", 4 "URL" (targets
    // only), 5 "×".
    auto* grid = new QGridLayout(this);
    grid->setColumnStretch(2, 1);
    int row = 0;
    // Each link takes two rows, with a gap row after the first two links: rows 0 and 1, gap 2,
    // rows 3 and 4, gap 5, rows 6 and 7. The stretch then falls on row 8.
    for (int k = 0; k < 3; ++k) {
        const QString title = tr(Names[k].title);
        grid->addWidget(NewCaption(Indexed("LBL", Names[k].caption), title, this), row, 0);

        // A link target is a page, a link image a picture; a cancel leaves the field as it was.
        // Controls are made in reading order, which is the order of Tab.
        const auto addRow = [&](const char* captionName, const QString& caption, int display,
                                int buttonIndex, FileKind kind, const char* clearName) {
            const QString spoken = title + u' ' + caption;
            grid->addWidget(NewCaption(Indexed(captionName, k), caption, this), row, 1);
            auto* label = new PathLabel(Indexed("DSP", display), spoken, this);
            label->SetClearedByDelete(true);
            auto* button = new KeyButton(QStringLiteral("..."), Indexed("SBTN", buttonIndex), this);
            button->setAccessibleName(spoken + tr("を選ぶ"));
            grid->addWidget(label, row, 2);
            grid->addWidget(button, row, 3);
            // Captures label and kind by value: the click comes long after addRow has returned,
            // when references to its locals would dangle.
            connect(button, &QPushButton::clicked, this, [this, label, kind] {
                if (const auto path = PickFile(window(), kind))
                    label->SetPath(*path);
            });
            if (kind == FileKind::Page) {
                auto* address = new KeyButton(tr("URL"), Indexed("LinkTargetUrl", k), this);
                address->setAccessibleName(spoken + tr("の URL を入力"));
                address->setToolTip(tr("リンク先に URL (http://、https://、mailto:) を入力します"));
                grid->addWidget(address, row, 4);
                connect(address, &QPushButton::clicked, this, [this, label] {
                    if (const auto typed = PickWebAddress(window(), label->Path()))
                        label->SetPath(*typed);
                });
            }
            auto* clear = new KeyButton(QStringLiteral("×"), Indexed(clearName, k), this);
            clear->setAccessibleName(spoken + tr("を消す"));
            // As narrow as a "..." button: the caption is one sign.
            const QFontMetrics metrics = clear->fontMetrics();
            // Sign width plus two average characters plus 12 pixels, but never narrower than the
            // button's preferred height. With a sign 8 wide and an average of 7 that is 8 + 14 +
            // 12 = 34; a preferred height of 36 would win.
            clear->setFixedWidth(std::max(metrics.horizontalAdvance(clear->text()) + 2 * metrics.averageCharWidth() + 12,
                                          clear->sizeHint().height()));
            clear->setToolTip(spoken + tr("を消します (Delete キーでも消せます)"));
            grid->addWidget(clear, row, 5);
            connect(clear, &QPushButton::clicked, label, [label] { label->SetPath(QString()); });
            ++row;
            return label;
        };
        // The target goes before the image: addRow advances row at each call, and the order of the
        // calls is also the order of Tab.
        m_links[k].target = addRow("LinkTargetCaption", tr("リンク先"), Names[k].target,
                                  Names[k].targetButton, FileKind::Page, "LinkTargetClear");
        m_links[k].image = addRow("LinkImageCaption", tr("画像"), Names[k].image,
                                 Names[k].imageButton, FileKind::Image, "LinkImageClear");
        if (k < 2)
            grid->setRowMinimumHeight(row++, 8);
    }
    grid->setRowStretch(row, 1);
}

void LinkPanel::Load(const AlbumSettings& s)
{
    const LinkSettings* links[3] = {&s.Home, &s.Next, &s.Previous};
    for (int k = 0; k < 3; ++k) {
        m_links[k].target->SetPath(links[k]->Target);
        m_links[k].image->SetPath(links[k]->Image);
    }
}

// Replaces each link as a whole, so the braces rely on LinkSettings taking the target first and
// the image second.
void LinkPanel::Store(AlbumSettings& s) const
{
    LinkSettings* links[3] = {&s.Home, &s.Next, &s.Previous};
    for (int k = 0; k < 3; ++k)
        *links[k] = {m_links[k].target->Path(), m_links[k].image->Path()};
}
