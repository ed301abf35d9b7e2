// An album on several pages: the pages byte for byte against their expected pages, their
// names, and that nothing at their paths changes until all of them can be put in place.

#include "core/AlbumDefaults.h"
#include "core/AtomicFile.h"
#include "core/PageSet.h"
#include "core/PageWriter.h"
#include "core/TextEncoding.h"

#include "pagewriter_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace PageWriterTestSupport;

using AlbumBuilder = Album (*)(const AlbumTree&);
Q_DECLARE_METATYPE(AlbumBuilder)
Q_DECLARE_METATYPE(QList<int>)

namespace {

// An album of the expected pages with the option of several pages on.
Album Split(Album album)
{
    album.Settings.SplitIntoPages = true;
    return album;
}

Album SplitStart(const AlbumTree& tree)
{
    return Split(StartAlbum(tree));
}

// Five images on pages of 1 row by 2 columns: a missing file ends page 1 and an empty one
// begins page 2, both blanked; page 3 has one image and a blank empty cell.
Album ThreePages(const AlbumTree& tree)
{
    Album album = SplitStart(tree);
    AlbumSettings& s = album.Settings;
    s.Rows = 1;
    s.Columns = 2;
    s.ImageWidth = 40;
    s.ImageHeight = 30;
    s.BlankEmptyCells = true;
    s.BlankMissingFiles = true;
    AddImage(album, tree.At(QStringLiteral("album/a.gif")), QStringLiteral("a"));
    AddImage(album, tree.At(QStringLiteral("album/missing.gif")), QStringLiteral("missing"));
    AddImage(album, tree.At(QStringLiteral("album/empty.gif")), QStringLiteral("empty"));
    AddImage(album, tree.At(QStringLiteral("album/sub/b.gif")), QStringLiteral("b"));
    AddImage(album, tree.At(QStringLiteral("pics/c.gif")), QStringLiteral("c"));
    return album;
}

// The same with the user's three links: Previous with an image, which the links between the
// pages take too; Home and Next as texts.
Album ThreePagesOwnLinks(const AlbumTree& tree)
{
    Album album = ThreePages(tree);
    AlbumSettings& s = album.Settings;
    s.Previous.Target = tree.At(QStringLiteral("pics/prev.htm"));
    s.Previous.Image = tree.At(QStringLiteral("pics/c.gif"));
    s.Home.Target = tree.At(QStringLiteral("index.htm"));
    s.Next.Target = tree.At(QStringLiteral("album/sub/next.htm"));
    return album;
}

// Albums whose images fit on one page, as their pages were written before there were several.
Album DefaultOnePage(const AlbumTree& tree)
{
    return SplitStart(tree);
}

Album LinksOnePage(const AlbumTree& tree)
{
    return Split(LinksAlbum(tree));
}

Album BlankRulesOnePage(const AlbumTree& tree)
{
    return Split(BlankRulesAlbum(tree, true, true));
}

// count images on pages of rows by columns, taken in turn from pictures of every kind the
// tests of a cell tell apart (present, missing, empty, a folder, in other folders, names to be
// escaped), with comments that need escaping or are empty; eight kinds against the pages'
// cells put each kind at the start and end of some page. Both blank rules on when blank.
Album MixedPages(const AlbumTree& tree, int rows, int columns, int count, bool blank)
{
    static const char* const pictures[] = {"album/a.gif",   "album/missing.gif", "album/empty.gif",
                                           "album/dir.gif", "album/sub/b.gif",   "album/a%b\"c#d&e?f.gif",
                                           "pics/c.gif",    "pics/写真.jpg"};
    Album album = SplitStart(tree);
    AlbumSettings& s = album.Settings;
    s.Rows = qint16(rows);
    s.Columns = qint16(columns);
    s.BlankEmptyCells = blank;
    s.BlankMissingFiles = blank;
    s.Home.Target = tree.At(QStringLiteral("index.htm"));
    for (int i = 0; i < count; ++i) {
        const QString comment = i % 3 == 2 ? QString() : QStringLiteral("写真 %1 <&>").arg(i);
        AddImage(album, tree.At(QString::fromUtf8(pictures[i % 8])), comment);
    }
    return album;
}

// The pages of an album composed one after the other, each taking up the cursors where the
// page before left them, and encoded as they are written.
std::vector<QByteArray> PagesComposedInTurn(const Album& album, const PageWriter::PhotoViews* views)
{
    const int pages = PageSet::PageCount(album.Settings, album.Images.Count());
    std::vector<QByteArray> contents;
    PageWriter::GridCursors cursors;
    for (int number = 1; number <= pages; ++number) {
        PageWriter::WriteResult error;
        const QString text = PageWriter::ComposeAlbumPage(
            album, PageSet::PagePath(album.Settings.OutputFile, number),
            PageSet::LinksOfPage(album.Settings, number, pages), cursors, &error, views);
        if (!error.Ok())
            return {};
        contents.push_back(TextEncoding::ToCodePage932(text));
    }
    return contents;
}

// A page of an earlier Create: the start every page of the writer has, then text, so that
// whether it is still there shows.
QByteArray EarlierPage(const char* text)
{
    return PageWriter::PageSignature() + text;
}

// Files in the page's folder whose names are those of interrupted replacements.
QStringList PartialFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.quillory-partial")}, QDir::Files | QDir::Hidden);
}

}  // namespace

