// Writing an album's pages, opening them and writing again gives the same bytes, for both page
// styles, on one page and on several, opened from any of them; a page of the responsive style
// gives its album back whole. A responsive page changed by hand is refused with the first line
// that does not fit.

#include "core/AlbumDefaults.h"
#include "core/PageReader.h"
#include "core/PageSet.h"
#include "core/PathHelpers.h"
#include "core/ResponsivePage.h"

#include "pagereader_support.h"
#include "pagewriter_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace PageWriterTestSupport;
using namespace PageReaderTestSupport;

namespace {

using Build = std::function<Album(const Place&, PageWriter::PhotoViews*)>;

// The common start of the albums below: a grid of two rows by two columns, four cells in all, with
// the output file in the folder made for the test. The builders then change just what they are
// about, and some rely on the two rows or two columns they leave alone.
Album Base(const Place& place)
{
    Album album = AlbumDefaults::StartAlbum(place.Tree.Page);
    album.Settings.Rows = 2;
    album.Settings.Columns = 2;
    album.Settings.Lower.Text = QStringLiteral("GoodBye");  // the final line break is on no page
    return album;
}

// Takes a views pointer it has no use for, because all builders share the one signature that the
// data table stores.
Album StartValues(const Place& place, PageWriter::PhotoViews*)
{
    return Base(place);
}

// Every field of both heading styles, both illustrations and the background image.
Album HeadingsAndBackground(const Place& place, PageWriter::PhotoViews*)
{
    Album album = Base(place);
    AlbumSettings& s = album.Settings;
    // Markup, an ampersand and Japanese text in one title show whether escaping survives the way
    // back. The refusal test edits the end of this title as it stands on the page, so a change
    // here needs one there.
    s.PageTitle = QStringLiteral("夏 <i>2026</i> & 海");
    s.BackgroundColor = Rgb{0x12, 0x34, 0x56};
    s.UseBackgroundImage = true;
    s.BackgroundImage = place.At(QStringLiteral("pics/c.gif"));
    // Three different numbers, so that a reader that took one of them for another would not go
    // unnoticed.
    s.CellSpacing = 2;
    s.CellPadding = 3;
    s.Border = 1;
    s.Upper = {true, HorizontalAlign::Right, QStringLiteral("ようこそ\r\n二行目"), IllustrationPlacement::Below,
               place.At(QStringLiteral("album/a.gif"))};
    s.Lower = {true, HorizontalAlign::Left, QStringLiteral("またね"), IllustrationPlacement::Above,
               place.At(QStringLiteral("pics/c.gif"))};
    // Filled by position: neighbouring members of the same type can be swapped without a complaint
    // from the compiler. The two styles differ in size, colours and some of the flags, so mixing
    // them up shows as well.
    album.Styles[0] = {QStringLiteral("IPAGothic"), 7, Rgb{0xFF, 0, 0}, true, true, Rgb{0, 0x80, 0xFF}, true};
    album.Styles[1] = {QStringLiteral("ＭＳ 明朝"), 2, Rgb{0, 0, 0x80}, true, false, Rgb(), false};
    // The tags matter: the alternative text of this photo is the comment without them, 一枚目 海,
    // which the refusal test looks for. It also looks for 二枚目 of the next entry.
    Add(album, place.At(QStringLiteral("album/a.gif")), QStringLiteral("一枚目 <b>海</b>"));
    Add(album, place.At(QStringLiteral("pics/写真.jpg")), QStringLiteral("二枚目\r\n二行目"));
    return album;
}

// The three links, shown as images and as texts, one of them a web address.
Album Links(const Place& place, PageWriter::PhotoViews*)
{
    Album album = Base(place);
    AlbumSettings& s = album.Settings;
    s.Upper.Align = HorizontalAlign::Left;
    // The page lies in the album folder, so the targets are one above it, a web address, and one
    // beside it whose name has a space. An empty image makes a link show as text.
    s.Previous = {place.At(QStringLiteral("prev.htm")), place.At(QStringLiteral("album/sub/b.gif"))};
    s.Home = {QStringLiteral("https://example.com/home?a=1&b=2"), QString()};
    s.Next = {place.At(QStringLiteral("album/next page.htm")), place.At(QStringLiteral("pics/c.gif"))};
    Add(album, place.At(QStringLiteral("album/a.gif")), QStringLiteral("a"));
    return album;
}

// A missing file, an empty one and a folder among present ones, with missing files blanked.
Album MissingFilesBlanked(const Place& place, PageWriter::PhotoViews*)
{
    Album album = Base(place);
    // Two rows of three columns give six cells for four entries, so two cells have no entry at
    // all, besides those whose file cannot be shown.
    album.Settings.Columns = 3;
    album.Settings.BlankMissingFiles = true;
    Add(album, place.At(QStringLiteral("album/a.gif")), QStringLiteral("a"));
    Add(album, place.At(QStringLiteral("album/missing.gif")), QStringLiteral("ない"));
    Add(album, place.At(QStringLiteral("album/sub/b.gif")), QStringLiteral("b"));
    Add(album, place.At(QStringLiteral("album/empty.gif")), QStringLiteral("空"));
    return album;
}

// Both rules off: every entry is written, with a missing file among them.
Album BlankRulesOff(const Place& place, PageWriter::PhotoViews*)
{
    Album album = Base(place);
    album.Settings.BlankEmptyCells = false;
    Add(album, place.At(QStringLiteral("album/missing.gif")), QStringLiteral("ない"));
    Add(album, place.At(QStringLiteral("pics/c.gif")), QStringLiteral("c"));
    return album;
}

// Thumbnails in the page's thumbnail folder in place of the photos, of both sizes for the
// responsive page.
Album Thumbnails(const Place& place, PageWriter::PhotoViews* views)
{
    Album album = Base(place);
    album.Settings.MakeThumbnails = true;
    // The views are looked up by the photo's path, so the same strings serve as the entry's path
    // and as the key.
    const QString a = place.At(QStringLiteral("album/a.gif"));
    const QString c = place.At(QStringLiteral("pics/c.gif"));
    Add(album, a, QStringLiteral("a"));
    Add(album, c, QStringLiteral("c"));
    Add(album, place.At(QStringLiteral("album/sub/b.gif")), QStringLiteral("b: no thumbnail"));
    // Three cases side by side: a has a thumbnail of both sizes, c has just the one, and b has
    // none.
    views->Thumbnails.insert(a, place.At(QStringLiteral("album/page_thumbs/a.jpg")));
    views->Thumbnails1x.insert(a, place.At(QStringLiteral("album/page_thumbs/a-small.jpg")));
    views->Thumbnails.insert(c, place.At(QStringLiteral("album/page_thumbs/c.png")));
    return album;
}

// Photos in their own shapes inside the box (the classic page keeping their aspect).
Album Shapes(const Place& place, PageWriter::PhotoViews* views)
{
    Album album = Base(place);
    album.Settings.KeepAspect = true;
    album.Settings.ImageWidth = 160;
    album.Settings.ImageHeight = 120;
    const QString a = place.At(QStringLiteral("album/a.gif"));
    const QString b = place.At(QStringLiteral("album/sub/b.gif"));
    Add(album, a, QStringLiteral("wide"));
    Add(album, b, QStringLiteral("tall"));
    Add(album, a, QStringLiteral("wide again"));
    // The shapes are given here, not measured from the picture files. In the box of 160 by 120, a
    // shape of 1200 by 300 fits as 160 by 40, and one of 300 by 1200 as 30 by 120.
    views->Shapes.insert(a, QSize(1200, 300));
    views->Shapes.insert(b, QSize(300, 1200));
    return album;
}

// Seven entries on pages of two: four pages, the album's own links at the ends.
Album FourPages(const Place& place, PageWriter::PhotoViews*)
{
    Album album = Base(place);
    AlbumSettings& s = album.Settings;
    s.SplitIntoPages = true;
    // With the two columns from Base a page holds two entries, so seven entries fill three pages
    // and leave one entry for the fourth. The test of the missing page counts on this division.
    s.Rows = 1;
    s.Previous = {place.At(QStringLiteral("pics/prev.htm")), place.At(QStringLiteral("pics/c.gif"))};
    s.Home.Target = place.At(QStringLiteral("index.htm"));
    s.Next = {place.At(QStringLiteral("album/sub/next.htm")), QString()};
    const char* pictures[] = {"album/a.gif", "pics/c.gif", "album/sub/b.gif", "pics/写真.jpg"};
    // The four pictures come round again from the fifth entry on. The numbered comments keep
    // entries with the same picture apart, so a wrong order would show.
    for (int i = 0; i < 7; ++i)
        Add(album, place.At(QString::fromUtf8(pictures[i % 4])), QStringLiteral("写真 %1").arg(i + 1));
    return album;
}

}  // namespace

