// The page reader's round trip on many albums, and its speed on the largest page.
//  1. Thousands of random albums (every setting, Japanese texts, markup, CR LF and "<br>" in
//     texts, characters outside the code page, escaped and odd file names, pictures present,
//     empty and missing, links with and without images, every placement, both blank rules,
//     some on several pages): for each, its pages are written to their files, read and
//     written again, and must be the same bytes; the pages written again must read as the
//     same album. Prints how many were checked and every failure; exits with 1 when there
//     was one.
//  2. Reading a page of 32,768 images from its file, with the pictures missing and present
//     (the reader looks at the files only while the blank rules are not told), and an album
//     of 32,768 images on 256 pages of 16 x 8: medians of the wall time, and of the CPU time
//     of all the process's threads (which the pictures' file tests add to).
//
//   bench_pagereader_roundtrip [--albums N] [--seed S]

#include "Fixture.h"
#include "core/AlbumDefaults.h"
#include "core/PageReader.h"
#include "core/PageSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

namespace {

constexpr int Runs = 9;

class Random {
public:
    explicit Random(quint32 seed) : m_engine(seed) {}

    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_engine); }
    bool Chance(int percent) { return Between(1, 100) <= percent; }
    template <typename T>
    const T& Pick(const std::vector<T>& items) { return items[size_t(Between(0, int(items.size()) - 1))]; }
    quint32 Word() { return quint32(m_engine()); }

private:
    std::mt19937 m_engine;
};

// Pieces of texts as people type them, and some that only a test would.
const std::vector<QString>& TextPieces()
{
    static const std::vector<QString> pieces = {
        QStringLiteral("夏の海"), QStringLiteral("写真"), QStringLiteral("二日目①～"), QStringLiteral("ﾌｧｲﾙ"),
        QStringLiteral("髙﨑"), QStringLiteral("café"), QStringLiteral("Hello"), QStringLiteral(" "),
        QStringLiteral("<b>"), QStringLiteral("</b>"), QStringLiteral("<i>斜め</i>"), QStringLiteral("&amp;"),
        QStringLiteral("<br>"), QStringLiteral("<BR>"), QStringLiteral("\r\n"), QStringLiteral("\r\n"),
        QStringLiteral("\r"), QStringLiteral("\n"), QStringLiteral("😀"), QStringLiteral("¥"),
        QStringLiteral("&#65;"), QStringLiteral("&#128512;"), QStringLiteral("&#0;"), QStringLiteral("&#"),
        QStringLiteral("\""), QStringLiteral("%22"), QStringLiteral("<a href=\"x\">"),
        QString(QChar(char16_t(0xD83D))), QString(QChar(char16_t(0xDE00))), QStringLiteral("\t"),
    };
    return pieces;
}

QString RandomText(Random& random, int most, bool lineBreaks = true)
{
    QString text;
    const int count = random.Between(0, most);
    for (int i = 0; i < count; ++i) {
        const QString& piece = random.Pick(TextPieces());
        if (!lineBreaks && (piece.contains(u'\r') || piece.contains(u'\n')))
            continue;
        text += piece;
    }
    return text;
}

// The folder tree around the pages: <root>/site/page.htm.
struct Tree {
    QString Root;
    QString Page;
    std::vector<QString> Pictures;  // present, empty and missing, in and around the page's folder
};

