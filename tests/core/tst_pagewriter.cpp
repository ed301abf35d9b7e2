// The album page, byte for byte: each album is written into a fresh folder tree and the file is
// compared with its expected page in tests/data/pages.

#include "core/PageSet.h"
#include "core/PathHelpers.h"
#include "Fixture.h"
#include "core/AlbumDefaults.h"
#include "core/PageReader.h"
#include "core/PageWriter.h"
#include "core/TextEncoding.h"

#include "pagewriter_support.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <limits>

using namespace PageWriterTestSupport;
using PageWriter::WriteAlbumPage;
using PageWriter::WriteResult;

using AlbumBuilder = Album (*)(const AlbumTree&);
// Registers the function pointer type with Qt's meta-type system, so that a data row can carry a
// builder and QFETCH can take it out again. It stands outside the namespace because the macro has
// to be used at global scope. A builder for the table must have exactly this signature.
Q_DECLARE_METATYPE(AlbumBuilder)

namespace {

Album DefaultAlbum(const AlbumTree& tree)
{
    return StartAlbum(tree);
}

// One image in a row of three leaves two cells empty. The headings and the comments take
// alignments that differ from one another, so a value written into the wrong place shows up in the
// comparison.
Album HeadingsAboveBelow(const AlbumTree& tree)
{
    Album album = StartAlbum(tree);
    AlbumSettings& s = album.Settings;
    s.Rows = 1;
    s.Columns = 3;
    s.Upper.Placement = IllustrationPlacement::Above;
    // The three files used here lie in the page's own folder, in a folder beside it and in one
    // below it. That covers the three forms of a relative reference: a.gif, ../pics/c.gif and
    // sub/b.gif.
    s.Upper.Illustration = tree.At(QStringLiteral("album/a.gif"));
    s.Upper.Align = HorizontalAlign::Left;
    s.Lower.Placement = IllustrationPlacement::Below;
    s.Lower.Illustration = tree.At(QStringLiteral("pics/c.gif"));
    s.Lower.Align = HorizontalAlign::Right;
    s.CommentAlign = HorizontalAlign::Right;
    s.CommentVAlign = VerticalAlign::Bottom;
    AddImage(album, tree.At(QStringLiteral("album/sub/b.gif")), QStringLiteral("b.gif"));
    return album;
}

Album HeadingsWithoutText(const AlbumTree& tree)
{
    Album album = StartAlbum(tree);
    AlbumSettings& s = album.Settings;
    s.Rows = 1;
    s.Columns = 1;
    s.Upper.WriteText = false;
    s.Upper.Placement = IllustrationPlacement::Above;  // but no illustration: no row at all
    s.Lower.WriteText = false;
    s.Lower.Placement = IllustrationPlacement::Below;
    s.Lower.Illustration = tree.At(QStringLiteral("pics/c.gif"));
    return album;
}

// Style 0 belongs to the upper heading and style 1 to the lower. The upper one has its colour
// switches set and the lower one leaves them alone, so one page covers colours written and colours
// held back.
Album HeadingStylesAlbum(const AlbumTree& tree)
{
    Album album = StartAlbum(tree);
    AlbumSettings& s = album.Settings;
    s.Rows = 1;
    s.Upper.Text = QStringLiteral("<b>Hello</b> & <i>世界</i>");
    s.Upper.Placement = IllustrationPlacement::None;
    s.Upper.Illustration = tree.At(QStringLiteral("album/a.gif"));  // not shown with None
    // The text ends in a line break of its own, so the page also fixes what becomes of a trailing
    // CR LF, not just of the one between the two lines.
    s.Lower.Text = QStringLiteral("一行目\r\n二行目\r\n");
    s.Lower.Align = HorizontalAlign::Left;

    FontStyle& upper = album.Styles[0];
    upper.UseBackColor = true;
    // The three channels differ, so red and blue written in the wrong order would give FF8000 in
    // place of 0080FF and fail the comparison.
    upper.BackColor = Rgb{0x00, 0x80, 0xFF};
    upper.UseTextColor = true;
    upper.TextColor = Rgb{0xFF, 0x00, 0x00};  // pure red, kept apart from the back colour
    upper.Bold = true;

    FontStyle& lower = album.Styles[1];
    lower.FontName = QStringLiteral("ＭＳ Ｐ明朝");
    lower.Size = 5;
    lower.TextColor = Rgb{0x56, 0x34, 0x12};  // switches off: neither colour is written
    lower.BackColor = Rgb{0xEF, 0xCD, 0xAB};
    return album;
}

// The four builders run through the combinations of two switches. The first argument blanks empty
// cells, the second blanks cells whose file is missing.
Album BlankRulesOff(const AlbumTree& tree) { return BlankRulesAlbum(tree, false, false); }
Album BlankEmptyCellsOnly(const AlbumTree& tree) { return BlankRulesAlbum(tree, true, false); }
Album BlankMissingFilesOnly(const AlbumTree& tree) { return BlankRulesAlbum(tree, false, true); }
Album BlankBoth(const AlbumTree& tree) { return BlankRulesAlbum(tree, true, true); }

// Several tests below start from this album and edit its expected page with exact replacements and
// counts. A change to the images, their order, the grid or the image size must be carried through
// to those tests as well as to the expected page.
Album OverflowFiveInTwoByTwo(const AlbumTree& tree)
{
    Album album = StartAlbum(tree);
    AlbumSettings& s = album.Settings;
    s.Rows = 2;
    s.Columns = 2;
    s.ImageWidth = 640;
    s.ImageHeight = 480;
    // Spacing, padding and border all differ, so two of them exchanged in the page cannot go
    // unnoticed.
    s.CellSpacing = 3;
    s.CellPadding = 4;
    s.Border = 16;
    s.BackgroundColor = Rgb{0x99, 0x66, 0x33};
    s.UseBackgroundImage = true;
    s.BackgroundImage = QStringLiteral("/srv/bg/tile.gif");
    s.BlankMissingFiles = true;  // every file is present, so every cell is written
    s.CommentAlign = HorizontalAlign::Left;
    s.CommentVAlign = VerticalAlign::Top;
    AddImage(album, tree.At(QStringLiteral("album/a.gif")), QStringLiteral("一枚目"));
    AddImage(album, tree.At(QStringLiteral("pics/c.gif")), QStringLiteral("二枚目"));
    AddImage(album, tree.At(QStringLiteral("album/sub/b.gif")), QStringLiteral("三枚目"));
    // The first file comes a second time under another comment. Tests that map a file to a picture
    // or a copy thus expect two changed cells from one entry.
    AddImage(album, tree.At(QStringLiteral("album/a.gif")), QStringLiteral("四枚目"));
    // The four cells are taken by now, so this image gets none, and pics/c.gif appears once in the
    // grid although it is added twice.
    AddImage(album, tree.At(QStringLiteral("pics/c.gif")), QStringLiteral("五枚目"));
    return album;
}

// Previous and Home have a target without an image, Next an image without a target, so neither
// kind of link is complete.
Album LinksFixedTexts(const AlbumTree& tree)
{
    Album album = StartAlbum(tree);
    AlbumSettings& s = album.Settings;
    s.Rows = 1;
    s.Columns = 1;
    s.Upper.WriteText = false;
    s.Upper.Align = HorizontalAlign::Left;  // the link row still takes it
    s.Previous.Target = tree.At(QStringLiteral("pics/prev.htm"));
    s.Home.Target = tree.At(QStringLiteral("album/index.htm"));
    s.Next.Image = tree.At(QStringLiteral("album/next.gif"));
    return album;
}

// Collects the characters that need care in a path or a text. The code page test builds on it too
// and replaces the upper heading, but it relies on the page title set here.
Album JapaneseAndEscapes(const AlbumTree& tree)
{
    Album album = StartAlbum(tree);
    AlbumSettings& s = album.Settings;
    // The emoji has no code in page 932, so it cannot be stored as bytes. It reaches the page as
    // the numeric reference &#128512;, since U+1F600 is 128512 in decimal.
    s.PageTitle = QStringLiteral("夏の思い出 😀");
    s.Rows = 1;
    s.Columns = 3;
    s.BlankMissingFiles = true;  // the cells are written only when the files are found
    s.UseBackgroundImage = true;
    s.BackgroundImage = QStringLiteral("/srv/bg/tile #1&2.gif");
    s.Upper.Text = QStringLiteral("ようこそ");
    s.Upper.Placement = IllustrationPlacement::Above;
    s.Upper.Illustration = tree.At(QStringLiteral("album/sub/a&b.gif"));
    s.Lower.Text = QStringLiteral("また来てね\r\n");
    s.Next.Target = tree.At(QStringLiteral("album/次の%ページ.htm"));
    // Each of the marks in this name means something in a URL or in HTML. The same string serves
    // as the comment, so one cell shows the name treated as a reference and as text.
    AddImage(album, tree.At(QStringLiteral("album/a%b\"c#d&e?f.gif")), QStringLiteral("a%b\"c#d&e?f.gif"));
    // The circled number and the wide tilde belong to code page 932, though not to every table
    // called Shift_JIS. The comment also holds a line break.
    AddImage(album, tree.At(QStringLiteral("pics/写真.jpg")), QStringLiteral("海辺にて\r\n二日目①～"));
    // Neither the accented e nor the emoji exists in code page 932, and the comment carries markup
    // besides.
    AddImage(album, tree.At(QStringLiteral("album/sub/b.gif")), QStringLiteral("café 😀 <i>ok</i>"));
    return album;
}

}  // namespace