// Test data columns pass through Qt's metatype system, which has to know these types. The macro
// specializes a template in the global namespace and so has to stand outside the unnamed one.
Q_DECLARE_METATYPE(Build)
Q_DECLARE_METATYPE(PageStyle)

class TestPageRoundTrip : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writtenReadAndWrittenAgainIsTheSame_data();
    void writtenReadAndWrittenAgainIsTheSame();
    void pagesChangedByHandAreRefused_data();
    void pagesChangedByHandAreRefused();
    void aMissingLaterPageEndsTheAlbumWithANote();

private:
    // Composes every page of album as a Create does and writes them; false on failure.
    bool WritePages(const Album& album, const PageWriter::PhotoViews& views, QList<QByteArray>* pages);

    // Held through a pointer because the folder lasts for one row of test data, while the one test
    // object serves them all.
    std::unique_ptr<QTemporaryDir> m_root;
    Place m_place;
};

// Qt Test calls this before each row of data, so no row finds pages that another one wrote. If it
// fails, the test function is not run for that row.
void TestPageRoundTrip::init()
{
    QString error;
    QVERIFY2(MakePlace(&m_root, &m_place, &error), qPrintable(error));
}

void TestPageRoundTrip::cleanup()
{
    RemovePlace(&m_root);
}

// Composes the whole album in memory before the first file is written, so a failure to compose
// leaves the folder as it was. On success pages holds the bytes of page 1, page 2 and so on, in
// that order.
bool TestPageRoundTrip::WritePages(const Album& album, const PageWriter::PhotoViews& views, QList<QByteArray>* pages)
{
    QString outputPath;
    PageSet::ComposedPages composed;
    if (!PageSet::ComposePages(album, outputPath, composed, nullptr, &views).Ok())
        return false;
    pages->clear();
    for (qsizetype i = 0; i < composed.Paths.size(); ++i) {
        // Paths and Contents run in step: index 0 is page 1, the output file itself.
        if (!WriteFile(composed.Paths[i], composed.Contents[size_t(i)]))
            return false;
        *pages << composed.Contents[size_t(i)];
    }
    return true;
}

