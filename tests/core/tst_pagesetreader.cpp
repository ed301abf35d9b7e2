// An album written on several pages reads back as one album, from its first page or a later one;
// a page that does not join is left out, with a note saying why.

#include "core/AlbumDefaults.h"
#include "core/AlbumFile.h"
#include "core/PageReader.h"
#include "core/PageSet.h"
#include "core/PageWriter.h"
#include "core/PathHelpers.h"
#include "core/TextEncoding.h"

#include "pagereader_support.h"
#include "pagewriter_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace PageWriterTestSupport;
using namespace PageReaderTestSupport;

// Puts the files of a several-page album into a temporary place, reads them through
// PageReader::Read and checks both the album and the notes that come back. The strictest check
// composes the read album again with PagesOf and compares it with the files byte for byte, so
// anything the reader loses or invents that reaches the page shows up. The pages come from golden
// files, from albums composed on the spot, or from golden files with one page changed or left out.
// Each test takes its rows from the _data method of the same name, and every row starts from its
// own m_place.
class TestPageSetReader : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void severalPagesReadAsOneAlbum_data();
    void severalPagesReadAsOneAlbum();
    void severalPagesComeBackAsWritten_data();
    void severalPagesComeBackAsWritten();
    void pagesThatDoNotJoinAreLeftOut_data();
    void pagesThatDoNotJoinAreLeftOut();

private:
    std::unique_ptr<QTemporaryDir> m_root;
    Place m_place;
};

// QTest calls this before every data row, not just once per test, so page files written by one row
// are not there for the next. If the check fails here, the row's test body is not run.
void TestPageSetReader::init()
{
    QString error;
    QVERIFY2(MakePlace(&m_root, &m_place, &error), qPrintable(error));
}

// Runs after a failed row too, so a test may return early from any check without clearing up
// itself.
void TestPageSetReader::cleanup()
{
    RemovePlace(&m_root);
}

// Six rows: two golden sets, each opened at page 1, 2 and 3.
void TestPageSetReader::severalPagesReadAsOneAlbum_data()
{
    QTest::addColumn<QString>("pages");  // the expected pages' names without their number
    QTest::addColumn<bool>("ownLinks");
    QTest::addColumn<int>("opened");     // the page opened
    for (const bool own : {false, true}) {
        const QString name = own ? QStringLiteral("three-pages-own-links") : QStringLiteral("three-pages");
        // Opening page 2 or 3 makes the reader find the pages before it as well as those after it;
        // the album expected is the same in each case.
        for (int opened = 1; opened <= 3; ++opened)
            QTest::addRow("%s, page %d opened", qPrintable(name), opened) << name << own << opened;
    }
}

void TestPageSetReader::severalPagesReadAsOneAlbum()
{
    QFETCH(QString, pages);
    QFETCH(bool, ownLinks);
    QFETCH(int, opened);

    QList<QByteArray> golden;
    for (int number = 1; number <= 3; ++number) {
        // Names such as three-pages-own-links-2.htm: the set, then the page's number.
        golden << ReadFile(GoldenPagePath(QStringLiteral("%1-%2.htm").arg(pages).arg(number)));
        // Stops at a golden file that came back empty, which would otherwise be written as a page
        // and fail later with a less telling message.
        QVERIFY(!golden.last().isEmpty());
        QVERIFY(WriteFile(PageSet::PagePath(m_place.Tree.Page, number), golden.last()));
    }

    const PageReader::ReadResult read = PageReader::Read(PageSet::PagePath(m_place.Tree.Page, opened));
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    const QString difference = AlbumDifference(ThreePagesAsRead(m_place, ownLinks), read.Value);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY(read.Value.Settings.SplitIntoPages);
    const QString notes = read.Notes.join(QLatin1Char('\n'));
    QVERIFY2(notes.contains(QStringLiteral("3 ページに分けて")), qPrintable(notes));
    // Compares both ways: the note about a later page must be there for pages 2 and 3, and must be
    // absent when page 1 was opened.
    QCOMPARE(notes.contains(QStringLiteral("ページ目なので")), opened > 1);

    // Written again: the same three pages, byte for byte.
    const QList<QByteArray> again = PagesOf(read.Value);
    // A failed QCOMPARE leaves the function, so the loop below can index both lists.
    QCOMPARE(again.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString bytes = FirstDifference(golden[i], again[i]);
        QVERIFY2(bytes.isEmpty(), qPrintable(QStringLiteral("page %1: %2").arg(i + 1).arg(bytes)));
    }
}