// Qt Test calls the private slots by name and runs a slot ending in _data before the test it is
// named after, so the two must be renamed together. The class has no data members: each test
// builds its own album, and what the bare name test changes for the whole process is put back by
// its scope guard.
class TestPageWriter : public QObject {
    Q_OBJECT

private slots:
    void bareNameIsWrittenWhereItsReferencesPoint_data();
    void bareNameIsWrittenWhereItsReferencesPoint();
    void writesExpectedPage_data();
    void writesExpectedPage();
    void fileTestsLookInThePageFolderNotTheCurrentOne();
    void pageIsCodePage932WithItsDeclaration();
    void composeTakesEveryValue_data();
    void composeTakesEveryValue();
    void shownFilesReplaceOnlyTheImageSource();
    void keptAspectFitsEachPhotoInsideTheCell();
    void webCopiesStandInForThePhotos_data();
    void webCopiesStandInForThePhotos();
    void webAddressTargetIsWrittenAsTypedAndReadBack_data();
    void webAddressTargetIsWrittenAsTypedAndReadBack();
};

void TestPageWriter::writesExpectedPage_data()
{
    // The row holds a function rather than a finished album because the album's paths depend on a
    // temporary folder that does not exist until the test itself runs.
    QTest::addColumn<AlbumBuilder>("build");
    // The column is a QString although the rows give plain literals; Qt Test converts those when
    // they are streamed in.
    QTest::addColumn<QString>("expected");

    QTest::newRow("start settings, no images") << &DefaultAlbum << "default.htm";
    QTest::newRow("illustrations above and below, left and right")
        << &HeadingsAboveBelow << "headings-above-below.htm";
    QTest::newRow("headings without text: illustration alone, nothing at all")
        << &HeadingsWithoutText << "headings-without-text.htm";
    QTest::newRow("heading styles, markup, multi-line heading")
        << &HeadingStylesAlbum << "heading-styles.htm";
    QTest::newRow("blank rules off: empty references") << &BlankRulesOff << "blank-rules-off.htm";
    QTest::newRow("blank empty cells only") << &BlankEmptyCellsOnly << "blank-rules-empty-cells.htm";
    QTest::newRow("blank missing files only") << &BlankMissingFilesOnly << "blank-rules-missing-files.htm";
    // This row shares the expected page of the row before it: once missing files are blanked,
    // blanking empty cells as well must change nothing.
    QTest::newRow("blank both") << &BlankBoth << "blank-rules-missing-files.htm";
    QTest::newRow("five images in two by two, table numbers, background")
        << &OverflowFiveInTwoByTwo << "overflow-five-in-two-by-two.htm";
    QTest::newRow("links: image and target, target only, image only") << &LinksAlbum << "links.htm";
    QTest::newRow("links: fixed texts, upper alignment without upper text")
        << &LinksFixedTexts << "links-fixed-texts.htm";
    QTest::newRow("Japanese, emoji and escaped path characters")
        << &JapaneseAndEscapes << "japanese-and-escapes.htm";
}

