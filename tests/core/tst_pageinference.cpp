// What a page does not say is inferred where the page shows it, or takes its start value with a
// note; the page written from what was read is the page read.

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

// Checks how the page reader fills in album values that a written page does not carry. Each data
// row edits a small album, writes it with PageOf and parses the bytes; the result must equal an
// expected album, bring the expected notes and no others, and write the same bytes again. The
// reader also goes by which picture files exist on disk, so init builds a fresh folder tree before
// each row and cleanup removes it. A second test asks the question of missing files again on a
// full grid of 4,000 pictures.
class TestPageInference : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void whatThePageDoesNotSayIsInferredOrNoted_data();
    void whatThePageDoesNotSayIsInferredOrNoted();
    void oneMissingPictureAmongThousandsIsFound_data();
    void oneMissingPictureAmongThousandsIsFound();

private:
    std::unique_ptr<QTemporaryDir> m_root;
    Place m_place;
};

// Qt Test runs this before each data row. A failure here keeps the test function from being
// entered, so the tests use m_place without checking it.
void TestPageInference::init()
{
    QString error;
    QVERIFY2(MakePlace(&m_root, &m_place, &error), qPrintable(error));
}

void TestPageInference::cleanup()
{
    RemovePlace(&m_root);
}

void TestPageInference::whatThePageDoesNotSayIsInferredOrNoted_data()
{
    // The second edit starts from a copy that the first has already changed, so an empty one says
    // that the album comes back as written. The lambdas are wrapped in AlbumEdit because a row
    // stores the type it is given, which must be the column's.
    QTest::addColumn<AlbumEdit>("make");      // the album written, from SmallAlbum
    QTest::addColumn<AlbumEdit>("expected");  // what reading its page gives, from the album written
    QTest::addColumn<QStringList>("notes");   // one part of each note expected, no other note

    // Present pictures: album/a.gif, album/sub/b.gif, pics/c.gif; missing: album/missing.gif.
    QTest::newRow("a cell with empty references: both blank rules off")
        << AlbumEdit([](Album& a, const Place& p) {
               // The cells after the picture show as empty references. Either rule would have
               // blanked them, so both are read as off and no note is due.
               a.Settings.BlankEmptyCells = a.Settings.BlankMissingFiles = false;
               Add(a, p.At("album/a.gif"), "a");
           })
        << AlbumEdit([](Album&, const Place&) {}) << QStringList();
    // The missing file is still referred to, so missing files are not blanked; the blank cells
    // behind it can then come from the rule for empty cells alone.
    QTest::newRow("a missing picture written, blank cells after it: only empty cells blanked")
        << AlbumEdit([](Album& a, const Place& p) {
               a.Settings.BlankEmptyCells = true;
               a.Settings.BlankMissingFiles = false;
               Add(a, p.At("album/missing.gif"), "m");
           })
        << AlbumEdit([](Album&, const Place&) {}) << QStringList();
    // A blank cell ahead of a written picture is an entry whose file was missing. Its comment is
    // on the page, its path is not; whether empty cells are blanked stays open, hence the second
    // note.
    QTest::newRow("a picture left blank keeps its comment, with no picture: missing files blanked")
        << AlbumEdit([](Album& a, const Place& p) {
               a.Settings.BlankMissingFiles = true;
               Add(a, p.At("album/missing.gif"), "消えた写真");
               Add(a, p.At("album/a.gif"), "a");
           })
        << AlbumEdit([](Album& a, const Place&) { a.Images[0].Path.clear(); })
        << QStringList{"画像なし", "空の部分"};
    // The written reference to missing.gif rules out that missing files are blanked, so the blank
    // cell before it is an empty one. Its entry is expected back with the folder itself as path,
    // and noted as having no picture.
    QTest::newRow("blank in the middle with missing files written: the entry named no file")
        << AlbumEdit([](Album& a, const Place& p) {
               a.Settings.BlankEmptyCells = true;
               a.Settings.BlankMissingFiles = false;
               Add(a, p.Folder, "フォルダ");
               Add(a, p.At("album/missing.gif"), "m");
           })
        << AlbumEdit([](Album&, const Place&) {}) << QStringList{"画像なし"};
    // The values read are the reverse of those written. Blanks at the end fit either rule, so the
    // reader takes empty cells on and missing files off, with one note for both. Later rows that
    // end in blank cells expect the same note.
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
    // The grid has three cells, so the entry at index 3 is not on the page and is dropped from the
    // expected album. With nothing blank and nothing missing, each rule has a note of its own.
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
    // With WriteText off, neither the text nor the bold style reaches the page, and both come back
    // at their start values. Above and below differ in the order of illustration and text; without
    // a text there is no order, and Above is taken.
    QTest::newRow("an illustration alone: above or below is not told")
        << AlbumEdit([](Album& a, const Place& p) {
               a.Settings.Upper = {false, HorizontalAlign::Right, QStringLiteral("隠れた見出し"), IllustrationPlacement::Below,
                                   p.At("pics/c.gif")};
               a.Styles[0].Bold = true;
           })
        << AlbumEdit([](Album& a, const Place&) {
               a.Settings.Upper.Placement = IllustrationPlacement::Above;
               a.Settings.Upper.Text = AlbumDefaults::UpperText;
               a.Styles[0] = FontStyle();
           })
        << QStringList{"見出しの上", "見出し上段の文章", "どちらによる"};
    // No text and an empty illustration path leave no row to carry the alignment, so Left comes
    // back as Centre and the placement as None. The three pictures fill the grid, which adds the
    // two notes on the rules.
    QTest::newRow("a heading with no row: its alignment is not told")
        << AlbumEdit([](Album& a, const Place& p) {
               a.Settings.Lower = {false, HorizontalAlign::Left, QStringLiteral("下"), IllustrationPlacement::Above, QString()};
               Add(a, p.At("album/a.gif"), "a");
               Add(a, p.At("album/sub/b.gif"), "b");
               Add(a, p.At("pics/c.gif"), "c");
           })
        << AlbumEdit([](Album& a, const Place&) {
               a.Settings.Lower = {false, HorizontalAlign::Centre, AlbumDefaults::LowerText, IllustrationPlacement::None, QString()};
           })
        << QStringList{"見出し下段の配置", "空の部分", "ファイルがない場合"};
    // No change of Align is expected: the row of links is aligned as the upper heading is, so
    // Right is on the page although the heading is not.
    QTest::newRow("the link row tells the upper alignment when the upper heading has no row")
        << AlbumEdit([](Album& a, const Place& p) {
               a.Settings.Upper.WriteText = false;
               a.Settings.Upper.Align = HorizontalAlign::Right;
               a.Settings.Previous.Target = p.At("pics/prev.htm");
           })
        << AlbumEdit([](Album& a, const Place&) { a.Settings.Upper.Text = AlbumDefaults::UpperText; })
        << QStringList{"見出し上段の文章", "どちらによる"};
    // The fixed text tells one link from another, and an image takes its place. The reader settles
    // on Home and notes it, so what was given to Next comes back there.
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
    // Each typed break tag is read as CR LF. A text's last line break is not on the page, so a
    // text that ends in a tag there must hold one break more: two tags give three breaks.
    QTest::newRow("comment with <br> typed opens as a line break")
        << AlbumEdit([](Album& a, const Place& p) { Add(a, p.At("album/a.gif"), "一<br>二<br>"); })
        << AlbumEdit([](Album& a, const Place&) { a.Images[0].Comment = QStringLiteral("一\r\n二\r\n\r\n"); })
        << QStringList{"<br>", "どちらによる"};
    QTest::newRow("a text's final line break is not on the page; the switches on come back on")
        << AlbumEdit([](Album& a, const Place& p) {
               a.Settings.Lower.Text = QStringLiteral("GoodBye\r\n");
               a.Styles[1].Bold = true;
               a.Styles[1].UseTextColor = true;
               a.Styles[1].TextColor = Rgb{0x56, 0x34, 0x12};
               Add(a, p.At("album/a.gif"), "a");
           })
        << AlbumEdit([](Album& a, const Place&) { a.Settings.Lower.Text = QStringLiteral("GoodBye"); })
        << QStringList{"どちらによる"};
    // None of these values leaves a trace on the page. They fall back without a note of their own:
    // the one note expected is for the blank cells.
    QTest::newRow("values kept off the page: colours with their flag off, unused paths")
        << AlbumEdit([](Album& a, const Place& p) {
               a.Styles[0].TextColor = Rgb{0x33, 0x22, 0x11};
               a.Styles[0].BackColor = Rgb{0x66, 0x55, 0x44};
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
               a.Settings.CommentAlign = HorizontalAlign::Left;
           })
        << AlbumEdit([](Album& a, const Place&) {
               a.Settings.ImageWidth = AlbumDefaults::ImageWidth;
               a.Settings.CommentAlign = HorizontalAlign::Centre;
           })
        << QStringList{"画像の大きさ、コメントの配置", "行数 0", "空の部分", "ファイルがない場合"};
    // Columns show in the cells of a grid row or in the colspan of a full-width row. Minus 4 gives
    // no cells and both headings are off, so 0 is read, which writes the same page.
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

void TestPageInference::whatThePageDoesNotSayIsInferredOrNoted()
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

    // Equal counts together with a found part for each expected note keep out extra notes. The
    // parts are looked for in the joined text, so their order does not matter.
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
    // This is the rule behind each start value taken: the album read may differ from the one
    // written, but both must give the same bytes.
    QVERIFY2(bytes.isEmpty(), qPrintable(bytes));
}