void TestPageRoundTrip::writtenReadAndWrittenAgainIsTheSame_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<PageStyle>("style");
    const struct {
        const char* Name;
        Build Make;
    } albums[] = {
        {"start values", &StartValues},
        {"heading styles, illustrations, background image", &HeadingsAndBackground},
        {"links as images and texts, a web address", &Links},
        {"missing files blanked", &MissingFilesBlanked},
        {"blank rules off", &BlankRulesOff},
        {"thumbnails", &Thumbnails},
        {"photos in their own shapes", &Shapes},
        {"four pages", &FourPages},
    };
    // Eight albums in two styles make sixteen rows, with the style first in the row's name.
    for (const auto& album : albums) {
        QTest::addRow("classic: %s", album.Name) << album.Make << PageStyle::Classic;
        QTest::addRow("responsive: %s", album.Name) << album.Make << PageStyle::Responsive;
    }
}

void TestPageRoundTrip::writtenReadAndWrittenAgainIsTheSame()
{
    QFETCH(Build, build);
    QFETCH(PageStyle, style);
    PageWriter::PhotoViews views;
    Album album = build(m_place, &views);
    album.Settings.Style = style;
    // Shapes turns this option on. Left on, it could not come back from a responsive page, and the
    // comparison of whole albums below would fail.
    if (style == PageStyle::Responsive)
        album.Settings.KeepAspect = false;  // the classic page's option, which this one does not show
    QList<QByteArray> pages;
    QVERIFY(WritePages(album, views, &pages));
    QVERIFY(!pages.isEmpty());
    // Checked both ways: a responsive page has to begin with the signature, and a classic one must
    // not.
    QCOMPARE(ResponsivePage::Signature() == pages.front().left(ResponsivePage::Signature().size()),
             style == PageStyle::Responsive);

    // Opened from each of its pages, the album is the same, and so are its pages.
    for (int opened = 1; opened <= pages.size(); ++opened) {
        const PageReader::ReadResult read = PageReader::Read(PageSet::PagePath(m_place.Tree.Page, opened));
        QVERIFY2(read.Ok, qPrintable(read.Problem));
        QCOMPARE(read.Value.Settings.Style, style);
        // Whichever page was opened, the album belongs to its first page: opening page 3 must not
        // make that one the output file.
        QCOMPARE(read.Value.Settings.OutputFile, m_place.Tree.Page);
        if (style == PageStyle::Responsive) {
            const QString difference = AlbumDifference(album, read.Value);
            QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("opened page %1: %2").arg(opened).arg(difference)));
            // The difference above gives a readable reason; this equality also catches a field
            // that it might not look at.
            QVERIFY(read.Value == album);
        }
        QString outputPath;
        PageSet::ComposedPages again;
        // The views found by the reader go back to the writer, since thumbnails and photo shapes
        // are kept outside the album and the pages could not come out the same without them.
        QVERIFY(PageSet::ComposePages(read.Value, outputPath, again, nullptr, &read.Views).Ok());
        // Ends the test on a different number of pages, which keeps the index into Contents below
        // in range.
        QCOMPARE(again.Contents.size(), size_t(pages.size()));
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const QString difference = FirstDifference(pages[i], again.Contents[size_t(i)]);
            QVERIFY2(difference.isEmpty(),
                     qPrintable(QStringLiteral("opened page %1, page %2: %3").arg(opened).arg(i + 1).arg(difference)));
        }
    }
}

