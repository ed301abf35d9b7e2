#include "core/PageSet.h"

#include "core/Parallel.h"

#include "core/PathHelpers.h"
#include "core/TextEncoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>
#include <utility>
#include <vector>

namespace PageSet {

namespace {

bool Cancelled(const Progress* progress)
{
    return progress && progress->Cancel.load(std::memory_order_relaxed);
}

void Step(Progress* progress)
{
    if (progress)
        progress->Advance();
}

}  // namespace

QString PagePath(const QString& firstPage, int number)
{
    if (number <= 1)
        return firstPage;
    QString stem;
    QString extension;
    Paths::SplitExtension(Paths::FileNameOf(firstPage), &stem, &extension);
    return Paths::DirectoryOf(firstPage) + stem + QLatin1Char('-') + QString::number(number) + extension;
}

int PageCount(const AlbumSettings& s, int imageCount)
{
    const qint64 cells = s.GridCells();
    return s.SplitIntoPages ? PagesFor(cells, imageCount) : 1;
}

int PagesFor(qint64 cells, int imageCount)
{
    if (cells <= 0 || imageCount <= cells)
        return 1;
    return int((imageCount + cells - 1) / cells);
}

PageWriter::PageLinks LinksOfPage(const AlbumSettings& s, int number, int count)
{
    PageWriter::PageLinks links{s.Previous, s.Home, s.Next};
    if (number > 1)
        links.Previous.Target = PagePath(s.OutputFile, number - 1);
    if (number < count)
        links.Next.Target = PagePath(s.OutputFile, number + 1);
    return links;
}

QString Result::Message() const
{
    if (Cancelled || Write.Ok())
        return QString();
    QString text = Write.Message();
    if (Pages > 1 && Page > 0) {
        text = QCoreApplication::translate("PageSet", "%1 ページ中 %2 ページ目: %3\n\n%4")
                   .arg(Pages)
                   .arg(Page)
                   .arg(Paths::FileNameOf(Write.Path), text);
        if (PagesInPlace > 0) {
            text += QCoreApplication::translate("PageSet", "\n1 ページ目から %1 ページ目までは新しいページに置き換わっています。")
                        .arg(PagesInPlace);
        } else {
            text += QCoreApplication::translate("PageSet", "\nどのページも以前のまま変わっていません。");
        }
    }
    return text;
}

QString Result::UnlinkedMessage() const
{
    if (!Ok() || Unlinked.isEmpty())
        return QString();
    QStringList names;
    for (const QString& path : Unlinked)
        names << Paths::FileNameOf(path);
    return QCoreApplication::translate("PageSet", "%1 ページを作成しました。\n"
                          "以前の作成で書かれた次のページは、どのページからもリンクされなくなりました "
                          "(削除はしていません):\n%2")
        .arg(Pages)
        .arg(names.join(QLatin1Char('\n')));
}

namespace {

// Where the grid of page number starts. Each cell of a page moves the image cursor and the
// comment cursor on by one while entries remain, so both stand at the cells of the pages
// before it, or at the end of the list.
PageWriter::GridCursors GridStart(qint64 cells, int imageCount, int number)
{
    const int start = int(std::min<qint64>(cells * (number - 1), imageCount));
    return PageWriter::GridCursors{start, start};
}

// A folder standing at a page's path: the page cannot be put there.
bool FolderAt(const QString& path, PageWriter::WriteResult& error)
{
    if (!QFileInfo(path).isDir())
        return false;
    error.Path = path;
    error.Error = PageWriter::WriteError::CannotWrite;
    error.Reason = QCoreApplication::translate("PageWriter", "同じ名前のフォルダがあります (Is a directory)");
    error.State = Files::PathState::EarlierFileKept;
    return true;
}

// The responsive style's pages: the cells of the whole album are decided first (their file
// tests), since its photo pages show the same; then every page is composed from them.
void ComposeResponsive(const Album& album, ComposedPages& composed, Progress* progress,
                       const PageWriter::PhotoViews* views, int threads, Result& result)
{
    const AlbumSettings& s = album.Settings;
    const int pages = int(composed.Paths.size());
    PageWriter::WriteResult error;
    int failedEntry = 0;
    if (!ResponsivePage::DecideCells(album, &composed.Cells, &error, &failedEntry)) {
        const qint64 cells = s.GridCells();
        const int page = cells > 0 ? int(std::min<qint64>(failedEntry / cells, pages - 1)) + 1 : 1;
        error.Path = composed.Paths[page - 1];
        error.State = Files::UntouchedPathState(error.Path);
        composed = ComposedPages();
        result.Write = error;
        result.Page = page;
        return;
    }
    std::vector<PageWriter::WriteResult> errors(static_cast<size_t>(pages));
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    const QStringList& paths = composed.Paths;
    Parallel::RunOnThreads(threads, pages, [&] {
        for (int i = next++; i < pages; i = next++) {
            if (failed || Cancelled(progress))
                return;
            if (FolderAt(paths[i], errors[size_t(i)])) {
                failed = true;
                return;
            }
            const QString text =
                ResponsivePage::ComposePage(album, ResponsivePage::PartsOf(album, i + 1, pages), composed.Cells, views);
            composed.Contents[size_t(i)] = ResponsivePage::Encoded(text);
            Step(progress);
        }
    });
    if (Cancelled(progress)) {
        composed = ComposedPages();
        result.Cancelled = true;
        return;
    }
    for (int i = 0; i < pages; ++i) {
        if (!errors[size_t(i)].Ok()) {
            composed = ComposedPages();
            result.Write = errors[size_t(i)];
            result.Page = i + 1;
            return;
        }
    }
}

Result Compose(const Album& album, QString& outputPath, ComposedPages& composed, Progress* progress,
               const PageWriter::PhotoViews* views, int threads)
{
    const AlbumSettings& s = album.Settings;
    // A bare name is written where its references are made from, not in the current folder.
    outputPath = Paths::PlacedPagePath(s.OutputFile);
    composed = ComposedPages();

    Result result;
    result.Write.Path = outputPath;
    result.Pages = PageCount(s, album.Images.Count());
    if (outputPath.isEmpty()) {
        result.Write.Error = PageWriter::WriteError::NoOutputFile;
        return result;
    }

    const int pages = result.Pages;
    for (int number = 1; number <= pages; ++number)
        composed.Paths << PagePath(outputPath, number);
    // The workers only read the paths, through a list that none of them detaches.
    const QStringList& paths = composed.Paths;
    composed.Contents.resize(size_t(pages));
    const qint64 cells = s.GridCells();
    if (threads <= 0)
        threads = std::max(1, int(std::thread::hardware_concurrency()));
    if (s.Style == PageStyle::Responsive) {
        ComposeResponsive(album, composed, progress, views, threads, result);
        return result;
    }

    // Each worker takes the next page; none goes on past the first page known to fail, since
    // only the pages before it can change which page the failure is about.
    std::vector<PageWriter::WriteResult> errors(static_cast<size_t>(pages));
    std::atomic<int> next{0};
    std::atomic<int> firstFailed{pages};
    Parallel::RunOnThreads(threads, pages, [&] {
        for (int i = next++; i < pages; i = next++) {
            if (i > firstFailed || Cancelled(progress))
                return;
            const int number = i + 1;
            const QString& path = paths[i];
            PageWriter::WriteResult& error = errors[size_t(i)];
            PageWriter::GridCursors cursors = GridStart(cells, album.Images.Count(), number);
            const QString text = PageWriter::ComposeCheckedPage(album, path, LinksOfPage(s, number, pages), cursors,
                                                                error, views);
            if (!error.Ok()) {
                int known = firstFailed;
                while (i < known && !firstFailed.compare_exchange_weak(known, i)) {
                }
                return;
            }
            composed.Contents[size_t(i)] = TextEncoding::ToCodePage932(text);
            Step(progress);
        }
    });

    if (Cancelled(progress)) {
        composed = ComposedPages();
        result.Cancelled = true;
        return result;
    }
    if (firstFailed < pages) {
        const int i = firstFailed;
        composed = ComposedPages();
        result.Write = errors[size_t(i)];
        result.Page = i + 1;
    }
    return result;
}

}  // namespace

Result ComposePages(const Album& album, QString& outputPath, ComposedPages& composed, Progress* progress,
                    const PageWriter::PhotoViews* views, int threads)
{
    if (progress) {
        progress->Done = 0;
        progress->Total = PageCount(album.Settings, album.Images.Count());
    }
    return Compose(album, outputPath, composed, progress, views, threads);
}

Result PreparePages(const Album& album, QString& outputPath, PreparedPages& prepared, Progress* progress,
                    const PageWriter::PhotoViews* views, Files::Existing existing)
{
    prepared = PreparedPages();
    const int pages = PageCount(album.Settings, album.Images.Count());
    if (progress) {
        progress->Done = 0;
        progress->Total = 2 * pages;
    }

    // Every page composed and every file test done before anything is written.
    ComposedPages composed;
    Result result = Compose(album, outputPath, composed, progress, views, 0);
    if (!result.Ok())
        return result;
    const int photoPages = int(std::count_if(composed.Cells.begin(), composed.Cells.end(),
                                             [](const ResponsivePage::Cell& cell) { return cell.Picture; }));
    if (progress && photoPages > 0)
        progress->Total = 2 * pages + photoPages;

    // Then every page to its temporary file, synced; the paths themselves are still untouched.
    // A Create of the same first page stopped while it put its pages in place is finished
    // first; then what interrupted Creates left beside the pages goes, with one look through the
    // folder for all of them. The files are written on several threads at once: most of the
    // time goes to waiting for each file's sync, and the file system takes many syncs together.
    const Files::Signature signature = PageWriter::OwnPageSignature();
    prepared.Paths = std::move(composed.Paths);
    const QStringList& paths = prepared.Paths;
    Files::FinishInterruptedCommit(paths.front(), signature);
    Files::RemoveLeftovers(paths, signature);
    prepared.Files.resize(size_t(pages));
    std::vector<Files::ReplaceResult> outcomes(static_cast<size_t>(pages));
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    Parallel::RunOnThreads(std::clamp(4 * int(std::thread::hardware_concurrency()), 4, 32), pages, [&] {
        for (int i = next++; i < pages; i = next++) {
            if (failed || Cancelled(progress))
                return;
            QByteArray& content = composed.Contents[size_t(i)];
            outcomes[size_t(i)] = prepared.Files[size_t(i)].Prepare(paths[i], content, signature, existing,
                                                                    Files::Leftovers::RemovedBefore);
            content = QByteArray();
            if (!outcomes[size_t(i)].Ok()) {
                failed = true;
                return;
            }
            Step(progress);
        }
    });

    if (Cancelled(progress)) {
        prepared = PreparedPages();
        result.Cancelled = true;
        return result;
    }
    for (int number = 1; number <= pages; ++number) {
        const Files::ReplaceResult& replaced = outcomes[size_t(number - 1)];
        if (replaced.Ok())
            continue;
        // The first page that failed is the one named; the others are dropped with it.
        const QString path = prepared.Paths[number - 1];
        prepared = PreparedPages();
        result.Write.Path = path;
        result.Write.SetCannotWrite(replaced);
        result.Page = number;
        return result;
    }

    // The photo pages the album pages will link, beside them and on disk.
    const PhotoPages::Failure photos = PhotoPages::Prepare(album, composed.Cells, views, progress, &prepared.Photos);
    if (Cancelled(progress)) {
        prepared = PreparedPages();
        result.Cancelled = true;
        return result;
    }
    if (!photos.Ok()) {
        const QString first = prepared.Paths.front();
        prepared = PreparedPages();
        result.Write.Error = PageWriter::WriteError::CannotWrite;
        result.Write.Path = photos.Path;
        result.Write.Reason = photos.Reason;
        result.Write.State = Files::UntouchedPathState(first);
    }
    return result;
}

Result CommitPages(const Album& album, PreparedPages& prepared)
{
    Result result;
    result.Pages = int(prepared.Paths.size());
    result.Write.Path = album.Settings.OutputFile;
    // The renames touch no page above this Create's count: the earlier run's pages are looked
    // for in the folder meanwhile.
    std::thread looking;
    if (album.Settings.SplitIntoPages) {
        looking = std::thread(
            [&result, &firstPage = album.Settings.OutputFile] { result.Unlinked = UnlinkedPages(firstPage, result.Pages); });
    }
    // The photo pages first: the new album pages link them.
    if (const PhotoPages::Failure photos = prepared.Photos.Commit(); !photos.Ok()) {
        if (looking.joinable())
            looking.join();
        result.Write.Error = PageWriter::WriteError::CannotWrite;
        result.Write.Path = photos.Path;
        result.Write.Reason = photos.Reason;
        result.Write.State = Files::UntouchedPathState(prepared.Paths.value(0));
        result.Unlinked.clear();
        prepared = PreparedPages();
        return result;
    }
    qsizetype failed = -1;
    qsizetype inPlace = 0;
    const Files::ReplaceResult replaced = Files::CommitReplacements(prepared.Files, &failed, &inPlace);
    if (looking.joinable())
        looking.join();
    if (!replaced.Ok()) {
        result.Write.Path = prepared.Paths.value(failed);
        result.Write.SetCannotWrite(replaced);
        result.Page = int(failed) + 1;
        result.PagesInPlace = int(inPlace);
    } else {
        // Only once every page is in place: until then the pages before may still link the
        // photo pages that this Create no longer makes.
        PhotoPages::RemoveUnused(album.Settings.OutputFile, prepared.Photos.Names(), result.Unlinked);
    }
    prepared = PreparedPages();
    return result;
}

Result WritePages(const Album& album, QString& outputPath, Progress* progress,
                  const PageWriter::PhotoViews* views, Files::Existing existing)
{
    PreparedPages prepared;
    Result result = PreparePages(album, outputPath, prepared, progress, views, existing);
    if (!result.Ok())
        return result;
    return CommitPages(album, prepared);
}

QStringList UnlinkedPages(const QString& firstPage, int pages)
{
    QString stem;
    QString extension;
    Paths::SplitExtension(Paths::FileNameOf(firstPage), &stem, &extension);
    if (stem.isEmpty())
        return {};
    const QString folder = Paths::DirectoryOf(firstPage);
    const QRegularExpression pattern(QStringLiteral("^%1-([1-9][0-9]{0,8})%2$")
                                         .arg(QRegularExpression::escape(stem), QRegularExpression::escape(extension)));
    const QString start = stem + QLatin1Char('-');
    const Files::Signature signature = PageWriter::OwnPageSignature();
    std::map<int, QString> found;
    // A page's folder may hold tens of thousands of pictures: the names are taken as the folder
    // gives them, unsorted, and only those that begin and end as pages do go to the pattern.
    QDirIterator names(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (names.hasNext()) {
        names.next();
        const QString name = names.fileName();
        if (!name.startsWith(start) || !name.endsWith(extension))
            continue;
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const int number = match.captured(1).toInt();
        if (number < 2 || number <= pages)
            continue;
        // Only what the writer made: a file of the user's own that happens to match stays out.
        QFile file(folder + name);
        if (!file.open(QIODevice::ReadOnly) || !signature.Begins(file.read(signature.Longest())))
            continue;
        found.emplace(number, folder + name);
    }
    QStringList result;
    for (const auto& [number, path] : found)
        result << path;
    return result;
}

}  // namespace PageSet
