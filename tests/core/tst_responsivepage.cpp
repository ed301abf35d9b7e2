// The responsive page, byte for byte: each album is composed in a fresh folder tree as a Create
// composes it (every page, with the cells decided once) and compared with its expected pages
// in tests/data/pages/responsive; and what decides a cell, and what a photo page holds.

#include "core/AlbumDefaults.h"
#include "core/PageSet.h"
#include "core/PathHelpers.h"
#include "core/PhotoPages.h"
#include "core/ResponsivePage.h"

#include "pagewriter_support.h"

#include <QTemporaryDir>
#include <QTest>

using namespace PageWriterTestSupport;

namespace {

using AlbumBuilder = Album (*)(const AlbumTree&, PageWriter::PhotoViews*);

QString ResponsiveGolden(const QString& name)
{
    return GoldenPagePath(QStringLiteral("responsive/") + name);
}

Album Responsive(const AlbumTree& tree)
{
    Album album = StartAlbum(tree);
    album.Settings.Style = PageStyle::Responsive;
    return album;
}

Album DefaultAlbum(const AlbumTree& tree, PageWriter::PhotoViews*)
{
    return Responsive(tree);
}

// Every field of both heading styles, both illustrations, a background image, the three links
// with and without images, and texts that need their escapes.
Album HeadingsLinksBackground(const AlbumTree& tree, PageWriter::PhotoViews*)
{
    Album album = Responsive(tree);
    AlbumSettings& s = album.Settings;
    s.PageTitle = QStringLiteral("夏の <i>アルバム</i> & \"2026\"");
    s.Rows = 1;
    s.Columns = 2;
    s.CellSpacing = 3;
    s.CellPadding = 4;
    s.Border = 2;
    s.BackgroundColor = Rgb{0x33, 0x66, 0x99};
    s.UseBackgroundImage = true;
    s.BackgroundImage = tree.At(QStringLiteral("pics/tile #1.gif"));
    s.Upper = {true, HorizontalAlign::Left, QStringLiteral("ようこそ<br>二行目\r\nそして"), IllustrationPlacement::Above,
               tree.At(QStringLiteral("album/sub/b.gif"))};
    s.Lower = {true, HorizontalAlign::Right, QStringLiteral("またね\r\n"), IllustrationPlacement::Below,
               tree.At(QStringLiteral("pics/c.gif"))};
    s.CommentAlign = HorizontalAlign::Right;
    s.CommentVAlign = VerticalAlign::Bottom;
    s.Previous = {tree.At(QStringLiteral("pics/prev.htm")), tree.At(QStringLiteral("pics/c.gif"))};
    s.Home = {QStringLiteral("https://example.com/?a=1&b=\"2\""), QString()};
    s.Next = {tree.At(QStringLiteral("album/次の ページ.htm")), QString()};
    album.Styles[0] = {QStringLiteral("ＭＳ Ｐゴシック \"太\""), 6, Rgb{0xFF, 0, 0}, true, true, Rgb{0, 0x80, 0xFF}, true};
    album.Styles[1] = {QString(), 0, Rgb{1, 2, 3}, false, false, Rgb{4, 5, 6}, false};
    AddImage(album, tree.At(QStringLiteral("album/a.gif")), QStringLiteral("a & b"));
    return album;
}

// The grid: photos of their own shapes, one with thumbnails of both sizes and one with only
// the larger, comments with markup and line breaks, one without a comment, a missing file
// blanked, an entry without a path, and more entries than the first row.
Album GridCells(const AlbumTree& tree, PageWriter::PhotoViews* views)
{
    Album album = Responsive(tree);
    AlbumSettings& s = album.Settings;
    s.Rows = 3;
    s.Columns = 3;
    s.ImageWidth = 160;
    s.ImageHeight = 120;
    s.BlankMissingFiles = true;
    s.MakeThumbnails = true;
    const QString a = tree.At(QStringLiteral("album/a.gif"));
    const QString b = tree.At(QStringLiteral("album/sub/b.gif"));
    const QString c = tree.At(QStringLiteral("pics/c.gif"));
    const QString photo = tree.At(QStringLiteral("pics/写真.jpg"));
    const QString odd = tree.At(QStringLiteral("album/a%b\"c#d&e?f.gif"));
    AddImage(album, a, QStringLiteral("横長 <b>海</b>"));
    AddImage(album, b, QStringLiteral("縦長\r\n二行目"));
    AddImage(album, photo, QString());
    AddImage(album, tree.At(QStringLiteral("album/missing.gif")), QStringLiteral("ないファイル"));
    AddImage(album, QString(), QStringLiteral("画像なし"));
    AddImage(album, odd, QStringLiteral("a%b\"c#d&e?f.gif"));
    AddImage(album, a, QStringLiteral("同じ写真をもう一度"));
    views->Shapes.insert(a, QSize(800, 600));
    views->Shapes.insert(b, QSize(600, 900));
    views->Shapes.insert(photo, QSize(500, 500));
    views->Shapes.insert(c, QSize(1200, 300));  // not on the page
    views->Thumbnails.insert(a, tree.At(QStringLiteral("album/page_thumbs/a-2x.jpg")));
    views->Thumbnails1x.insert(a, tree.At(QStringLiteral("album/page_thumbs/a-1x.jpg")));
    views->Thumbnails.insert(b, tree.At(QStringLiteral("album/page_thumbs/b-2x.jpg")));
    return album;
}

// Five entries on pages of two: three pages, the album's own links at the ends, images on the
// links between the pages.
Album ThreePages(const AlbumTree& tree, PageWriter::PhotoViews*)
{
    Album album = Responsive(tree);
    AlbumSettings& s = album.Settings;
    s.SplitIntoPages = true;
    s.PageTitle = QStringLiteral("旅");
    s.Rows = 1;
    s.Columns = 2;
    s.ImageWidth = 40;
    s.ImageHeight = 30;
    s.Upper.WriteText = false;
    s.Previous = {tree.At(QStringLiteral("pics/prev.htm")), tree.At(QStringLiteral("pics/c.gif"))};
    s.Home.Target = tree.At(QStringLiteral("index.htm"));
    s.Next.Image = tree.At(QStringLiteral("album/sub/b.gif"));
    AddImage(album, tree.At(QStringLiteral("album/a.gif")), QStringLiteral("一"));
    AddImage(album, tree.At(QStringLiteral("pics/c.gif")), QStringLiteral("二"));
    AddImage(album, tree.At(QStringLiteral("album/sub/b.gif")), QStringLiteral("三"));
    AddImage(album, tree.At(QStringLiteral("album/a.gif")), QStringLiteral("四"));
    AddImage(album, tree.At(QStringLiteral("pics/写真.jpg")), QStringLiteral("五"));
    return album;
}

}  // namespace

