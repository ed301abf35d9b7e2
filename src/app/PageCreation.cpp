#include "app/PageCreation.h"

#include "core/PageTargets.h"
#include "core/PageWriter.h"
#include "core/PathHelpers.h"
#include "core/PhotoPages.h"
#include "images/PhotoShape.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <future>

namespace PageCreation {

namespace {

constexpr int MaxFilesListed = 10;

Files::Existing ExistingFor(const Consent& agreed)
{
    return agreed.ReplaceOtherFiles ? Files::Existing::AnyRegular : Files::Existing::Own;
}

// Threads for items of work, one for each share of them, as many as the machine has at most.
int ThreadsFor(qsizetype items, qsizetype share)
{
    return int(std::clamp<qsizetype>(items / share, 1, std::max(1, QThread::idealThreadCount())));
}

QString BusySentence(const QString& page)
{
    return QCoreApplication::translate("PageCreation", "このページは、いま別の作成が作っているところです。\n%1\n\n"
                          "同じフォルダのページは一度に一つずつ作成します。"
                          "その作成が終わってから、もう一度作成してください。何も書き込んでいません。")
        .arg(QDir::toNativeSeparators(page));
}

}  // namespace

QString Outcome::ErrorTitle() const
{
    if (!Refusal.isEmpty() || !Thumbnails.WriteFailure.isEmpty())
        return QCoreApplication::translate("PageCreation", "作成できません");
    return Pages.Title();
}

QString Outcome::ErrorMessage() const
{
    if (!Refusal.isEmpty())
        return Refusal;
    if (Cancelled())
        return QString();
    if (!Thumbnails.WriteFailure.isEmpty()) {
        // No page was touched: say what stands at the first page's path.
        const bool earlier = QFileInfo(Pages.Write.Path).isFile();
        return Thumbnails.WriteFailure
               + (earlier ? QCoreApplication::translate("PageCreation", "\n\nページは書き込んでいません。以前のページはそのまま残っています。")
                          : QCoreApplication::translate("PageCreation", "\n\nページは作成されていません。"));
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
    if (LeftOut > 0) {
        parts << QCoreApplication::translate("PageCreation", "%1 枚の画像はページに載っていません (表のセルは %2 個です)。"
                                "「複数ページに分ける」をオンにすると、すべての画像が載ります。")
                     .arg(LeftOut)
                     .arg(Cells);
    }
    if (const QString unreadable = Thumbnails.UnreadableMessage(); !unreadable.isEmpty())
        parts << unreadable;
    if (const QString missing = Thumbnails.MissingMessage(); !missing.isEmpty())
        parts << missing;
    return parts.join(QStringLiteral("\n\n"));
}

bool Begin(const Album& album, const QString& albumFile, const Consent& agreed, Prepared& prepared)
{
    prepared = Prepared();
    prepared.Source = album;
    prepared.Agreed = agreed;
    const QString& page = album.Settings.OutputFile;
    prepared.Result.Pages.Write.Path = page;
    prepared.Result.Pages.Pages = PageSet::PageCount(album.Settings, album.Images.Count());
    const qint64 cells = album.Settings.GridCells();
    if (!album.Settings.SplitIntoPages && album.Images.Count() > cells) {
        prepared.Result.LeftOut = int(album.Images.Count() - cells);
        prepared.Result.Cells = cells;
    }
    // Without an output file the pages' own check gives the message.
    if (page.isEmpty())
        return true;
    if (const QString refusal = PageTargets::OwnFileRefusal(album, albumFile); !refusal.isEmpty()) {
        prepared.Result.Refusal = refusal;
        return false;
    }
    prepared.Lock = Files::CreateLock::TryTake(Paths::DirectoryOf(page));
    if (prepared.Lock.Current() == Files::CreateLock::State::Busy) {
        prepared.Result.Refusal = BusySentence(page);
        return false;
    }
    // A folder that cannot be opened is left to the writing steps, which name the reason.
    return true;
}

bool RunsAtOnce(const Album& album)
{
    const AlbumSettings& s = album.Settings;
    return s.Style == PageStyle::Classic && !s.SplitIntoPages && !s.MakeThumbnails && !s.MakeWebCopies && !s.KeepAspect;
}

QStringList PhotosToMeasure(const Album& album)
{
    const AlbumSettings& s = album.Settings;
    if (s.OutputFile.isEmpty() || (s.Style != PageStyle::Responsive && !s.KeepAspect))
        return {};
    return PageThumbnails::PhotosOf(album);
}

void Prepare(Prepared& prepared, QString& outputPath, Progress* progress)
{
    const Album& album = prepared.Source;
    Outcome& result = prepared.Result;
    const bool thumbnails = album.Settings.MakeThumbnails;
    const bool copies = album.Settings.MakeWebCopies;
    outputPath = album.Settings.OutputFile;
    if (!result.Refusal.isEmpty())
        return;

    // Headers only: the shapes cost a small read of each photo, on more cores for more photos
    // (a thread of its own for a few reads costs more than it saves). They need nothing of the
    // thumbnails, so they are read while the thumbnails are looked at or made; the future is
    // waited for on every way out.
    std::future<QHash<QString, QSize>> shapes;
    if (QStringList photos = PhotosToMeasure(album); !photos.isEmpty()) {
        shapes = std::async(std::launch::async, [photos = std::move(photos)] {
            return PhotoShape::ShownSizes(photos, ThreadsFor(photos.size(), 64));
        });
    }

    // Without an output file there is no folder for thumbnails either: the pages' own check
    // gives the message.
    if ((thumbnails || copies) && !album.Settings.OutputFile.isEmpty()) {
        result.Thumbnails = PageThumbnails::MakeFor(album, progress ? &progress->Thumbnails : nullptr);
        if (!result.Thumbnails.Ok()) {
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
    prepared.Views = PageWriter::PhotoViews();
    if (thumbnails) {
        prepared.Views.Thumbnails = result.Thumbnails.Sources;
        prepared.Views.Thumbnails1x = result.Thumbnails.Sources1x;
    }
    if (shapes.valid())
        prepared.Views.Shapes = shapes.get();
    if (copies)
        prepared.Views.WebCopies = result.Thumbnails.Copies;
    result.Pages = PageSet::PreparePages(album, outputPath, prepared.Pages, progress ? &progress->Pages : nullptr,
                                         &prepared.Views, ExistingFor(prepared.Agreed));
}

Outcome Finish(Prepared& prepared)
{
    Outcome result = prepared.Result;
    if (!result.Ok()) {
        prepared.Pages = PageSet::PreparedPages();  // removes the temporary files
        prepared.Lock.Release();
        return result;
    }
    const PageSet::Result committed = PageSet::CommitPages(prepared.Source, prepared.Pages);
    result.Pages = committed;
    // Only once every page is in place: until then the pages before may still show the
    // thumbnails that this Create no longer uses.
    if (committed.Ok())
        PageThumbnails::RemoveUnused(prepared.Source.Settings.OutputFile, result.Thumbnails, committed.Unlinked);
    prepared.Lock.Release();
    return result;
}

QStringList OtherFilesAtPages(const Album& album)
{
    QStringList files;
    const Files::Signature signature = PageWriter::OwnPageSignature();
    for (const QString& page : PageTargets::PagePaths(album)) {
        if (Files::InspectTarget(page, signature).Kind == Files::Target::Foreign)
            files << page;
    }
    return files;
}

QString ReplaceQuestion(const QStringList& files)
{
    QStringList names;
    for (qsizetype i = 0; i < files.size() && i < MaxFilesListed; ++i)
        names << QDir::toNativeSeparators(files.at(i));
    if (files.size() > MaxFilesListed)
        names << QCoreApplication::translate("PageCreation", "ほか %1 件").arg(files.size() - MaxFilesListed);
    return QCoreApplication::translate("PageCreation", "ページの書き込み先に、このプログラムが書いたものではないファイルがあります:\n%1\n\n"
                          "ページで置き換えますか？")
        .arg(names.join(QLatin1Char('\n')));
}

Outcome Run(const Album& album, const QString& albumFile, QString& outputPath, const Consent& agreed)
{
    Prepared prepared;
    outputPath = album.Settings.OutputFile;
    if (!Begin(album, albumFile, agreed, prepared))
        return prepared.Result;
    if (RunsAtOnce(album)) {
        // The page alone, as it has always been written.
        Outcome result = prepared.Result;
        result.Pages.Pages = 1;
        result.Pages.Write = PageWriter::WriteAlbumPage(album, outputPath, nullptr, ExistingFor(agreed));
        if (result.Pages.Write.Ok()) {
            PageThumbnails::RemoveUnused(outputPath, result.Thumbnails);
            PhotoPages::RemoveUnused(outputPath, {});
        }
        return result;
    }
    Prepare(prepared, outputPath);
    return Finish(prepared);
}

}  // namespace PageCreation