bool MakeTree(const QString& root, Tree* tree)
{
    tree->Root = root;
    tree->Page = root + QStringLiteral("/site/page.htm");
    QDir dir(root);
    for (const char* folder : {"site/sub/深い", "site/dir.gif", "pics"}) {
        if (!dir.mkpath(QString::fromUtf8(folder)))
            return false;
    }
    const QByteArray gif = QByteArray::fromHex("474946383961010001008000");
    const std::vector<std::pair<QString, QByteArray>> files = {
        {QStringLiteral("site/a.gif"), gif},
        {QStringLiteral("site/写真.jpg"), gif},
        {QStringLiteral("site/empty.gif"), QByteArray()},
        {QStringLiteral("site/a%b\"c#d&e?f.gif"), gif},
        {QStringLiteral("site/100%.gif"), gif},
        {QStringLiteral("site/sub/b.gif"), gif},
        {QStringLiteral("site/sub/深い/c.png"), gif},
        {QStringLiteral("pics/d.jpg"), gif},
    };
    for (const auto& [relative, bytes] : files) {
        if (!Fixture::WriteFile(root + u'/' + relative, bytes))
            return false;
        tree->Pictures.push_back(root + u'/' + relative);
    }
    for (const char* relative : {"site/missing.gif", "site/dir.gif", "site/sub/./b.gif", "site/sub//b.gif",
                                 "site/sub/../a.gif", "site/a\r\nb.gif", "site/a\rb.gif", "site/😀.gif",
                                 "site/a\\b.gif", "pics/?.gif", "pics/none.jpg"})
        tree->Pictures.push_back(root + u'/' + QString::fromUtf8(relative));
    tree->Pictures.push_back(QStringLiteral("/srv/photos/2026/IMG_0001.JPG"));
    tree->Pictures.push_back(QStringLiteral("pics/as-picked.gif"));  // relative, as the album holds it
    tree->Pictures.push_back(QString());
    return true;
}

QString RandomPath(Random& random, const Tree& tree, int emptyPercent)
{
    if (random.Chance(emptyPercent))
        return QString();
    return random.Pick(tree.Pictures);
}

Rgb RandomColor(Random& random)
{
    const quint32 word = random.Word();
    return Rgb{quint8(word), quint8(word >> 8), quint8(word >> 16)};
}

Album RandomAlbum(Random& random, const Tree& tree)
{
    Album album = AlbumDefaults::StartAlbum(tree.Page);
    AlbumSettings& s = album.Settings;
    s.PageTitle = RandomText(random, 4);
    s.Rows = qint16(random.Between(AlbumDefaults::RowsMin, AlbumDefaults::RowsMax));
    s.Columns = qint16(random.Between(AlbumDefaults::ColumnsMin, AlbumDefaults::ColumnsMax));
    s.CellSpacing = qint16(random.Between(0, 16));
    s.CellPadding = qint16(random.Between(0, 16));
    s.Border = qint16(random.Between(0, 16));
    s.BackgroundColor = RandomColor(random);
    s.UseBackgroundImage = random.Chance(30);
    s.BackgroundImage = RandomPath(random, tree, 20);
    for (HeadingSettings* heading : {&s.Upper, &s.Lower}) {
        heading->WriteText = random.Chance(80);
        heading->Align = HorizontalAlign(random.Between(0, 2));
        heading->Text = RandomText(random, 5);
        heading->Placement = IllustrationPlacement(random.Between(0, 2));
        heading->Illustration = RandomPath(random, tree, 40);
    }
    s.ImageWidth = qint16(random.Between(AlbumDefaults::ImageWidthMin, AlbumDefaults::ImageWidthMax));
    s.ImageHeight = qint16(random.Between(AlbumDefaults::ImageHeightMin, AlbumDefaults::ImageHeightMax));
    s.BlankEmptyCells = random.Chance(50);
    s.BlankMissingFiles = random.Chance(50);
    s.SplitIntoPages = random.Chance(30);
    s.CommentAlign = HorizontalAlign(random.Between(0, 2));
    s.CommentVAlign = VerticalAlign(random.Between(0, 2));
    for (LinkSettings* link : {&s.Previous, &s.Home, &s.Next}) {
        link->Target = RandomPath(random, tree, 50);
        link->Image = RandomPath(random, tree, 50);
    }
    for (FontStyle& style : album.Styles) {
        // Font names come from the font list: no line breaks.
        style.FontName = random.Chance(50) ? RandomText(random, 2, false) : QString();
        style.Size = qint16(random.Between(0, 7));
        style.TextColor = RandomColor(random);
        style.UseTextColor = random.Chance(50);
        style.Bold = random.Chance(50);
        style.BackColor = RandomColor(random);
        style.UseBackColor = random.Chance(50);
    }
    const int cells = s.Rows * s.Columns;
    const int images = random.Between(0, s.SplitIntoPages && random.Chance(70) ? std::min(cells * 4, 600) : cells + 3);
    for (int i = 0; i < images; ++i)
        album.Images.Append({RandomPath(random, tree, 5), RandomText(random, 4)});
    return album;
}