class TestPageSet : public QObject {
    Q_OBJECT

private slots:
    void pagePath_data();
    void pagePath();
    void pageCount_data();
    void pageCount();
    void writesExpectedPages_data();
    void writesExpectedPages();
    void onePageIsTodaysPage_data();
    void onePageIsTodaysPage();
    void failureBeforePlacingLeavesEveryPage_data();
    void failureBeforePlacingLeavesEveryPage();
    void pagesComposedAtOnceAreThePagesComposedInTurn_data();
    void pagesComposedAtOnceAreThePagesComposedInTurn();
    void firstFailingPageIsNamed_data();
    void firstFailingPageIsNamed();
    void leftoversOfEveryPageAreRemoved();
    void createOverEarlierPagesLeavesThePagesAlone_data();
    void createOverEarlierPagesLeavesThePagesAlone();
    void cancelLeavesEveryPage();
    void pagesOfALongerRunAreNamedNotDeleted();
    void preparedReplacementTouchesNothingUntilCommit();
};

void TestPageSet::pagePath_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the first page is the output file") << "/a/index.htm" << 1 << "/a/index.htm";
    QTest::newRow("number before the extension") << "/a/index.htm" << 2 << "/a/index-2.htm";
    QTest::newRow("many digits") << "/a/index.htm" << 256 << "/a/index-256.htm";
    QTest::newRow("only the last extension") << "/a/my.album.html" << 3 << "/a/my.album-3.html";
    QTest::newRow("no extension") << "/a/index" << 2 << "/a/index-2";
    QTest::newRow("a leading dot is no extension") << "/a/.htm" << 2 << "/a/.htm-2";
    QTest::newRow("a dot in the folder is not the file's") << "/a.b/index" << 2 << "/a.b/index-2";
}

void TestPageSet::pagePath()
{
    QFETCH(QString, first);
    QFETCH(int, number);
    QFETCH(QString, expected);
    QCOMPARE(PageSet::PagePath(first, number), expected);
}

void TestPageSet::pageCount_data()
{
    QTest::addColumn<bool>("split");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("images");
    QTest::addColumn<int>("expected");
    QTest::newRow("off: always one") << false << 2 << 2 << 100 << 1;
    QTest::newRow("no images") << true << 2 << 2 << 0 << 1;
    QTest::newRow("exactly full") << true << 2 << 2 << 4 << 1;
    QTest::newRow("one more than fits") << true << 2 << 2 << 5 << 2;
    QTest::newRow("300 on 6 x 2") << true << 6 << 2 << 300 << 25;
    QTest::newRow("largest list, 16 x 8") << true << 16 << 8 << 32768 << 256;
    QTest::newRow("largest list, 1 x 1") << true << 1 << 1 << 32768 << 32768;
    QTest::newRow("no cells") << true << 0 << 8 << 10 << 1;
}

void TestPageSet::pageCount()
{
    QFETCH(bool, split);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, images);
    QFETCH(int, expected);
    AlbumSettings s;
    s.SplitIntoPages = split;
    s.Rows = qint16(rows);
    s.Columns = qint16(columns);
    QCOMPARE(PageSet::PageCount(s, images), expected);
}