void TestPageSetReader::severalPagesComeBackAsWritten_data()
{
    QTest::addColumn<AlbumEdit>("make");  // from SmallAlbum, shown on pages of two cells
    QTest::addColumn<int>("pages");

    // Five pictures on pages of two cells split 2 + 2 + 1, so the third page holds only the
    // missing picture: a blank with no comment beside it.
    QTest::newRow("the last page's one picture blank, without a comment")
        << AlbumEdit([](Album& a, const Place& p) {
               a.Settings.SplitIntoPages = true;
               a.Settings.Rows = 1;
               a.Settings.Columns = 2;
               a.Settings.BlankMissingFiles = true;
               for (int i = 0; i < 4; ++i)
                   Add(a, p.At("album/a.gif"), QStringLiteral("a"));
               Add(a, p.At("album/missing.gif"), QString());
           })
        << 3;
    // The first page has no page of the album before it, so the previous image must be picked up
    // from a later page.
    QTest::newRow("the album's previous image shown only between its pages")
        << AlbumEdit([](Album& a, const Place& p) {
               a.Settings.SplitIntoPages = true;
               a.Settings.Rows = 1;
               a.Settings.Columns = 2;
               a.Settings.Previous.Image = p.At("album/prev.gif");
               a.Settings.Next.Image = p.At("album/next.gif");
               for (int i = 0; i < 5; ++i)
                   Add(a, p.At("album/a.gif"), QStringLiteral("a"));
           })
        << 3;
    QTest::newRow("images on every link: the names tell which is which")
        << AlbumEdit([](Album& a, const Place& p) {
               a.Settings.SplitIntoPages = true;
               a.Settings.Rows = 1;
               a.Settings.Columns = 2;
               a.Settings.Previous.Image = p.At("album/prev.gif");
               a.Settings.Home = {p.At("index.htm"), p.At("album/home.gif")};
               for (int i = 0; i < 6; ++i)
                   Add(a, p.At("album/a.gif"), QStringLiteral("a"));
           })
        << 3;
    // Three pictures make two pages, so each page is one end of the album: the first has the
    // user's previous link and a next link to page 2, the second the reverse.
    QTest::newRow("the user's own links at both ends, images between")
        << AlbumEdit([](Album& a, const Place& p) {
               a.Settings.SplitIntoPages = true;
               a.Settings.Rows = 1;
               a.Settings.Columns = 2;
               a.Settings.Previous = {p.At("pics/0.htm"), p.At("album/prev.gif")};
               a.Settings.Next = {p.At("pics/9.htm"), p.At("album/next.gif")};
               for (int i = 0; i < 3; ++i)
                   Add(a, p.At("album/a.gif"), QStringLiteral("a"));
           })
        << 2;
}

// The expected bytes come from PagesOf itself, not from golden files, so this shows that writer
// and reader agree with each other, not that the output has one fixed form.
void TestPageSetReader::severalPagesComeBackAsWritten()
{
    QFETCH(AlbumEdit, make);
    QFETCH(int, pages);

    Album album = SmallAlbum(m_place);
    make(album, m_place);
    const QList<QByteArray> written = PagesOf(album);
    QCOMPARE(written.size(), pages);
    // The list counts from 0 and PagePath from 1; page 1 lies at Tree.Page itself, which is the
    // path read below.
    for (int i = 0; i < pages; ++i)
        QVERIFY(WriteFile(PageSet::PagePath(m_place.Tree.Page, i + 1), written[i]));

    const PageReader::ReadResult read = PageReader::Read(m_place.Tree.Page);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    // The note must give the right page count, so an album read from its first page alone does not
    // pass.
    QVERIFY2(read.Notes.join(QLatin1Char('\n')).contains(QStringLiteral("%1 ページに分けて").arg(pages)),
             qPrintable(read.Notes.join(QLatin1Char('\n'))));
    const QList<QByteArray> again = PagesOf(read.Value);
    QCOMPARE(again.size(), pages);
    for (int i = 0; i < pages; ++i) {
        const QString bytes = FirstDifference(written[i], again[i]);
        QVERIFY2(bytes.isEmpty(), qPrintable(QStringLiteral("page %1: %2").arg(i + 1).arg(bytes)));
    }
}