namespace {

using Edit = std::function<void(QByteArray&)>;

// Changes the first occurrence only and does nothing if there is none. The test then fails on its
// check that the page has changed, so an edit that no longer matches the writer's output cannot
// pass for a refusal.
void Replace(QByteArray& page, const char* before, const char* after)
{
    const qsizetype at = page.indexOf(before);
    if (at >= 0)
        page.replace(at, qsizetype(qstrlen(before)), after);
}

}  // namespace

Q_DECLARE_METATYPE(Edit)

void TestPageRoundTrip::pagesChangedByHandAreRefused_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<int>("line");  // the line named, 0: any
    QTest::addColumn<QString>("said");
    QTest::newRow("a rule of the style sheet changed")
        << Edit([](QByteArray& p) { Replace(p, "img { max-width: 100%; height: auto; }", "img { max-width: 90%; }"); })
        << 0 << "img { max-width: 100%; height: auto; }";
    QTest::newRow("an alt text that is not the comment's")
        << Edit([](QByteArray& p) { Replace(p, "alt=\"一枚目 海\"", "alt=\"other\""); }) << 0 << "一枚目 海";
    QTest::newRow("a shown size that is not the photo's fitted into the box")
        << Edit([](QByteArray& p) { Replace(p, "width=\"150\" height=\"100\"", "width=\"151\" height=\"100\""); })
        << 0 << "width=\"150\"";
    QTest::newRow("a reference escaped where the writer does not")
        << Edit([](QByteArray& p) { Replace(p, "data-photo=\"a.gif\"", "data-photo=\"a%2Egif\""); }) << 0 << "URL";
    QTest::newRow("an unescaped ampersand in the title")
        << Edit([](QByteArray& p) { Replace(p, "&amp; 海</title>", "& 海</title>"); }) << 7 << "参照";
    QTest::newRow("a cell too many for the grid")
        << Edit([](QByteArray& p) {
               const qsizetype at = p.indexOf("<figure class=\"cell\"");
               // The search starts at the first cell, so the end tag found is that cell's own. The
               // 11 is the length of the tag, 9, and its CR LF, 2, so the copies go in as whole
               // lines.
               const qsizetype end = p.indexOf("</figure>\r\n", at) + 11;
               const QByteArray cell = p.mid(at, end - at);
               // Two photos and three copies make five cells, one more than the grid of two by two
               // can hold.
               p.insert(end, cell + cell + cell);
           })
        << 0 << "4 個までのセル";
    QTest::newRow("a page number the name does not have")
        << Edit([](QByteArray& p) { Replace(p, "data-page=\"1\" data-pages=\"1\"", "data-page=\"2\" data-pages=\"2\""); })
        << 0 << "ページ番号";
    QTest::newRow("bytes that are no UTF-8") << Edit([](QByteArray& p) { Replace(p, "二枚目", "\xff\xfe"); }) << 0
                                             << "UTF-8";
    QTest::newRow("text after the end") << Edit([](QByteArray& p) { p += "<p>more</p>\r\n"; }) << 0 << "ページの終わり";
    QTest::newRow("cut short") << Edit([](QByteArray& p) { p.chop(p.size() - p.indexOf("</main>")); }) << 0
                               << "</main>";
    QTest::newRow("the last line without its CR LF") << Edit([](QByteArray& p) { p.chop(2); }) << 0 << "CR LF";
}

