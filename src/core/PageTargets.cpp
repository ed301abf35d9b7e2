/*
 * Works out where a Create would put an album's pages and judges those places before anything is
 * written. The page paths are matched against the files the album uses, which gives a refusal;
 * separately, one page path is classed against a folder, and both the yes/no answer and the
 * question for the user come from that one classification. Nothing is kept between calls, so the
 * answers hold for the album and the disk as they are at the call.
 */
#include "core/PageTargets.h"

#include "core/PageSet.h"
#include "core/PathHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <filesystem>
#include <system_error>

namespace PageTargets {

namespace {

// Makes the path absolute and removes "." and ".." from the text alone. Links are not followed, so
// this also works for a page that does not exist yet.
QString Clean(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The same file by the file system's identity: other spellings, a folder reached by a link, a
// file system that ignores case.
bool SameFile(const QString& a, const QString& b)
{
    // With an error code the test does not throw for a missing file; a test that fails counts as
    // "not the same".
    std::error_code error;
    return std::filesystem::equivalent(std::filesystem::path(a.toStdU16String()),
                                       std::filesystem::path(b.toStdU16String()), error)
           && !error;
}

bool IsHidden(const QString& name)
{
    return name.startsWith(QLatin1Char('.'));
}

}  // namespace

QStringList PagePaths(const Album& album)
{
    const QString& first = album.Settings.OutputFile;
    if (first.isEmpty())
        return {};
    QStringList paths;
    const int pages = PageSet::PageCount(album.Settings, album.Images.Count());
    for (int number = 1; number <= pages; ++number)
        paths << PageSet::PagePath(first, number);
    return paths;
}

QStringList OwnFiles(const Album& album, const QString& albumFile)
{
    const AlbumSettings& s = album.Settings;
    QStringList files;
    if (!albumFile.isEmpty())
        files << albumFile;
    for (const ImageEntry& entry : album.Images.Entries()) {
        if (!entry.Path.isEmpty())
            files << entry.Path;
    }
    // Taken whether or not the settings show them: a background image that is switched off is
    // still kept from being replaced.
    for (const QString& path : {s.Upper.Illustration, s.Lower.Illustration, s.BackgroundImage, s.Home.Image,
                                s.Next.Image, s.Previous.Image}) {
        if (!path.isEmpty())
            files << path;
    }
    return files;
}

QString OwnFileRefusal(const Album& album, const QString& albumFile)
{
    const QStringList pages = PagePaths(album);
    if (pages.isEmpty())
        return QString();
    // By name first, so that a list of thousands of photos costs no file test unless a photo
    // has a page's name.
    QSet<QString> pageNames;
    // Case is folded on both sides, so a photo "INDEX.HTM" is still tested against the page
    // "index.htm".
    for (const QString& page : pages)
        pageNames.insert(QFileInfo(page).fileName().toCaseFolded());
    for (const QString& own : OwnFiles(album, albumFile)) {
        const QString name = QFileInfo(own).fileName().toCaseFolded();
        if (!pageNames.contains(name))
            continue;
        for (const QString& page : pages) {
            if (QFileInfo(page).fileName().toCaseFolded() != name)
                continue;
            // The text comparison also catches a file that does not exist, for which SameFile is
            // false.
            if (Clean(page) == Clean(own) || SameFile(page, own)) {
                return QCoreApplication::translate("PageTargets", "ページの書き込み先が、このアルバムが使うファイルと同じです。\n"
                                      "ページ: %1\n\n"
                                      "アルバムのファイル、画像、イラスト、背景やリンクの画像はページで置き換えません。"
                                      "出力ファイルに別のファイルを選んでください。")
                    .arg(QDir::toNativeSeparators(page));
            }
        }
    }
    return QString();
}

Unusual UnusualPlace(const QString& page, const QString& folder)
{
    const QString base = Clean(folder);
    const QString pageFolder = Clean(QFileInfo(page).absolutePath());
    // The slash at the end keeps "/work/album2" from counting as below "/work/album"; the root
    // folder already ends in one.
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    if (pageFolder != base && !pageFolder.startsWith(prefix))
        return Unusual::Outside;
    const QString name = QFileInfo(page).fileName();
    if (IsHidden(name))
        return Unusual::Hidden;
    if (pageFolder != base) {
        // Folders below the base are the ones looked at: with base "/u/.x", the page
        // "/u/.x/a/index.htm" is judged by "a" alone.
        const QStringList below = pageFolder.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (const QString& part : below) {
            if (IsHidden(part))
                return Unusual::Hidden;
        }
    }
    const QString lower = name.toLower();
    if (!lower.endsWith(QLatin1String(".htm")) && !lower.endsWith(QLatin1String(".html")))
        return Unusual::NotAPageName;
    return Unusual::None;
}

bool NeedsConfirmation(const QString& page, const QString& folder)
{
    return UnusualPlace(page, folder) != Unusual::None;
}

QString ConfirmationQuestion(const QString& page, const QString& folder)
{
    QString why;
    switch (UnusualPlace(page, folder)) {
    case Unusual::None:
    case Unusual::Outside:
        why = QCoreApplication::translate("PageTargets", "アルバムのファイルがあるフォルダ (%1) の外です。").arg(QDir::toNativeSeparators(Clean(folder)));
        break;
    case Unusual::Hidden:
        why = QCoreApplication::translate("PageTargets", "隠しフォルダか隠しファイルです。");
        break;
    case Unusual::NotAPageName:
        why = QCoreApplication::translate("PageTargets", "名前が .htm や .html で終わっていません。");
        break;
    }
    // Both values go in with one call, so a "%2" inside the path is not taken for a place marker.
    return QCoreApplication::translate("PageTargets", "このアルバムのページは次の場所に書かれます:\n%1\n\n%2この場所に書き込んでよろしいですか？")
        .arg(QDir::toNativeSeparators(page), why);
}

}  // namespace PageTargets
