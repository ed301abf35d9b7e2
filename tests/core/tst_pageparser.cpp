// One page read: albums come back with every value the page shows, texts and paths as typed,
// every character the converter reads; pages in any other layout, cut short, too large or with a
// grid beyond the writer's are refused at the first line that does not fit; a cell's smaller
// picture is taken only from the thumbnail folder beside the page.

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

// Holds the page reader to the exact output of the page writer. One group of tests writes an
// album, reads the bytes back and compares the values, often writing the result again to compare
// bytes. The other group edits a written page and expects a refusal whose line or message fits the
// edit. Parse takes bytes in memory together with the page's path, from which relative references
// are resolved; Read takes a file on disk and serves the tests on file size, page sets and web
// copies. Each data row works in a folder tree of its own, made by init.
class TestPageParser : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyShownValueComesBack();
    void everyCharacterReadsAsTheConverterReadsIt();
    void textsComeBackAsTyped_data();
    void textsComeBackAsTyped();
    void pathsComeBackAbsolute_data();
    void pathsComeBackAbsolute();
    void otherLayoutsAreRefusedAtTheirFirstLine_data();
    void otherLayoutsAreRefusedAtTheirFirstLine();
    void settingUnlikeItsFirstLineIsNamed_data();
    void settingUnlikeItsFirstLineIsNamed();
    void photoShownInOneShapeOnly_data();
    void photoShownInOneShapeOnly();
    void everyCutOfAPageIsRefused();
    void gridBeyondTheWritersLimitIsRefused();
    void numbersAtTheEdgesOfSixteenBits_data();
    void numbersAtTheEdgesOfSixteenBits();
    void rowsBeyondSixteenBitsAreRefused();
    void filesTooLargeAreRefusedUnread();
    void thumbnailsComeBackAsTheirOption_data();
    void thumbnailsComeBackAsTheirOption();
    void webCopyCellsChangedByHandAreRefused_data();
    void webCopyCellsChangedByHandAreRefused();

private:
    // Owned here and made anew for each row. The paths in m_place lead into this folder, so none
    // of them may be kept from one row to the next.
    std::unique_ptr<QTemporaryDir> m_root;
    Place m_place;
};

void TestPageParser::init()
{
    QString error;
    QVERIFY2(MakePlace(&m_root, &m_place, &error), qPrintable(error));
}

// Qt Test calls this after failed rows too, so pages and pictures left on disk cannot change what
// the next row reads.
void TestPageParser::cleanup()
{
    RemovePlace(&m_root);
}

void TestPageParser::everyShownValueComesBack()
{
    const Album album = RichAlbum(m_place);
    const QByteArray page = PageOf(album, m_place.Tree.Page);
    QVERIFY(!page.isEmpty());
    const PageReader::ReadResult read = PageReader::Parse(page, m_place.Tree.Page);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    // The difference is a text, so a mismatch is described in the failure; the plain comparison
    // after it asks the album's own equality as well.
    const QString difference = AlbumDifference(album, read.Value);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY(read.Value == album);
    // Everything was on the page: nothing to tell.
    QVERIFY2(read.Notes.isEmpty(), qPrintable(read.Notes.join(QLatin1Char('\n'))));
    QVERIFY(read.NotesMessage().isEmpty());
}