void TestPageSet::writesExpectedPages_data()
{
    QTest::addColumn<AlbumBuilder>("build");
    QTest::addColumn<QString>("expected");
    QTest::newRow("links between the pages only") << &ThreePages << "three-pages";
    QTest::newRow("the user's links at both ends, their images between") << &ThreePagesOwnLinks
                                                                           << "three-pages-own-links";
}

void TestPageSet::writesExpectedPages()
{
    QFETCH(AlbumBuilder, build);
    QFETCH(QString, expected);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    AlbumTree tree;
    QString error;
    QVERIFY2(MakeAlbumTree(root.path(), &tree, &error), qPrintable(error));
    const Album album = build(tree);
    const QString folder = QFileInfo(tree.Page).path() + QLatin1Char('/');

    // Twice: the second Create replaces the pages of the first and starts its cursors anew.
    for (int pass = 1; pass <= 2; ++pass) {
        QString outputPath;
        PageSet::Progress progress;
        const PageSet::Result result = PageSet::WritePages(album, outputPath, &progress);
        QVERIFY2(result.Ok(), qPrintable(result.Message()));
        QCOMPARE(outputPath, tree.Page);
        QCOMPARE(result.Pages, 3);
        QCOMPARE(progress.Done.load(), 6);
        QVERIFY(result.Unlinked.isEmpty());
        const QStringList names{QStringLiteral("page.htm"), QStringLiteral("page-2.htm"), QStringLiteral("page-3.htm")};
        for (int page = 1; page <= 3; ++page) {
            const QString golden = GoldenPagePath(QStringLiteral("%1-%2.htm").arg(expected).arg(page));
            const QByteArray want = ReadFile(golden);
            QVERIFY2(!want.isEmpty(), qPrintable(golden));
            const QString difference = FirstDifference(want, ReadFile(folder + names[page - 1]));
            QVERIFY2(difference.isEmpty(),
                     qPrintable(QStringLiteral("pass %1, page %2: %3").arg(pass).arg(page).arg(difference)));
        }
        QVERIFY(!QFile::exists(folder + QStringLiteral("page-4.htm")));
        QCOMPARE(PartialFiles(folder), QStringList());
    }
}

void TestPageSet::onePageIsTodaysPage_data()
{
    QTest::addColumn<AlbumBuilder>("build");
    QTest::addColumn<QString>("expected");
    QTest::newRow("start settings, no images") << &DefaultOnePage << "default.htm";
    QTest::newRow("the user's links stay as they are") << &LinksOnePage << "links.htm";
    QTest::newRow("a full grid with blank rules") << &BlankRulesOnePage << "blank-rules-missing-files.htm";
}

void TestPageSet::onePageIsTodaysPage()
{
    QFETCH(AlbumBuilder, build);
    QFETCH(QString, expected);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    AlbumTree tree;
    QString error;
    QVERIFY2(MakeAlbumTree(root.path(), &tree, &error), qPrintable(error));
    Album album = build(tree);
    QString outputPath;
    const PageSet::Result result = PageSet::WritePages(album, outputPath);
    QVERIFY2(result.Ok(), qPrintable(result.Message()));
    QCOMPARE(result.Pages, 1);
    const QByteArray page = ReadFile(tree.Page);
    QCOMPARE(FirstDifference(ReadFile(GoldenPagePath(expected)), page), QString());
    QVERIFY(!QFile::exists(PageSet::PagePath(tree.Page, 2)));

    // And the writer of one page, with the option off, writes the same bytes.
    album.Settings.SplitIntoPages = false;
    QVERIFY(PageWriter::WriteAlbumPage(album, outputPath).Ok());
    QCOMPARE(ReadFile(tree.Page), page);
}

void TestPageSet::failureBeforePlacingLeavesEveryPage_data()
{
    QTest::addColumn<QString>("obstacle");  // what stands at page 3's path
    QTest::addColumn<int>("failedPage");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder of the last page's name") << "folder" << 3 << "Is a directory";
    QTest::newRow("a write-protected middle page") << "protected" << 2 << "書き込みが禁止";
    QTest::newRow("a missing image's file test fails in the last page") << "unreadable" << 3 << "";
}