void TestPageInference::oneMissingPictureAmongThousandsIsFound_data()
{
    QTest::addColumn<int>("missing");  // the picture without a file; -1: none
    QTest::newRow("the last of 4,000 missing") << 3999;
    QTest::newRow("one in the middle missing") << 2222;
    QTest::newRow("every picture there") << -1;
}

void TestPageInference::oneMissingPictureAmongThousandsIsFound()
{
    QFETCH(int, missing);
    // Every picture written: only a missing one among them tells that missing files were not
    // blanked.
    Album album = SmallAlbum(m_place);
    // 500 rows of 8 columns are the 4,000 cells that the loop fills, so no blank cell is left to
    // tell anything.
    album.Settings.Rows = 500;
    album.Settings.Columns = 8;
    album.Settings.BlankMissingFiles = false;
    QVERIFY(QDir(m_place.Tree.Root).mkpath(QStringLiteral("album/many")));
    for (int i = 0; i < 4000; ++i) {
        const QString path = m_place.At(QStringLiteral("album/many/%1.gif").arg(i));
        // The entry is added even when its file is not written. Its reference stays on the page,
        // and the file's absence on disk is what the reader has to find.
        if (i != missing)
            QVERIFY(WriteFile(path, "GIF89a"));
        Add(album, path, QString());
    }
    const PageReader::ReadResult read = PageReader::Parse(PageOf(album, m_place.Tree.Page), m_place.Tree.Page);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    QCOMPARE(read.Value.Images.Count(), 4000);
    // Off in all three rows, either found out from the missing file or taken as the start value.
    // The note tells the cases apart: index 3999 or 2222 must give none, -1 must give it.
    QVERIFY(!read.Value.Settings.BlankMissingFiles);
    const QString notes = read.Notes.join(QLatin1Char('\n'));
    QVERIFY2(notes.contains(QStringLiteral("「ファイルがない場合は、空白にする」はページからは分かりません")) == (missing < 0),
             qPrintable(notes));
}

QTEST_GUILESS_MAIN(TestPageInference)
#include "tst_pageinference.moc"