Q_DECLARE_METATYPE(AlbumBuilder)

class TestResponsivePage : public QObject {
    Q_OBJECT

private slots:
    void init();
    void composesExpectedPages_data();
    void composesExpectedPages();
    void blankRulesDecideTheCells_data();
    void blankRulesDecideTheCells();
    void photoPageShowsThePhotoBetweenItsNeighbours();
    void pagesOfEitherStyleAreThePrograms();

private:
    std::unique_ptr<QTemporaryDir> m_root;
    AlbumTree m_tree;
};

void TestResponsivePage::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QString error;
    QVERIFY2(MakeAlbumTree(m_root->path(), &m_tree, &error), qPrintable(error));
}

void TestResponsivePage::composesExpectedPages_data()
{
    QTest::addColumn<AlbumBuilder>("build");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("start settings, no images") << &DefaultAlbum << QStringList{"default.htm"};
    QTest::newRow("heading styles, illustrations, background image, links")
        << &HeadingsLinksBackground << QStringList{"headings-links-background.htm"};
    QTest::newRow("grid: shapes, thumbnails, comments, blank and empty cells")
        << &GridCells << QStringList{"grid.htm"};
    QTest::newRow("three pages: numbers, links between them, own links at the ends")
        << &ThreePages << QStringList{"three-pages-1.htm", "three-pages-2.htm", "three-pages-3.htm"};
}

void TestResponsivePage::composesExpectedPages()
{
    QFETCH(AlbumBuilder, build);
    QFETCH(QStringList, expected);
    PageWriter::PhotoViews views;
    const Album album = build(m_tree, &views);

    QString outputPath;
    PageSet::ComposedPages composed;
    const PageSet::Result result = PageSet::ComposePages(album, outputPath, composed, nullptr, &views);
    QVERIFY2(result.Ok(), qPrintable(result.Message()));
    QCOMPARE(composed.Paths.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QByteArray golden = ReadFile(ResponsiveGolden(expected[i]));
        QVERIFY2(!golden.isEmpty(), qPrintable(ResponsiveGolden(expected[i])));
        const QString difference = FirstDifference(golden, composed.Contents[size_t(i)]);
        QVERIFY2(difference.isEmpty(), qPrintable(expected[i] + QStringLiteral(": ") + difference));
    }
}