// The tree stands in a folder with a new name on each run while the expected bytes are fixed. The
// comparison can therefore pass only if no absolute path of the tree gets into the page.
void TestPageWriter::writesExpectedPage()
{
    QFETCH(AlbumBuilder, build);
    QFETCH(QString, expected);

    const QByteArray golden = ReadFile(GoldenPagePath(expected));
    // An empty expected page stops the test here with its path, rather than later as a difference
    // that would seem to be the writer's.
    QVERIFY2(!golden.isEmpty(), qPrintable(GoldenPagePath(expected)));

    QTemporaryDir root;
    QTemporaryDir elsewhere;
    QVERIFY(root.isValid() && elsewhere.isValid());
    AlbumTree tree;
    QString error;
    QVERIFY2(MakeAlbumTree(root.path(), &tree, &error), qPrintable(error));
    const Album album = build(tree);

    // A longer page of the writer's stands at the path already; it must be replaced whole.
    QVERIFY(WriteFile(tree.Page, PageWriter::PageSignature() + QByteArray(20000, 'x') + "\r\n</html>\r\n"));

    // The second write must not carry anything over from the first (cursors start at 0).
    for (int pass = 1; pass <= 2; ++pass) {
        // The current folder is a second, unrelated temporary folder, so a page or a reference
        // worked out from the current folder would not come out right.
        CurrentDirectoryGuard cwd(elsewhere.path());
        // The path starts with a stale value because WriteAlbumPage reports through it where the
        // page went. The check below shows that the old value is replaced, not used as the
        // destination.
        QString outputPath = QStringLiteral("/old/Sample.htm");
        const WriteResult result = WriteAlbumPage(album, outputPath);
        QVERIFY2(result.Ok(), qPrintable(result.Message()));
        QCOMPARE(outputPath, tree.Page);
        // The canonical form is needed because a temporary folder may be reached through a
        // symbolic link, while the system reports the current folder with its links resolved.
        QCOMPARE(QDir::currentPath(), QDir(elsewhere.path()).canonicalPath());

        const QByteArray page = ReadFile(tree.Page);
        // FirstDifference gives an empty text for equal pages, so its result serves both as the
        // condition and as the failure message.
        const QString difference = FirstDifference(golden, page);
        QVERIFY2(difference.isEmpty(),
                 qPrintable(QStringLiteral("pass %1, %2: %3").arg(pass).arg(expected, difference)));
    }
}

