#include "ui/PageCreation.h"

#include "core/PageWriter.h"
#include "core/PathHelpers.h"
#include "core/TextEncoding.h"
#include "images/Thumbnail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace PageCreation {

namespace {

// The thumbnails that pages of an earlier, longer run still show: those pages are kept (they are
// named to the user, not deleted), and so are the pictures they show. A thumbnail's name is
// unique to its photo, so a page that names it shows it.
void KeepWhatEarlierPagesShow(const QString& firstPage, const QStringList& unlinked, PageThumbnails::Made& made)
{
    if (unlinked.isEmpty())
        return;
    const QString folder = PageThumbnails::FolderFor(firstPage);
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.removeIf([](const QString& name) { return !Thumbnails::IsEngineFileName(name); });
    for (const QString& page : unlinked) {
        QFile file(page);
        if (names.isEmpty() || !file.open(QIODevice::ReadOnly))
            continue;
        const QString text = TextEncoding::FromCodePage932(file.readAll());
        for (qsizetype i = names.size() - 1; i >= 0; --i) {
            if (!text.contains(names.at(i)))
                continue;
            // Kept as if a photo of this Create showed it.
            made.Sources.insert(page + QLatin1Char('#') + names.at(i), folder + names.at(i));
            names.removeAt(i);
        }
    }
}

}  // namespace

QString Outcome::ErrorTitle() const
{
    if (!Thumbnails.WriteFailure.isEmpty())
        return QStringLiteral("作成できません");
    return Pages.Title();
}

QString Outcome::ErrorMessage() const
{
    if (Cancelled())
        return QString();
    if (!Thumbnails.WriteFailure.isEmpty()) {
        // No page was touched: say what stands at the first page's path.
        const bool earlier = QFileInfo(Pages.Write.Path).isFile();
        return Thumbnails.WriteFailure + QStringLiteral("\n\nページは書き込んでいません。")
               + (earlier ? QStringLiteral("以前のページはそのまま残っています。")
                          : QStringLiteral("ページは作成されていません。"));
    }
    return Pages.Message();
}

QString Outcome::Notice() const
{
    if (!Ok())
        return QString();
    QStringList parts;
    if (const QString unlinked = Pages.UnlinkedMessage(); !unlinked.isEmpty())
        parts << unlinked;
    if (const QString unreadable = Thumbnails.UnreadableMessage(); !unreadable.isEmpty())
        parts << unreadable;
    return parts.join(QStringLiteral("\n\n"));
}

void Prepare(const Album& album, QString& outputPath, Prepared& prepared, Progress* progress)
{
    prepared = Prepared();
    prepared.Source = album;
    Outcome& result = prepared.Result;
    result.ThumbnailsAsked = album.Settings.MakeThumbnails;

    // Without an output file there is no folder for thumbnails either: the pages' own check
    // gives the message.
    if (result.ThumbnailsAsked && !album.Settings.OutputFile.isEmpty()) {
        result.Thumbnails = PageThumbnails::MakeFor(album, progress ? &progress->Thumbnails : nullptr);
        if (!result.Thumbnails.Ok()) {
            outputPath = album.Settings.OutputFile;
            result.Pages.Write.Path = outputPath;
            result.Pages.Pages = PageSet::PageCount(album.Settings, album.Images.Count());
            result.Pages.Cancelled = result.Thumbnails.Cancelled;
            return;
        }
    }
    if (progress) {
        progress->MakingPages = true;
        if (progress->Thumbnails.Cancel)
            progress->Pages.Cancel = true;
    }
    result.Pages = PageSet::PreparePages(album, outputPath, prepared.Pages, progress ? &progress->Pages : nullptr,
                                         result.ThumbnailsAsked ? &result.Thumbnails.Sources : nullptr);
}

Outcome Finish(Prepared& prepared)
{
    Outcome result = prepared.Result;
    if (!result.Ok()) {
        prepared.Pages = PageSet::PreparedPages();  // removes the temporary files
        return result;
    }
    const PageSet::Result committed = PageSet::CommitPages(prepared.Source, prepared.Pages);
    result.Pages.Write = committed.Write;
    result.Pages.Page = committed.Page;
    result.Pages.PagesInPlace = committed.PagesInPlace;
    result.Pages.Unlinked = committed.Unlinked;
    // Only once every page is in place: until then the pages before may still show the
    // thumbnails that this Create no longer uses.
    if (committed.Ok()) {
        PageThumbnails::Made kept = result.Thumbnails;
        KeepWhatEarlierPagesShow(prepared.Source.Settings.OutputFile, committed.Unlinked, kept);
        PageThumbnails::RemoveUnused(prepared.Source.Settings.OutputFile, kept);
    }
    return result;
}

Outcome Run(const Album& album, QString& outputPath)
{
    if (!album.Settings.MakeThumbnails && !album.Settings.SplitIntoPages) {
        // The page alone, as it has always been written.
        Outcome result;
        result.Pages.Pages = 1;
        result.Pages.Write = PageWriter::WriteAlbumPage(album, outputPath);
        if (result.Pages.Write.Ok())
            PageThumbnails::RemoveUnused(outputPath, result.Thumbnails);
        return result;
    }
    Prepared prepared;
    Prepare(album, outputPath, prepared);
    return Finish(prepared);
}

}  // namespace PageCreation