void TestPageSet::failureBeforePlacingLeavesEveryPage()
{
    QFETCH(QString, obstacle);
    QFETCH(int, failedPage);
    QFETCH(QString, reason);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    AlbumTree tree;
    QString error;
    QVERIFY2(MakeAlbumTree(root.path(), &tree, &error), qPrintable(error));
    Album album = ThreePages(tree);
    const QString folder = QFileInfo(tree.Page).path();

    // Pages of an earlier Create stand at the first paths.
    QVERIFY(WriteFile(tree.Page, EarlierPage("earlier page 1\r\n")));
    QVERIFY(WriteFile(PageSet::PagePath(tree.Page, 2), EarlierPage("earlier page 2\r\n")));
    if (obstacle == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(PageSet::PagePath(tree.Page, 3)));
    } else if (obstacle == QLatin1String("protected")) {
        if (::geteuid() == 0)
            QSKIP("root writes through any protection");
        QVERIFY(QFile::setPermissions(PageSet::PagePath(tree.Page, 2), QFileDevice::ReadOwner));
    } else {
        // The last image lies in a folder that cannot be searched: its test fails for a
        // reason other than a missing file.
        if (::geteuid() == 0)
            QSKIP("root searches any folder");
        const QString locked = tree.At(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(locked));
        album.Images.RemoveAt(4);
        AddImage(album, locked + QStringLiteral("/x.gif"), QStringLiteral("x"));
        QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    }
    const auto before = Snapshot(root.path());

    QString outputPath;
    const PageSet::Result result = PageSet::WritePages(album, outputPath);
    QFile::setPermissions(tree.At(QStringLiteral("locked")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QVERIFY(!result.Ok());
    QCOMPARE(result.Page, failedPage);
    QCOMPARE(result.PagesInPlace, 0);
    QCOMPARE(result.Write.Path, PageSet::PagePath(tree.Page, failedPage));
    const QString message = result.Message();
    QVERIFY2(message.contains(QStringLiteral("3 ページ中 %1 ページ目").arg(failedPage)), qPrintable(message));
    QVERIFY2(message.contains(QFileInfo(result.Write.Path).fileName()), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("どのページも以前のまま")), qPrintable(message));
    QCOMPARE(Snapshot(root.path()), before);
    QCOMPARE(PartialFiles(folder), QStringList());
}

void TestPageSet::pagesComposedAtOnceAreThePagesComposedInTurn_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("images");
    QTest::addColumn<bool>("blank");
    QTest::addColumn<bool>("sources");
    QTest::addColumn<int>("threads");  // 0: one for each core
    QTest::addColumn<int>("pages");
    QTest::newRow("2 x 3, blank cells, the list ending inside a page, 4 threads")
        << 2 << 3 << 23 << true << false << 4 << 4;
    QTest::newRow("the same on one thread") << 2 << 3 << 23 << true << false << 1 << 4;
    QTest::newRow("no blank rules, every core") << 2 << 3 << 23 << false << false << 0 << 4;
    QTest::newRow("1 x 1: a page for each image") << 1 << 1 << 9 << true << false << 3 << 9;
    QTest::newRow("the last page full") << 2 << 2 << 16 << true << false << 5 << 4;
    QTest::newRow("more threads than pages") << 3 << 3 << 10 << true << false << 8 << 2;
    QTest::newRow("grid images shown through smaller pictures") << 2 << 3 << 23 << true << true << 4 << 4;
}

void TestPageSet::pagesComposedAtOnceAreThePagesComposedInTurn()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, images);
    QFETCH(bool, blank);
    QFETCH(bool, sources);
    QFETCH(int, threads);
    QFETCH(int, pages);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    AlbumTree tree;
    QString error;
    QVERIFY2(MakeAlbumTree(root.path(), &tree, &error), qPrintable(error));
    const Album album = MixedPages(tree, rows, columns, images, blank);
    PageWriter::PhotoViews shown;
    if (sources) {
        shown.Thumbnails.insert(tree.At(QStringLiteral("album/a.gif")), tree.At(QStringLiteral("pics/c.gif")));
        shown.Thumbnails.insert(tree.At(QStringLiteral("pics/写真.jpg")), tree.At(QStringLiteral("album/sub/b.gif")));
    }
    const auto before = Snapshot(root.path());

    const std::vector<QByteArray> expected = PagesComposedInTurn(album, sources ? &shown : nullptr);
    QCOMPARE(int(expected.size()), pages);

    QString outputPath;
    PageSet::ComposedPages composed;
    PageSet::Progress progress;
    const PageSet::Result result =
        PageSet::ComposePages(album, outputPath, composed, &progress, sources ? &shown : nullptr, threads);
    QVERIFY2(result.Ok(), qPrintable(result.Message()));
    QCOMPARE(result.Pages, pages);
    QCOMPARE(progress.Done.load(), pages);
    QCOMPARE(progress.Total.load(), pages);
    QCOMPARE(composed.Paths.size(), qsizetype(pages));
    QCOMPARE(int(composed.Contents.size()), pages);
    for (int page = 1; page <= pages; ++page) {
        QCOMPARE(composed.Paths[page - 1], PageSet::PagePath(tree.Page, page));
        const QString difference = FirstDifference(expected[size_t(page - 1)], composed.Contents[size_t(page - 1)]);
        QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("page %1: %2").arg(page).arg(difference)));
    }
    QCOMPARE(Snapshot(root.path()), before);  // composing writes nothing
}