// With missing files blanked, the page itself tells what the writer found: a reference is there if
// the file was seen and absent if it was not.
void TestPageWriter::fileTestsLookInThePageFolderNotTheCurrentOne()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    AlbumTree tree;
    QString error;
    QVERIFY2(MakeAlbumTree(root.path(), &tree, &error), qPrintable(error));
    // only-here.gif exists in the page's folder alone, only-there.gif in the current folder alone.
    QVERIFY(WriteFile(tree.At(QStringLiteral("album/only-here.gif")), "GIF89a"));
    QVERIFY(QDir(tree.Root).mkpath(QStringLiteral("cwd")));
    QVERIFY(WriteFile(tree.At(QStringLiteral("cwd/only-there.gif")), "GIF89a"));

    Album album = StartAlbum(tree);
    album.Settings.Rows = 1;
    album.Settings.BlankMissingFiles = true;
    AddImage(album, tree.At(QStringLiteral("album/only-here.gif")), QStringLiteral("here"));
    // This path names the page's folder, where the file does not exist. A file test on the bare
    // name only-there.gif would find the one in the current folder and wrongly keep the reference.
    AddImage(album, tree.At(QStringLiteral("album/only-there.gif")), QStringLiteral("there"));

    CurrentDirectoryGuard cwd(tree.At(QStringLiteral("cwd")));
    const QString before = QDir::currentPath();
    QString outputPath;
    const WriteResult result = WriteAlbumPage(album, outputPath);
    QVERIFY2(result.Ok(), qPrintable(result.Message()));
    QCOMPARE(QDir::currentPath(), before);

    bool ok = false;
    const QString page = DecodeCodePage932(ReadFile(tree.Page), &ok);
    QVERIFY(ok);
    QVERIFY2(page.contains(QStringLiteral("        <a href=\"only-here.gif\"\r\n")), qPrintable(page));
    // The name is looked for in the whole page, so it may appear neither as a link nor as an image
    // source.
    QVERIFY2(!page.contains(QStringLiteral("only-there.gif")), qPrintable(page));
    // Both comments stand under their cells all the same.
    QVERIFY(page.contains(QStringLiteral("        here\r\n")));
    QVERIFY(page.contains(QStringLiteral("        there\r\n")));
}

void TestPageWriter::pageIsCodePage932WithItsDeclaration()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    AlbumTree tree;
    QString error;
    QVERIFY2(MakeAlbumTree(root.path(), &tree, &error), qPrintable(error));
    Album album = JapaneseAndEscapes(tree);
    // The circled and Roman numerals and the two kanji variants are in code page 932 but outside
    // the plain Shift_JIS set, and the half-width kana take one byte each. An encoder for the
    // narrower set would lose some of them.
    album.Settings.Upper.Text = QStringLiteral("ページ全体の設定／画像・コメント①ⅰ髙﨑ﾌｧｲﾙ");

    QString outputPath;
    const WriteResult result = WriteAlbumPage(album, outputPath);
    QVERIFY2(result.Ok(), qPrintable(result.Message()));
    const QByteArray bytes = ReadFile(tree.Page);

    // Every line ends in CR LF: no lone LF and no lone CR anywhere.
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    // Equal counts of LF and CR LF rule out a lone LF, and this comparison does the same for CR.
    // The album has line breaks inside its texts, so those are covered too.
    QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
    QVERIFY(bytes.endsWith("</html>\r\n\r\n"));

    bool ok = false;
    const QString text = DecodeCodePage932(bytes, &ok);
    QVERIFY2(ok, "the page is not valid code page 932");
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // The index 12 is read below, so there must be at least 13 lines. A shorter page fails here
    // instead of reading past the end of the list.
    QVERIFY(lines.size() > 12);
    // The page is declared as shift_jis although its bytes are checked as code page 932.
    QCOMPARE(lines[8], QStringLiteral("  <meta http-equiv=\"Content-Type\" content=\"text/html; charset=shift_jis\">"));
    QCOMPARE(lines[12], QStringLiteral("    夏の思い出 &#128512;"));
    QVERIFY(lines.contains(QStringLiteral("          ページ全体の設定／画像・コメント①ⅰ髙﨑ﾌｧｲﾙ")));
    // The kanji and kana are stored as code page 932 bytes, not as references.
    QVERIFY(bytes.contains("\x83\x79\x81\x5B\x83\x57"));  // ページ
    // 12506 is U+30DA, the first character of the heading, so finding it as a reference would mean
    // that a character the code page has was escaped all the same.
    QVERIFY(!text.contains(QStringLiteral("&#12506;")));
}

// The limit is 32768 cells, which lies just beyond a signed 16-bit number. 128 by 256 gives
// exactly 32768 and passes, 2 by 16385 gives 32770 and is refused.
void TestPageWriter::composeTakesEveryValue_data()
{
    QTest::addColumn<qint16>("rows");
    QTest::addColumn<qint16>("columns");
    QTest::addColumn<qint16>("other");  // every other number of the settings and styles
    QTest::addColumn<bool>("refused");

    // The columns are declared as qint16 and Qt Test wants values of exactly that type, hence the
    // typed constants here and the casts in the rows.
    const qint16 most = std::numeric_limits<qint16>::max();
    const qint16 least = std::numeric_limits<qint16>::min();
    // The product is 1073676289. Cut down to 16 bits it would be 1 and look like a tiny grid, so
    // this row needs a product worked out in a wider type.
    QTest::newRow("32767 by 32767: refused") << most << most << most << true;
    QTest::newRow("32767 rows of one column") << most << qint16(1) << least << false;
    QTest::newRow("one row of 32767 columns") << qint16(1) << most << qint16(-1) << false;
    QTest::newRow("128 by 256, as many cells as the list holds") << qint16(128) << qint16(256) << qint16(0) << false;
    QTest::newRow("2 by 16385, two cells too many") << qint16(2) << qint16(16385) << qint16(0) << true;
    // 181 by 181 would be 32761 cells and still fit; one more row makes 32942.
    QTest::newRow("182 by 181: refused") << qint16(182) << qint16(181) << most << true;
    // Two negative numbers multiply to 1073741824, far above the limit, yet the row must pass. A
    // negative count has to be taken as zero before the size is judged.
    QTest::newRow("least rows and columns: no grid") << least << least << least << false;
    QTest::newRow("no rows") << qint16(0) << qint16(8) << qint16(7) << false;
    // The rows remain although they have no cells, so three numbered comment lines are expected
    // and no cell.
    QTest::newRow("rows of no columns") << qint16(3) << qint16(-5) << most << false;
    QTest::newRow("huge rows, negative columns") << most << least << qint16(-1) << false;
}

