// Reading pages back: every expected page of the writer reads into an album whose page is the
// same bytes; albums come back with every value the page shows, what it does not show is
// inferred or takes its start value with a note; pages in any other layout are refused at the
// first line that does not fit.

#include "core/AlbumDefaults.h"
#include "core/AlbumFile.h"
#include "core/PageReader.h"
#include "core/PageSet.h"
#include "core/PageWriter.h"
#include "core/PathHelpers.h"
#include "core/TextEncoding.h"

#include "pagewriter_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace PageWriterTestSupport;

namespace {

// Where the tests' pages lie: the tree of the writer's tests, page at <root>/album/page.htm.
struct Place {
    AlbumTree Tree;
    QString Folder;  // <root>/album/, where the page's references start
    QString At(const QString& relative) const { return Tree.At(relative); }
};

using AlbumEdit = void (*)(Album&, const Place&);

QByteArray PageOf(const Album& album, const QString& pagePath)
{
    PageWriter::WriteResult result;
    const QString text = PageWriter::ComposeAlbumPage(album, pagePath, &result);
    return result.Ok() ? TextEncoding::ToCodePage932(text) : QByteArray();
}

QString Show(const QString& text)
{
    QString shown;
    for (const QChar c : text) {
        if (c == u'\r')
            shown += QStringLiteral("\\r");
        else if (c == u'\n')
            shown += QStringLiteral("\\n");
        else if (c.isSurrogate())
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return QLatin1Char('[') + shown + QLatin1Char(']');
}

// The first field in which two albums differ, readable in a failure message; empty when equal.
QString AlbumDifference(const Album& want, const Album& got)
{
    QStringList out;
    const auto text = [&out](const char* name, const QString& a, const QString& b) {
        if (a != b)
            out << QStringLiteral("%1: expected %2, got %3").arg(QLatin1String(name), Show(a), Show(b));
    };
    const auto number = [&out](const char* name, qint64 a, qint64 b) {
        if (a != b)
            out << QStringLiteral("%1: expected %2, got %3").arg(QLatin1String(name)).arg(a).arg(b);
    };
    const AlbumSettings& a = want.Settings;
    const AlbumSettings& b = got.Settings;
    text("PageTitle", a.PageTitle, b.PageTitle);
    number("Rows", a.Rows, b.Rows);
    number("Columns", a.Columns, b.Columns);
    number("CellSpacing", a.CellSpacing, b.CellSpacing);
    number("CellPadding", a.CellPadding, b.CellPadding);
    number("Border", a.Border, b.Border);
    number("BackgroundColor", a.BackgroundColor, b.BackgroundColor);
    number("UseBackgroundImage", a.UseBackgroundImage, b.UseBackgroundImage);
    text("BackgroundImage", a.BackgroundImage, b.BackgroundImage);
    text("OutputFile", a.OutputFile, b.OutputFile);
    const HeadingSettings* headings[2][2] = {{&a.Upper, &b.Upper}, {&a.Lower, &b.Lower}};
    for (int i = 0; i < 2; ++i) {
        const char* which = i == 0 ? "Upper" : "Lower";
        const HeadingSettings& x = *headings[i][0];
        const HeadingSettings& y = *headings[i][1];
        number(qPrintable(QStringLiteral("%1.WriteText").arg(which)), x.WriteText, y.WriteText);
        number(qPrintable(QStringLiteral("%1.Align").arg(which)), x.Align, y.Align);
        text(qPrintable(QStringLiteral("%1.Text").arg(which)), x.Text, y.Text);
        number(qPrintable(QStringLiteral("%1.Placement").arg(which)), int(x.Placement), int(y.Placement));
        text(qPrintable(QStringLiteral("%1.Illustration").arg(which)), x.Illustration, y.Illustration);
        const FontStyle& s = want.Styles[size_t(i)];
        const FontStyle& t = got.Styles[size_t(i)];
        text(qPrintable(QStringLiteral("Styles[%1].FontName").arg(i)), s.FontName, t.FontName);
        number(qPrintable(QStringLiteral("Styles[%1].Size").arg(i)), s.Size, t.Size);
        number(qPrintable(QStringLiteral("Styles[%1].TextColor").arg(i)), s.TextColor, t.TextColor);
        number(qPrintable(QStringLiteral("Styles[%1].UseTextColor").arg(i)), s.UseTextColor, t.UseTextColor);
        number(qPrintable(QStringLiteral("Styles[%1].Bold").arg(i)), s.Bold, t.Bold);
        number(qPrintable(QStringLiteral("Styles[%1].BackColor").arg(i)), s.BackColor, t.BackColor);
        number(qPrintable(QStringLiteral("Styles[%1].UseBackColor").arg(i)), s.UseBackColor, t.UseBackColor);
    }
    number("ImageWidth", a.ImageWidth, b.ImageWidth);
    number("ImageHeight", a.ImageHeight, b.ImageHeight);
    number("BlankEmptyCells", a.BlankEmptyCells, b.BlankEmptyCells);
    number("BlankMissingFiles", a.BlankMissingFiles, b.BlankMissingFiles);
    number("CommentAlign", a.CommentAlign, b.CommentAlign);
    number("CommentVAlign", a.CommentVAlign, b.CommentVAlign);
    const LinkSettings* links[3][2] = {{&a.Previous, &b.Previous}, {&a.Home, &b.Home}, {&a.Next, &b.Next}};
    const char* linkNames[3] = {"Previous", "Home", "Next"};
    for (int i = 0; i < 3; ++i) {
        text(qPrintable(QStringLiteral("%1.Target").arg(linkNames[i])), links[i][0]->Target, links[i][1]->Target);
        text(qPrintable(QStringLiteral("%1.Image").arg(linkNames[i])), links[i][0]->Image, links[i][1]->Image);
    }
    number("image count", want.Images.Count(), got.Images.Count());
    for (int i = 0; i < std::min(want.Images.Count(), got.Images.Count()); ++i) {
        text(qPrintable(QStringLiteral("Images[%1].Path").arg(i)), want.Images[i].Path, got.Images[i].Path);
        text(qPrintable(QStringLiteral("Images[%1].Comment").arg(i)), want.Images[i].Comment, got.Images[i].Comment);
    }
    return out.join(QLatin1Char('\n'));
}

// An album that shows every value on its page: all of it comes back.
Album RichAlbum(const Place& place)
{
    Album album = AlbumDefaults::StartAlbum(place.Tree.Page);
    AlbumSettings& s = album.Settings;
    s.PageTitle = QStringLiteral("夏のアルバム <i>2026</i>");
    s.Rows = 2;
    s.Columns = 2;
    s.CellSpacing = 1;
    s.CellPadding = 2;
    s.Border = 3;
    s.BackgroundColor = 0x00ABCDEF;
    s.UseBackgroundImage = true;
    s.BackgroundImage = QStringLiteral("/srv/bg/tile #1.gif");
    s.Upper = {true, 1, QStringLiteral("ようこそ"), IllustrationPlacement::Above, place.At(QStringLiteral("album/top.gif"))};
    s.Lower = {true, 2, QStringLiteral("またね"), IllustrationPlacement::Below, place.At(QStringLiteral("pics/foot.gif"))};
    s.ImageWidth = 120;
    s.ImageHeight = 90;
    s.BlankEmptyCells = false;
    s.BlankMissingFiles = false;
    s.CommentAlign = 2;
    s.CommentVAlign = 1;
    s.Previous.Target = place.At(QStringLiteral("prev.htm"));
    s.Home = {place.At(QStringLiteral("index.htm")), place.At(QStringLiteral("album/sub/home.gif"))};
    s.Next.Target = place.At(QStringLiteral("album/next.htm"));
    FontStyle& upper = album.Styles[0];
    upper.FontName = QStringLiteral("ＭＳ Ｐゴシック");
    upper.Size = 5;
    upper.UseTextColor = 1;
    upper.TextColor = 0x000000FF;
    upper.Bold = 1;
    upper.UseBackColor = 1;
    upper.BackColor = 0x00FF8000;
    album.Images.Append({place.At(QStringLiteral("album/a.gif")), QStringLiteral("一枚目")});
    album.Images.Append({place.At(QStringLiteral("pics/写真.jpg")), QStringLiteral("二枚目 <b>海</b>")});
    album.Images.Append({place.At(QStringLiteral("album/a%b\"c#d&e?f.gif")), QStringLiteral("a%b\"c#d&e?f.gif")});
    return album;
}

// A small album for the inference cases: one row of three cells, nothing else of note.
Album SmallAlbum(const Place& place)
{
    Album album = AlbumDefaults::StartAlbum(place.Tree.Page);
    album.Settings.Rows = 1;
    album.Settings.Columns = 3;
    album.Settings.Lower.Text = QStringLiteral("GoodBye");  // its final CR LF is not on the page
    return album;
}

void Add(Album& album, const QString& path, const QString& comment)
{
    album.Images.Append({path, comment});
}

// Every page of an album as the writer makes them for several pages, in memory; sources: the
// pictures shown in place of grid images.
QList<QByteArray> PagesOf(const Album& album, const PageWriter::ImageSources* sources = nullptr)
{
    const AlbumSettings& s = album.Settings;
    const int count = PageSet::PageCount(s, album.Images.Count());
    QList<QByteArray> pages;
    PageWriter::GridCursors cursors;
    for (int number = 1; number <= count; ++number) {
        const QString path = PageSet::PagePath(s.OutputFile, number);
        PageWriter::WriteResult result;
        const QString text = PageWriter::ComposeAlbumPage(album, path, PageSet::LinksOfPage(s, number, count), cursors,
                                                          &result, sources);
        pages << (result.Ok() ? TextEncoding::ToCodePage932(text) : QByteArray());
    }
    return pages;
}

// The album of the writer's three-page expected pages (tests/core/tst_pageset.cpp), as its
// pages tell it: the files of the two blanked pictures are not on them, nor the lower text's
// final line break.
Album ThreePagesAsRead(const Place& place, bool ownLinks)
{
    Album album = AlbumDefaults::StartAlbum(place.Tree.Page);
    AlbumSettings& s = album.Settings;
    s.SplitIntoPages = true;
    s.Rows = 1;
    s.Columns = 2;
    s.ImageWidth = 40;
    s.ImageHeight = 30;
    s.BlankEmptyCells = true;
    s.BlankMissingFiles = true;
    s.Lower.Text = QStringLiteral("GoodBye");
    Add(album, place.At("album/a.gif"), "a");
    Add(album, QString(), "missing");
    Add(album, QString(), "empty");
    Add(album, place.At("album/sub/b.gif"), "b");
    Add(album, place.At("pics/c.gif"), "c");
    if (ownLinks) {
        s.Previous = {place.At("pics/prev.htm"), place.At("pics/c.gif")};
        s.Home.Target = place.At("index.htm");
        s.Next.Target = place.At("album/sub/next.htm");
    }
    return album;
}

}  // namespace

Q_DECLARE_METATYPE(AlbumEdit)

class TestPageReader : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyExpectedPageReadsBackToItsBytes_data();
    void everyExpectedPageReadsBackToItsBytes();
    void everyShownValueComesBack();
    void whatThePageDoesNotSayIsInferredOrNoted_data();
    void whatThePageDoesNotSayIsInferredOrNoted();
    void oneMissingPictureAmongThousandsIsFound_data();
    void oneMissingPictureAmongThousandsIsFound();
    void everyCharacterReadsAsTheConverterReadsIt();
    void textsComeBackAsTyped_data();
    void textsComeBackAsTyped();
    void pathsComeBackAbsolute_data();
    void pathsComeBackAbsolute();
    void otherLayoutsAreRefusedAtTheirFirstLine_data();
    void otherLayoutsAreRefusedAtTheirFirstLine();
    void everyCutOfAPageIsRefused();
    void gridBeyondTheWritersLimitIsRefused();
    void filesTooLargeAreRefusedUnread();
    void readNamesThePageAndMakesItTheOutput();
    void severalPagesReadAsOneAlbum_data();
    void severalPagesReadAsOneAlbum();
    void severalPagesComeBackAsWritten_data();
    void severalPagesComeBackAsWritten();
    void pagesThatDoNotJoinAreLeftOut_data();
    void pagesThatDoNotJoinAreLeftOut();
    void thumbnailsComeBackAsTheirOption_data();
    void thumbnailsComeBackAsTheirOption();
    void pagesAreToldFromAlbumFiles_data();
    void pagesAreToldFromAlbumFiles();

private:
    std::unique_ptr<QTemporaryDir> m_root;
    Place m_place;
};