// Every page of the album, as a Create composes them; empty with *problem when one is not.
// Composed on one thread, so that the round trip's time does not follow the machine's load.
QList<QByteArray> PagesOf(const Album& album, QString* problem)
{
    QString outputPath;
    PageSet::ComposedPages composed;
    const PageSet::Result result = PageSet::ComposePages(album, outputPath, composed, nullptr, nullptr, 1);
    if (!result.Ok()) {
        *problem = result.Message();
        return {};
    }
    return QList<QByteArray>(composed.Contents.begin(), composed.Contents.end());
}

bool WritePages(const Album& album, const QList<QByteArray>& pages)
{
    for (int i = 0; i < pages.size(); ++i) {
        if (!Fixture::WriteFile(PageSet::PagePath(album.Settings.OutputFile, i + 1), pages[i]))
            return false;
    }
    return true;
}

// The number of the first line in which two pages differ, with both versions.
QString FirstDifference(const QByteArray& a, const QByteArray& b)
{
    const QList<QByteArray> x = a.split('\n');
    const QList<QByteArray> y = b.split('\n');
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        const QByteArray p = x.value(i, "<none>");
        const QByteArray q = y.value(i, "<none>");
        if (p != q)
            return QStringLiteral("line %1: [%2] then [%3]").arg(i + 1).arg(QString::fromLatin1(p.toHex(' ')), QString::fromLatin1(q.toHex(' ')));
    }
    return QString();
}

int RoundTrips(int count, quint32 seed, const Tree& tree)
{
    Random random(seed);
    int failures = 0;
    int notes = 0;
    int severalPages = 0;
    qint64 pagesRead = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        const Album album = RandomAlbum(random, tree);
        QString problem;
        const QList<QByteArray> first = PagesOf(album, &problem);
        if (first.isEmpty() || !WritePages(album, first)) {
            std::printf("album %d: not written: %s\n", i, qPrintable(problem));
            ++failures;
            continue;
        }
        const PageReader::ReadResult read = PageReader::Read(tree.Page);
        if (!read.Ok) {
            std::printf("album %d: its page refused: %s\n", i, qPrintable(read.Problem));
            ++failures;
            continue;
        }
        const QList<QByteArray> second = PagesOf(read.Value, &problem);
        if (second != first) {
            QString where = second.size() != first.size()
                                ? QStringLiteral("%1 pages instead of %2").arg(second.size()).arg(first.size())
                                : problem;
            for (int page = 0; where.isEmpty() && page < first.size(); ++page) {
                if (first[page] != second[page])
                    where = QStringLiteral("page %1, %2").arg(page + 1).arg(FirstDifference(first[page], second[page]));
            }
            std::printf("album %d: the pages read and written again differ: %s\n", i, qPrintable(where));
            ++failures;
            continue;
        }
        const PageReader::ReadResult again = PageReader::Read(tree.Page);
        if (!again.Ok || !(again.Value == read.Value)) {
            std::printf("album %d: the pages written again read as another album\n", i);
            ++failures;
            continue;
        }
        notes += int(read.Notes.size());
        severalPages += first.size() > 1 ? 1 : 0;
        pagesRead += first.size();
    }
    std::printf("Round trip: %d random albums checked (seed %u), %d failures; %d of them on several pages, "
                "%lld pages in all; %d notes told; %.0f ms\n",
                count, seed, failures, severalPages, pagesRead, notes, Fixture::Ms(timer));
    return failures;
}

