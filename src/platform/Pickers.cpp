#include "platform/Pickers.h"

#include "core/PathHelpers.h"
#include "platform/CommonDialog.h"
#include "platform/DialogService.h"

#include <QDir>
#include <QFileInfo>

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
    // Every spelling of the kinds the picture loader decodes: pictures for any browser first,
    // then those with the kinds of Windows as well.
    return FilterOf({u"HTML画像ﾌｧｲﾙ", u"*.gif;*.jpg;*.jpeg;*.jpe;*.jfif;*.png",
                     u"WIN用HTML画像ﾌｧｲﾙ", u"*.gif;*.jpg;*.jpeg;*.jpe;*.jfif;*.png;*.bmp;*.dib;*.ico"});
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

// A web address that names nothing after its scheme ("https://" as the question starts).
bool IsBareScheme(const QString& address)
{
    for (const QLatin1StringView scheme : {QLatin1StringView("http://"), QLatin1StringView("https://"),
                                           QLatin1StringView("mailto:")})
        if (address.compare(scheme, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace

std::optional<ColorValue> PickColor(QWidget* owner, ColorValue shown)
{
    CommonDialog dialog;
    dialog.SetFlags(CC_RGBINIT);
    dialog.SetColor(shown);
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
    dialog.SetInitDir(folder);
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
    // A folder is where the dialog starts, with no name; a file starts the dialog in its own
    // folder, with its name.
    const QFileInfo start(startPath);
    if (startPath.endsWith(u'/') || startPath.endsWith(QDir::separator()) || start.isDir()) {
        dialog.SetInitDir(startPath);
    } else {
        dialog.SetInitDir(QDir::toNativeSeparators(start.absolutePath()));
        dialog.SetFileName(start.fileName());
    }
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

std::optional<QString> PickWebAddress(QWidget* owner, const QString& shown)
{
    const QString title = QStringLiteral("リンク先の URL");
    const QString label = QStringLiteral("リンク先の URL (http://、https:// または mailto: で始まるもの):");
    QString text = Paths::IsWebAddress(shown) ? shown : QStringLiteral("https://");
    for (;;) {
        const std::optional<QString> typed = DialogService::Current().AskText(owner, title, label, text);
        if (!typed)
            return std::nullopt;
        text = typed->trimmed();
        if (Paths::IsWebAddress(text) && !IsBareScheme(text))
            return text;
        // Asked again with what was typed, so that a slip is mended rather than typed anew.
        DialogService::Current().ShowMessage(
            owner, MessageKind::Error, title,
            QStringLiteral("「%1」は URL ではありません。\nhttp://、https:// または mailto: で始めてください。").arg(text));
    }
}
