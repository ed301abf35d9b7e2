#include "ui/PageCreation.h"

#include "core/PageWriter.h"

#include <QFileInfo>
#include <QStringList>

namespace PageCreation {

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
    const bool thumbnails = album.Settings.MakeThumbnails;

    // Without an output file there is no folder for thumbnails either: the pages' own check
    // gives the message.
    if (thumbnails && !album.Settings.OutputFile.isEmpty()) {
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
                                         thumbnails ? &result.Thumbnails.Sources : nullptr);
}

Outcome Finish(Prepared& prepared)
{
    Outcome result = prepared.Result;
    if (!result.Ok()) {
        prepared.Pages = PageSet::PreparedPages();  // removes the temporary files
        return result;
    }
    const PageSet::Result committed = PageSet::CommitPages(prepared.Source, prepared.Pages);
    result.Pages = committed;
    // Only once every page is in place: until then the pages before may still show the
    // thumbnails that this Create no longer uses.
    if (committed.Ok())
        PageThumbnails::RemoveUnused(prepared.Source.Settings.OutputFile, result.Thumbnails, committed.Unlinked);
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