void TestPageReader::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QString error;
    QVERIFY2(MakeAlbumTree(m_root->path(), &m_place.Tree, &error), qPrintable(error));
    m_place.Folder = m_place.At(QStringLiteral("album/"));
    // An image without a file refers to the program's folder, which is a folder: no picture.
    Paths::SetApplicationDirectoryForTesting(m_place.At(QStringLiteral("program")));
    QVERIFY(QDir(m_place.Tree.Root).mkpath(QStringLiteral("program")));
}

void TestPageReader::cleanup()
{
    Paths::SetApplicationDirectoryForTesting(QString());
    m_root.reset();
}

void TestPageReader::everyExpectedPageReadsBackToItsBytes_data()
{
    QTest::addColumn<QString>("name");
    const QStringList pages = QDir(GoldenPagePath(QString())).entryList({QStringLiteral("*.htm")}, QDir::Files, QDir::Name);
    QVERIFY(!pages.isEmpty());
    for (const QString& page : pages)
        QTest::newRow(qPrintable(page)) << page;
}

void TestPageReader::everyExpectedPageReadsBackToItsBytes()
{
    QFETCH(QString, name);
    const QByteArray golden = ReadFile(GoldenPagePath(name));
    QVERIFY(!golden.isEmpty());

    // Read where the writer's tests wrote it, among the same pictures.
    const PageReader::ReadResult read = PageReader::Parse(golden, m_place.Tree.Page);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    QCOMPARE(read.Value.Settings.OutputFile, m_place.Tree.Page);
    const QByteArray again = PageOf(read.Value, m_place.Tree.Page);
    const QString difference = FirstDifference(golden, again);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // Read once more from the page written now: the same album.
    const PageReader::ReadResult reread = PageReader::Parse(again, m_place.Tree.Page);
    QVERIFY2(reread.Ok, qPrintable(reread.Problem));
    const QString albums = AlbumDifference(read.Value, reread.Value);
    QVERIFY2(albums.isEmpty(), qPrintable(albums));
    QCOMPARE(reread.Notes, read.Notes);
}

