#include "platform/Pickers.h"

#include "platform/CommonDialog.h"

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

constexpr qint32 PageFlags = CommonDialog::OFN_EXPLORER | CommonDialog::OFN_PATHMUSTEXIST
    | CommonDialog::OFN_HIDEREADONLY;
constexpr qint32 OneImageFlags = PageFlags | CommonDialog::OFN_FILEMUSTEXIST;
constexpr qint32 SeveralImagesFlags = OneImageFlags | CommonDialog::OFN_ALLOWMULTISELECT;
static_assert(PageFlags == 0x80804 && OneImageFlags == 0x81804 && SeveralImagesFlags == 0x81A04);

QString AlbumFilter()
{
    return FilterOf({u"Quillory アルバム", u"*.quillory", u"すべてのファイル", u"*"});
}

bool EndsAsPage(const QString& name)
{
    const QString lower = name.toLower();
    return lower.right(4) == QLatin1String(".htm") || lower.right(5) == QLatin1String(".html");
}

}  // namespace

std::optional<ColorValue> PickColor(QWidget* owner)
{
    CommonDialog dialog;
    dialog.SetFlags(0);
    dialog.SetHwndOwner(owner);
    dialog.ShowColor();
    if (dialog.APIReturn() == 0)
        return std::nullopt;
    return dialog.Color();
}

std::optional<QString> PickFile(QWidget* owner, FileKind kind)
{
    CommonDialog dialog;
    dialog.SetFlags(kind == FileKind::Page ? PageFlags : OneImageFlags);
    dialog.SetFilter(kind == FileKind::Page ? PageFilter() : ImageFilter());
    dialog.SetHwndOwner(owner);
    dialog.SetFileName(QString());
    if (kind == FileKind::Page)
        dialog.ShowSave();
    else
        dialog.ShowOpen();
    if (dialog.APIReturn() == 0 || dialog.SelectedFiles().isEmpty())
        return std::nullopt;

    QString path = dialog.SelectedFiles().first();
    if (kind == FileKind::Page && !EndsAsPage(path))
        path += QLatin1String(".htm");
    return path;
}

std::optional<QString> PickAlbumToOpen(QWidget* owner, const QString& folder)
{
    CommonDialog dialog;
    dialog.SetFlags(CommonDialog::OFN_EXPLORER | CommonDialog::OFN_FILEMUSTEXIST
                    | CommonDialog::OFN_PATHMUSTEXIST | CommonDialog::OFN_HIDEREADONLY);
    // Pages open too: the album they were written from is read back.
    dialog.SetFilter(FilterOf({u"Quillory アルバムとページ", u"*.quillory;*.htm;*.html", u"Quillory アルバム", u"*.quillory",
                               u"HTMLﾌｧｲﾙ", u"*.htm;*.html", u"すべてのファイル", u"*"}));
    dialog.SetHwndOwner(owner);
    dialog.SetFileName(folder);
    dialog.ShowOpen();
    if (dialog.APIReturn() == 0 || dialog.SelectedFiles().isEmpty())
        return std::nullopt;
    return dialog.SelectedFiles().first();
}

std::optional<QString> PickAlbumToSave(QWidget* owner, const QString& startPath)
{
    CommonDialog dialog;
    dialog.SetFlags(CommonDialog::OFN_EXPLORER | CommonDialog::OFN_PATHMUSTEXIST
                    | CommonDialog::OFN_HIDEREADONLY | CommonDialog::OFN_OVERWRITEPROMPT);
    dialog.SetFilter(AlbumFilter());
    dialog.SetHwndOwner(owner);
    dialog.SetFileName(startPath);
    dialog.SetDefaultSuffix(QStringLiteral("quillory"));
    dialog.ShowSave();
    if (dialog.APIReturn() == 0 || dialog.SelectedFiles().isEmpty())
        return std::nullopt;
    QString path = dialog.SelectedFiles().first();
    if (!path.endsWith(QLatin1String(".quillory"), Qt::CaseInsensitive))
        path += QLatin1String(".quillory");
    return path;
}

std::optional<QStringList> PickImages(QWidget* owner)
{
    CommonDialog dialog;
    dialog.SetFlags(SeveralImagesFlags);
    dialog.SetFilter(ImageFilter());
    dialog.SetHwndOwner(owner);
    dialog.SetFileName(QString());
    dialog.ShowOpen();
    if (dialog.APIReturn() == 0 || dialog.SelectedFiles().isEmpty())
        return std::nullopt;
    return dialog.SelectedFiles();
}