// Each row spoils one page of the three-pages set. Reading stops at that page: with page 2 spoiled
// only one page is joined, though page 3 is intact.
void TestPageSetReader::pagesThatDoNotJoinAreLeftOut_data()
{
    QTest::addColumn<int>("page");          // the page changed
    QTest::addColumn<QByteArray>("find");   // empty: the page is removed
    QTest::addColumn<QByteArray>("replace");
    QTest::addColumn<int>("joined");        // the pages read as the album
    QTest::addColumn<QString>("note");

    QTest::newRow("the second page is missing") << 2 << QByteArray() << QByteArray() << 1 << "がないため";
    QTest::newRow("the second page is no page") << 2 << QByteArray("  <title>") << QByteArray("  <title >") << 1 << "12 行目";
    QTest::newRow("the second page does not lead back")
        << 2 << QByteArray("        <a href=\"page.htm\"") << QByteArray("        <a href=\"other.htm\"") << 1 << "戻らない";
    QTest::newRow("the third page is of another album")
        << 3 << QByteArray("    QUILLORY") << QByteArray("    OTHER") << 2 << "設定が違う";
    // Adds an empty link around a 40 by 30 image without a source just before the cell closes. The
    // spaces and \r\n belong to the pattern, which must match the golden bytes exactly.
    QTest::newRow("the third page is of other blank rules")
        << 3 << QByteArray("          >\r\n      </td>\r\n    </tr>")
        << QByteArray("          >\r\n        <a href=\"\"\r\n           ><img src=\"\"\r\n                 width=\"40\"\r\n"
                      "                 height=\"30\"\r\n                 border=\"0\"\r\n                 ></a>\r\n      </td>\r\n    </tr>")
        << 2 << "規則がほかのページと違う";
}

void TestPageSetReader::pagesThatDoNotJoinAreLeftOut()
{
    QFETCH(int, page);
    QFETCH(QByteArray, find);
    QFETCH(QByteArray, replace);
    QFETCH(int, joined);
    QFETCH(QString, note);

    QList<QByteArray> golden;
    for (int number = 1; number <= 3; ++number) {
        QByteArray bytes = ReadFile(GoldenPagePath(QStringLiteral("three-pages-%1.htm").arg(number)));
        if (number == page && !find.isEmpty()) {
            // Without this check, a pattern that no longer occurs in the golden page would leave
            // it unchanged, and the row would test nothing.
            QVERIFY(bytes.contains(find));
            bytes.replace(find, replace);
        }
        golden << bytes;
        // An empty pattern means the page is to be missing, so its file is not written; its bytes
        // still go into golden to keep the numbering.
        if (number != page || !find.isEmpty())
            QVERIFY(WriteFile(PageSet::PagePath(m_place.Tree.Page, number), bytes));
    }

    const PageReader::ReadResult read = PageReader::Read(m_place.Tree.Page);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    const QString notes = read.Notes.join(QLatin1Char('\n'));
    // In each row the page left out is number joined + 1, so the notes must carry its file name as
    // well as the reason.
    QVERIFY2(notes.contains(note) && notes.contains(Paths::FileNameOf(PageSet::PagePath(m_place.Tree.Page, joined + 1))),
             qPrintable(notes));
    // When only the first page is read, the result is an album of one page and the split setting
    // is off.
    QCOMPARE(read.Value.Settings.SplitIntoPages, joined > 1);
    // The last page read keeps its link to the one left out.
    QCOMPARE(read.Value.Settings.Next.Target, PageSet::PagePath(m_place.Tree.Page, joined + 1));

    // The pages read are written again as they were.
    const QList<QByteArray> again = PagesOf(read.Value);
    QCOMPARE(again.size(), joined);
    // Only the pages before the changed one are compared, and those are still the untouched golden
    // bytes.
    for (int i = 0; i < joined; ++i) {
        const QString bytes = FirstDifference(golden[i], again[i]);
        QVERIFY2(bytes.isEmpty(), qPrintable(QStringLiteral("page %1: %2").arg(i + 1).arg(bytes)));
    }
}

// The class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// here, after the class.
QTEST_GUILESS_MAIN(TestPageSetReader)
#include "tst_pagesetreader.moc"