void TestPageReader::everyShownValueComesBack()
{
    const Album album = RichAlbum(m_place);
    const QByteArray page = PageOf(album, m_place.Tree.Page);
    QVERIFY(!page.isEmpty());
    const PageReader::ReadResult read = PageReader::Parse(page, m_place.Tree.Page);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    const QString difference = AlbumDifference(album, read.Value);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY(read.Value == album);
    // Everything was on the page: nothing to tell.
    QVERIFY2(read.Notes.isEmpty(), qPrintable(read.Notes.join(QLatin1Char('\n'))));
    QVERIFY(read.NotesMessage().isEmpty());
}

void TestPageReader::whatThePageDoesNotSayIsInferredOrNoted_data()
{
    QTest::addColumn<AlbumEdit>("make");      // the album written, from SmallAlbum
    QTest::addColumn<AlbumEdit>("expected");  // what reading its page gives, from the album written
    QTest::addColumn<QStringList>("notes");   // one part of each note expected, no other note

    // Present pictures: album/a.gif, album/sub/b.gif, pics/c.gif; missing: album/missing.gif.
    QTest::newRow("a cell with empty references: both blank rules off")
        << AlbumEdit([](Album& a, const Place& p) {
               a.Settings.BlankEmptyCells = a.Settings.BlankMissingFiles = false;
               Add(a, p.At("album/a.gif"), "a");
           })
        << AlbumEdit([](Album&, const Place&) {}) << QStringList();
    QTest::newRow("a missing picture written, blank cells after it: only empty cells blanked")
        << AlbumEdit([](Album& a, const Place& p) {
               a.Settings.BlankEmptyCells = true;
               a.Settings.BlankMissingFiles = false;
               Add(a, p.At("album/missing.gif"), "m");
           })
        << AlbumEdit([](Album&, const Place&) {}) << QStringList();
    QTest::newRow("a picture left blank keeps its comment, with no picture: missing files blanked")
        << AlbumEdit([](Album& a, const Place& p) {
               a.Settings.BlankMissingFiles = true;
               Add(a, p.At("album/missing.gif"), "消えた写真");
               Add(a, p.At("album/a.gif"), "a");
           })
        << AlbumEdit([](Album& a, const Place&) { a.Images[0].Path.clear(); })
        << QStringList{"画像なし", "空の部分"};
    QTest::newRow("blank in the middle with missing files written: the entry named no file")
        << AlbumEdit([](Album& a, const Place& p) {
               a.Settings.BlankEmptyCells = true;
               a.Settings.BlankMissingFiles = false;
               Add(a, p.Folder, "フォルダ");
               Add(a, p.At("album/missing.gif"), "m");
           })
        << AlbumEdit([](Album&, const Place&) {}) << QStringList{"画像なし"};
    QTest::newRow("blank cells only after the pictures: which rule is not told")
        << AlbumEdit([](Album& a, const Place& p) {
               a.Settings.BlankEmptyCells = false;
               a.Settings.BlankMissingFiles = true;
               Add(a, p.At("album/a.gif"), "a");
           })
        << AlbumEdit([](Album& a, const Place&) {
               a.Settings.BlankEmptyCells = true;
               a.Settings.BlankMissingFiles = false;
           })
        << QStringList{"どちらによる"};
    QTest::newRow("a full grid of present pictures tells neither rule; pictures beyond it were never there")
        << AlbumEdit([](Album& a, const Place& p) {
               a.Settings.BlankEmptyCells = false;
               a.Settings.BlankMissingFiles = true;
               Add(a, p.At("album/a.gif"), "a");
               Add(a, p.At("album/sub/b.gif"), "b");
               Add(a, p.At("pics/c.gif"), "c");
               Add(a, p.At("pics/c.gif"), "beyond the grid");
           })
        << AlbumEdit([](Album& a, const Place&) {
               a.Settings.BlankEmptyCells = true;
               a.Settings.BlankMissingFiles = false;
               a.Images.RemoveAt(3);
           })
        << QStringList{"空の部分", "ファイルがない場合"};
    QTest::newRow("an illustration alone: above or below is not told")
        << AlbumEdit([](Album& a, const Place& p) {
               a.Settings.Upper = {false, 2, QStringLiteral("隠れた見出し"), IllustrationPlacement::Below, p.At("pics/c.gif")};
               a.Styles[0].Bold = 1;
           })
        << AlbumEdit([](Album& a, const Place&) {
               a.Settings.Upper.Placement = IllustrationPlacement::Above;
               a.Settings.Upper.Text = AlbumDefaults::UpperText;
               a.Styles[0] = FontStyle();
           })
        << QStringList{"見出しの上", "見出し上段の文章", "どちらによる"};
    QTest::newRow("a heading with no row: its alignment is not told")
        << AlbumEdit([](Album& a, const Place& p) {
               a.Settings.Lower = {false, 1, QStringLiteral("下"), IllustrationPlacement::Above, QString()};
               Add(a, p.At("album/a.gif"), "a");
               Add(a, p.At("album/sub/b.gif"), "b");
               Add(a, p.At("pics/c.gif"), "c");
           })
        << AlbumEdit([](Album& a, const Place&) {
               a.Settings.Lower = {false, 0, AlbumDefaults::LowerText, IllustrationPlacement::None, QString()};
           })
        << QStringList{"見出し下段の配置", "空の部分", "ファイルがない場合"};
    QTest::newRow("the link row tells the upper alignment when the upper heading has no row")
        << AlbumEdit([](Album& a, const Place& p) {
               a.Settings.Upper.WriteText = false;
               a.Settings.Upper.Align = 2;
               a.Settings.Previous.Target = p.At("pics/prev.htm");
           })
        << AlbumEdit([](Album& a, const Place&) { a.Settings.Upper.Text = AlbumDefaults::UpperText; })
        << QStringList{"見出し上段の文章", "どちらによる"};
    QTest::newRow("a link shown as an image alone is the home page's")
        << AlbumEdit([](Album& a, const Place& p) {
               a.Settings.Next = {p.At("album/2.htm"), p.At("album/next.gif")};
           })
        << AlbumEdit([](Album& a, const Place&) { std::swap(a.Settings.Home, a.Settings.Next); })
        << QStringList{"ホームページ のリンク", "どちらによる"};
    QTest::newRow("image links between fixed texts have one place")
        << AlbumEdit([](Album& a, const Place& p) {
               a.Settings.Previous.Target = p.At("album/0.htm");
               a.Settings.Home = {p.At("index.htm"), p.At("home.gif")};
               a.Settings.Next.Target = p.At("album/2.htm");
           })
        << AlbumEdit([](Album&, const Place&) {}) << QStringList{"どちらによる"};
    QTest::newRow("comment with <br> typed opens as a line break")
        << AlbumEdit([](Album& a, const Place& p) { Add(a, p.At("album/a.gif"), "一<br>二<br>"); })
        << AlbumEdit([](Album& a, const Place&) { a.Images[0].Comment = QStringLiteral("一\r\n二\r\n\r\n"); })
        << QStringList{"<br>", "どちらによる"};
    QTest::newRow("a text's final line break is not on the page; flags read as 1")
        << AlbumEdit([](Album& a, const Place& p) {
               a.Settings.Lower.Text = QStringLiteral("GoodBye\r\n");
               a.Styles[1].Bold = -1;
               a.Styles[1].UseTextColor = 7;
               a.Styles[1].TextColor = 0xFF123456;  // the top byte is no colour
               Add(a, p.At("album/a.gif"), "a");
           })
        << AlbumEdit([](Album& a, const Place&) {
               a.Settings.Lower.Text = QStringLiteral("GoodBye");
               a.Styles[1].Bold = 1;
               a.Styles[1].UseTextColor = 1;
               a.Styles[1].TextColor = 0x00123456;
           })
        << QStringList{"どちらによる"};
    QTest::newRow("values kept off the page: colours with their flag off, unused paths")
        << AlbumEdit([](Album& a, const Place& p) {
               a.Styles[0].TextColor = 0x00112233;
               a.Styles[0].BackColor = 0x00445566;
               a.Settings.BackgroundImage = p.At("bg.gif");
               a.Settings.Upper.Illustration = p.At("top.gif");  // with placement None
               a.Settings.Previous.Image = p.At("prev.gif");     // with no target
               Add(a, p.At("album/a.gif"), "a");
           })
        << AlbumEdit([](Album& a, const Place&) {
               a.Styles[0] = FontStyle();
               a.Settings.BackgroundImage.clear();
               a.Settings.Upper.Illustration.clear();
               a.Settings.Previous.Image.clear();
           })
        << QStringList{"どちらによる"};
    QTest::newRow("numbers beyond the window's ranges are kept and told")
        << AlbumEdit([](Album& a, const Place&) {
               a.Settings.Rows = 40;
               a.Settings.Columns = 9;
               a.Settings.Border = -1;
               a.Settings.ImageWidth = 700;
           })
        << AlbumEdit([](Album&, const Place&) {}) << QStringList{"範囲の外", "どちらによる"};
    QTest::newRow("no grid rows: the cells' settings are not told")
        << AlbumEdit([](Album& a, const Place&) {
               a.Settings.Rows = 0;
               a.Settings.ImageWidth = 33;
               a.Settings.CommentAlign = 1;
           })
        << AlbumEdit([](Album& a, const Place&) {
               a.Settings.ImageWidth = AlbumDefaults::ImageWidth;
               a.Settings.CommentAlign = 0;
           })
        << QStringList{"画像の大きさ、コメントの配置", "行数 0", "空の部分", "ファイルがない場合"};
    QTest::newRow("rows without cells and no full-width row: no columns")
        << AlbumEdit([](Album& a, const Place&) {
               a.Settings.Columns = -4;
               a.Settings.Upper.WriteText = a.Settings.Lower.WriteText = false;
           })
        << AlbumEdit([](Album& a, const Place&) {
               a.Settings.Columns = 0;
               a.Settings.Upper.Text = AlbumDefaults::UpperText;
               a.Settings.Lower.Text = AlbumDefaults::LowerText;
           })
        << QStringList{"見出し上段の配置", "列数 0", "空の部分", "ファイルがない場合"};
}

