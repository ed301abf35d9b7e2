// Times a Create of an album split into pages: 32,768 existing images at 16 x 8, 256 pages,
// in a temporary folder, against the first 4,096 of them (32 pages) in the same run, to show
// that the time grows no faster than the pages. Prints the median of several runs of each,
// split into composing and preparing (written and synced to temporary files) and putting in
// place.

#include "core/AlbumDefaults.h"
#include "core/PageSet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Times {
    double Prepare = 0;
    double Commit = 0;
    double Total() const { return Prepare + Commit; }
};

Times CreateOnce(const Album& album, int expectedPages)
{
    QString outputPath;
    PageSet::PreparedPages prepared;
    QElapsedTimer timer;
    timer.start();
    const PageSet::Result ready = PageSet::PreparePages(album, outputPath, prepared);
    const double prepare = double(timer.nsecsElapsed()) / 1e6;
    if (!ready.Ok()) {
        std::fprintf(stderr, "prepare failed: %s\n", qPrintable(ready.Message()));
        std::exit(1);
    }
    timer.restart();
    const PageSet::Result done = PageSet::CommitPages(album, prepared);
    const double commit = double(timer.nsecsElapsed()) / 1e6;
    if (!done.Ok() || done.Pages != expectedPages) {
        std::fprintf(stderr, "create failed (%d pages): %s\n", done.Pages, qPrintable(done.Message()));
        std::exit(1);
    }
    return {prepare, commit};
}

Times Median(const Album& album, int pages, int runs)
{
    std::vector<Times> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(CreateOnce(album, pages));
    std::sort(times.begin(), times.end(), [](const Times& a, const Times& b) { return a.Total() < b.Total(); });
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }

    Album album;
    album.Settings = AlbumDefaults::StartSettings(folder.filePath(QStringLiteral("index.htm")));
    album.Styles = AlbumDefaults::StartStyles();
    album.Settings.Rows = AlbumDefaults::RowsMax;
    album.Settings.Columns = AlbumDefaults::ColumnsMax;
    album.Settings.SplitIntoPages = true;
    album.Settings.BlankMissingFiles = true;  // every cell's file is tested
    album.Settings.Home.Target = folder.filePath(QStringLiteral("home.htm"));
    for (int i = 0; i < ImageList::MaxEntries; ++i) {
        const QString path = folder.filePath(QStringLiteral("img%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("JFIF") != 4) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        album.Images.Append(ImageEntry{path, QStringLiteral("写真 %1").arg(i)});
    }
    const int cells = AlbumDefaults::RowsMax * AlbumDefaults::ColumnsMax;

    Album small = album;
    small.Images = ImageList();
    for (int i = 0; i < 32 * cells; ++i)
        small.Images.Append(album.Images[i]);

    constexpr int Runs = 5;
    const Times few = Median(small, 32, Runs);
    const Times many = Median(album, 256, Runs);
    std::printf("pages  images  prepare ms  put in place ms  total ms  per page ms\n");
    std::printf("%5d  %6d  %10.1f  %15.1f  %8.1f  %11.3f\n", 32, small.Images.Count(), few.Prepare, few.Commit,
                few.Total(), few.Total() / 32);
    std::printf("%5d  %6d  %10.1f  %15.1f  %8.1f  %11.3f\n", 256, album.Images.Count(), many.Prepare, many.Commit,
                many.Total(), many.Total() / 256);
    std::printf("256 pages take %.2f times the time of 32 (8 would be linear); goal: under 1000 ms\n",
                many.Total() / few.Total());
    return 0;
}
