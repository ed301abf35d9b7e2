/*
 * Takes paths apart and joins them purely as text, without looking at the disk. Positions are
 * 1-based with 0 for "not found", so the position of the last separator is also the length of the
 * folder part, and the splitting functions use it as such. A path without a separator is placed in
 * the application directory, which gives a bare file name one definite folder. The relative way
 * between two folders comes from walking both field by field until they part.
 */
#include "core/PathHelpers.h"

#include <QCoreApplication>
#include <QDir>

namespace Paths {

namespace {

// Handing out a reference lets the reader and the setter share one string. Nothing locks it, so it
// has to be set before other threads ask for the directory.
QString& applicationDirectoryOverride()
{
    static QString directory;
    return directory;
}

// 1-based position of find in text searching from position start; 0 when there is none.
int InStr(int start, const QString& text, const QString& find)
{
    // A start just past the end counts as "not found", which FieldAt relies on for a text that
    // ends in a separator.
    if (start < 1 || start > text.size())
        return 0;
    return static_cast<int>(text.indexOf(find, start - 1)) + 1;
}

}  // namespace

QString ApplicationDirectory()
{
    if (!applicationDirectoryOverride().isEmpty())
        return applicationDirectoryOverride();
    // Qt reports the path with "/" on every platform, while the helpers look for the native
    // separator.
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

void SetApplicationDirectoryForTesting(const QString& directory)
{
    applicationDirectoryOverride() = directory;
}

int LastIndexOf(const QString& text, const QString& find)
{
    if (text.isEmpty() || find.isEmpty())
        return 0;
    return static_cast<int>(text.lastIndexOf(find)) + 1;
}

QString WithTrailingBackslash(const QString& text, PathStyle style)
{
    const QChar separator = SeparatorOf(style);
    if (text.endsWith(separator))
        return text;
    return text + separator;
}

QString DirectoryOf(const QString& path, PathStyle style)
{
    const int p = LastIndexOf(path, SeparatorTextOf(style));
    // For "C:\Album\a.htm" p is 9, and the first 9 characters are "C:\Album\".
    if (p > 0)
        return path.left(p);
    return WithTrailingBackslash(ApplicationDirectory(), style);
}

QString PlacedPagePath(const QString& path, PathStyle style)
{
    if (path.isEmpty() || LastIndexOf(path, SeparatorTextOf(style)) > 0)
        return path;
    return DirectoryOf(path, style) + path;
}

QString FileNameOf(const QString& path, PathStyle style)
{
    const int p = LastIndexOf(path, SeparatorTextOf(style));
    if (p > 0)
        return path.mid(p);
    return path;
}

int CountOccurrences(const QString& text, const QString& find)
{
    // An empty find would match without moving pos on, and the loop would not end.
    if (find.isEmpty())
        return 0;
    int count = 0;
    qsizetype pos = text.indexOf(find);
    while (pos >= 0) {
        ++count;
        pos = text.indexOf(find, pos + find.size());
    }
    return count;
}

QString FieldAt(const QString& text, int n, const QString& separator)
{
    int start = 1;
    for (int i = 2; i <= n; ++i) {
        const int pos = InStr(start, text, separator);
        if (pos == 0)
            return QString();
        start = pos + 1;
    }
    // The loop steps over one character of the separator; the rest of a longer one is skipped
    // here. In "a, b" with ", " the start goes from 3 to 4, where "b" stands.
    if (n > 1)
        start += static_cast<int>(separator.size()) - 1;
    const int pos = InStr(start, text, separator);
    if (pos == 0)
        return start > text.size() ? QString() : text.mid(start - 1);
    // Two separators in a row enclose an empty field.
    if (pos - 1 < start)
        return QString();
    return text.mid(start - 1, pos - start);
}

QString RelativeDirectory(const QString& from, const QString& to, PathStyle style)
{
    const QString separator = SeparatorTextOf(style);
    QString common;
    int n = 1;
    if (style == PathStyle::Windows) {
        if (from.left(3) != to.left(3))
            return to;
    } else {
        // The root is common to both; field 1 is the empty text before it.
        if (!from.startsWith(separator) || !to.startsWith(separator))
            return to;
        common = separator;
        n = 2;
    }
    for (;;) {
        // The empty field after the last separator ends the walk, so two equal folders give an
        // empty way.
        const QString a = FieldAt(from, n, separator);
        const QString b = FieldAt(to, n, separator);
        if (a.isEmpty() || a != b)
            break;
        common += a + separator;
        ++n;
    }
    // From "C:\a\b\" to "C:\a\c\" the common part is "C:\a\"; the "b\" left over holds one
    // separator, so the way is "..\c\".
    const int up = CountOccurrences(from.mid(common.size()), separator);
    const QString parent = style == PathStyle::Windows ? QStringLiteral("..\\") : QStringLiteral("../");
    return parent.repeated(up) + to.mid(common.size());
}

void SplitExtension(const QString& fileName, QString* stem, QString* extension)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        *stem = fileName.left(dot);
        *extension = fileName.mid(dot);
    } else {
        *stem = fileName;
        extension->clear();
    }
}

namespace {

// The folder beside firstPage named after it: its file name's stem, then suffix.
QString FolderNamedAfter(const QString& firstPage, QLatin1StringView suffix, PathStyle style)
{
    QString stem;
    QString extension;
    SplitExtension(FileNameOf(firstPage, style), &stem, &extension);
    return WithTrailingBackslash(DirectoryOf(firstPage, style) + stem + suffix, style);
}

}  // namespace

QString ThumbnailFolderOf(const QString& firstPage, PathStyle style)
{
    return FolderNamedAfter(firstPage, ThumbnailFolderSuffix, style);
}

QString WebCopyFolderOf(const QString& firstPage, PathStyle style)
{
    return FolderNamedAfter(firstPage, WebCopyFolderSuffix, style);
}

bool IsWebAddress(const QString& text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

}  // namespace Paths