void TestPageReader::whatThePageDoesNotSayIsInferredOrNoted()
{
    QFETCH(AlbumEdit, make);
    QFETCH(AlbumEdit, expected);
    QFETCH(QStringList, notes);

    Album album = SmallAlbum(m_place);
    make(album, m_place);
    const QByteArray page = PageOf(album, m_place.Tree.Page);
    QVERIFY(!page.isEmpty());
    const PageReader::ReadResult read = PageReader::Parse(page, m_place.Tree.Page);
    QVERIFY2(read.Ok, qPrintable(read.Problem));

    Album want = album;
    expected(want, m_place);
    const QString difference = AlbumDifference(want, read.Value);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    const QString all = read.Notes.join(QLatin1Char('\n'));
    QVERIFY2(read.Notes.size() == notes.size(), qPrintable(all));
    for (const QString& part : notes)
        QVERIFY2(all.contains(part), qPrintable(part + QStringLiteral(" not in:\n") + all));
    if (!notes.isEmpty()) {
        for (const QString& note : read.Notes)
            QVERIFY(read.NotesMessage().contains(note));
    }

    // Whatever was inferred, the page written from it is the page read.
    const QString bytes = FirstDifference(page, PageOf(read.Value, m_place.Tree.Page));
    QVERIFY2(bytes.isEmpty(), qPrintable(bytes));
}

void TestPageReader::oneMissingPictureAmongThousandsIsFound_data()
{
    QTest::addColumn<int>("missing");  // the picture without a file; -1: none
    QTest::newRow("the last of 4,000 missing") << 3999;
    QTest::newRow("one in the middle missing") << 2222;
    QTest::newRow("every picture there") << -1;
}

void TestPageReader::oneMissingPictureAmongThousandsIsFound()
{
    QFETCH(int, missing);
    // Every picture written: only a missing one among them tells that missing files were not
    // blanked.
    Album album = SmallAlbum(m_place);
    album.Settings.Rows = 500;
    album.Settings.Columns = 8;
    album.Settings.BlankMissingFiles = false;
    QVERIFY(QDir(m_place.Tree.Root).mkpath(QStringLiteral("album/many")));
    for (int i = 0; i < 4000; ++i) {
        const QString path = m_place.At(QStringLiteral("album/many/%1.gif").arg(i));
        if (i != missing)
            QVERIFY(WriteFile(path, "GIF89a"));
        Add(album, path, QString());
    }
    const PageReader::ReadResult read = PageReader::Parse(PageOf(album, m_place.Tree.Page), m_place.Tree.Page);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    QCOMPARE(read.Value.Images.Count(), 4000);
    QVERIFY(!read.Value.Settings.BlankMissingFiles);
    const QString notes = read.Notes.join(QLatin1Char('\n'));
    QVERIFY2(notes.contains(QStringLiteral("「ファイルがない場合は、空白にする」はページからは分かりません")) == (missing < 0),
             qPrintable(notes));
}