void TestPageSet::firstFailingPageIsNamed_data()
{
    // Pages of one row by two columns, ten images: five pages.
    QTest::addColumn<QList<int>>("loops");    // pages whose first image is a link that leads to itself
    QTest::addColumn<QList<int>>("folders");  // pages whose path is a folder
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("failedPage");
    QTest::addColumn<bool>("folderReason");
    QTest::newRow("file tests fail on pages 2 and 4, five threads") << QList<int>{2, 4} << QList<int>{} << 5 << 2
                                                                    << false;
    QTest::newRow("the same on one thread") << QList<int>{2, 4} << QList<int>{} << 1 << 2 << false;
    QTest::newRow("a file test on page 3 before a folder at page 4") << QList<int>{3} << QList<int>{4} << 5 << 3
                                                                     << false;
    QTest::newRow("a folder at page 2 before file tests on 3 and 5") << QList<int>{3, 5} << QList<int>{2} << 3 << 2
                                                                     << true;
    QTest::newRow("only the last page") << QList<int>{5} << QList<int>{} << 0 << 5 << false;
}

void TestPageSet::firstFailingPageIsNamed()
{
    QFETCH(QList<int>, loops);
    QFETCH(QList<int>, folders);
    QFETCH(int, threads);
    QFETCH(int, failedPage);
    QFETCH(bool, folderReason);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    AlbumTree tree;
    QString error;
    QVERIFY2(MakeAlbumTree(root.path(), &tree, &error), qPrintable(error));
    // A file test of a link that leads to itself fails for a reason other than a missing file,
    // for any user.
    const QString loop = tree.At(QStringLiteral("album/loop.gif"));
    QVERIFY(QFile::link(QStringLiteral("loop.gif"), loop));
    Album album = SplitStart(tree);
    album.Settings.Rows = 1;
    album.Settings.Columns = 2;
    for (int i = 0; i < 10; ++i) {
        const bool looping = i % 2 == 0 && loops.contains(i / 2 + 1);
        AddImage(album, looping ? loop : tree.At(QStringLiteral("album/a.gif")), QStringLiteral("%1").arg(i));
    }
    for (int page : folders)
        QVERIFY(QDir().mkpath(PageSet::PagePath(tree.Page, page)));
    const auto before = Snapshot(root.path());

    QString outputPath;
    PageSet::ComposedPages composed;
    const PageSet::Result result = PageSet::ComposePages(album, outputPath, composed, nullptr, nullptr, threads);
    QVERIFY(!result.Ok());
    QVERIFY(!result.Cancelled);
    QCOMPARE(result.Pages, 5);
    QCOMPARE(result.Page, failedPage);
    QCOMPARE(result.Write.Path, PageSet::PagePath(tree.Page, failedPage));
    const QString message = result.Message();
    QVERIFY2(message.contains(QStringLiteral("5 ページ中 %1 ページ目").arg(failedPage)), qPrintable(message));
    const QString reason = folderReason ? QStringLiteral("Is a directory") : QString::fromLocal8Bit(std::strerror(ELOOP));
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("どのページも以前のまま")), qPrintable(message));
    QCOMPARE(Snapshot(root.path()), before);

    // A Create stops at the same page, with every path as it was.
    const PageSet::Result written = PageSet::WritePages(album, outputPath);
    QCOMPARE(written.Page, failedPage);
    QCOMPARE(written.Message(), message);
    QCOMPARE(Snapshot(root.path()), before);
}