void TestPageParser::everyCharacterReadsAsTheConverterReadsIt()
{
    // Every byte and pair of bytes that the converter reads as one character, in one title.
    const auto one = [](const QByteArray& bytes) {
        // A byte that cannot be read gives U+FFFD, and two separate characters give two units;
        // both fail this test, so what passes is one character of one unit.
        const QString text = TextEncoding::FromCodePage932(bytes);
        return text.size() == 1 && text[0] != QChar(0xFFFD);
    };
    QByteArray title;
    QList<QByteArray> invalid;
    // A byte that is a character by itself, as the half-width katakana are, goes into the title
    // alone and skips the inner loop, so it is not tried as the first half of a pair as well.
    for (int lead = 0x80; lead < 0x100; ++lead) {
        const QByteArray single(1, char(lead));
        if (one(single)) {
            title += single;
            continue;
        }
        // Trail bytes of code page 932 start at 0x40. Lower ones are tried but not collected as
        // invalid. From there on, up to 200 pairs that give no single character are kept for the
        // refusals below, which parse a whole page for each pair.
        for (int trail = 0x20; trail < 0x100; ++trail) {
            const QByteArray pair = single + char(trail);
            if (one(pair))
                title += pair;
            else if (trail >= 0x40 && invalid.size() < 200)
                invalid << pair;
        }
    }
    // Guards the test itself: with a converter that knew few characters the title would be short,
    // and the comparison below would pass without having shown much.
    QVERIFY(title.size() > 14000);  // some 7,000 characters: kanji, kana, symbols
    QByteArray page = PageOf(RichAlbum(m_place), m_place.Tree.Page);
    // The title line of the page as bytes, with its indentation and line end. It must be found, or
    // the replacements below would change nothing and the page would read as before.
    const QByteArray line = TextEncoding::ToCodePage932(QStringLiteral("    夏のアルバム <i>2026</i>\r\n"));
    QVERIFY(page.contains(line));
    QByteArray all = page;
    all.replace(line, "    " + title + "\r\n");
    const PageReader::ReadResult read = PageReader::Parse(all, m_place.Tree.Page);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    // Compared as text and not by writing the page again: code page 932 holds some characters
    // under more than one pair of bytes, so writing them need not give back the bytes of this
    // title.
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

void TestPageParser::textsComeBackAsTyped_data()
{
    // The columns differ where two texts give the same page. The text read must then write that
    // page again, which the byte comparison at the end of the test checks.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("read");  // as the album holds it after reading

    const QString emoji = QStringLiteral("😀");
    // D83D and DE00 are the two halves of the emoji above, U+1F600. In decimal the halves are
    // 55357 and 56832 and the whole is 128512, the numbers used in the references below.
    const QChar high(char16_t(0xD83D));
    const QChar low(char16_t(0xDE00));
    QTest::newRow("Japanese and markup") << "夏の<b>海</b> &amp; 空①～" << "夏の<b>海</b> &amp; 空①～";
    QTest::newRow("lone CR and lone LF stay") << "a\rb\nc" << "a\rb\nc";
    // The pair CR LF is the line break here. The CR before it and the one at the end are
    // characters of their own and must be neither drawn into the break nor dropped.
    QTest::newRow("a CR before a line break") << "a\r\r\nb\r" << "a\r\r\nb\r";
    QTest::newRow("line breaks only") << "\r\n\r\n\r\n" << "\r\n\r\n\r\n";
    QTest::newRow("emoji outside the code page") << emoji + "!" << emoji + "!";
    QTest::newRow("yen sign, written as a reference") << "¥100" << "¥100";
    // These characters are in the code page, so the writer has no need of a reference for them;
    // one on the page was typed and stays text. The emoji's reference further down is the opposite
    // case: the emoji itself is written that way too, so it is read as the character.
    QTest::newRow("a typed reference of a code page character stays") << "&#65;&#x41;" << "&#65;&#x41;";
    // The number is the emoji's, but the zero shows that it was typed. Read as the character, it
    // would be written again without the zero, and the bytes would differ.
    QTest::newRow("a typed reference with a leading zero stays") << "&#0128512;" << "&#0128512;";
    QTest::newRow("a typed reference of an emoji is the emoji") << "&#128512;" << emoji;
    // Halves without a partner come back as they were. The typed reference at the end names the
    // low half right after a lone high one: read as a character it would complete the pair, which
    // would be written as one reference in place of two. So it stays text.
    QTest::newRow("lone surrogates, and one typed after a lone one")
        << QString(high) + "x" + QString(low) + QString(high) + "&#56832;"
        << QString(high) + "x" + QString(low) + QString(high) + "&#56832;";
    // The first reference is read as the lone high half. The second then stays text for the same
    // reason as above: joined, the two would be written as 128512.
    QTest::newRow("a typed pair of surrogate references") << "&#55357;&#56832;" << QString(high) + "&#56832;";
    QTest::newRow("reference without its semicolon") << "&#128512 &#;" << "&#128512 &#;";
}

void TestPageParser::textsComeBackAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, read);

    Album album = SmallAlbum(m_place);
    album.Settings.PageTitle = typed;
    album.Settings.Upper.Text = typed;
    // A text with a line break is not tried as a font name. A plain x takes its place, and the
    // check of the font name below is then skipped.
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

void TestPageParser::pathsComeBackAbsolute_data()
{
    QTest::addColumn<QString>("picked");  // relative ones are under the tree's root
    QTest::addColumn<QString>("read");    // "=": as picked

    QTest::newRow("beside the page") << "album/a.gif" << "=";
    QTest::newRow("sister folder") << "pics/写真.jpg" << "=";
    QTest::newRow("escaped characters") << "album/a%b\"c#d&e?f.gif" << "=";
    // Taken for an escape, %41 would turn into the letter A. The file name itself holds the
    // percent signs, and the path must come back with them.
    QTest::newRow("percent that is no escape") << "album/a%41%3f.gif" << "=";
    QTest::newRow("emoji in the name") << "album/😀.gif" << "=";
    QTest::newRow("backslash in the name") << "album/a\\b.gif" << "=";
    QTest::newRow("line break in the name") << "album/a\r\nb.gif" << "=";
    QTest::newRow("dot folder kept: only it gives the same reference") << "album/sub/./b.gif" << "=";
    QTest::newRow("double separator kept") << "album/sub//b.gif" << "=";
    // Shortened to album/a.gif, the path would lead to the same file but write another reference,
    // so the reader has to keep the way through sub.
    QTest::newRow("up and down again: only the path as it stands gives its reference") << "album/sub/../a.gif" << "=";
    QTest::newRow("far away") << "/srv/photos/x.gif" << "=";
    // The exclamation mark is a sign for this test and not part of the path. The album holds
    // pics/a.gif; the page lies in album, so album/pics/a.gif under the root is what comes back.
    QTest::newRow("relative as picked: from the page's folder") << "!pics/a.gif" << "album/pics/a.gif";
}

