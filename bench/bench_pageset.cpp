// Times a Create of an album split into pages: 32,768 existing images at 16 x 8, 256 pages,
// in a temporary folder, against the first 4,096 of them (32 pages) in the same run, to show
// that the time grows no faster than the pages. Each Create is timed twice over, in turns:
// as PageSet makes it now, and as it was made before, one page composed after the other,
// each page's temporary file looking through the whole folder for leftovers of its own, and
// the unlinked pages found in a sorted listing of the folder (kept below, built from the
// same writer and file replacement, to be measured against). Prints the medians of many runs,
// split into preparing (composed and written and synced to temporary files) and putting in
// place, and the composing alone on one core against all of them.
//
// bench_pageset [RUNS]   (15 when not given)

#include "Fixture.h"
#include "core/AlbumDefaults.h"
#include "core/PageSet.h"
#include "core/PathHelpers.h"
#include "core/TextEncoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Times {
    double Prepare = 0;
    double Commit = 0;
    double Total() const { return Prepare + Commit; }
};

[[noreturn]] void Fail(const char* what, const QString& message)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(message));
    std::exit(1);
}

// --- The Create as it was made before ---------------------------------------------------

// The pages composed one after the other, each taking up the cursors where the page before
// left them.
bool ComposeInTurn(const Album& album, QStringList& paths, std::vector<QByteArray>& contents)
{
    const AlbumSettings& s = album.Settings;
    const int pages = PageSet::PageCount(s, album.Images.Count());
    paths.clear();
    contents.clear();
    PageWriter::GridCursors cursors;
    for (int number = 1; number <= pages; ++number) {
        const QString path = PageSet::PagePath(s.OutputFile, number);
        paths << path;
        PageWriter::WriteResult error;
        const QString text =
            PageWriter::ComposeAlbumPage(album, path, PageSet::LinksOfPage(s, number, pages), cursors, &error);
        if (!error.Ok() || QFileInfo(path).isDir())
            return false;
        contents.push_back(TextEncoding::ToCodePage932(text));
    }
    return true;
}

QStringList SortedUnlinkedPages(const QString& firstPage, int pages)
{
    const QString name = Paths::FileNameOf(firstPage);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    const QString folder = Paths::DirectoryOf(firstPage);
    const QRegularExpression pattern(QStringLiteral("^%1-([1-9][0-9]{0,8})%2$")
                                         .arg(QRegularExpression::escape(stem), QRegularExpression::escape(extension)));
    const QByteArray signature = PageWriter::PageSignature();
    std::map<int, QString> found;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : names) {
        const QRegularExpressionMatch match = pattern.match(entry);
        if (!match.hasMatch() || match.captured(1).toInt() <= pages)
            continue;
        QFile file(folder + entry);
        if (file.open(QIODevice::ReadOnly) && file.read(signature.size()) == signature)
            found.emplace(match.captured(1).toInt(), folder + entry);
    }
    QStringList result;
    for (const auto& [number, path] : found)
        result << path;
    return result;
}

Times CreateAsBefore(const Album& album, int expectedPages)
{
    QElapsedTimer timer;
    timer.start();
    QStringList paths;
    std::vector<QByteArray> contents;
    if (!ComposeInTurn(album, paths, contents) || paths.size() != expectedPages)
        Fail("compose failed", QString());
    const QByteArray signature = PageWriter::PageSignature();
    std::vector<Files::PreparedReplacement> files(contents.size());
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        for (int i = next++; i < int(contents.size()); i = next++) {
            if (!files[size_t(i)].Prepare(std::as_const(paths)[i], contents[size_t(i)], signature, Files::Existing::Own).Ok())
                failed = true;
        }
    };
    std::vector<std::thread> workers;
    const int threads = std::clamp(4 * int(std::thread::hardware_concurrency()), 4, 32);
    for (int t = 1; t < std::min(threads, int(contents.size())); ++t)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers)
        worker.join();
    if (failed)
        Fail("prepare failed", QString());
    const double prepare = Fixture::Ms(timer);

    timer.restart();
    qsizetype failedIndex = -1;
    const Files::ReplaceResult replaced = Files::CommitReplacements(files, &failedIndex);
    if (!replaced.Ok())
        Fail("commit failed", replaced.Reason());
    if (!SortedUnlinkedPages(album.Settings.OutputFile, expectedPages).isEmpty())
        Fail("unexpected unlinked pages", QString());
    return {prepare, Fixture::Ms(timer)};
}

// --- The Create as it is made now ---------------------------------------------------------