// ComposeAlbumPage returns the page as text, so neither a folder nor image files are needed and
// the paths can point to nowhere.
void TestPageWriter::composeTakesEveryValue()
{
    QFETCH(qint16, rows);
    QFETCH(qint16, columns);
    QFETCH(qint16, other);
    QFETCH(bool, refused);

    Album album;
    album.Settings = AlbumDefaults::StartSettings(QStringLiteral("/nowhere/page.htm"));
    AlbumSettings& s = album.Settings;
    s.Rows = rows;
    s.Columns = columns;
    s.CellSpacing = s.CellPadding = s.Border = other;
    s.ImageWidth = s.ImageHeight = other;
    // The fields that hold a choice take their last one, the colours their highest value.
    s.Upper.Align = s.Lower.Align = s.CommentAlign = HorizontalAlign::Right;
    s.CommentVAlign = VerticalAlign::Bottom;
    s.BackgroundColor = Rgb{0xFF, 0xFF, 0xFF};
    // Empty cells have to be written out, because the checks below count one cell for each place
    // in the grid and an empty reference in each place without an image.
    s.BlankEmptyCells = false;
    for (FontStyle& style : album.Styles) {
        style.Size = other;
        // The comparison is worked out first and its result goes to all three switches. They are
        // on in each row except those where the other number is 0, so both states are tested.
        style.UseTextColor = style.Bold = style.UseBackColor = other != 0;
        style.TextColor = style.BackColor = Rgb{0xFF, 0xFF, 0xFF};
    }
    for (int i = 0; i < 3; ++i)
        QVERIFY(album.Images.Append({QStringLiteral("/nowhere/%1.gif").arg(i), QStringLiteral("c%1").arg(i)}));

    WriteResult result;
    const QString page = PageWriter::ComposeAlbumPage(album, s.OutputFile, &result);
    if (refused) {
        // A refused grid gives no partial page, and the message must name both numbers so that the
        // user can tell which setting to lower. The checks after this branch do not apply then.
        QCOMPARE(result.Error, PageWriter::WriteError::GridTooLarge);
        QVERIFY(page.isEmpty());
        QVERIFY2(result.Message().contains(QString::number(rows)) && result.Message().contains(QString::number(columns)),
                 qPrintable(result.Message()));
        return;
    }
    QVERIFY2(result.Ok(), qPrintable(result.Message()));
    QVERIFY(page.endsWith(QStringLiteral("</html>\r\n\r\n")));
    // Negative counts become zero here as they do in the page, and the 64-bit type keeps the
    // product exact. 3 by -5 gives three rows and no cells, so five comment lines with the head
    // and foot.
    const qint64 gridRows = std::max<qint16>(rows, 0);
    const qint64 cells = gridRows * std::max<qint16>(columns, 0);
    // Every grid row has its numbered comment line; the head and foot rows have theirs.
    QCOMPARE(qint64(page.count(QStringLiteral(" Row -->\r\n"))), gridRows + 2);
    // Rows are numbered from 1, so the last one carries the row count itself. Without rows there
    // is no such line to look for.
    QVERIFY(gridRows == 0 || page.contains(QStringLiteral("  <!-- %1 Row -->\r\n").arg(gridRows)));
    QCOMPARE(qint64(page.count(QStringLiteral("\r\n      <td \r\n"))), cells);
    // The three images in the first cells, empty references in the others.
    QCOMPARE(qint64(page.count(QStringLiteral("<a href=\"\"\r\n"))), cells - std::min<qint64>(cells, 3));
    QVERIFY(cells < 3 || page.contains(QStringLiteral("<a href=\"2.gif\"\r\n")));
    // The number goes into the page as it stands, even when negative: with the least value the
    // page must hold border="-32768".
    QVERIFY(page.contains(QStringLiteral("border=\"%1\"").arg(other)));
}