void TestPageReader::everyCharacterReadsAsTheConverterReadsIt()
{
    // Every byte and pair of bytes that the converter reads as one character, in one title.
    const auto one = [](const QByteArray& bytes) {
        const QString text = TextEncoding::FromCodePage932(bytes);
        return text.size() == 1 && text[0] != QChar(0xFFFD);
    };
    QByteArray title;
    QList<QByteArray> invalid;
    for (int lead = 0x80; lead < 0x100; ++lead) {
        const QByteArray single(1, char(lead));
        if (one(single)) {
            title += single;
            continue;
        }
        for (int trail = 0x20; trail < 0x100; ++trail) {
            const QByteArray pair = single + char(trail);
            if (one(pair))
                title += pair;
            else if (trail >= 0x40 && invalid.size() < 200)
                invalid << pair;
        }
    }
    QVERIFY(title.size() > 14000);  // some 7,000 characters: kanji, kana, symbols
    QByteArray page = PageOf(RichAlbum(m_place), m_place.Tree.Page);
    const QByteArray line = TextEncoding::ToCodePage932(QStringLiteral("    夏のアルバム <i>2026</i>\r\n"));
    QVERIFY(page.contains(line));
    QByteArray all = page;
    all.replace(line, "    " + title + "\r\n");
    const PageReader::ReadResult read = PageReader::Parse(all, m_place.Tree.Page);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    QVERIFY(read.Value.Settings.PageTitle == TextEncoding::FromCodePage932(title));

    // Pairs that are no character: refused at their line.
    QVERIFY(!invalid.isEmpty());
    for (const QByteArray& pair : invalid) {
        QByteArray bad = page;
        bad.replace(line, "    x" + pair + "\r\n");
        const PageReader::ReadResult refused = PageReader::Parse(bad, m_place.Tree.Page);
        QVERIFY2(!refused.Ok && refused.Line == 13, pair.toHex().constData());
    }
}

void TestPageReader::textsComeBackAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("read");  // as the album holds it after reading

    const QString emoji = QStringLiteral("😀");
    const QChar high(char16_t(0xD83D));
    const QChar low(char16_t(0xDE00));
    QTest::newRow("Japanese and markup") << "夏の<b>海</b> &amp; 空①～" << "夏の<b>海</b> &amp; 空①～";
    QTest::newRow("lone CR and lone LF stay") << "a\rb\nc" << "a\rb\nc";
    QTest::newRow("a CR before a line break") << "a\r\r\nb\r" << "a\r\r\nb\r";
    QTest::newRow("line breaks only") << "\r\n\r\n\r\n" << "\r\n\r\n\r\n";
    QTest::newRow("emoji outside the code page") << emoji + "!" << emoji + "!";
    QTest::newRow("yen sign, written as a reference") << "¥100" << "¥100";
    QTest::newRow("a typed reference of a code page character stays") << "&#65;&#x41;" << "&#65;&#x41;";
    QTest::newRow("a typed reference with a leading zero stays") << "&#0128512;" << "&#0128512;";
    QTest::newRow("a typed reference of an emoji is the emoji") << "&#128512;" << emoji;
    QTest::newRow("lone surrogates, and one typed after a lone one")
        << QString(high) + "x" + QString(low) + QString(high) + "&#56832;"
        << QString(high) + "x" + QString(low) + QString(high) + "&#56832;";
    QTest::newRow("a typed pair of surrogate references") << "&#55357;&#56832;" << QString(high) + "&#56832;";
    QTest::newRow("reference without its semicolon") << "&#128512 &#;" << "&#128512 &#;";
}

void TestPageReader::textsComeBackAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, read);

    Album album = SmallAlbum(m_place);
    album.Settings.PageTitle = typed;
    album.Settings.Upper.Text = typed;
    album.Styles[1].FontName = typed.contains(u'\r') || typed.contains(u'\n') ? QStringLiteral("x") : typed;
    Add(album, m_place.At("album/a.gif"), typed);
    const QByteArray page = PageOf(album, m_place.Tree.Page);
    const PageReader::ReadResult result = PageReader::Parse(page, m_place.Tree.Page);
    QVERIFY2(result.Ok, qPrintable(result.Problem));
    QCOMPARE(Show(result.Value.Settings.PageTitle), Show(read));
    QCOMPARE(Show(result.Value.Settings.Upper.Text), Show(read));
    QCOMPARE(Show(result.Value.Images[0].Comment), Show(read));
    if (album.Styles[1].FontName == typed)
        QCOMPARE(Show(result.Value.Styles[1].FontName), Show(read));
    const QString bytes = FirstDifference(page, PageOf(result.Value, m_place.Tree.Page));
    QVERIFY2(bytes.isEmpty(), qPrintable(bytes));
}

void TestPageReader::pathsComeBackAbsolute_data()
{
    QTest::addColumn<QString>("picked");  // relative ones are under the tree's root
    QTest::addColumn<QString>("read");    // "=": as picked

    QTest::newRow("beside the page") << "album/a.gif" << "=";
    QTest::newRow("sister folder") << "pics/写真.jpg" << "=";
    QTest::newRow("escaped characters") << "album/a%b\"c#d&e?f.gif" << "=";
    QTest::newRow("percent that is no escape") << "album/a%41%3f.gif" << "=";
    QTest::newRow("emoji in the name") << "album/😀.gif" << "=";
    QTest::newRow("backslash in the name") << "album/a\\b.gif" << "=";
    QTest::newRow("line break in the name") << "album/a\r\nb.gif" << "=";
    QTest::newRow("dot folder kept: only it gives the same reference") << "album/sub/./b.gif" << "=";
    QTest::newRow("double separator kept") << "album/sub//b.gif" << "=";
    QTest::newRow("up and down again: only the path as it stands gives its reference") << "album/sub/../a.gif" << "=";
    QTest::newRow("far away") << "/srv/photos/x.gif" << "=";
    QTest::newRow("relative as picked: from the page's folder") << "!pics/a.gif" << "album/pics/a.gif";
}

void TestPageReader::pathsComeBackAbsolute()
{
    QFETCH(QString, picked);
    QFETCH(QString, read);

    const auto full = [this](const QString& path) {
        if (path.startsWith(u'/'))
            return path;
        if (path.startsWith(u'!'))
            return path.mid(1);  // a relative path as the album holds it
        return m_place.At(path);
    };
    const QString path = full(picked);
    const QString want = read == QStringLiteral("=") ? path : full(read);

    Album album = SmallAlbum(m_place);
    album.Settings.BlankEmptyCells = false;  // every cell written
    Add(album, path, QStringLiteral("image"));
    album.Settings.Upper.Placement = IllustrationPlacement::Below;
    album.Settings.Upper.Illustration = path;
    album.Settings.Home = {path, path};
    album.Settings.Next.Target = path;
    const QByteArray page = PageOf(album, m_place.Tree.Page);
    QVERIFY(!page.isEmpty());
    const PageReader::ReadResult result = PageReader::Parse(page, m_place.Tree.Page);
    QVERIFY2(result.Ok, qPrintable(result.Problem));
    const AlbumSettings& s = result.Value.Settings;
    QCOMPARE(Show(result.Value.Images[0].Path), Show(want));
    QCOMPARE(Show(s.Upper.Illustration), Show(want));
    QCOMPARE(Show(s.Home.Target), Show(want));
    QCOMPARE(Show(s.Home.Image), Show(want));
    QCOMPARE(Show(s.Next.Target), Show(want));
    const QString bytes = FirstDifference(page, PageOf(result.Value, m_place.Tree.Page));
    QVERIFY2(bytes.isEmpty(), qPrintable(bytes));
}