bool LargestPage(const QString& root)
{
    const QString folder = root + QStringLiteral("/large");
    if (!QDir().mkpath(folder + QStringLiteral("/photos/2026-08")))
        return false;
    Album album = AlbumDefaults::StartAlbum(folder + QStringLiteral("/index.htm"));
    album.Settings.Rows = qint16(ImageList::MaxEntries / 8);
    album.Settings.Columns = 8;
    album.Settings.BlankMissingFiles = true;
    album.Settings.Next.Target = folder + QStringLiteral("/index-2.htm");
    for (int i = 0; i < ImageList::MaxEntries; ++i)
        album.Images.Append({folder + QStringLiteral("/photos/2026-08/IMG_%1.JPG").arg(i, 5, 10, QLatin1Char('0')),
                             QStringLiteral("写真 %1 のコメント、海辺にて").arg(i)});

    // First with the pictures missing: every cell is blank but its comment.
    QString problem;
    QByteArray page = PagesOf(album, &problem).value(0);
    const auto measure = [&](const char* what) {
        if (!Fixture::WriteFile(album.Settings.OutputFile, page))
            return false;
        std::vector<double> times, cpu;
        int images = 0;
        for (int run = 0; run < Runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            const std::clock_t start = std::clock();
            const PageReader::ReadResult read = PageReader::Read(album.Settings.OutputFile);
            times.push_back(Fixture::Ms(timer));
            cpu.push_back(double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC);
            if (!read.Ok) {
                std::printf("the large page was refused: %s\n", qPrintable(read.Problem));
                return false;
            }
            images = read.Value.Images.Count();
        }
        std::printf("Reading a page of %d images (%.1f MB), pictures %s: median %.1f ms of %d runs, CPU %.1f ms "
                    "(goal: under 200 ms)\n",
                    images, double(page.size()) / 1e6, what, Fixture::Median(times), Runs, Fixture::Median(cpu));
        return true;
    };
    if (!measure("missing"))
        return false;

    // Then with every picture present: the reader looks at each written cell's file.
    for (const ImageEntry& entry : album.Images.Entries()) {
        if (!Fixture::WriteFile(entry.Path, "GIF89a"))
            return false;
    }
    page = PagesOf(album, &problem).value(0);
    if (!measure("present"))
        return false;

    // The same images on 256 pages of 16 x 8, read as one album.
    album.Settings.Rows = 16;
    album.Settings.SplitIntoPages = true;
    album.Settings.OutputFile = folder + QStringLiteral("/pages/index.htm");
    album.Settings.Next.Target.clear();
    if (!QDir().mkpath(folder + QStringLiteral("/pages")))
        return false;
    const QList<QByteArray> pages = PagesOf(album, &problem);
    if (pages.isEmpty() || !WritePages(album, pages))
        return false;
    qint64 bytes = 0;
    for (const QByteArray& one : pages)
        bytes += one.size();
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const PageReader::ReadResult read = PageReader::Read(album.Settings.OutputFile);
        times.push_back(Fixture::Ms(timer));
        if (!read.Ok || read.Value.Images.Count() != ImageList::MaxEntries) {
            std::printf("the album of %lld pages was not read whole\n", qint64(pages.size()));
            return false;
        }
    }
    std::printf("Reading an album of %d images on %lld pages of 16 x 8 (%.1f MB): median %.1f ms of %d runs\n",
                ImageList::MaxEntries, qint64(pages.size()), double(bytes) / 1e6, Fixture::Median(times), Runs);
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int albums = 5000;
    quint32 seed = 20261220;
    const QStringList arguments = app.arguments();
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--albums"))
            albums = arguments[i + 1].toInt();
        else if (arguments[i] == QLatin1String("--seed"))
            seed = arguments[i + 1].toUInt();
    }

    QTemporaryDir root;
    Tree tree;
    if (!root.isValid() || !MakeTree(root.path(), &tree)) {
        std::printf("cannot make the folders\n");
        return 2;
    }
    const int failures = RoundTrips(albums, seed, tree);
    if (!LargestPage(root.path()))
        return 2;
    return failures == 0 ? 0 : 1;
}