void TestPageSet::leftoversOfEveryPageAreRemoved()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    AlbumTree tree;
    QString error;
    QVERIFY2(MakeAlbumTree(root.path(), &tree, &error), qPrintable(error));
    const Album album = ThreePages(tree);
    const QString folder = QFileInfo(tree.Page).path() + QLatin1Char('/');

    // What interrupted Creates left beside each of the three pages, with a start of a page.
    const QByteArray start = "<html>\r\n\r\n";
    QStringList removed;
    for (int page = 1; page <= 3; ++page) {
        const QString name = Files::PartialFileName(QFileInfo(PageSet::PagePath(tree.Page, page)).fileName(),
                                                    0x1234abc0u + quint32(page));
        QVERIFY(WriteFile(folder + name, start));
        removed << name;
    }
    // And what stays: a leftover of a page this Create does not write, the user's own notes
    // under the pattern, and the file of a Create that is still running (it holds a lock).
    const QString fourth = Files::PartialFileName(QStringLiteral("page-4.htm"), 0x00000004u);
    const QString notes = Files::PartialFileName(QStringLiteral("page-2.htm"), 0x0000000au);
    const QString running = Files::PartialFileName(QStringLiteral("page-3.htm"), 0x0000000bu);
    QVERIFY(WriteFile(folder + fourth, start));
    QVERIFY(WriteFile(folder + notes, "my notes\n"));
    QVERIFY(WriteFile(folder + running, start));
    const int lock = ::open(QFile::encodeName(folder + running).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(lock >= 0);
    QCOMPARE(::flock(lock, LOCK_EX), 0);

    QString outputPath;
    const PageSet::Result result = PageSet::WritePages(album, outputPath);
    ::close(lock);
    QVERIFY2(result.Ok(), qPrintable(result.Message()));
    QStringList kept = PartialFiles(folder);
    kept.sort();
    QStringList expected{fourth, notes, running};
    expected.sort();
    QCOMPARE(kept, expected);
    QCOMPARE(ReadFile(folder + notes), QByteArray("my notes\n"));
    QVERIFY(ReadFile(PageSet::PagePath(tree.Page, 3)).startsWith("<html>\r\n"));
}

// A Create over the pages of an earlier one: every page is the new one, and nothing else of
// the writer's stays beside them (no new file, no earlier page under a second name, no
// journal), however many pages there are.
void TestPageSet::createOverEarlierPagesLeavesThePagesAlone_data()
{
    QTest::addColumn<int>("pages");
    QTest::newRow("two pages") << 2;
    QTest::newRow("nine pages, the earlier ones put away on two threads") << 9;
    QTest::newRow("140 pages, more than there are threads to put them away") << 140;
}

void TestPageSet::createOverEarlierPagesLeavesThePagesAlone()
{
    QFETCH(int, pages);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    AlbumTree tree;
    QString error;
    QVERIFY2(MakeAlbumTree(root.path(), &tree, &error), qPrintable(error));
    Album album = MixedPages(tree, 1, 2, 2 * pages, false);
    const QString folder = QFileInfo(tree.Page).path();
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

    QString outputPath;
    album.Settings.PageTitle = QStringLiteral("earlier");
    QVERIFY(PageSet::WritePages(album, outputPath).Ok());
    album.Settings.PageTitle = QStringLiteral("later");
    const PageSet::Result result = PageSet::WritePages(album, outputPath);
    QVERIFY2(result.Ok(), qPrintable(result.Message()));
    QCOMPARE(result.Pages, pages);

    QStringList expected = before;
    for (int number = 1; number <= pages; ++number) {
        const QString page = PageSet::PagePath(tree.Page, number);
        QVERIFY2(ReadFile(page).contains("later") && !ReadFile(page).contains("earlier"), qPrintable(page));
        expected << QFileInfo(page).fileName();
    }
    expected.sort();
    QStringList found = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    found.sort();
    QCOMPARE(found, expected);
}