void TestPageParser::pathsComeBackAbsolute()
{
    QFETCH(QString, picked);
    QFETCH(QString, read);

    // A path with a leading slash is taken as it is, one with an exclamation mark loses the mark
    // and stays relative, and the others go under the tree's root. The expected value passes
    // through here too, which makes album/pics/a.gif absolute.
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
    // The same path goes into five members: the cell's picture, the illustration, target and image
    // of the home link, and the target of the next link. Each is checked by itself below, since
    // each has its own place on the page.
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

void TestPageParser::otherLayoutsAreRefusedAtTheirFirstLine_data()
{
    // The page of RichAlbum, with count lines from the occurrence of find (-1: the last) replaced
    // by replacement; reported is the line that must be named, an occurrence in the new page.
    QTest::addColumn<QString>("find");
    // Counted from 0 among equal lines. Lines are compared whole, so the indentation in the rows
    // is part of the search: ten blanks before width belong to a cell, seventeen to the picture in
    // it.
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
    // 03 has the value 3, but 3 is written without the zero. A page that is read must be one the
    // writer could have written, so the spelling of a number counts as well as its value.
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
    // The first of the two lines sets the heading's alignment. The second is changed, and it is
    // the second that is named, as the line that no longer agrees.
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
    QTest::newRow("a picture wider than its cell")
        << "                 width=\"120\"" << 0 << 1 << QByteArrayList{"                 width=\"121\""}
        << "                 width=\"121\"" << 0;
    // A picture fitted into a cell of 120 by 90 keeps at least one of the two measures. Width 100
    // could still be followed by height 90, so its line passes; with height 80 neither measure is
    // the cell's, and the height's line is the one refused.
    QTest::newRow("a picture smaller than its cell both ways, which no shape is fitted to")
        << "                 width=\"120\"" << 0 << 2
        << QByteArrayList{"                 width=\"100\"", "                 height=\"80\""}
        << "                 height=\"80\"" << 0;
    // An empty replacement takes the line out. The alignment line moves up into its place and is
    // the first that does not fit.
    QTest::newRow("a comment cell without its rowspan")
        << "          rowspan=\"1\"" << 0 << 1 << QByteArrayList{} << "          align=\"right\"" << 0;
    // Without its closing quote the line still passes as the start of a path, so the line after it
    // is the one named.
    QTest::newRow("a path left open")
        << "        <a href=\"a.gif\"" << 0 << 1 << QByteArrayList{"        <a href=\"a.gif"}
        << "           ><img src=\"a.gif\"" << 0;
    // Taking out six lines leaves the first cell blank, which needs one of the blank rules on. The
    // cell with empty references further down needs both off. The blank cell alone would be fine,
    // so the refusal comes at the later one.
    QTest::newRow("a blank cell and a cell with empty references: no blank rules do both")
        << "        <a href=\"a.gif\"" << 0 << 6 << QByteArrayList{} << "        <a href=\"\"" << 0;
    // The first link now carries the text of the next page's link. Links stand in the order
    // previous, home, next, so the home image that follows has no place left, and its line is
    // reported.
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
    // The page ends with an empty line after the closing tag. Both lines are put back as they were
    // with one more behind them, so the end itself still fits and the added line is the one named.
    QTest::newRow("a line after the end")
        << "</html>" << -1 << 2 << QByteArrayList{"</html>", "", "<!-- more -->"} << "<!-- more -->" << 0;
    // These bytes give no text by which the line could be looked up, so -2 stands for the place of
    // the replacement. The last check, for the line's text in the message, is skipped for the same
    // reason.
    QTest::newRow("bytes that are no code page 932")
        << "          またね" << 0 << 1 << QByteArrayList{"          \x82\x20"} << "          またね" << -2;
    // Lines are counted by CR LF. The lone line feed stays inside the title's closing line, so
    // that line is refused as a whole and the count does not move on.
    QTest::newRow("a line feed alone ends no line: the line goes on")
        << "  </title>" << 0 << 1 << QByteArrayList{"  </title>\n"} << "  </title>\n" << 0;
}

void TestPageParser::otherLayoutsAreRefusedAtTheirFirstLine()
{
    QFETCH(QString, find);
    QFETCH(int, occurrence);
    QFETCH(int, count);
    QFETCH(QByteArrayList, replacement);
    QFETCH(QString, reported);
    QFETCH(int, reportedOccurrence);

    const QByteArray page = PageOf(RichAlbum(m_place), m_place.Tree.Page);
    // The unedited page has to read first; otherwise a refusal further down would say nothing
    // about the edit.
    QVERIFY(PageReader::Parse(page, m_place.Tree.Page).Ok);

    // Gives the index of a whole line, counting matches from the front for 0 and up, from the back
    // for negative numbers: with three matches, -1 gives the third. Without such a match the
    // result is -1, which the checks below turn into a failure.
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
    // The page is split at LF and a CR is taken off each line. The last element is the empty rest
    // after the final line end; it is removed because joining the edited lines adds that line end
    // again.
    QByteArrayList lines = page.split('\n');
    for (QByteArray& line : lines)
        line.chop(line.endsWith('\r') ? 1 : 0);
    lines.removeLast();  // after the final CR LF
    const int at = indexOf(lines, TextEncoding::ToCodePage932(find), occurrence);
    QVERIFY2(at >= 0, qPrintable(find));
    // Erasing first lets the replacement start at the same index, whatever the two counts are.
    // Lines behind it may move, which is why the reported line is looked up afterwards, in the
    // edited list.
    lines.erase(lines.begin() + at, lines.begin() + at + count);
    for (int i = 0; i < replacement.size(); ++i)
        lines.insert(at + i, replacement[i]);
    const QByteArray edited = lines.join("\r\n") + "\r\n";

    // Where the line stands in the edited page; -2: where the replacement went.
    const int line = reportedOccurrence == -2 ? at : indexOf(lines, TextEncoding::ToCodePage932(reported), reportedOccurrence);
    QVERIFY2(line >= 0, qPrintable(reported));

    const PageReader::ReadResult read = PageReader::Parse(edited, m_place.Tree.Page);
    QVERIFY(!read.Ok);
    // A refusal hands out nothing half read: the album is a default one and there are no notes.
    QVERIFY(read.Value == Album());
    QVERIFY(read.Notes.isEmpty());
    QVERIFY2(read.Line == line + 1, qPrintable(QStringLiteral("line %1 expected: %2").arg(line + 1).arg(read.Problem)));
    QVERIFY2(read.Problem.contains(m_place.Tree.Page), qPrintable(read.Problem));
    QVERIFY2(read.Problem.contains(QStringLiteral("%1 行目").arg(line + 1)), qPrintable(read.Problem));
    // Forty characters are enough to recognise the line, and they stay below the length at which
    // the message cuts a long line short.
    if (reportedOccurrence != -2)
        QVERIFY2(read.Problem.contains(reported.left(40)), qPrintable(read.Problem));
}

// A setting that the page repeats, told otherwise further down than where it was first told:
// the message names the setting, beside the line where it was first told.
void TestPageParser::settingUnlikeItsFirstLineIsNamed_data()
{
    // Occurrence 1 is the second line of its kind. The first sets the value, say width 120, and
    // the second contradicts it with 121; the message must ask for the same value as on the
    // earlier line and give the setting's name.
    QTest::addColumn<QString>("find");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("name");
    QTest::newRow("a cell wider than the first") << "          width=\"120\"" << 1 << "          width=\"121\""
                                                 << QStringLiteral("画像の幅");
    QTest::newRow("a cell higher than the first") << "          height=\"90\"" << 1 << "          height=\"91\""
                                                  << QStringLiteral("画像の高さ");
    QTest::newRow("a heading's rows aligned apart") << "          align=\"left\"" << 1 << "          align=\"right\""
                                                    << QStringLiteral("見出しの配置 (align)");
    QTest::newRow("a comment aligned unlike the first") << "          align=\"right\"" << 1 << "          align=\"left\""
                                                        << QStringLiteral("コメントの配置 (align)");
    QTest::newRow("a comment placed down unlike the first") << "          valign=\"top\"" << 1
                                                            << "          valign=\"bottom\""
                                                            << QStringLiteral("コメントの縦の配置 (valign)");
}

void TestPageParser::settingUnlikeItsFirstLineIsNamed()
{
    QFETCH(QString, find);
    QFETCH(int, occurrence);
    QFETCH(QString, replacement);
    QFETCH(QString, name);
    const QByteArray page = PageOf(RichAlbum(m_place), m_place.Tree.Page);
    // The line ends on both sides make this a whole line. Without the one in front, the ten blanks
    // of a cell's width would also match inside the seventeen blanks of a picture's width.
    const QByteArray line = "\r\n" + TextEncoding::ToCodePage932(find) + "\r\n";
    qsizetype at = -1;
    for (int i = 0; i <= occurrence; ++i) {
        at = page.indexOf(line, at + 1);
        QVERIFY2(at >= 0, qPrintable(find));
    }
    QByteArray edited = page;
    // Replaced by position, so the first line of the kind keeps its value. Replacing by content
    // would change them all alike and leave nothing to contradict.
    edited.replace(at, line.size(), "\r\n" + TextEncoding::ToCodePage932(replacement) + "\r\n");

    const PageReader::ReadResult read = PageReader::Parse(edited, m_place.Tree.Page);
    QVERIFY(!read.Ok);
    QVERIFY2(read.Problem.contains(QStringLiteral("行目と同じ") + name), qPrintable(read.Problem));
}

// One photo in two cells, each picture narrower than its cell (the classic page keeping the
// photos' aspect): read when both show it in the same shape, refused when the second shows it
// in another, naming the shape of the first.
void TestPageParser::photoShownInOneShapeOnly_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("the same shape twice") << 100 << 100;
    QTest::newRow("another shape the second time") << 100 << 90;
}

