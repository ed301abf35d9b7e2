/*
 * Turns a page back into an album by choosing between the responsive and the classic reader. Parse
 * takes bytes already in memory and yields the album of that one page, while Read takes a path and
 * leaves loading to the chosen reader. Both make the path absolute first. IsPage decides from the
 * name, then from the content, whether a path is a page.
 */
#include "core/PageReader.h"

#include "core/AlbumFile.h"
#include "core/PageInference.h"
#include "core/PageParser.h"
#include "core/PageSetReader.h"
#include "core/ResponsivePageParser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace PageReader {

namespace {

QString AbsolutePagePath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

}  // namespace

QString ReadResult::NotesMessage() const
{
    if (Notes.isEmpty())
        return QString();
    // The text holds the first bullet and the join adds the rest: notes A and B give "・A", then
    // "・B" on the next line.
    return QCoreApplication::translate("PageReader", "ページを開きました。ページから分からなかったことがあります:\n\n・%1")
        .arg(Notes.join(QStringLiteral("\n・")));
}

ReadResult Parse(const QByteArray& content, const QString& pagePath)
{
    const QString page = AbsolutePagePath(pagePath);
    if (ResponsivePageParser::IsResponsive(content)) {
        ResponsivePageParser::PageRead read;
        ReadResult failure;
        if (!ResponsivePageParser::Parse(content, page, &read, &failure))
            return failure;
        return ResponsivePageParser::AlbumOf(read, page);
    }
    PageParser::PageRead read;
    ReadResult failure;
    if (!PageParser::Parse(content, page, page, 1, &read, &failure))
        return failure;
    return PageInference::Assemble({std::move(read)}, page, {});
}

ReadResult Read(const QString& path)
{
    const QString page = AbsolutePagePath(path);
    // The style is told by the page's start; a page that cannot be read is the classic
    // reader's to say why.
    QFile file(page);
    if (file.open(QIODevice::ReadOnly) && ResponsivePageParser::IsResponsive(file.read(ResponsivePage::Signature().size())))
        return ResponsivePageParser::Read(page);
    return PageSetReader::Read(page);
}

bool IsPage(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1StringView("htm") || suffix == QLatin1StringView("html"))
        return true;
    if (suffix == QLatin1StringView(AlbumFile::Extension))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;  // the album file's reader says what is wrong
    QByteArray head = file.read(256);
    // The mark goes before trimming, which strips only whitespace: EF BB BF 20 7B becomes 20 7B,
    // then 7B, an album file.
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    const QByteArray trimmed = head.trimmed();
    // An empty or blank file has no brace, so it counts as a page.
    return !trimmed.startsWith('{');
}

}  // namespace PageReader