void TestPageReader::otherLayoutsAreRefusedAtTheirFirstLine_data()
{
    // The page of RichAlbum, with count lines from the occurrence of find (-1: the last) replaced
    // by replacement; reported is the line that must be named, an occurrence in the new page.
    QTest::addColumn<QString>("find");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArrayList>("replacement");
    QTest::addColumn<QString>("reported");
    QTest::addColumn<int>("reportedOccurrence");

    QTest::newRow("another program's meta line")
        << "  <meta content=\"Kestrune\">" << 0 << 1 << QByteArrayList{"  <meta content=\"Other\">"}
        << "  <meta content=\"Other\">" << 0;
    QTest::newRow("an attribute moved by a blank")
        << "  <table align=\"center\"" << 0 << 1 << QByteArrayList{"  <table  align=\"center\""}
        << "  <table  align=\"center\"" << 0;
    QTest::newRow("a number with a leading zero")
        << "         border=\"3\"" << 0 << 1 << QByteArrayList{"         border=\"03\""} << "         border=\"03\"" << 0;
    QTest::newRow("a number beyond 16 bits")
        << "         cellspacing=\"1\"" << 0 << 1 << QByteArrayList{"         cellspacing=\"32768\""}
        << "         cellspacing=\"32768\"" << 0;
    QTest::newRow("a colour in capitals")
        << "<body bgcolor=\"#efcdab\"" << 0 << 1 << QByteArrayList{"<body bgcolor=\"#EFCDAB\""}
        << "<body bgcolor=\"#EFCDAB\"" << 0;
    QTest::newRow("an alignment the writer has no word for")
        << "          align=\"left\"" << 0 << 1 << QByteArrayList{"          align=\"justify\""}
        << "          align=\"justify\"" << 0;
    QTest::newRow("the two rows of a heading aligned apart")
        << "          align=\"left\"" << 1 << 1 << QByteArrayList{"          align=\"right\""}
        << "          align=\"right\"" << 0;
    QTest::newRow("the link row aligned unlike the upper heading")
        << "          align=\"left\"" << -1 << 1 << QByteArrayList{"          align=\"center\""}
        << "          align=\"center\"" << -1;
    QTest::newRow("a colspan unlike the grid's columns")
        << "      <td colspan=\"2\"" << -1 << 1 << QByteArrayList{"      <td colspan=\"3\""}
        << "      <td colspan=\"3\"" << 0;
    QTest::newRow("font size 0, which is never written")
        << "              size=\"5\"" << 0 << 1 << QByteArrayList{"              size=\"0\""}
        << "              size=\"0\"" << 0;
    QTest::newRow("an empty font name, which is never written")
        << "              face=\"ＭＳ Ｐゴシック\"" << 0 << 1 << QByteArrayList{"              face=\"\""}
        << "              face=\"\"" << 0;
    QTest::newRow("grid rows numbered out of turn")
        << "  <!-- 2 Row -->" << 0 << 1 << QByteArrayList{"  <!-- 3 Row -->"} << "  <!-- 3 Row -->" << 0;
    QTest::newRow("a cell's picture unlike its link")
        << "           ><img src=\"a.gif\"" << 0 << 1 << QByteArrayList{"           ><img src=\"b.gif\""}
        << "           ><img src=\"b.gif\"" << 0;
    QTest::newRow("a cell wider than the others")
        << "          width=\"120\"" << 1 << 1 << QByteArrayList{"          width=\"121\""}
        << "          width=\"121\"" << 0;
    QTest::newRow("a picture of another size than its cell")
        << "                 height=\"90\"" << 0 << 1 << QByteArrayList{"                 height=\"91\""}
        << "                 height=\"91\"" << 0;
    QTest::newRow("a comment cell without its rowspan")
        << "          rowspan=\"1\"" << 0 << 1 << QByteArrayList{} << "          align=\"right\"" << 0;
    QTest::newRow("a path left open")
        << "        <a href=\"a.gif\"" << 0 << 1 << QByteArrayList{"        <a href=\"a.gif"}
        << "           ><img src=\"a.gif\"" << 0;
    QTest::newRow("a blank cell and a cell with empty references: no blank rules do both")
        << "        <a href=\"a.gif\"" << 0 << 6 << QByteArrayList{} << "        <a href=\"\"" << 0;
    QTest::newRow("links out of their order")
        << "          >前のページ</a>" << 0 << 1
        << QByteArrayList{TextEncoding::ToCodePage932(QStringLiteral("          >次のページ</a>"))}
        << "          ><img src=\"sub/home.gif\"" << 0;
    QTest::newRow("a fourth link")
        << "          >次のページ</a>" << 0 << 1
        << QByteArrayList{TextEncoding::ToCodePage932(QStringLiteral("          >次のページ</a>")),
                          "        <a href=\"x.htm\"",
                          TextEncoding::ToCodePage932(QStringLiteral("          >次のページ</a>"))}
        << "        <a href=\"x.htm\"" << 0;
    QTest::newRow("a line after the end")
        << "</html>" << -1 << 2 << QByteArrayList{"</html>", "", "<!-- more -->"} << "<!-- more -->" << 0;
    QTest::newRow("bytes that are no code page 932")
        << "          またね" << 0 << 1 << QByteArrayList{"          \x82\x20"} << "          またね" << -2;
    QTest::newRow("a line feed alone ends no line: the line goes on")
        << "  </title>" << 0 << 1 << QByteArrayList{"  </title>\n"} << "  </title>\n" << 0;
}

void TestPageReader::otherLayoutsAreRefusedAtTheirFirstLine()
{
    QFETCH(QString, find);
    QFETCH(int, occurrence);
    QFETCH(int, count);
    QFETCH(QByteArrayList, replacement);
    QFETCH(QString, reported);
    QFETCH(int, reportedOccurrence);

    const QByteArray page = PageOf(RichAlbum(m_place), m_place.Tree.Page);
    QVERIFY(PageReader::Parse(page, m_place.Tree.Page).Ok);

    const auto indexOf = [](const QByteArrayList& lines, const QByteArray& line, int which) {
        QList<int> found;
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i] == line)
                found << i;
        }
        if (found.isEmpty())
            return -1;
        return which < 0 ? found.value(found.size() + which, -1) : found.value(which, -1);
    };
    QByteArrayList lines = page.split('\n');
    for (QByteArray& line : lines)
        line.chop(line.endsWith('\r') ? 1 : 0);
    lines.removeLast();  // after the final CR LF
    const int at = indexOf(lines, TextEncoding::ToCodePage932(find), occurrence);
    QVERIFY2(at >= 0, qPrintable(find));
    lines.erase(lines.begin() + at, lines.begin() + at + count);
    for (int i = 0; i < replacement.size(); ++i)
        lines.insert(at + i, replacement[i]);
    const QByteArray edited = lines.join("\r\n") + "\r\n";

    // Where the line stands in the edited page; -2: where the replacement went.
    const int line = reportedOccurrence == -2 ? at : indexOf(lines, TextEncoding::ToCodePage932(reported), reportedOccurrence);
    QVERIFY2(line >= 0, qPrintable(reported));

    const PageReader::ReadResult read = PageReader::Parse(edited, m_place.Tree.Page);
    QVERIFY(!read.Ok);
    QVERIFY(read.Value == Album());
    QVERIFY(read.Notes.isEmpty());
    QVERIFY2(read.Line == line + 1, qPrintable(QStringLiteral("line %1 expected: %2").arg(line + 1).arg(read.Problem)));
    QVERIFY2(read.Problem.contains(m_place.Tree.Page), qPrintable(read.Problem));
    QVERIFY2(read.Problem.contains(QStringLiteral("%1 行目").arg(line + 1)), qPrintable(read.Problem));
    if (reportedOccurrence != -2)
        QVERIFY2(read.Problem.contains(reported.left(40)), qPrintable(read.Problem));
}