void TestPageParser::photoShownInOneShapeOnly()
{
    QFETCH(int, first);
    QFETCH(int, second);
    Album album = SmallAlbum(m_place);
    Add(album, m_place.At(QStringLiteral("album/a.gif")), QStringLiteral("一枚目"));
    Add(album, m_place.At(QStringLiteral("album/a.gif")), QStringLiteral("もう一度"));
    QByteArray page = PageOf(album, m_place.Tree.Page);
    // Seventeen blanks make this the picture's width line and not the cell's. The cells keep
    // ImageWidth, so the edit changes nothing but the shape shown inside them.
    const QByteArray cellWidth = "\r\n                 width=\"" + QByteArray::number(album.Settings.ImageWidth) + "\"\r\n";
    qsizetype at = 0;
    for (const int width : {first, second}) {
        at = page.indexOf(cellWidth, at);
        QVERIFY(at >= 0);
        const QByteArray narrower = "\r\n                 width=\"" + QByteArray::number(width) + "\"\r\n";
        page.replace(at, cellWidth.size(), narrower);
        // Moves on behind the line just written, so the second round looks for the picture of the
        // second cell.
        at += narrower.size();
    }

    const PageReader::ReadResult read = PageReader::Parse(page, m_place.Tree.Page);
    // Both pictures are 100 wide at the cell's full height. The reader takes that as photos
    // keeping their aspect and turns the option on.
    if (first == second) {
        QVERIFY2(read.Ok, qPrintable(read.Problem));
        QVERIFY(read.Value.Settings.KeepAspect);
        QCOMPARE(read.Value.Images.Count(), 2);
    } else {
        QVERIFY(!read.Ok);
        // The message gives the size from the first cell, 100 by the cell's height, although it is
        // the second cell, at 90, that does not fit.
        const QString shape = QStringLiteral("(%1 × %2)").arg(first).arg(album.Settings.ImageHeight);
        QVERIFY2(read.Problem.contains(QStringLiteral("同じ画像の前のセルと同じ大きさ ") + shape), qPrintable(read.Problem));
    }
}