void TestPageRoundTrip::pagesChangedByHandAreRefused()
{
    QFETCH(Edit, edit);
    QFETCH(int, line);
    QFETCH(QString, said);
    PageWriter::PhotoViews views;
    Album album = HeadingsAndBackground(m_place, &views);
    album.Settings.Style = PageStyle::Responsive;
    QList<QByteArray> pages;
    QVERIFY(WritePages(album, views, &pages));
    QByteArray page = pages.front();
    edit(page);
    // Guards the rows themselves: without a real change the page would be accepted, and the
    // failure would seem to be the reader's.
    QVERIFY(page != pages.front());
    QVERIFY(WriteFile(m_place.Tree.Page, page));

    const PageReader::ReadResult read = PageReader::Read(m_place.Tree.Page);
    QVERIFY(!read.Ok);
    // A refusal names a line in all cases, also for the rows that leave open which one.
    QVERIFY(read.Line > 0);
    if (line > 0)
        QCOMPARE(read.Line, line);
    QVERIFY2(read.Problem.contains(said), qPrintable(read.Problem));
    QVERIFY2(read.Problem.contains(QDir::toNativeSeparators(m_place.Tree.Page)), qPrintable(read.Problem));
    // A refused page gives back an empty album, with nothing of what was read before the line that
    // did not fit.
    QVERIFY(read.Value == Album());
}

// The pages up to the one that is gone are read, the note says where the album ended, and the
// last page read leads on to the one that is gone, now the album's own Next.
void TestPageRoundTrip::aMissingLaterPageEndsTheAlbumWithANote()
{
    PageWriter::PhotoViews views;
    Album album = FourPages(m_place, &views);
    album.Settings.Style = PageStyle::Responsive;
    QList<QByteArray> pages;
    QVERIFY(WritePages(album, views, &pages));
    QCOMPARE(pages.size(), 4);
    // Page 4 stays on the disk, so this also shows that reading stops at the gap and does not go
    // on behind it.
    QVERIFY(QFile::remove(PageSet::PagePath(m_place.Tree.Page, 3)));

    const PageReader::ReadResult read = PageReader::Read(PageSet::PagePath(m_place.Tree.Page, 2));
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    // Pages 1 and 2 with two entries each. Opened from page 2, the album still begins with the
    // entries of page 1.
    QCOMPARE(read.Value.Images.Count(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(read.Value.Images[i], album.Images[i]);
    QVERIFY2(read.NotesMessage().contains(QStringLiteral("page-3.htm")), qPrintable(read.NotesMessage()));
    QCOMPARE(read.Value.Settings.Next.Target, PageSet::PagePath(m_place.Tree.Page, 3));
    // The album's own Previous stands on page 1 alone, while page 2 leads back to page 1, so this
    // shows that it was taken from the first page.
    QCOMPARE(read.Value.Settings.Previous, album.Settings.Previous);
}

// Makes a main with a core application, so the test needs no display. The moc file is included
// because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestPageRoundTrip)
#include "tst_pageroundtrip.moc"