void TestPageReader::everyCutOfAPageIsRefused()
{
    const QByteArray page = PageOf(RichAlbum(m_place), m_place.Tree.Page);
    // Cut anywhere, even inside a line's CR LF or a two-byte character: refused, never read.
    for (qsizetype length = 0; length < page.size(); length += 7) {
        const PageReader::ReadResult read = PageReader::Parse(page.first(length), m_place.Tree.Page);
        QVERIFY2(!read.Ok, qPrintable(QStringLiteral("read when cut at %1").arg(length)));
        QVERIFY(!read.Problem.isEmpty());
        QVERIFY(read.Line >= 1);
    }

    // A long line that does not fit is shown shortened.
    QByteArray other = page;
    other.replace("  <meta content=\"Kestrune\">", "  " + QByteArray(500, 'x'));
    const PageReader::ReadResult read = PageReader::Parse(other, m_place.Tree.Page);
    QVERIFY(!read.Ok);
    QCOMPARE(read.Line, 10);
    QVERIFY2(read.Problem.contains(QStringLiteral("  ") + QString(58, u'x') + QStringLiteral("…")), qPrintable(read.Problem));
    QVERIFY(!read.Problem.contains(QString(59, u'x')));
}

void TestPageReader::gridBeyondTheWritersLimitIsRefused()
{
    // Two rows of half the limit each: as many cells as the writer writes, and read.
    Album album = SmallAlbum(m_place);
    album.Settings.Rows = 2;
    album.Settings.Columns = qint16(PageWriter::MaxGridCells / 2);
    album.Settings.BlankEmptyCells = false;
    const QByteArray page = PageOf(album, m_place.Tree.Page);
    QVERIFY(!page.isEmpty());
    const PageReader::ReadResult read = PageReader::Parse(page, m_place.Tree.Page);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    QCOMPARE(read.Value.Settings.Columns, album.Settings.Columns);

    // A third row, made by copying the second: one row too many.
    const qsizetype second = page.indexOf("  <!-- 2 Row -->");
    const qsizetype foot = page.indexOf("\r\n  <!-- Foot Row -->");
    QVERIFY(second > 0 && foot > second);
    QByteArray third = page.mid(second, foot + 2 - second);
    third.replace("  <!-- 2 Row -->", "  <!-- 3 Row -->");
    QByteArray larger = page;
    larger.insert(foot + 2, third);
    const PageReader::ReadResult refused = PageReader::Parse(larger, m_place.Tree.Page);
    QVERIFY(!refused.Ok);
    QVERIFY2(refused.Problem.contains(QStringLiteral("  <!-- 3 Row -->")), qPrintable(refused.Problem));
}

void TestPageReader::filesTooLargeAreRefusedUnread()
{
    // A sparse file beyond the limit: refused from its size, before anything is read.
    const QString path = m_place.At(QStringLiteral("album/huge.htm"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(PageReader::MaxPageBytes + 1));
    file.close();
    const PageReader::ReadResult read = PageReader::Read(path);
    QVERIFY(!read.Ok);
    QVERIFY2(read.Problem.contains(path) && read.Problem.contains(QStringLiteral("大きすぎる")), qPrintable(read.Problem));

    // More lines than any page of the writer has: refused at the first line beyond them.
    const PageReader::ReadResult lines = PageReader::Parse(QByteArray("\r\n").repeated(2'000'001), m_place.Tree.Page);
    QVERIFY(!lines.Ok);
    QCOMPARE(lines.Line, 2'000'000);
    QVERIFY2(lines.Problem.contains(QStringLiteral("2000000 行まで")), qPrintable(lines.Problem));
}

void TestPageReader::readNamesThePageAndMakesItTheOutput()
{
    const QString missing = m_place.At(QStringLiteral("album/none.htm"));
    const PageReader::ReadResult none = PageReader::Read(missing);
    QVERIFY(!none.Ok);
    QVERIFY2(none.Problem.contains(missing), qPrintable(none.Problem));
    const PageReader::ReadResult folder = PageReader::Read(m_place.At(QStringLiteral("album")));
    QVERIFY(!folder.Ok);
    QVERIFY2(folder.Problem.contains(QStringLiteral("フォルダ")), qPrintable(folder.Problem));

    // Read through a relative path: the output file is the page, absolute.
    const Album album = RichAlbum(m_place);
    QVERIFY(WriteFile(m_place.Tree.Page, PageOf(album, m_place.Tree.Page)));
    CurrentDirectoryGuard cwd(m_place.At(QStringLiteral("album/sub")));
    const PageReader::ReadResult read = PageReader::Read(QStringLiteral("../page.htm"));
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    QCOMPARE(read.Value.Settings.OutputFile, m_place.Tree.Page);
    QVERIFY(read.Value == album);
}

void TestPageReader::severalPagesReadAsOneAlbum_data()
{
    QTest::addColumn<QString>("pages");  // the expected pages' names without their number
    QTest::addColumn<bool>("ownLinks");
    QTest::addColumn<int>("opened");     // the page opened
    for (const bool own : {false, true}) {
        const QString name = own ? QStringLiteral("three-pages-own-links") : QStringLiteral("three-pages");
        for (int opened = 1; opened <= 3; ++opened)
            QTest::addRow("%s, page %d opened", qPrintable(name), opened) << name << own << opened;
    }
}

void TestPageReader::severalPagesReadAsOneAlbum()
{
    QFETCH(QString, pages);
    QFETCH(bool, ownLinks);
    QFETCH(int, opened);

    QList<QByteArray> golden;
    for (int number = 1; number <= 3; ++number) {
        golden << ReadFile(GoldenPagePath(QStringLiteral("%1-%2.htm").arg(pages).arg(number)));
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
    QCOMPARE(notes.contains(QStringLiteral("ページ目なので")), opened > 1);

    // Written again: the same three pages, byte for byte.
    const QList<QByteArray> again = PagesOf(read.Value);
    QCOMPARE(again.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString bytes = FirstDifference(golden[i], again[i]);
        QVERIFY2(bytes.isEmpty(), qPrintable(QStringLiteral("page %1: %2").arg(i + 1).arg(bytes)));
    }
}

void TestPageReader::severalPagesComeBackAsWritten_data()
{
    QTest::addColumn<AlbumEdit>("make");  // from SmallAlbum, shown on pages of two cells
    QTest::addColumn<int>("pages");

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

void TestPageReader::severalPagesComeBackAsWritten()
{
    QFETCH(AlbumEdit, make);
    QFETCH(int, pages);

    Album album = SmallAlbum(m_place);
    make(album, m_place);
    const QList<QByteArray> written = PagesOf(album);
    QCOMPARE(written.size(), pages);
    for (int i = 0; i < pages; ++i)
        QVERIFY(WriteFile(PageSet::PagePath(m_place.Tree.Page, i + 1), written[i]));

    const PageReader::ReadResult read = PageReader::Read(m_place.Tree.Page);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    QVERIFY2(read.Notes.join(QLatin1Char('\n')).contains(QStringLiteral("%1 ページに分けて").arg(pages)),
             qPrintable(read.Notes.join(QLatin1Char('\n'))));
    const QList<QByteArray> again = PagesOf(read.Value);
    QCOMPARE(again.size(), pages);
    for (int i = 0; i < pages; ++i) {
        const QString bytes = FirstDifference(written[i], again[i]);
        QVERIFY2(bytes.isEmpty(), qPrintable(QStringLiteral("page %1: %2").arg(i + 1).arg(bytes)));
    }
}

void TestPageReader::pagesThatDoNotJoinAreLeftOut_data()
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
    QTest::newRow("the third page is of other blank rules")
        << 3 << QByteArray("          >\r\n      </td>\r\n    </tr>")
        << QByteArray("          >\r\n        <a href=\"\"\r\n           ><img src=\"\"\r\n                 width=\"40\"\r\n"
                      "                 height=\"30\"\r\n                 border=\"0\"\r\n                 ></a>\r\n      </td>\r\n    </tr>")
        << 2 << "規則がほかのページと違う";
}

void TestPageReader::pagesThatDoNotJoinAreLeftOut()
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
            QVERIFY(bytes.contains(find));
            bytes.replace(find, replace);
        }
        golden << bytes;
        if (number != page || !find.isEmpty())
            QVERIFY(WriteFile(PageSet::PagePath(m_place.Tree.Page, number), bytes));
    }

    const PageReader::ReadResult read = PageReader::Read(m_place.Tree.Page);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    const QString notes = read.Notes.join(QLatin1Char('\n'));
    QVERIFY2(notes.contains(note) && notes.contains(Paths::FileNameOf(PageSet::PagePath(m_place.Tree.Page, joined + 1))),
             qPrintable(notes));
    QCOMPARE(read.Value.Settings.SplitIntoPages, joined > 1);
    // The last page read keeps its link to the one left out.
    QCOMPARE(read.Value.Settings.Next.Target, PageSet::PagePath(m_place.Tree.Page, joined + 1));

    // The pages read are written again as they were.
    const QList<QByteArray> again = PagesOf(read.Value);
    QCOMPARE(again.size(), joined);
    for (int i = 0; i < joined; ++i) {
        const QString bytes = FirstDifference(golden[i], again[i]);
        QVERIFY2(bytes.isEmpty(), qPrintable(QStringLiteral("page %1: %2").arg(i + 1).arg(bytes)));
    }
}