Times CreateNow(const Album& album, int expectedPages)
{
    QString outputPath;
    PageSet::PreparedPages prepared;
    QElapsedTimer timer;
    timer.start();
    const PageSet::Result ready = PageSet::PreparePages(album, outputPath, prepared);
    const double prepare = Fixture::Ms(timer);
    if (!ready.Ok())
        Fail("prepare failed", ready.Message());
    timer.restart();
    const PageSet::Result done = PageSet::CommitPages(album, prepared);
    const double commit = Fixture::Ms(timer);
    if (!done.Ok() || done.Pages != expectedPages || !done.Unlinked.isEmpty())
        Fail("create failed", done.Message());
    return {prepare, commit};
}

double ComposeAllCores(const Album& album)
{
    QElapsedTimer timer;
    timer.start();
    QString outputPath;
    PageSet::ComposedPages composed;
    if (!PageSet::ComposePages(album, outputPath, composed).Ok())
        Fail("compose failed", QString());
    return Fixture::Ms(timer);
}

double ComposeOneAfterAnother(const Album& album)
{
    QElapsedTimer timer;
    timer.start();
    QStringList paths;
    std::vector<QByteArray> contents;
    if (!ComposeInTurn(album, paths, contents))
        Fail("compose failed", QString());
    return Fixture::Ms(timer);
}

// ------------------------------------------------------------------------------------------

Times MedianOf(std::vector<Times> times)
{
    std::sort(times.begin(), times.end(), [](const Times& a, const Times& b) { return a.Total() < b.Total(); });
    return times[times.size() / 2];
}

struct Measured {
    Times Before;
    Times Now;
    double ComposeBefore = 0;
    double ComposeNow = 0;
};

void PrintRow(const char* how, int pages, int images, const Times& t)
{
    std::printf("%-7s %5d  %6d  %10.1f  %15.1f  %8.1f  %11.3f\n", how, pages, images, t.Prepare, t.Commit,
                t.Total(), t.Total() / pages);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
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

    // Its pages of another name, so that neither album's pages are the other's longer run.
    Album small = album;
    small.Settings.OutputFile = folder.filePath(QStringLiteral("small.htm"));
    small.Images = ImageList();
    for (int i = 0; i < 32 * cells; ++i)
        small.Images.Append(album.Images[i]);

    // The two ways in turns, run after run, so that the machine's other work falls on both.
    struct Case {
        const Album* Source;
        int Pages;
        std::vector<Times> Before, Now;
        std::vector<double> ComposeBefore, ComposeNow;
    };
    Case cases[] = {{&small, 32, {}, {}, {}, {}}, {&album, 256, {}, {}, {}, {}}};
    for (int run = 0; run < runs; ++run) {
        for (Case& c : cases) {
            c.Before.push_back(CreateAsBefore(*c.Source, c.Pages));
            c.Now.push_back(CreateNow(*c.Source, c.Pages));
            c.ComposeBefore.push_back(ComposeOneAfterAnother(*c.Source));
            c.ComposeNow.push_back(ComposeAllCores(*c.Source));
        }
    }

    std::printf("Create, median of %d runs (%u cores)\n", runs, std::thread::hardware_concurrency());
    std::printf("how     pages  images  prepare ms  put in place ms  total ms  per page ms\n");
    Measured m[2];
    for (int k = 0; k < 2; ++k) {
        m[k] = {MedianOf(cases[k].Before), MedianOf(cases[k].Now), Fixture::Median(cases[k].ComposeBefore),
                Fixture::Median(cases[k].ComposeNow)};
        PrintRow("before", cases[k].Pages, cases[k].Source->Images.Count(), m[k].Before);
        PrintRow("now", cases[k].Pages, cases[k].Source->Images.Count(), m[k].Now);
    }
    std::printf("\ncomposing alone (every page and file test, encoded), median ms\n");
    std::printf("pages  one page after another  all cores\n");
    for (int k = 0; k < 2; ++k)
        std::printf("%5d  %22.1f  %9.1f\n", cases[k].Pages, m[k].ComposeBefore, m[k].ComposeNow);
    std::printf("\n256 pages against 32 (8 would be linear): before %.2f, now %.2f\n",
                m[1].Before.Total() / m[0].Before.Total(), m[1].Now.Total() / m[0].Now.Total());
    std::printf("256 pages: %.1f ms before, %.1f ms now (%.1f times as fast); goal: under 1000 ms\n",
                m[1].Before.Total(), m[1].Now.Total(), m[1].Before.Total() / m[1].Now.Total());
    return 0;
}
