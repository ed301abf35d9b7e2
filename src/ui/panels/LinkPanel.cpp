#include "ui/panels/LinkPanel.h"

#include "platform/Pickers.h"
#include "ui/widgets/KeyButton.h"
#include "ui/widgets/Labels.h"
#include "ui/widgets/PathLabel.h"

#include <QGridLayout>

namespace {

struct LinkNames {
    const char16_t* title;
    int caption;                    // LBL
    int target, targetButton;       // DSP, SBTN
    int image, imageButton;         // DSP, SBTN
};

constexpr LinkNames Names[3] = {
    {u"ホームページへ", 26, 16, 10, 17, 11},
    {u"次のページへ", 27, 18, 12, 19, 13},
    {u"前のページへ", 28, 20, 14, 21, 15},
};

}  // namespace

LinkPanel::LinkPanel(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(Indexed("BoxLine", 5));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    auto* grid = new QGridLayout(this);
    grid->setColumnStretch(2, 1);
    int row = 0;
    for (int k = 0; k < 3; ++k) {
        const QString title = QString::fromUtf16(Names[k].title);
        grid->addWidget(NewCaption(Indexed("LBL", Names[k].caption), title, this), row, 0);

        // A link target is a page, a link image a picture; a cancel empties the label, which is
        // how a link or its image is removed.
        const auto addRow = [&](const char* captionName, const QString& caption, int display,
                                int buttonIndex, FileKind kind) {
            grid->addWidget(NewCaption(Indexed(captionName, k), caption, this), row, 1);
            auto* label = new PathLabel(Indexed("DSP", display), title + u' ' + caption, this);
            auto* button = new KeyButton(QStringLiteral("..."), Indexed("SBTN", buttonIndex), this);
            button->setAccessibleName(title + u' ' + caption + QStringLiteral("を選ぶ"));
            grid->addWidget(label, row, 2);
            grid->addWidget(button, row, 3);
            connect(button, &QPushButton::clicked, this, [this, label, kind] {
                label->SetPath(PickFile(window(), kind).value_or(QString()));
            });
            ++row;
            return label;
        };
        m_links[k].target = addRow("LinkTargetCaption", QStringLiteral("リンク先"), Names[k].target,
                                  Names[k].targetButton, FileKind::Page);
        m_links[k].image = addRow("LinkImageCaption", QStringLiteral("画像"), Names[k].image,
                                 Names[k].imageButton, FileKind::Image);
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

void LinkPanel::Store(AlbumSettings& s) const
{
    LinkSettings* links[3] = {&s.Home, &s.Next, &s.Previous};
    for (int k = 0; k < 3; ++k)
        *links[k] = {m_links[k].target->Path(), m_links[k].image->Path()};
}