void TestPageSet::cancelLeavesEveryPage()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    AlbumTree tree;
    QString error;
    QVERIFY2(MakeAlbumTree(root.path(), &tree, &error), qPrintable(error));
    const Album album = ThreePages(tree);
    QVERIFY(WriteFile(tree.Page, EarlierPage("earlier page 1\r\n")));
    const auto before = Snapshot(root.path());

    PageSet::Progress progress;
    progress.Cancel = true;
    QString outputPath;
    const PageSet::Result result = PageSet::WritePages(album, outputPath, &progress);
    QVERIFY(result.Cancelled);
    QVERIFY(!result.Ok());
    QCOMPARE(Snapshot(root.path()), before);

    // Prepared and then given up: the temporary files go, the paths keep what they had.
    PageSet::PreparedPages prepared;
    PageSet::Progress running;
    QVERIFY(PageSet::PreparePages(album, outputPath, prepared, &running).Ok());
    QCOMPARE(prepared.Paths.size(), 3);
    QCOMPARE(ReadFile(tree.Page), EarlierPage("earlier page 1\r\n"));
    QVERIFY(!QFile::exists(PageSet::PagePath(tree.Page, 2)));
    prepared = PageSet::PreparedPages();
    QCOMPARE(Snapshot(root.path()), before);
}

void TestPageSet::pagesOfALongerRunAreNamedNotDeleted()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    AlbumTree tree;
    QString error;
    QVERIFY2(MakeAlbumTree(root.path(), &tree, &error), qPrintable(error));
    Album album = ThreePages(tree);
    album.Settings.Columns = 1;  // five pages
    QString outputPath;
    QVERIFY(PageSet::WritePages(album, outputPath).Ok());
    // A file of the user's own that happens to have a page's name is not the writer's.
    const QString own = PageSet::PagePath(tree.Page, 9);
    QVERIFY(WriteFile(own, "<html><body>mine</body></html>\r\n"));

    album.Settings.Columns = 2;  // now three
    const QByteArray fourth = ReadFile(PageSet::PagePath(tree.Page, 4));
    const PageSet::Result result = PageSet::WritePages(album, outputPath);
    QVERIFY2(result.Ok(), qPrintable(result.Message()));
    QCOMPARE(result.Unlinked,
             QStringList({PageSet::PagePath(tree.Page, 4), PageSet::PagePath(tree.Page, 5)}));
    QCOMPARE(ReadFile(PageSet::PagePath(tree.Page, 4)), fourth);
    QVERIFY(QFile::exists(PageSet::PagePath(tree.Page, 5)));
    QVERIFY(QFile::exists(own));
    const QString message = result.UnlinkedMessage();
    QVERIFY2(message.contains(QStringLiteral("page-4.htm")) && message.contains(QStringLiteral("page-5.htm"))
                 && !message.contains(QStringLiteral("page-9.htm")),
             qPrintable(message));
    // The last page no longer leads to the fourth.
    QVERIFY(!ReadFile(PageSet::PagePath(tree.Page, 3)).contains("page-4.htm"));
}

void TestPageSet::preparedReplacementTouchesNothingUntilCommit()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString a = root.filePath(QStringLiteral("a.htm"));
    const QString b = root.filePath(QStringLiteral("b.htm"));
    QVERIFY(WriteFile(a, "old a"));
    const auto before = Snapshot(root.path());

    {
        Files::PreparedReplacement left;
        QVERIFY(left.Prepare(a, "new a", "new", Files::Existing::AnyRegular).Ok());
        QVERIFY(left.IsPrepared());
        QCOMPARE(ReadFile(a), QByteArray("old a"));
    }
    QCOMPARE(Snapshot(root.path()), before);

    std::vector<Files::PreparedReplacement> both(2);
    QVERIFY(both[0].Prepare(a, "new a", "new", Files::Existing::AnyRegular).Ok());
    QVERIFY(both[1].Prepare(b, "new b", "new", Files::Existing::AnyRegular).Ok());
    // Only the temporary files beside them are new.
    auto prepared = Snapshot(root.path());
    QCOMPARE(PartialFiles(root.path()).size(), 2);
    for (const QString& name : PartialFiles(root.path()))
        prepared.remove(name);
    QCOMPARE(prepared, before);
    qsizetype failed = -1;
    QVERIFY(Files::CommitReplacements(both, &failed).Ok());
    QCOMPARE(failed, qsizetype(-1));
    QCOMPARE(ReadFile(a), QByteArray("new a"));
    QCOMPARE(ReadFile(b), QByteArray("new b"));
    QVERIFY(!both[0].IsPrepared());
    QCOMPARE(PartialFiles(root.path()), QStringList());
}

QTEST_GUILESS_MAIN(TestPageSet)
#include "tst_pageset.moc"
