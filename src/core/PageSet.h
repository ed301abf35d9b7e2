#pragma once
// An album shown on several pages. With SplitIntoPages on and more images than the grid has
// cells, a Create writes as many pages as the images need: the first at OutputFile, the others
// beside it, named by PagePath. Each page is the writer's page of its share of the list: its
// grid takes up the images where the page before stopped, and its link row leads to the pages
// before and after it (the album's own Previous and Next links stand at the two ends).
//
// Nothing at the pages' paths is touched until every page has been composed, every file test
// done and every page written and synced to a temporary file beside its path; then they are all
// put in place, all or none. Pages of an earlier, longer run are never deleted: they are named
// instead.
//
// The pages are of the album's style (Settings.Style): the classic page (PageWriter.h, code page
// 932) or the responsive page (ResponsivePage.h, UTF-8), whose photo pages (PhotoPages.h) are
// prepared with the album pages and put in place before them.

#include "core/AlbumModel.h"
#include "core/AtomicFile.h"
#include "core/PageWriter.h"
#include "core/PhotoPages.h"
#include "core/ResponsivePage.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

namespace PageSet {

// The path of page number (1 for the first) of the album whose first page is firstPage:
// "-" and the number go before the file name's extension ("index.htm", "index-2.htm",
// "index-3.htm"); a name without an extension gets them at its end ("index", "index-2").
QString PagePath(const QString& firstPage, int number);

// How many pages a Create writes: 1 with SplitIntoPages off, with a grid of no cells and when
// the images fit on one page.
int PageCount(const AlbumSettings& settings, int imageCount);
// The pages that imageCount images need on pages of cells cells (at least 1).
int PagesFor(qint64 cells, int imageCount);

// The link row of page number of count.
PageWriter::PageLinks LinksOfPage(const AlbumSettings& settings, int number, int count);

// Shared with a window that shows how far a Create has come and may stop it. Done counts the
// pages composed and then the pages written to their temporary files (and the photo pages of
// the responsive style), out of Total.
struct Progress {
    std::atomic<int> Done{0};
    std::atomic<int> Total{0};
    std::atomic<bool> Cancel{false};
    // Told after each step, on the thread that made it; set before the work starts, or left
    // empty. A window is told this way, instead of asking again and again.
    std::function<void()> Stepped;

    void Advance(int steps = 1)
    {
        Done.fetch_add(steps, std::memory_order_relaxed);
        if (Stepped)
            Stepped();
    }
};

struct Result {
    PageWriter::WriteResult Write;  // Path is the page the failure is about
    int Page = 0;                   // its number, 0 when the failure is about none
    int Pages = 0;                  // the pages of this Create
    int PagesInPlace = 0;           // after a failure while they were put in place
    bool Cancelled = false;
    QStringList Unlinked;           // pages of an earlier run that no page links any more

    bool Ok() const { return Write.Ok() && !Cancelled; }
    // A sentence for the user after a failure, naming the page and the reason.
    QString Message() const;
    QString Title() const { return Write.Title(); }
    // After a Create that succeeded and left earlier pages unlinked: which; empty otherwise.
    QString UnlinkedMessage() const;
};

// Every page composed and encoded, every file test done; nothing written yet.
struct ComposedPages {
    QStringList Paths;
    std::vector<QByteArray> Contents;  // each page in its style's encoding
    // The responsive style's cells of every entry shown, which its photo pages show too.
    std::vector<ResponsivePage::Cell> Cells;
};

// Sets outputPath to OutputFile and composes every page of the album on up to threads threads
// at once (0: one for each core). Each page's grid takes up the list where the pages before it
// leave the cursors, which is known without composing them, so the pages come out the same
// for any number of threads; a failure is about the first page that fails. A set Cancel stops
// it with Cancelled. Touches no file. progress, views: as for PreparePages.
Result ComposePages(const Album& album, QString& outputPath, ComposedPages& composed, Progress* progress = nullptr,
                    const PageWriter::PhotoViews* views = nullptr, int threads = 0);

// Every page composed and written to its temporary file, not yet in place.
struct PreparedPages {
    QStringList Paths;
    std::vector<Files::PreparedReplacement> Files;
    PhotoPages::Prepared Photos;  // the responsive style's photo pages
};

// Sets outputPath to OutputFile, composes every page of the album (ComposePages) and writes
// each to its temporary file, and so every photo page of the responsive style; nothing at the
// pages' paths changes, but for an earlier Create of the same first page that was stopped while
// its pages were put in place: that one is finished first (Files::FinishInterruptedCommit). May
// run on any thread; progress may be null. A set Cancel stops it with Cancelled, and the
// temporary files are removed. views: what the pages show of their photos (thumbnails, shapes,
// web copies); existing: as for WriteAlbumPage (for every page).
Result PreparePages(const Album& album, QString& outputPath, PreparedPages& prepared,
                    Progress* progress = nullptr, const PageWriter::PhotoViews* views = nullptr,
                    Files::Existing existing = Files::Existing::Own);

// Puts prepared pages in place, the photo pages first and then the album pages all or none
// (Files::CommitReplacements), names the pages of an earlier run that stand unlinked and
// removes the photo pages that no page uses any more (PhotoPages::RemoveUnused).
Result CommitPages(const Album& album, PreparedPages& prepared);

// Both steps, for a caller that shows no progress.
Result WritePages(const Album& album, QString& outputPath, Progress* progress = nullptr,
                  const PageWriter::PhotoViews* views = nullptr,
                  Files::Existing existing = Files::Existing::Own);

// The pages beside firstPage that an earlier Create of more than pages pages left: files named
// by PagePath with a number above pages that begin as a page of either style begins.
QStringList UnlinkedPages(const QString& firstPage, int pages);

}  // namespace PageSet