void TestPageReader::thumbnailsComeBackAsTheirOption_data()
{
    // A cell shows the picture at shown (relative to the album's folder) in place of a.gif.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("read");  // false: the page is refused at that picture's line

    QTest::newRow("in the page's thumbnail folder") << "album/page_thumbs/a-0123456789abcdef.jpg" << 1 << true;
    QTest::newRow("three pages, every one in the first page's folder")
        << "album/page_thumbs/a-0123456789abcdef.png" << 3 << true;
    QTest::newRow("a folder of another name") << "album/thumbs/a.jpg" << 1 << false;
    QTest::newRow("a thumbnail folder in another place") << "pics/page_thumbs/a.jpg" << 1 << false;
    QTest::newRow("deeper inside the thumbnail folder") << "album/page_thumbs/x/a.jpg" << 1 << false;
    QTest::newRow("a folder named by the suffix alone") << "album/_thumbs/a.jpg" << 1 << false;
}

// A page whose cells show smaller pictures made for it reads as an album with that option on,
// its images being the photos the cells link; written again it gives the same bytes. A picture
// anywhere else than in a thumbnail folder beside the page is no page of the writer's.
void TestPageReader::thumbnailsComeBackAsTheirOption()
{
    QFETCH(QString, shown);
    QFETCH(int, pages);
    QFETCH(bool, read);

    Album album = SmallAlbum(m_place);
    album.Settings.MakeThumbnails = true;
    album.Settings.SplitIntoPages = pages > 1;
    for (int i = 0; i < 3 * pages; ++i)
        Add(album, m_place.At(i == 1 ? "pics/c.gif" : "album/a.gif"), QStringLiteral("写真 %1").arg(i));
    PageWriter::ImageSources sources;
    sources.insert(m_place.At("album/a.gif"), m_place.At(shown));
    const QList<QByteArray> written = PagesOf(album, &sources);
    QCOMPARE(written.size(), pages);
    for (int i = 0; i < pages; ++i)
        QVERIFY(WriteFile(PageSet::PagePath(m_place.Tree.Page, i + 1), written[i]));

    const PageReader::ReadResult result = PageReader::Read(m_place.Tree.Page);
    if (!read) {
        QVERIFY(!result.Ok);
        QVERIFY2(result.Problem.contains(QStringLiteral("リンクと同じ画像")), qPrintable(result.Problem));
        return;
    }
    QVERIFY2(result.Ok, qPrintable(result.Problem));
    QVERIFY(result.Value.Settings.MakeThumbnails);
    QVERIFY(result.Value.Images == album.Images);
    const QList<QByteArray> again = PagesOf(result.Value, &sources);
    for (int i = 0; i < pages; ++i)
        QVERIFY2(FirstDifference(written[i], again[i]).isEmpty(), qPrintable(FirstDifference(written[i], again[i])));

    // The same pages without the pictures read with the option off.
    for (int i = 0; i < pages; ++i)
        QVERIFY(WriteFile(PageSet::PagePath(m_place.Tree.Page, i + 1), PagesOf(album)[i]));
    const PageReader::ReadResult plain = PageReader::Read(m_place.Tree.Page);
    QVERIFY2(plain.Ok, qPrintable(plain.Problem));
    QVERIFY(!plain.Value.Settings.MakeThumbnails);
}

void TestPageReader::pagesAreToldFromAlbumFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");  // empty: no such file
    QTest::addColumn<bool>("page");

    QTest::newRow("named .htm, whatever it holds") << "a.htm" << QByteArray("{}") << true;
    QTest::newRow("named .HTML") << "a.HTML" << QByteArray("<html>") << true;
    QTest::newRow("an album file's name holding a page") << "a.quillory" << QByteArray("<html>\r\n") << false;
    QTest::newRow("no extension, JSON") << "album-file" << QByteArray("  \n{\"format\": 1}") << false;
    QTest::newRow("no extension, JSON after a byte order mark") << "album-file" << QByteArray("\xEF\xBB\xBF{}") << false;
    QTest::newRow("another extension, a page") << "old.txt" << QByteArray("<html>\r\n\r\n") << true;
    QTest::newRow("no such file, no page name") << "gone" << QByteArray() << false;
    QTest::newRow("no such file named as a page") << "gone.htm" << QByteArray() << true;
}

void TestPageReader::pagesAreToldFromAlbumFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, page);
    const QString path = m_place.At(name);
    if (!content.isEmpty())
        QVERIFY(WriteFile(path, content));
    QCOMPARE(PageReader::IsPage(path), page);
}

QTEST_GUILESS_MAIN(TestPageReader)
#include "tst_pagereader.moc"