// A picture shown in place of a grid image changes the cell's src and nothing else: the link
// still leads to the image, the sizes stay, every other line is the page without it. An image
// that comes twice is shown through its picture both times; one without a picture as it is.
void TestPageWriter::shownFilesReplaceOnlyTheImageSource()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    AlbumTree tree;
    QString error;
    QVERIFY2(MakeAlbumTree(root.path(), &tree, &error), qPrintable(error));
    const Album album = OverflowFiveInTwoByTwo(tree);

    // The map goes from the full path of an image to the full path of the picture shown for it.
    // The page then names the picture relative to its own folder, as the replacements below spell
    // out.
    PageWriter::ImageSources sources;
    sources.insert(tree.At(QStringLiteral("album/a.gif")), tree.At(QStringLiteral("album/page_thumbs/a-01.jpg")));
    sources.insert(tree.At(QStringLiteral("album/sub/b.gif")), tree.At(QStringLiteral("elsewhere/b 02.png")));
    // An entry for a file that is not in the album must have no effect; the full comparison below
    // would show it.
    sources.insert(tree.At(QStringLiteral("album/not-in-the-album.gif")), tree.At(QStringLiteral("album/x.jpg")));

    QString outputPath;
    // The braces follow the order of the members. The pictures come first, and the remaining three
    // are left empty so that nothing but the image source can change.
    const PageWriter::PhotoViews views{sources, {}, {}, {}};
    const WriteResult written = WriteAlbumPage(album, outputPath, &views);
    QVERIFY2(written.Ok(), qPrintable(written.Message()));

    QByteArray expected = ReadFile(GoldenPagePath(QStringLiteral("overflow-five-in-two-by-two.htm")));
    QVERIFY(!expected.isEmpty());
    // A replacement that matches nothing does nothing and raises no error. The count proves first
    // that the pattern still fits the expected page and meets both cells of the repeated image.
    QCOMPARE(expected.count("           ><img src=\"a.gif\"\r\n"), 2);
    expected.replace("           ><img src=\"a.gif\"\r\n", "           ><img src=\"page_thumbs/a-01.jpg\"\r\n");
    expected.replace("           ><img src=\"sub/b.gif\"\r\n", "           ><img src=\"../elsewhere/b 02.png\"\r\n");
    const QString difference = FirstDifference(expected, ReadFile(tree.Page));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // No pictures at all: the page as it has always been.
    const PageWriter::PhotoViews none;
    QVERIFY(WriteAlbumPage(album, outputPath, &none).Ok());
    QVERIFY(FirstDifference(ReadFile(GoldenPagePath(QStringLiteral("overflow-five-in-two-by-two.htm"))),
                            ReadFile(tree.Page)).isEmpty());
}

// With the photos' aspect kept, each picture of a known shape is fitted inside the cell, the
// cell keeping the image size; one of unknown shape fills it. Off, the shapes change nothing.
void TestPageWriter::keptAspectFitsEachPhotoInsideTheCell()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    AlbumTree tree;
    QString error;
    QVERIFY2(MakeAlbumTree(root.path(), &tree, &error), qPrintable(error));
    Album album = OverflowFiveInTwoByTwo(tree);  // 640 x 480: a.gif twice, c.gif, b.gif
    PageWriter::PhotoViews views;
    // Shapes of 4:1 and 1:4 against a 4:3 cell make one picture reach the cell's width and the
    // other its height, so both directions of the fit are tested.
    views.Shapes.insert(tree.At(QStringLiteral("album/a.gif")), QSize(1200, 300));
    views.Shapes.insert(tree.At(QStringLiteral("pics/c.gif")), QSize(300, 1200));

    const QByteArray golden = ReadFile(GoldenPagePath(QStringLiteral("overflow-five-in-two-by-two.htm")));
    QVERIFY(!golden.isEmpty());
    QString outputPath;
    // The shapes are passed while KeepAspect is still off, and the page must equal the expected
    // one unchanged.
    QVERIFY(WriteAlbumPage(album, outputPath, &views).Ok());
    QString difference = FirstDifference(golden, ReadFile(tree.Page));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    album.Settings.KeepAspect = true;
    QVERIFY(WriteAlbumPage(album, outputPath, &views).Ok());
    QByteArray expected = golden;
    // Gives the picture of one source its fitted size in the expected page, wherever it occurs,
    // and tells whether the new text is there. A pattern that no longer matches thus fails at the
    // call.
    const auto shown = [&expected](const QByteArray& source, const QByteArray& width, const QByteArray& height) {
        const QByteArray before = "><img src=\"" + source + "\"\r\n                 width=\"640\"\r\n                 height=\"480\"\r\n";
        const QByteArray after = "><img src=\"" + source + "\"\r\n                 width=\"" + width
                                 + "\"\r\n                 height=\"" + height + "\"\r\n";
        return expected.replace(before, after).contains(after);
    };
    // 1200 by 300 in 640 by 480: the width allows a factor of 640/1200 and the height 480/300. The
    // smaller one counts, so the height becomes 300 * 640/1200 = 160.
    QVERIFY(shown("a.gif", "640", "160"));
    // 300 by 1200 is bound by the height: 480/1200 of 300 is a width of 120.
    QVERIFY(shown("../pics/c.gif", "120", "480"));
    // The height must follow the line end with exactly this indent, so the more deeply indented
    // lines of the pictures are not counted along.
    QCOMPARE(expected.count("          width=\"640\"\r\n          height=\"480\"\r\n"), 4);  // the cells
    QCOMPARE(expected.count("                 width=\"640\"\r\n                 height=\"480\"\r\n"), 1);  // b.gif
    difference = FirstDifference(expected, ReadFile(tree.Page));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestPageWriter::webCopiesStandInForThePhotos_data()
{
    // The first column decides whether a.gif gets a thumbnail besides its copy; c.gif never has
    // one. The other two go straight into the album's settings.
    QTest::addColumn<bool>("thumbnails");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("linkOriginals");
    QTest::newRow("copies alone: the cell shows and links the copy") << false << false << false;
    QTest::newRow("with thumbnails: the cell shows the thumbnail") << true << false << false;
    QTest::newRow("shooting information kept") << false << true << false;
    QTest::newRow("the originals linked from the comments") << true << false << true;
}