void TestPageParser::everyCutOfAPageIsRefused()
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
    // The replaced line has two blanks and 500 letters. The message shows its first 60 characters,
    // the two blanks and 58 letters, and then an ellipsis, so 59 letters in a row must not turn
    // up.
    QVERIFY2(read.Problem.contains(QStringLiteral("  ") + QString(58, u'x') + QStringLiteral("…")), qPrintable(read.Problem));
    QVERIFY(!read.Problem.contains(QString(59, u'x')));
}

void TestPageParser::gridBeyondTheWritersLimitIsRefused()
{
    // Two rows of half the limit each: as many cells as the writer writes, and read.
    Album album = SmallAlbum(m_place);
    album.Settings.Rows = 2;
    // Two rows of MaxGridCells / 2 columns put the grid at the limit and not over it. Columns are
    // held in 16 bits, so the cast needs half the limit to fit there.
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

// Every number of the page goes into a 16-bit field of the album: the most and the least of 16
// bits read and come back, one beyond is refused at its first line, never wrapped.
void TestPageParser::numbersAtTheEdgesOfSixteenBits_data()
{
    QTest::addColumn<AlbumEdit>("make");  // an album whose only number of that value is the one tried
    QTest::addColumn<QString>("edge");
    QTest::addColumn<QString>("beyond");

    QTest::newRow("border, most") << AlbumEdit([](Album& a, const Place&) { a.Settings.Border = 32767; })
                                  << "32767" << "32768";
    QTest::newRow("border, least") << AlbumEdit([](Album& a, const Place&) { a.Settings.Border = -32768; })
                                   << "-32768" << "-32769";
    QTest::newRow("cell spacing, most") << AlbumEdit([](Album& a, const Place&) { a.Settings.CellSpacing = 32767; })
                                        << "32767" << "32768";
    QTest::newRow("cell spacing, least") << AlbumEdit([](Album& a, const Place&) { a.Settings.CellSpacing = -32768; })
                                         << "-32768" << "-32769";
    QTest::newRow("cell padding, most") << AlbumEdit([](Album& a, const Place&) { a.Settings.CellPadding = 32767; })
                                        << "32767" << "32768";
    QTest::newRow("cell padding, least") << AlbumEdit([](Album& a, const Place&) { a.Settings.CellPadding = -32768; })
                                         << "-32768" << "-32769";
    // Columns are told by the colspan of the headings, over a grid of no rows.
    QTest::newRow("columns, most") << AlbumEdit([](Album& a, const Place&) {
        a.Settings.Rows = 0;
        a.Settings.Columns = 32767;
    }) << "32767" << "32768";
    QTest::newRow("columns, least") << AlbumEdit([](Album& a, const Place&) {
        a.Settings.Rows = 0;
        a.Settings.Columns = -32768;
    }) << "-32768" << "-32769";
    QTest::newRow("image width, most") << AlbumEdit([](Album& a, const Place&) { a.Settings.ImageWidth = 32767; })
                                       << "32767" << "32768";
    QTest::newRow("image width, least") << AlbumEdit([](Album& a, const Place&) { a.Settings.ImageWidth = -32768; })
                                        << "-32768" << "-32769";
    QTest::newRow("image height, most") << AlbumEdit([](Album& a, const Place&) { a.Settings.ImageHeight = 32767; })
                                        << "32767" << "32768";
    QTest::newRow("image height, least") << AlbumEdit([](Album& a, const Place&) { a.Settings.ImageHeight = -32768; })
                                         << "-32768" << "-32769";
    QTest::newRow("font size, most") << AlbumEdit([](Album& a, const Place&) { a.Styles[0].Size = 32767; })
                                     << "32767" << "32768";
    QTest::newRow("font size, least") << AlbumEdit([](Album& a, const Place&) { a.Styles[1].Size = -32768; })
                                      << "-32768" << "-32769";
    // 65541 is 65536 + 5. Cut to 16 bits it would be an ordinary 5 and the page would read, so
    // this row fails if the range is looked at after the conversion and not before.
    QTest::newRow("font size, 65536 more than 5, which 16 bits would wrap to 5")
        << AlbumEdit([](Album& a, const Place&) { a.Styles[0].Size = 5; }) << "5" << "65541";
}

void TestPageParser::numbersAtTheEdgesOfSixteenBits()
{
    QFETCH(AlbumEdit, make);
    QFETCH(QString, edge);
    QFETCH(QString, beyond);

    Album album = SmallAlbum(m_place);
    album.Settings.BlankEmptyCells = false;  // every cell written, with its picture's size
    Add(album, m_place.At("album/a.gif"), QStringLiteral("a"));
    make(album, m_place);
    const QByteArray page = PageOf(album, m_place.Tree.Page);
    QVERIFY(!page.isEmpty());
    // The quotes bound the number. Without them a 5 would also be found inside other numbers, and
    // the replacement below would change those too.
    const QByteArray quotedEdge = '"' + edge.toLatin1() + '"';
    QVERIFY(page.contains(quotedEdge));

    const PageReader::ReadResult read = PageReader::Parse(page, m_place.Tree.Page);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    const QString difference = FirstDifference(page, PageOf(read.Value, m_place.Tree.Page));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    QByteArray outside = page;
    // Every place with the number is changed alike, so the lines still agree with each other and
    // the range is what is left to refuse. The line expected is that of the first changed place,
    // found by counting the line feeds before it.
    outside.replace(quotedEdge, '"' + beyond.toLatin1() + '"');
    const int line = int(outside.left(outside.indexOf('"' + beyond.toLatin1() + '"')).count('\n')) + 1;
    const PageReader::ReadResult refused = PageReader::Parse(outside, m_place.Tree.Page);
    QVERIFY(!refused.Ok);
    QVERIFY(refused.Value == Album());
    QCOMPARE(refused.Line, line);
    QVERIFY2(refused.Problem.contains(QStringLiteral("(-32768 から 32767)")), qPrintable(refused.Problem));
}

// A grid of the most rows an album holds reads; one row more is refused at its row line.
void TestPageParser::rowsBeyondSixteenBitsAreRefused()
{
    Album album = SmallAlbum(m_place);
    album.Settings.Rows = 32767;
    album.Settings.Columns = 0;  // rows without cells: the page stays small
    const QByteArray page = PageOf(album, m_place.Tree.Page);
    QVERIFY(!page.isEmpty());
    const PageReader::ReadResult read = PageReader::Parse(page, m_place.Tree.Page);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    QCOMPARE(read.Value.Settings.Rows, qint16(32767));

    // The last row is copied from its marker up to the foot row and numbered 32768. That number is
    // next in turn, so the limit on rows and not their order must refuse it; a counter of 16 bits
    // would wrap to -32768 here.
    const qsizetype last = page.indexOf("  <!-- 32767 Row -->");
    const qsizetype foot = page.indexOf("\r\n  <!-- Foot Row -->");
    QVERIFY(last > 0 && foot > last);
    QByteArray next = page.mid(last, foot + 2 - last);
    next.replace("  <!-- 32767 Row -->", "  <!-- 32768 Row -->");
    QByteArray larger = page;
    larger.insert(foot + 2, next);
    const PageReader::ReadResult refused = PageReader::Parse(larger, m_place.Tree.Page);
    QVERIFY(!refused.Ok);
    QCOMPARE(refused.Line, int(larger.left(larger.indexOf("  <!-- 32768 Row -->")).count('\n')) + 1);
    QVERIFY2(refused.Problem.contains(QStringLiteral("32767 行までの表")), qPrintable(refused.Problem));
}

void TestPageParser::filesTooLargeAreRefusedUnread()
{
    // A sparse file beyond the limit: refused from its size, before anything is read.
    const QString path = m_place.At(QStringLiteral("album/huge.htm"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Setting the length writes no picture or page data, so the file goes one byte over the limit
    // at little cost.
    QVERIFY(file.resize(PageReader::MaxPageBytes + 1));
    file.close();
    const PageReader::ReadResult read = PageReader::Read(path);
    QVERIFY(!read.Ok);
    QVERIFY2(read.Problem.contains(path) && read.Problem.contains(QStringLiteral("大きすぎる")), qPrintable(read.Problem));

    // More lines than any page of the writer has: refused at the first line beyond them.
    const PageReader::ReadResult lines = PageReader::Parse(QByteArray("\r\n").repeated(2'000'001), m_place.Tree.Page);
    // The bytes are 2,000,001 empty lines, about 4 MB. The line expected is 2,000,000 and not the
    // first one, so the limit on lines has to be told before any line is held against the layout.
    QVERIFY(!lines.Ok);
    QCOMPARE(lines.Line, 2'000'000);
    QVERIFY2(lines.Problem.contains(QStringLiteral("2000000 行まで")), qPrintable(lines.Problem));
}

void TestPageParser::thumbnailsComeBackAsTheirOption_data()
{
    // A cell shows the picture at shown (relative to the album's folder) in place of a.gif.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("read");  // false: the page is refused at that picture's line

    // The folder lies beside the page and is named after it. The test writes no picture at that
    // path, so the place and the folder's name are what separate this row from the refused ones.
    QTest::newRow("in the page's thumbnail folder") << "album/page_thumbs/a-0123456789abcdef.jpg" << 1 << true;
    // Pages 2 and 3 also show pictures from the folder named after page 1, and must not be asked
    // for folders of their own.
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
void TestPageParser::thumbnailsComeBackAsTheirOption()
{
    QFETCH(QString, shown);
    QFETCH(int, pages);
    QFETCH(bool, read);

    Album album = SmallAlbum(m_place);
    album.Settings.MakeThumbnails = true;
    album.Settings.SplitIntoPages = pages > 1;
    // Three entries fill the grid of one page. The second is c.gif, for which sources holds
    // nothing, so the first page mixes a photo shown as itself with smaller pictures, and the
    // option must be found all the same.
    for (int i = 0; i < 3 * pages; ++i)
        Add(album, m_place.At(i == 1 ? "pics/c.gif" : "album/a.gif"), QStringLiteral("写真 %1").arg(i));
    PageWriter::ImageSources sources;
    sources.insert(m_place.At("album/a.gif"), m_place.At(shown));
    const QList<QByteArray> written = PagesOf(album, &sources);
    QCOMPARE(written.size(), pages);
    // Page numbers start at 1, the list at 0. All pages must be on disk before reading, since Read
    // is given the first page and takes the others from their files.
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
    // The cells link the photos themselves, so the image list comes back as written, with none of
    // the smaller pictures' paths in it.
    QVERIFY(result.Value.Images == album.Images);
    // The same sources are passed again: the album read has the option on, but which picture
    // stands for which photo is not a part of it.
    const QList<QByteArray> again = PagesOf(result.Value, &sources);
    for (int i = 0; i < pages; ++i)
        QVERIFY2(FirstDifference(written[i], again[i]).isEmpty(), qPrintable(FirstDifference(written[i], again[i])));

    // The same pages without the pictures read with the option off.
    for (int i = 0; i < pages; ++i)
        QVERIFY(WriteFile(PageSet::PagePath(m_place.Tree.Page, i + 1), PagesOf(album)[i]));
    // The album written still has the option on. No cell shows a smaller picture now, so nothing
    // on the pages tells of it, and it is read as off.
    const PageReader::ReadResult plain = PageReader::Read(m_place.Tree.Page);
    QVERIFY2(plain.Ok, qPrintable(plain.Problem));
    QVERIFY(!plain.Value.Settings.MakeThumbnails);
}

void TestPageParser::webCopyCellsChangedByHandAreRefused_data()
{
    QTest::addColumn<QString>("from");  // a part of the written page...
    QTest::addColumn<QString>("to");    // ...and what it becomes
    QTest::addColumn<bool>("all");      // wherever it stands, or the first time only
    QTest::addColumn<QString>("told");  // a part of the problem; empty: the page reads

    QTest::newRow("as written") << QString() << QString() << false << QString();
    // Changed wherever it stands, so the places that name the copy still agree with each other and
    // the folder is the one thing wrong.
    QTest::newRow("a copy outside the copies' folder")
        << "page_web/a-01.jpg" << "web/a-01.jpg" << true << QStringLiteral("公開用の写真のフォルダーにある写真へのリンク");
    QTest::newRow("a copy in a folder of the suffix alone")
        << "page_web/a-01.jpg" << "_web/a-01.jpg" << true << QStringLiteral("公開用の写真のフォルダーにある写真へのリンク");
    QTest::newRow("a long side with a leading zero")
        << "data-web-copy=\"640\"" << "data-web-copy=\"0640\"" << false << QStringLiteral("data-web-copy");
    QTest::newRow("a long side of another word")
        << "data-web-copy=\"640\"" << "data-web-copy=\"640 gps\"" << false << QStringLiteral("data-web-copy");
    // The first cell says 641 while the other cell with a copy keeps 640. The number is well
    // formed, unlike in the two rows before; what fails is that the cells must share one long
    // side.
    QTest::newRow("another long side in one cell")
        << "data-web-copy=\"640\"" << "data-web-copy=\"641\"" << false << QStringLiteral("公開用の写真の長辺");
    QTest::newRow("a cell without the photo it shows a copy of")
        << "           data-photo=\"a.gif\"\r\n" << QString() << false << QStringLiteral("data-photo");
    // sub/b.gif is an ordinary reference, but the cell shows a copy of a.gif, and the link under
    // the comment must lead to that same photo.
    QTest::newRow("the original link to another photo")
        << "<br><a href=\"a.gif\"" << "<br><a href=\"sub/b.gif\"" << false << QStringLiteral("セルの写真");
    // The link goes from the first cell with a copy and stays in the other, so the two disagree on
    // whether originals are linked.
    QTest::newRow("one cell's original link taken away")
        << QStringLiteral("        <br><a href=\"a.gif\"\r\n          >元の写真</a>\r\n") << QString() << false
        << QStringLiteral("元の写真へのリンク");
    // c.gif has no copy, so its cell links the photo already and no second link belongs there.
    // After the comment the reader asks for the end of the cell, which is what the message names.
    QTest::newRow("an original link under a cell without a copy")
        << QStringLiteral("        二\r\n")
        << QStringLiteral("        二\r\n        <br><a href=\"../pics/c.gif\"\r\n          >元の写真</a>\r\n") << false
        << QStringLiteral("「      </td>」");
}

// The cells of web copies are read as the writer writes them and no other way: a copy that lies
// anywhere but in the copies' folder beside the page, a size or an option that is not the one
// of the other cells, or a link to the photo under a comment that is not that cell's photo's,
// are no page of the writer's. c.gif has no copy (as a photo that could not be read): its cell
// links it as ever.
void TestPageParser::webCopyCellsChangedByHandAreRefused()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, all);
    QFETCH(QString, told);
    Album album = SmallAlbum(m_place);
    album.Settings.MakeWebCopies = true;
    album.Settings.WebCopyLongSide = 640;
    album.Settings.LinkOriginals = true;
    Add(album, m_place.At("album/a.gif"), QStringLiteral("一"));
    Add(album, m_place.At("pics/c.gif"), QStringLiteral("二"));
    Add(album, m_place.At("album/a.gif"), QStringLiteral("三"));
    // This map decides which photo is shown by a copy. a.gif has one and stands in the first and
    // third cell; c.gif between them has none, so one page holds both kinds of cell.
    PageWriter::PhotoViews views;
    views.WebCopies.insert(m_place.At("album/a.gif"), m_place.At("album/page_web/a-01.jpg"));
    // value(0) gives an empty array if no page was written, which the next line reports as a
    // failure in place of an access out of range.
    QByteArray page = PagesOf(album, views).value(0);
    QVERIFY(!page.isEmpty());
    if (!from.isEmpty()) {
        const QByteArray part = TextEncoding::ToCodePage932(from);
        const qsizetype at = page.indexOf(part);
        QVERIFY2(at >= 0, qPrintable(from));
        // Without all, only the occurrence found above is replaced, which leaves the later cells
        // as they were to contradict it.
        if (all)
            page.replace(part, TextEncoding::ToCodePage932(to));
        else
            page.replace(at, part.size(), TextEncoding::ToCodePage932(to));
    }
    QVERIFY(WriteFile(m_place.Tree.Page, page));
    const PageReader::ReadResult result = PageReader::Read(m_place.Tree.Page);
    if (told.isEmpty()) {
        QVERIFY2(result.Ok, qPrintable(result.Problem));
        QVERIFY(result.Value.Settings.MakeWebCopies && result.Value.Settings.LinkOriginals);
        QCOMPARE(result.Value.Settings.WebCopyLongSide, qint16(640));
        QVERIFY(result.Value.Images == album.Images);
        // This row made no edit, so writing what was read, with the same views, must give the page
        // on disk byte for byte.
        QVERIFY(PagesOf(result.Value, views).value(0) == page);
        return;
    }
    QVERIFY(!result.Ok);
    QVERIFY2(result.Problem.contains(told), qPrintable(result.Problem));
}

QTEST_GUILESS_MAIN(TestPageParser)
#include "tst_pageparser.moc"
