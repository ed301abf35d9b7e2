#include "platform/Pickers.h"

#include "core/PathHelpers.h"
#include "platform/DialogService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QStringList PageFilters()
{
    return {QCoreApplication::translate("Pickers", "HTMLﾌｧｲﾙ (*.htm *.html)")};
}

QStringList ImageFilters()
{
    // Every spelling of the kinds the picture loader decodes: pictures for any browser first,
    // then those with the kinds of Windows as well.
    return {QCoreApplication::translate("Pickers", "HTML画像ﾌｧｲﾙ (*.gif *.jpg *.jpeg *.jpe *.jfif *.png)"),
            QCoreApplication::translate("Pickers", "WIN用HTML画像ﾌｧｲﾙ (*.gif *.jpg *.jpeg *.jpe *.jfif *.png *.bmp *.dib *.ico)")};
}

QStringList AlbumFilters()
{
    return {QCoreApplication::translate("Pickers", "Quillory アルバム (*.quillory)"), QCoreApplication::translate("Pickers", "すべてのファイル (*)")};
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

std::optional<Rgb> PickColor(QWidget* owner, Rgb shown)
{
    return DialogService::Current().ChooseColor(owner, ColorQuestion{shown});
}

std::optional<QString> PickFile(QWidget* owner, FileKind kind)
{
    if (kind == FileKind::Image) {
        OpenFileQuestion question;
        question.nameFilters = ImageFilters();
        return DialogService::Current().OpenFile(owner, question);
    }
    // The page is replaced atomically by the Create, so choosing an existing one asks nothing.
    SaveFileQuestion question;
    question.nameFilters = PageFilters();
    std::optional<QString> path = DialogService::Current().SaveFile(owner, question);
    if (path && !EndsAsPage(*path))
        *path += QLatin1String(".htm");
    return path;
}

std::optional<QString> PickAlbumToOpen(QWidget* owner, const QString& folder)
{
    OpenFileQuestion question;
    // Pages open too: the album they were written from is read back.
    question.nameFilters = {QCoreApplication::translate("Pickers", "Quillory アルバムとページ (*.quillory *.htm *.html)"),
                            QCoreApplication::translate("Pickers", "Quillory アルバム (*.quillory)"),
                            QCoreApplication::translate("Pickers", "HTMLﾌｧｲﾙ (*.htm *.html)"), QCoreApplication::translate("Pickers", "すべてのファイル (*)")};
    question.folder = folder;
    return DialogService::Current().OpenFile(owner, question);
}

std::optional<QString> PickAlbumToSave(QWidget* owner, const QString& startPath)
{
    SaveFileQuestion question;
    question.nameFilters = AlbumFilters();
    // A folder is where the dialog starts, with no name; a file starts the dialog in its own
    // folder, with its name.
    const QFileInfo start(startPath);
    if (startPath.endsWith(u'/') || startPath.endsWith(QDir::separator()) || start.isDir()) {
        question.folder = startPath;
    } else {
        question.folder = QDir::toNativeSeparators(start.absolutePath());
        question.fileName = start.fileName();
    }
    question.defaultSuffix = QStringLiteral("quillory");
    question.askBeforeReplacing = true;
    std::optional<QString> path = DialogService::Current().SaveFile(owner, question);
    if (path && !path->endsWith(QLatin1String(".quillory"), Qt::CaseInsensitive))
        *path += QLatin1String(".quillory");
    return path;
}

std::optional<QStringList> PickImages(QWidget* owner)
{
    OpenFilesQuestion question;
    question.nameFilters = ImageFilters();
    return DialogService::Current().OpenFiles(owner, question);
}

std::optional<QString> PickWebAddress(QWidget* owner, const QString& shown)
{
    const QString title = QCoreApplication::translate("Pickers", "リンク先の URL");
    const QString label = QCoreApplication::translate("Pickers", "リンク先の URL (http://、https:// または mailto: で始まるもの):");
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
            QCoreApplication::translate("Pickers", "「%1」は URL ではありません。\nhttp://、https:// または mailto: で始めてください。").arg(text));
    }
}