// A photo with a web copy is linked, and shown when it has no thumbnail, through its copy: its own
// reference stays only in the cell's data attribute, with the copies' size, and under its comment
// where the originals are linked. A photo without a copy (b.gif) is written as it has always been,
// and off, the copies change nothing. The grid of two by two shows a.gif twice, c.gif and b.gif.
void TestPageWriter::webCopiesStandInForThePhotos()
{
    QFETCH(bool, thumbnails);
    QFETCH(bool, keep);
    QFETCH(bool, linkOriginals);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    AlbumTree tree;
    QString error;
    QVERIFY2(MakeAlbumTree(root.path(), &tree, &error), qPrintable(error));
    Album album = OverflowFiveInTwoByTwo(tree);
    PageWriter::PhotoViews views;
    views.WebCopies.insert(tree.At(QStringLiteral("album/a.gif")), tree.At(QStringLiteral("album/page_web/a-01.jpg")));
    // The # in the name would start a fragment if written as it is, so the expected page has
    // c%231.jpg both in the link and in the image source.
    views.WebCopies.insert(tree.At(QStringLiteral("pics/c.gif")), tree.At(QStringLiteral("album/page_web/c#1.jpg")));
    if (thumbnails)
        views.Thumbnails.insert(tree.At(QStringLiteral("album/a.gif")), tree.At(QStringLiteral("album/page_thumbs/a-01.jpg")));
    // These settings are made before the first write, in which copies are still off. That write
    // therefore also shows that they change nothing on their own.
    album.Settings.KeepShootingInfo = keep;
    album.Settings.LinkOriginals = linkOriginals;
    album.Settings.WebCopyLongSide = 2048;

    const QByteArray golden = ReadFile(GoldenPagePath(QStringLiteral("overflow-five-in-two-by-two.htm")));
    QVERIFY(!golden.isEmpty());
    // Off, the page shows its thumbnails as ever, and nothing of the copies.
    QByteArray off = golden;
    if (thumbnails)
        off.replace("           ><img src=\"a.gif\"\r\n", "           ><img src=\"page_thumbs/a-01.jpg\"\r\n");
    QString outputPath;
    QVERIFY(WriteAlbumPage(album, outputPath, &views).Ok());
    QString difference = FirstDifference(off, ReadFile(tree.Page));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    album.Settings.MakeWebCopies = true;
    QVERIFY(WriteAlbumPage(album, outputPath, &views).Ok());
    // Starts again from the untouched expected page, not from the one used for the first write,
    // because the replacements below look for the original link and image source together.
    QByteArray expected = golden;
    // The attribute holds the long side of the copies, followed by a word when the shooting
    // information is kept.
    const QByteArray data = keep ? "           data-web-copy=\"2048 exif\"\r\n" : "           data-web-copy=\"2048\"\r\n";
    const QByteArray aShown = thumbnails ? "page_thumbs/a-01.jpg" : "page_web/a-01.jpg";
    QCOMPARE(expected.count("        <a href=\"a.gif\"\r\n           ><img src=\"a.gif\"\r\n"), 2);
    // The link and the picture part ways here: the link leads to the copy, while the picture is
    // the thumbnail if there is one. The photo's own reference survives in data-photo.
    expected.replace("        <a href=\"a.gif\"\r\n           ><img src=\"a.gif\"\r\n",
                     "        <a href=\"page_web/a-01.jpg\"\r\n" + data + "           data-photo=\"a.gif\"\r\n"
                     "           ><img src=\"" + aShown + "\"\r\n");
    QCOMPARE(expected.count("        <a href=\"../pics/c.gif\"\r\n           ><img src=\"../pics/c.gif\"\r\n"), 1);
    expected.replace("        <a href=\"../pics/c.gif\"\r\n           ><img src=\"../pics/c.gif\"\r\n",
                     "        <a href=\"page_web/c%231.jpg\"\r\n" + data + "           data-photo=\"../pics/c.gif\"\r\n"
                     "           ><img src=\"page_web/c%231.jpg\"\r\n");
    if (linkOriginals) {
        // The page is compared as bytes, so the comment and the link's text are encoded like the
        // page before they are looked for. The link goes directly after the comment's line.
        const auto linked = [&expected](const QString& comment, const QByteArray& photo) {
            const QByteArray line = "        " + TextEncoding::ToCodePage932(comment) + "\r\n";
            const QByteArray link = "        <br><a href=\"" + photo + "\"\r\n          >"
                                    + TextEncoding::ToCodePage932(QStringLiteral("元の写真")) + "</a>\r\n";
            return expected.replace(line, line + link).contains(link);
        };
        QVERIFY(linked(QStringLiteral("一枚目"), "a.gif"));
        QVERIFY(linked(QStringLiteral("二枚目"), "../pics/c.gif"));
        // The third comment is left out because its photo has no copy, and the fifth because its
        // image has no cell.
        QVERIFY(linked(QStringLiteral("四枚目"), "a.gif"));
    }
    // b.gif, with no copy, as it has always been.
    QVERIFY(expected.contains("        <a href=\"sub/b.gif\"\r\n           ><img src=\"sub/b.gif\"\r\n"));
    difference = FirstDifference(expected, ReadFile(tree.Page));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestPageWriter::bareNameIsWrittenWhereItsReferencesPoint_data()
{
    QTest::addColumn<bool>("severalPages");
    QTest::newRow("one page") << false;
    QTest::newRow("several pages") << true;
}

// A page named without a folder takes its references from the program's folder; it is written
// there too, not in the current folder, where every reference would be wrong.
void TestPageWriter::bareNameIsWrittenWhereItsReferencesPoint()
{
    QFETCH(bool, severalPages);
    QTemporaryDir program;
    QTemporaryDir current;
    // Kept before the first change, because the guard below needs the folder the process started
    // in.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(current.path()));
    Paths::SetApplicationDirectoryForTesting(QDir::toNativeSeparators(program.path()));
    // A failing QVERIFY leaves the function at once, so the restoring cannot wait at the end. The
    // guard is declared after the temporary folders and so runs before they are removed; otherwise
    // the process would still stand in a folder being deleted.
    const auto restore = qScopeGuard([&before] {
        QDir::setCurrent(before);
        Paths::SetApplicationDirectoryForTesting(QString());
    });
    QVERIFY(Fixture::WriteFile(program.filePath(QStringLiteral("a.gif")), "GIF89a"));
    Album album = AlbumDefaults::StartAlbum(QStringLiteral("bare.htm"));
    album.Images.Append({program.filePath(QStringLiteral("a.gif")), QStringLiteral("a")});
    // The same file is added twice so that a grid of one cell has something left for a second
    // page.
    album.Images.Append({program.filePath(QStringLiteral("a.gif")), QStringLiteral("b")});
    QString written;
    if (severalPages) {
        album.Settings.Rows = 1;
        album.Settings.Columns = 1;
        album.Settings.SplitIntoPages = true;
        QVERIFY(PageSet::WritePages(album, written).Ok());
    } else {
        QVERIFY(PageWriter::WriteAlbumPage(album, written).Ok());
    }
    QCOMPARE(QDir::fromNativeSeparators(written), program.filePath(QStringLiteral("bare.htm")));
    QVERIFY(QFile::exists(program.filePath(QStringLiteral("bare.htm"))));
    // The second page must exist when the album is split and must not exist otherwise, so one
    // comparison serves both rows.
    QCOMPARE(QFile::exists(program.filePath(QStringLiteral("bare-2.htm"))), severalPages);
    // The current folder started out empty, so anything found in it was written to the wrong
    // place.
    QVERIFY(QDir(current.path()).isEmpty());
    // Its picture is named from the folder it is in.
    QVERIFY(Fixture::ReadFile(program.filePath(QStringLiteral("bare.htm"))).contains("\"a.gif\""));
}

// The tests need an application object but no windows, so this main starts without a GUI. The
// generated moc file is included after it because the class is declared in a source file, not in a
// header.
QTEST_GUILESS_MAIN(TestPageWriter)
#include "tst_pagewriter.moc"

void TestPageWriter::webAddressTargetIsWrittenAsTypedAndReadBack_data()
{
    QTest::addColumn<QString>("target");
    // The quotation marks are part of the value, so the check also shows where the address ends.
    QTest::addColumn<QByteArray>("href");  // as the page holds it

    // The %20 must stay as it is; escaping the address like a file name would turn it into %2520
    // and its ? into %3F.
    QTest::newRow("https with query, fragment and an escape")
        << QStringLiteral("https://example.org/a%20b?q=1&r=2#top")
        << QByteArray("\"https://example.org/a%20b?q=1&r=2#top\"");
    QTest::newRow("mail address: not relative to the page's folder")
        << QStringLiteral("mailto:someone@example.org") << QByteArray("\"mailto:someone@example.org\"");
    // Only the quotation marks change, as they would end the attribute early. The scheme in
    // capitals is still recognised and keeps its spelling.
    QTest::newRow("quotation mark escaped") << QStringLiteral("HTTP://example.org/\"x\"")
                                            << QByteArray("\"HTTP://example.org/%22x%22\"");
}

void TestPageWriter::webAddressTargetIsWrittenAsTypedAndReadBack()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, href);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString pagePath = QDir(root.path()).filePath(QStringLiteral("site/index.htm"));
    QVERIFY(QDir().mkpath(QDir(root.path()).filePath(QStringLiteral("site"))));
    Album album;
    album.Settings = AlbumDefaults::StartSettings(pagePath);
    album.Settings.Home.Target = target;
    // A file beside it is still written relative to the page.
    album.Settings.Next.Target = QDir(root.path()).filePath(QStringLiteral("site/p?2.htm"));

    QString outputPath = pagePath;
    const WriteResult result = WriteAlbumPage(album, outputPath);
    QVERIFY2(result.Ok(), qPrintable(result.Message()));
    const QByteArray page = ReadFile(pagePath);
    QVERIFY2(page.contains("        <a href=" + href + "\r\n"), page.constData());
    QVERIFY2(page.contains("<a href=\"p%3F2.htm\"\r\n"), page.constData());

    // Opened again, the address comes back as typed, not as a file in the page's folder.
    const PageReader::ReadResult read = PageReader::Parse(page, pagePath);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    // An escaped quotation mark is not turned back, so the last row expects %22 where the typed
    // address had the mark itself. The other rows are not changed by the replacement.
    QCOMPARE(read.Value.Settings.Home.Target, QString(target).replace(u'"', QLatin1String("%22")));
    // The file target makes the full round trip: written relative and escaped, it comes back as
    // the full path with the plain ? in it.
    QCOMPARE(read.Value.Settings.Next.Target, album.Settings.Next.Target);
}