void TestResponsivePage::blankRulesDecideTheCells_data()
{
    // The entries of BlankRulesAlbum, then one without a path: a missing file, a present one,
    // one of 0 bytes, a folder, one in sub/, none.
    QTest::addColumn<bool>("blankEmptyCells");
    QTest::addColumn<bool>("blankMissingFiles");
    QTest::addColumn<QList<bool>>("pictures");
    QTest::newRow("both rules off: every file is shown, found or not")
        << false << false << QList<bool>{true, true, true, true, true, false};
    QTest::newRow("empty cells blanked: the same, an entry without a path shows nothing either way")
        << true << false << QList<bool>{true, true, true, true, true, false};
    QTest::newRow("missing files blanked: a missing, an empty file and a folder show nothing")
        << false << true << QList<bool>{false, true, false, false, true, false};
}

void TestResponsivePage::blankRulesDecideTheCells()
{
    QFETCH(bool, blankEmptyCells);
    QFETCH(bool, blankMissingFiles);
    QFETCH(QList<bool>, pictures);
    Album album = BlankRulesAlbum(m_tree, blankEmptyCells, blankMissingFiles);
    album.Settings.Style = PageStyle::Responsive;
    AddImage(album, QString(), QStringLiteral("none"));
    std::vector<ResponsivePage::Cell> cells;
    QVERIFY(ResponsivePage::DecideCells(album, &cells));
    QCOMPARE(int(cells.size()), pictures.size());
    QStringList named;
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        QCOMPARE(cells[size_t(i)].Picture, pictures[i]);
        // Every picture, and only a picture, has a photo page.
        QCOMPARE(cells[size_t(i)].PhotoPage.isEmpty(), !pictures[i]);
        if (pictures[i])
            named << album.Images[int(i)].Path;
    }
    const QStringList names = PhotoPages::NamesFor(named);
    qsizetype k = 0;
    for (const ResponsivePage::Cell& cell : cells) {
        if (cell.Picture)
            QCOMPARE(cell.PhotoPage, names[k++]);
    }
}

// A photo page: the photo at its own size, its comment, and links to the pictures before and
// after it (not to blank cells) and to its place on the album page it is on.
void TestResponsivePage::photoPageShowsThePhotoBetweenItsNeighbours()
{
    PageWriter::PhotoViews views;
    const Album album = ThreePages(m_tree, &views);
    std::vector<ResponsivePage::Cell> cells;
    QVERIFY(ResponsivePage::DecideCells(album, &cells));
    views.Shapes.insert(album.Images[2].Path, QSize(600, 900));
    const QByteArray page = ResponsivePage::Encoded(PhotoPages::ComposePhotoPage(album, cells, 2, 1, 3, &views));
    const QByteArray golden = ReadFile(ResponsiveGolden(QStringLiteral("photo-page.html")));
    QVERIFY(!golden.isEmpty());
    const QString difference = FirstDifference(golden, page);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // At the ends of the list, no link leads past them.
    const QString first = PhotoPages::ComposePhotoPage(album, cells, 0, -1, 1);
    QVERIFY(!first.contains(QStringLiteral("rel=\"prev\"")));
    QVERIFY(first.contains(QStringLiteral("<a rel=\"next\" href=\"c.html\">")));
    QVERIFY(first.contains(QStringLiteral("href=\"../page.htm#p1\"")));
    QVERIFY(!first.contains(QStringLiteral(" width=")));  // no shape known: the photo's own size
    const QString last = PhotoPages::ComposePhotoPage(album, cells, 4, 3, -1);
    QVERIFY(!last.contains(QStringLiteral("rel=\"next\"")));
    QVERIFY(last.contains(QStringLiteral("href=\"../page-3.htm#p1\"")));
}

// A page of either style, or the start of one, is what the file replacement takes as the
// program's own: a Create of one style replaces a page of the other.
void TestResponsivePage::pagesOfEitherStyleAreThePrograms()
{
    const Files::Signature own = PageWriter::OwnPageSignature();
    const QByteArray responsive = ResponsivePage::Signature();
    const QByteArray classic = PageWriter::PageSignature();
    QVERIFY(own.Begins(responsive + "<title>"));
    QVERIFY(own.Begins(classic + "    x\r\n"));
    QVERIFY(!own.Begins("<!DOCTYPE html>\r\n<html>\r\n"));
    QVERIFY(!own.Begins(responsive.left(responsive.size() - 1)));
    // Cut short while written: a start of either is a leftover; anything else is not.
    QVERIFY(own.IsLeftover(responsive.left(20), 20));
    QVERIFY(own.IsLeftover(classic.left(7), 7));
    QVERIFY(!own.IsLeftover("<!DOCTYPE html>\r\n<body>", 23));
    QVERIFY(responsive.startsWith("<!DOCTYPE html>\r\n"));
    QVERIFY(responsive.contains("<meta name=\"generator\" content=\"Quillory\">"));
}

QTEST_GUILESS_MAIN(TestResponsivePage)
#include "tst_responsivepage.moc"
