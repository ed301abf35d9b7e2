#include "platform/Pickers.h"

#include "platform/ColorLabel.h"
#include "platform/clsCommonDialog.h"

#include <QLabel>

namespace {

constexpr QChar Nul = QChar(u'\0');

// Each text of a filter followed by one NUL.
QString FilterOf(std::initializer_list<const char16_t*> texts)
{
    QString filter;
    for (const char16_t* text : texts)
        filter += QString::fromUtf16(text) + Nul;
    return filter;
}

QString PageFilter()
{
    return FilterOf({u"HTMLﾌｧｲﾙ", u"*.htm;*.html"});
}

QString ImageFilter()
{
    return FilterOf({u"HTML画像ﾌｧｲﾙ", u"*.gif;*.jpg;*.png",
                     u"WIN用HTML画像ﾌｧｲﾙ", u"*.gif;*.jpg;*.png;*.bmp;*.ico"});
}

constexpr qint32 PageFlags = clsCommonDialog::OFN_EXPLORER | clsCommonDialog::OFN_PATHMUSTEXIST
    | clsCommonDialog::OFN_HIDEREADONLY;
constexpr qint32 OneImageFlags = PageFlags | clsCommonDialog::OFN_FILEMUSTEXIST;
constexpr qint32 SeveralImagesFlags = OneImageFlags | clsCommonDialog::OFN_ALLOWMULTISELECT;
static_assert(PageFlags == 0x80804 && OneImageFlags == 0x81804 && SeveralImagesFlags == 0x81A04);

bool EndsAsPage(const QString& name)
{
    const QString lower = name.toLower();
    return lower.right(4) == QLatin1String(".htm") || lower.right(5) == QLatin1String(".html");
}

}  // namespace

void PickColor(QWidget* owner, QLabel& label)
{
    clsCommonDialog dialog;
    dialog.SetFlags(0);
    dialog.SetHwndOwner(owner);
    dialog.ShowColor();
    if (dialog.APIReturn() != 0)
        ColorLabel::SetBackColor(label, dialog.Color());
}

qint16 PickFile(QWidget* owner, QString& path, qint16 mode)
{
    clsCommonDialog dialog;
    switch (mode) {
    case PickPageFile:
        dialog.SetFlags(PageFlags);
        dialog.SetFilter(PageFilter());
        break;
    case PickSeveralImages:
        dialog.SetFlags(SeveralImagesFlags);
        dialog.SetFilter(ImageFilter());
        break;
    default:
        dialog.SetFlags(OneImageFlags);
        dialog.SetFilter(ImageFilter());
        break;
    }
    dialog.SetHwndOwner(owner);
    dialog.SetFileName(path);
    dialog.ShowOpen();
    if (dialog.APIReturn() == 0)
        return PickCancelled;

    if (mode == PickPageFile) {
        const QString name = dialog.FileName();
        if (!EndsAsPage(name))
            dialog.SetFileName(name + QLatin1String(".htm"));
    }
    path = dialog.FileName();
    return PickChosen;
}
