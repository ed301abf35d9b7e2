// Album files: what is saved comes back as it was, paths under the album's folder travel with
// it, and a bad file is refused whole with a message that says what is wrong.

#include "Fixture.h"
#include "ModelToString.h"
#include "core/AlbumDefaults.h"
#include "core/AlbumFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// QTest::addColumn and QFETCH carry values through Qt's meta-type system; the page style table
// below has a column of PageStyle.
Q_DECLARE_METATYPE(Album)
Q_DECLARE_METATYPE(PageStyle)

namespace {

// An album with every setting away from its start value.
Album FullAlbum(const QString& folder)
{
    // Some paths lie under folder and others (/elsewhere, /www, /other) do not, so one album
    // covers both ways of storing a path. Page style, keep-aspect, the web copies and the
    // destination are not set here: the tests of those options rely on this album being saved
    // without their members, and set them on a copy of their own.
    Album album = AlbumDefaults::StartAlbum(folder + QStringLiteral("/site/index.htm"));
    AlbumSettings& s = album.Settings;
    s.PageTitle = QStringLiteral("夏の旅 \"2026\" <b>");
    s.Rows = 16;
    s.Columns = 8;
    s.CellSpacing = 3;
    s.CellPadding = 16;
    s.Border = 1;
    // Three unlike channels make a mix-up of their order visible: red 0x56, green 0x34 and blue
    // 0x12 are stored blue first, as "#123456".
    s.BackgroundColor = Rgb{0x56, 0x34, 0x12};
    s.UseBackgroundImage = true;
    s.BackgroundImage = folder + QStringLiteral("/paper.gif");
    s.Upper = {false, HorizontalAlign::Right, QStringLiteral("上の\r\n見出し"), IllustrationPlacement::Above, folder + QStringLiteral("/top.png")};
    s.Lower = {true, HorizontalAlign::Left, QString(), IllustrationPlacement::Below, QStringLiteral("/elsewhere/foot.png")};
    s.ImageWidth = 640;
    s.ImageHeight = 1;
    s.BlankEmptyCells = false;
    s.BlankMissingFiles = true;
    s.CommentAlign = HorizontalAlign::Right;
    s.CommentVAlign = VerticalAlign::Top;
    s.SplitIntoPages = true;
    s.MakeThumbnails = true;
    s.Home = {QStringLiteral("/www/index.html"), folder + QStringLiteral("/icons/home.gif")};
    s.Next = {folder + QStringLiteral("/site/p2.htm"), QString()};
    s.Previous = {QString(), QStringLiteral("/www/prev.gif")};
    album.Styles[0] = {QStringLiteral("IPAGothic"), 7, Rgb{0xFF, 0x00, 0x00}, true, true, Rgb{0xFF, 0xFF, 0xFF}, false};
    album.Styles[1] = {QString(), 0, Rgb{0x00, 0xFF, 0x00}, false, false, Rgb{0x56, 0x34, 0x12}, true};
    // The first and third entries share one path but not their comment, so an album that merged
    // duplicates would fail the comparisons. Tests below count on exactly three entries: one
    // expects a count of 3, another appends an entry and expects it to be named list[3].
    album.Images.Append({folder + QStringLiteral("/photos/a.jpg"), QStringLiteral("海辺\r\n二行目")});
    album.Images.Append({QStringLiteral("/other/place/b.png"), QString()});
    album.Images.Append({folder + QStringLiteral("/photos/a.jpg"), QStringLiteral("同じ写真をもう一度 &amp; 😀")});
    return album;
}

// Goes through Compose's bytes, so the object holds what a file would hold, and nothing is written
// to disk. path is where the album file would lie; paths under its folder come out relative to
// that folder.
QJsonObject Json(const Album& album, const QString& path)
{
    return QJsonDocument::fromJson(AlbumFile::Compose(album, path)).object();
}

// Declared ahead because WithChangeObject, which stands first, is built on it.
QByteArray WithChange(const QJsonObject& root, const QStringList& keys, const QJsonValue& value);

// The same, as an object to change further.
QJsonObject WithChangeObject(const QJsonObject& root, const QStringList& keys, const QJsonValue& value)
{
    return QJsonDocument::fromJson(WithChange(root, keys, value)).object();
}

// Changes one member of a copy of root and returns the whole file's text. keys must hold at least
// one name. Since a null value means removal, a member that is literally null cannot be made this
// way. The text is in QJsonDocument's layout, with members sorted by name, so it is meant for
// Parse and not for a byte comparison with Compose.
QByteArray WithChange(const QJsonObject& root, const QStringList& keys, const QJsonValue& value)
{
    // Sets root[keys[0]][keys[1]]... = value; a null value removes the member.
    std::function<QJsonObject(QJsonObject, int)> set = [&](QJsonObject o, int depth) {
        const QString& key = keys.at(depth);
        // The last key is where the change happens; the keys before it just lead there. For
        // {"page", "rows"}, depth 0 descends into page and depth 1 sets or removes rows.
        if (depth == keys.size() - 1) {
            if (value.isNull())
                o.remove(key);
            else
                o[key] = value;
        } else {
            // QJsonObject is a value, so the changed child is a copy and must be put back into its
            // parent, or the change would be lost. A step that does not exist, or is no object,
            // gives an empty object here and is thereby created.
            o[key] = set(o.value(key).toObject(), depth + 1);
        }
        return o;
    };
    return QJsonDocument(set(root, 0)).toJson();
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot named with _data first fills the table of
// rows for the test of the same name. The tests share no members: each makes its own album, so
// they can be run singly. Those that need a real file use a QTemporaryDir; the others hand Compose
// and Parse a path such as /a/album.quillory, which serves as text for resolving paths and need
// not exist.
class TestAlbumFile : public QObject {
    Q_OBJECT

private slots:
    void roundTripKeepsEverything();
    void bytesAreAsAlbumsHaveAlwaysBeenSaved();
    void startAlbumRoundTrips();
    void awkwardTextsComeBack_data();
    void awkwardTextsComeBack();
    void pathsUnderTheFolderAreRelative();
    void albumFolderMovedWhole();
    void webAddressLinksComeBackAsTyped();
    void refusedFiles_data();
    void refusedFiles();
    void numbersAtTheEdgesOfTheirRanges_data();
    void numbersAtTheEdgesOfTheirRanges();
    void colourTexts_data();
    void colourTexts();
    void missingImagesAreNoReasonToRefuse();
    void saveIsAtomicAndSaysWhy();
    void optionsOfLaterVersionsReadAsOff_data();
    void optionsOfLaterVersionsReadAsOff();
    void pageStyleOptionsAreSavedWhenUsed_data();
    void pageStyleOptionsAreSavedWhenUsed();
    void destinationsComeBack_data();
    void destinationsComeBack();
    void refusedDestinations_data();
    void refusedDestinations();
    void webCopiesRoundTrip_data();
    void webCopiesRoundTrip();
    void listReadsAsAJsonParserReadsIt_data();
    void listReadsAsAJsonParserReadsIt();
};

void TestAlbumFile::roundTripKeepsEverything()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("旅.quillory"));
    const Album album = FullAlbum(dir.path());
    const AlbumFile::FileResult saved = AlbumFile::Save(album, path);
    QVERIFY2(saved.Ok, qPrintable(saved.Message));
    const AlbumFile::ReadResult read = AlbumFile::Read(path);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    // Settings, styles and images are compared one after the other, so that a failure tells which
    // part was lost. A comparison of whole albums would say just that they differ.
    QVERIFY(read.Value.Settings == album.Settings);
    QVERIFY(read.Value.Styles == album.Styles);
    QVERIFY(read.Value.Images == album.Images);
    // UTF-8, readable, and it starts as every album file does.
    const QByteArray content = Fixture::ReadFile(path);
    QVERIFY(content.startsWith(AlbumFile::Signature()));
    QVERIFY(content.contains("\"海辺\\r\\n二行目\""));
    QVERIFY(content.contains("\n        \"rows\": 16,"));
    // Indented throughout: every member on a line of its own, none after a bare line break.
    QVERIFY(content.contains("\"version\": 1,\n    \"list\": [\n        {\n"));
    QVERIFY(!content.contains("\n,"));
    QVERIFY(content.endsWith("\n    ]\n}\n"));
}

// The file of an album with every setting away from its start value, as albums have been saved
// from the first version of the format: the same bytes are saved, and they read back as the
// album. A colour is stored blue first ("#bbggrr"), which the fixture's colours of unlike
// channels pin down.
void TestAlbumFile::bytesAreAsAlbumsHaveAlwaysBeenSaved()
{
    // The folder need not exist. It has to be the one the stored file was made for all the same,
    // since absolute paths in the file are compared byte for byte and relative ones are resolved
    // against it.
    const QString folder = QStringLiteral("/albums/summer");
    const QString path = folder + QStringLiteral("/summer.quillory");
    const QByteArray saved = Fixture::ReadFile(QStringLiteral(QUILLORY_TEST_DATA_DIR "/albums/every-setting.quillory"));
    QVERIFY(!saved.isEmpty());
    // Compares Compose's output with stored bytes and not with Parse's view of them: a change made
    // alike to writing and reading would pass a round trip but fails here. Any change of
    // indentation, member order or number format also shows.
    QCOMPARE(AlbumFile::Compose(FullAlbum(folder), path), saved);

    const AlbumFile::ReadResult read = AlbumFile::Parse(saved, path);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    // Values spelt out by hand check the reading direction on its own and name the field that went
    // wrong. The Compose at the end then covers the remaining fields, because a value misread
    // would be saved differently.
    QCOMPARE(read.Value.Settings.BackgroundColor, (Rgb{0x56, 0x34, 0x12}));
    QCOMPARE(read.Value.Styles[0].TextColor, (Rgb{0xFF, 0x00, 0x00}));
    QCOMPARE(read.Value.Styles[1].TextColor, (Rgb{0x00, 0xFF, 0x00}));
    QCOMPARE(read.Value.Settings.Upper.Align, HorizontalAlign::Right);
    QCOMPARE(read.Value.Settings.CommentVAlign, VerticalAlign::Top);
    QVERIFY(read.Value.Styles[0].Bold && read.Value.Styles[0].UseTextColor && !read.Value.Styles[0].UseBackColor);
    QCOMPARE(AlbumFile::Compose(read.Value, path), saved);
}

void TestAlbumFile::startAlbumRoundTrips()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.quillory"));
    // The page lies outside the album's folder here, so its path has to survive as an absolute
    // one. The temporary folder just supplies a path: the album is composed and parsed in memory.
    const Album album = AlbumDefaults::StartAlbum(QStringLiteral("/app/Sample.htm"));
    const AlbumFile::ReadResult read = AlbumFile::Parse(AlbumFile::Compose(album, path), path);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    QVERIFY(read.Value == album);
}

void TestAlbumFile::awkwardTextsComeBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quotation marks and backslashes") << QStringLiteral("say \"\\\" \\n");
    QTest::newRow("line breaks and tabs") << QStringLiteral("a\r\nb\tc\nd");
    // JSON demands escapes for characters below U+0020, and U+007F lies just outside that rule.
    // Both kinds have to come back unchanged.
    QTest::newRow("control characters") << QString::fromUtf16(u"\u0001\u0008\u000c\u001f\u007f");
    QTest::newRow("emoji and Japanese") << QStringLiteral("😀 写真 ¥100 〜");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("x") + QString(QChar(0xDC00));
    QTest::newRow("slash and markup") << QStringLiteral("</script><b>&amp;</b>");
    QTest::newRow("empty") << QString();
}

void TestAlbumFile::awkwardTextsComeBack()
{
    QFETCH(QString, text);
    const QString path = QStringLiteral("/albums/a.quillory");
    Album album = AlbumDefaults::StartAlbum(QStringLiteral("/albums/index.htm"));
    // The text also becomes part of a file name, so paths are put through the same characters as
    // comments. The slashes in the markup row split the name into further folders, and the empty
    // row gives "/albums/p/.jpg". The path lies under the album's folder and is therefore also
    // made relative and absolute again on the way.
    album.Images.Append({QStringLiteral("/albums/p/") + text + QStringLiteral(".jpg"), text});
    album.Settings.PageTitle = text;
    const QByteArray content = AlbumFile::Compose(album, path);
    const AlbumFile::ReadResult read = AlbumFile::Parse(content, path);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    QCOMPARE(read.Value.Images[0].Comment, text);
    QCOMPARE(read.Value.Settings.PageTitle, text);
    QCOMPARE(read.Value.Images[0].Path, album.Images[0].Path);
}

void TestAlbumFile::pathsUnderTheFolderAreRelative()
{
    const QString folder = QStringLiteral("/albums/summer");
    const QJsonObject root = Json(FullAlbum(folder), folder + QStringLiteral("/summer.quillory"));
    const QJsonArray list = root.value("list").toArray();
    // Checks the stored text itself. A round trip alone could not tell a relative path from an
    // absolute one, since both would read back as the same file in the same place.
    QCOMPARE(list.at(0).toObject().value("path").toString(), QStringLiteral("photos/a.jpg"));
    QCOMPARE(list.at(1).toObject().value("path").toString(), QStringLiteral("/other/place/b.png"));
    const QJsonObject page = root.value("page").toObject();
    QCOMPARE(page.value("outputFile").toString(), QStringLiteral("site/index.htm"));
    QCOMPARE(page.value("backgroundImage").toString(), QStringLiteral("paper.gif"));
    QCOMPARE(root.value("links").toObject().value("home").toObject().value("target").toString(),
             QStringLiteral("/www/index.html"));
    // A sister folder is not under the album's folder, however alike its name.
    Album sister;
    // "/albums/summer-old/c.jpg" begins with the text "/albums/summer", so a comparison of
    // beginnings that left out the slash after the folder's name would wrongly store "-old/c.jpg"
    // or the like.
    sister.Images.Append({QStringLiteral("/albums/summer-old/c.jpg"), QString()});
    const QJsonObject other = Json(sister, folder + QStringLiteral("/summer.quillory"));
    QCOMPARE(other.value("list").toArray().at(0).toObject().value("path").toString(),
             QStringLiteral("/albums/summer-old/c.jpg"));
}

void TestAlbumFile::albumFolderMovedWhole()
{
    QTemporaryDir first, second;
    const QString path = first.filePath(QStringLiteral("album.quillory"));
    QVERIFY(AlbumFile::Save(FullAlbum(first.path()), path).Ok);
    // The folder's content copied elsewhere: the paths now lead into the new folder.
    const QString moved = second.filePath(QStringLiteral("album.quillory"));
    QVERIFY(QFile::copy(path, moved));
    const AlbumFile::ReadResult read = AlbumFile::Read(moved);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    // The first image was stored as photos/a.jpg and so resolves against the folder of the file
    // being read, the second one. The expected paths are put into native separators, the form in
    // which the album holds them after reading.
    QCOMPARE(read.Value.Images[0].Path, QDir::toNativeSeparators(second.filePath(QStringLiteral("photos/a.jpg"))));
    QCOMPARE(read.Value.Images[1].Path, QStringLiteral("/other/place/b.png"));
    QCOMPARE(read.Value.Settings.OutputFile, QDir::toNativeSeparators(second.filePath(QStringLiteral("site/index.htm"))));
}

void TestAlbumFile::webAddressLinksComeBackAsTyped()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Album album = FullAlbum(folder.path());
    // Treated as a file path, this address would be damaged: cleaning turns "//" into "/", and
    // without a leading slash it would be joined to the album's folder.
    album.Settings.Home.Target = QStringLiteral("https://example.org/a//b?q=1#top");
    // A mailto address has a scheme but no "//" after it, so looking for "://" would not be enough
    // to tell it from a relative path.
    album.Settings.Next.Target = QStringLiteral("mailto:someone@example.org");
    const QString path = folder.filePath(QStringLiteral("album.quillory"));
    QVERIFY(AlbumFile::Save(album, path).Ok);
    const AlbumFile::ReadResult read = AlbumFile::Read(path);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    QCOMPARE(read.Value.Settings.Home.Target, album.Settings.Home.Target);
    QCOMPARE(read.Value.Settings.Next.Target, album.Settings.Next.Target);
    // The fixture's previous link has no target. An empty one has to stay empty and must not turn
    // into the album's folder when relative paths are resolved.
    QCOMPARE(read.Value.Settings.Previous.Target, album.Settings.Previous.Target);
}

void TestAlbumFile::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("problem");  // a part of the message

    const QString where = QStringLiteral("/a/album.quillory");
    // Every row from the version checks on starts from this valid album and spoils one thing, so
    // that the refusal can be put down to that one member. The second column is, for those rows,
    // mostly the member's dotted name as the message gives it.
    const QJsonObject good = Json(FullAlbum(QStringLiteral("/a")), where);
    const QByteArray text = QJsonDocument(good).toJson();

    QTest::newRow("not JSON") << QByteArray("hello, world") << "JSON として読めません";
    QTest::newRow("empty file") << QByteArray() << "JSON として読めません";
    QTest::newRow("cut short") << text.left(text.size() / 2) << "JSON として読めません";
    QTest::newRow("JSON, but no album") << QByteArray("{\"name\": 1}") << "アルバムファイルではありません";
    QTest::newRow("an array") << QByteArray("[1, 2]") << "アルバムファイルではありません";
    QTest::newRow("newer format version") << WithChange(good, {"version"}, 2) << "版 2";
    QTest::newRow("version not a number") << WithChange(good, {"version"}, "1") << "version";
    QTest::newRow("rows 0") << WithChange(good, {"page", "rows"}, 0) << "page.rows";
    QTest::newRow("rows 999") << WithChange(good, {"page", "rows"}, 999) << "page.rows";
    QTest::newRow("rows 2.5") << WithChange(good, {"page", "rows"}, 2.5) << "page.rows";
    // Such a number cannot be converted to an integer: in C++ the conversion of a double outside
    // the target's range is undefined. The range therefore has to be checked on the double, before
    // any conversion, which this row and the next two require.
    QTest::newRow("rows far beyond any integer") << WithChange(good, {"page", "cellPadding"}, 3.3e103) << "page.cellPadding";
    QTest::newRow("rows far below any integer") << WithChange(good, {"page", "rows"}, -1e300) << "page.rows";
    QTest::newRow("version far beyond any integer") << WithChange(good, {"version"}, 1e300) << "version";
    QTest::newRow("rows as text") << WithChange(good, {"page", "rows"}, "6") << "page.rows";
    // QJsonValue() is null, which makes WithChange remove the member: unlike the options tested
    // further down, rows has no value to fall back on.
    QTest::newRow("rows missing") << WithChange(good, {"page", "rows"}, QJsonValue()) << "page.rows";
    QTest::newRow("image width 100,000") << WithChange(good, {"images", "width"}, 100000) << "images.width";
    QTest::newRow("border 17") << WithChange(good, {"page", "border"}, 17) << "page.border";
    QTest::newRow("colour above 0xFFFFFF") << WithChange(good, {"page", "backgroundColor"}, "#1000000") << "page.backgroundColor";
    QTest::newRow("colour not hexadecimal") << WithChange(good, {"page", "backgroundColor"}, "#zzzzzz") << "page.backgroundColor";
    QTest::newRow("colour as number") << WithChange(good, {"page", "backgroundColor"}, 255) << "page.backgroundColor";
    QTest::newRow("flag as number") << WithChange(good, {"images", "blankEmptyCells"}, 1) << "images.blankEmptyCells";
    QTest::newRow("thumbnail flag as text") << WithChange(good, {"images", "makeThumbnails"}, "yes") << "images.makeThumbnails";
    QTest::newRow("split flag as number") << WithChange(good, {"page", "splitIntoPages"}, 1) << "page.splitIntoPages";
    QTest::newRow("unknown page style") << WithChange(good, {"page", "style"}, "modern") << "page.style";
    QTest::newRow("page style as number") << WithChange(good, {"page", "style"}, 1) << "page.style";
    QTest::newRow("keep-aspect flag as text") << WithChange(good, {"images", "keepAspect"}, "on") << "images.keepAspect";
    // The saved fixture has no webCopies member, so the rows below first put in this complete and
    // valid object and then change one member of it. Otherwise the refusal could come from a
    // neighbour that is missing.
    const QJsonObject copies{{"make", true}, {"longSide", 1600}, {"keepShootingInfo", false}, {"linkOriginals", false}};
    QTest::newRow("web copies not an object") << WithChange(good, {"images", "webCopies"}, true) << "images.webCopies";
    // 319 is one below the smallest long side that webCopiesRoundTrip reads back, 320; the 8193 of
    // the next row is one above the largest, 8192.
    QTest::newRow("web copies' long side 319")
        << WithChange(WithChangeObject(good, {"images", "webCopies"}, copies), {"images", "webCopies", "longSide"}, 319)
        << "images.webCopies.longSide";
    QTest::newRow("web copies' long side 8193")
        << WithChange(WithChangeObject(good, {"images", "webCopies"}, copies), {"images", "webCopies", "longSide"}, 8193)
        << "images.webCopies.longSide";
    QTest::newRow("web copies' flag missing")
        << WithChange(WithChangeObject(good, {"images", "webCopies"}, copies), {"images", "webCopies", "linkOriginals"}, QJsonValue())
        << "images.webCopies.linkOriginals";
    QTest::newRow("unknown alignment") << WithChange(good, {"images", "commentAlign"}, "justify") << "images.commentAlign";
    QTest::newRow("alignment as its number") << WithChange(good, {"headings", "upper", "align"}, 1) << "headings.upper.align";
    QTest::newRow("alignment 3, which has no name")
        << WithChange(good, {"images", "commentVerticalAlign"}, 3) << "images.commentVerticalAlign";
    QTest::newRow("vertical alignment by a name across")
        << WithChange(good, {"images", "commentVerticalAlign"}, "left") << "images.commentVerticalAlign";
    // Flags have to be true or false: neither 1 nor 2 is taken as a flag, though C++ would convert
    // both to true.
    QTest::newRow("font flag as the number 1")
        << WithChange(good, {"headings", "upper", "font", "bold"}, 1) << "headings.upper.font.bold";
    QTest::newRow("font flag as the number 2")
        << WithChange(good, {"headings", "lower", "font", "useBackColor"}, 2) << "headings.lower.font.useBackColor";
    QTest::newRow("font size 8") << WithChange(good, {"headings", "upper", "font", "size"}, 8) << "headings.upper.font.size";
    QTest::newRow("heading not an object") << WithChange(good, {"headings", "lower"}, 3) << "headings.lower";
    QTest::newRow("text of two million characters")
        << WithChange(good, {"page", "title"}, QString(2'000'000, QLatin1Char('x'))) << "page.title";
    // QStringLiteral takes its length from the literal and not from a terminator, so the NUL and
    // the text after it really are in the path.
    QTest::newRow("path with a NUL character")
        << WithChange(good, {"page", "outputFile"}, QStringLiteral("a\u0000b.htm")) << "page.outputFile";

    // The loop runs up to and including MaxEntries, which gives one entry more than the list can
    // hold. The message has to state the number found, 32769.
    QJsonObject tooMany = good;
    QJsonArray list;
    for (int i = 0; i <= ImageList::MaxEntries; ++i)
        list.append(QJsonObject{{"path", "a.jpg"}, {"comment", ""}});
    tooMany["list"] = list;
    QTest::newRow("32,769 images") << QJsonDocument(tooMany).toJson() << "32769";
    QJsonObject badEntry = good;
    // The album's own list already holds three entries with the indexes 0 to 2, so the bad one
    // appended here is list[3]. It also shows that entries after good ones are still checked.
    QJsonArray entries = good.value("list").toArray();
    entries.append(QJsonObject{{"path", 7}, {"comment", ""}});
    badEntry["list"] = entries;
    QTest::newRow("image path as number") << QJsonDocument(badEntry).toJson() << "list[3].path";
    QJsonObject notList = good;
    notList["list"] = QJsonObject();
    QTest::newRow("list not an array") << QJsonDocument(notList).toJson() << "list";
}

// Goes through a real file and Read, not Parse, because the message also has to name the file in
// native separators.
void TestAlbumFile::refusedFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.quillory"));
    QVERIFY(Fixture::WriteFile(path, content));
    const AlbumFile::ReadResult read = AlbumFile::Read(path);
    QVERIFY(!read.Ok);
    QVERIFY2(read.Problem.contains(problem), qPrintable(read.Problem));
    // The message names the file.
    QVERIFY2(read.Problem.contains(QDir::toNativeSeparators(path)), qPrintable(read.Problem));
    // A refused file gives back an album equal to a new one: nothing of what was read before the
    // bad member may leak out.
    QVERIFY(read.Value == Album());
}

// Every number that the album holds in 16 bits, at the ends of the range the window gives it
// and beyond: read as it stands inside, refused with the member's name outside, however far
// (a number that 16 bits would wrap into the range included).
void TestAlbumFile::numbersAtTheEdgesOfTheirRanges_data()
{
    QTest::addColumn<QStringList>("member");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("read");

    using namespace AlbumDefaults;
    const struct {
        QStringList Member;
        int Least;
        int Most;
    } ranges[] = {
        {{"page", "rows"}, RowsMin, RowsMax},
        {{"page", "columns"}, ColumnsMin, ColumnsMax},
        {{"page", "cellSpacing"}, TableMin, TableMax},
        {{"page", "cellPadding"}, TableMin, TableMax},
        {{"page", "border"}, TableMin, TableMax},
        {{"images", "width"}, ImageWidthMin, ImageWidthMax},
        {{"images", "height"}, ImageHeightMin, ImageHeightMax},
        {{"headings", "upper", "font", "size"}, 0, 7},
        {{"headings", "lower", "font", "size"}, 0, 7},
    };
    for (const auto& range : ranges) {
        const QByteArray name = range.Member.join(u'.').toUtf8();
        // Adds one row for the current member, with its dotted name in front so that the row names
        // stay distinct across the table. The name is a temporary, which lives until the end of
        // the statement; newRow makes its own copy of it.
        const auto row = [&](const char* what, double value, bool read) {
            QTest::newRow((name + ": " + what).constData()) << range.Member << value << read;
        };
        row("least", range.Least, true);
        row("most", range.Most, true);
        row("one below the least", range.Least - 1, false);
        row("one above the most", range.Most + 1, false);
        // This row and the next expect a refusal for every member, which holds as long as each
        // range's upper end stays below 32767. A range widened to the full 16 bits would need
        // these rows changed.
        row("32767, the most of 16 bits", 32767, false);
        row("32768, one beyond 16 bits", 32768, false);
        row("-32769, one below 16 bits", -32769, false);
        // Cut to 16 bits, 65536 + least is least again: for a font size, 65536 becomes 0, which is
        // allowed. A reader that converted first and checked afterwards would accept it, so this
        // row fails unless the check precedes the conversion.
        row("65536 more than the least, which 16 bits would wrap to it", 65536 + range.Least, false);
    }
}

void TestAlbumFile::numbersAtTheEdgesOfTheirRanges()
{
    QFETCH(QStringList, member);
    QFETCH(double, value);
    QFETCH(bool, read);

    const QString where = QStringLiteral("/a/album.quillory");
    const QByteArray content = WithChange(Json(FullAlbum(QStringLiteral("/a")), where), member, value);
    const AlbumFile::ReadResult result = AlbumFile::Parse(content, where);
    if (!read) {
        QVERIFY(!result.Ok);
        const QString name = member.join(u'.');
        // The message is expected to quote the number as the file gave it, not a wrapped or
        // clamped one. Format 'g' with 17 digits writes whole numbers of this size without an
        // exponent or decimals, so 65536 is looked for as "65536".
        QVERIFY2(result.Problem.contains(name + QStringLiteral("の値 %1 は").arg(QString::number(value, 'g', 17))), qPrintable(result.Problem));
        QVERIFY(result.Value == Album());
        return;
    }
    QVERIFY2(result.Ok, qPrintable(result.Problem));
    // Saved again, the member holds the number it was read with.
    QJsonValue stored = Json(result.Value, where);
    for (const QString& key : member)
        stored = stored.toObject().value(key);
    QCOMPARE(stored.toDouble(), value);
}

// A colour's text: "#" and six hexadecimal digits, blue first, of either letter case; anything
// else is refused, naming the member.
void TestAlbumFile::colourTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");

    // In "#123456" the pair 12 is blue, 34 green and 56 red, hence the columns red 0x56, green
    // 0x34 and blue 0x12.
    QTest::newRow("blue, green, red") << "#123456" << true << 0x56 << 0x34 << 0x12;
    QTest::newRow("capital digits") << "#ABCDEF" << true << 0xEF << 0xCD << 0xAB;
    QTest::newRow("mixed case") << "#aBcDeF" << true << 0xEF << 0xCD << 0xAB;
    QTest::newRow("black") << "#000000" << true << 0 << 0 << 0;
    QTest::newRow("white") << "#ffffff" << true << 0xFF << 0xFF << 0xFF;
    QTest::newRow("five digits") << "#12345" << false << 0 << 0 << 0;
    QTest::newRow("seven digits") << "#1234567" << false << 0 << 0 << 0;
    // Seven characters, the length of a valid colour, as in the rows from here to the blank after.
    // Checking the length is therefore not enough to refuse them.
    QTest::newRow("no number sign") << "1234567" << false << 0 << 0 << 0;
    QTest::newRow("a letter beyond f") << "#12345g" << false << 0 << 0 << 0;
    // Number parsers commonly take a sign, a 0x prefix or blanks around the digits. Read that way
    // "+12345" and "0x1234" would pass as numbers, so each character has to be checked as a
    // hexadecimal digit.
    QTest::newRow("a plus sign") << "#+12345" << false << 0 << 0 << 0;
    QTest::newRow("a minus sign") << "#-12345" << false << 0 << 0 << 0;
    QTest::newRow("a 0x prefix") << "#0x1234" << false << 0 << 0 << 0;
    QTest::newRow("a blank before") << "# 12345" << false << 0 << 0 << 0;
    QTest::newRow("a blank after") << "#12345 " << false << 0 << 0 << 0;
    QTest::newRow("empty") << "" << false << 0 << 0 << 0;
}

void TestAlbumFile::colourTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, read);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);

    const QString where = QStringLiteral("/a/album.quillory");
    const QJsonObject good = Json(FullAlbum(QStringLiteral("/a")), where);
    // One colour of the page and one of each heading's style, so the same text is tried in a
    // setting and in both entries of Styles.
    const QStringList members[] = {{"page", "backgroundColor"},
                                   {"headings", "upper", "font", "textColor"},
                                   {"headings", "lower", "font", "backColor"}};
    for (const QStringList& member : members) {
        const AlbumFile::ReadResult result = AlbumFile::Parse(WithChange(good, member, text), where);
        if (!read) {
            QVERIFY(!result.Ok);
            // The message names the member and speaks of its colour, which sets it apart from the
            // wording for a number out of range.
            QVERIFY2(result.Problem.contains(member.join(u'.') + QStringLiteral("の色")), qPrintable(result.Problem));
            continue;
        }
        QVERIFY2(result.Ok, qPrintable(result.Problem));
        const Album& album = result.Value;
        // Picks the field that the changed member is read into, by the last of its names:
        // headings.upper belongs to Styles[0] and headings.lower to Styles[1]. A member added to
        // the list above needs a branch here as well, or it ends up compared with the lower
        // heading's back colour.
        const Rgb color = member.last() == u"backgroundColor" ? album.Settings.BackgroundColor
                        : member.last() == u"textColor"       ? album.Styles[0].TextColor
                                                              : album.Styles[1].BackColor;
        QCOMPARE(color, (Rgb{quint8(red), quint8(green), quint8(blue)}));
    }
}

void TestAlbumFile::missingImagesAreNoReasonToRefuse()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.quillory"));
    QVERIFY(AlbumFile::Save(FullAlbum(dir.path()), path).Ok);  // none of its pictures exists
    const AlbumFile::ReadResult read = AlbumFile::Read(path);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    // The entries are kept even though their files do not exist; none is dropped on reading.
    QCOMPARE(read.Value.Images.Count(), 3);
}

void TestAlbumFile::saveIsAtomicAndSaysWhy()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.quillory"));
    QVERIFY(AlbumFile::Save(FullAlbum(dir.path()), path).Ok);
    const QByteArray before = Fixture::ReadFile(path);

    // A folder that is a plain file cannot hold an album.
    const QString plain = dir.filePath(QStringLiteral("plain"));
    // A path that leads through a plain file fails for every user. Taking away write permission
    // would not do, since the superuser is not held back by it.
    QVERIFY(Fixture::WriteFile(plain, "x"));
    const AlbumFile::FileResult failed = AlbumFile::Save(FullAlbum(dir.path()), plain + QStringLiteral("/b.quillory"));
    QVERIFY(!failed.Ok);
    QVERIFY2(failed.Message.contains(QStringLiteral("b.quillory")), qPrintable(failed.Message));

    // A save over a folder of that name fails and keeps what was there.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.quillory")));
    // A folder cannot be replaced by a file, so the save fails at its target's name although the
    // folder around it is writable. The folder must still be there afterwards.
    QVERIFY(!AlbumFile::Save(FullAlbum(dir.path()), dir.filePath(QStringLiteral("taken.quillory"))).Ok);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("taken.quillory"))).isDir());
    QCOMPARE(Fixture::ReadFile(path), before);
    // Nothing is left beside the albums.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}


// Album files written before an option existed lack its member: they read with the option off,
// and everything else as it was saved.
void TestAlbumFile::optionsOfLaterVersionsReadAsOff_data()
{
    QTest::addColumn<QStringList>("member");
    QTest::newRow("several pages") << QStringList{"page", "splitIntoPages"};
    QTest::newRow("thumbnails") << QStringList{"images", "makeThumbnails"};
}

void TestAlbumFile::optionsOfLaterVersionsReadAsOff()
{
    QFETCH(QStringList, member);
    const QString where = QStringLiteral("/a/album.quillory");
    const Album album = FullAlbum(QStringLiteral("/a"));
    // The member is removed, not set to false, which gives the file the shape it had before the
    // option existed.
    const AlbumFile::ReadResult read = AlbumFile::Parse(WithChange(Json(album, where), member, QJsonValue()), where);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    // The fixture has both options on, so a reader that left the missing one on would be noticed.
    // The other option must stay on, which shows that one missing member does not affect its
    // neighbour.
    Album expected = album;
    if (member.last() == QLatin1String("splitIntoPages"))
        expected.Settings.SplitIntoPages = false;
    else
        expected.Settings.MakeThumbnails = false;
    QVERIFY(read.Value == expected);
}

// The page style and the classic page's keep-aspect option are members of their own, saved when
// an album uses them: an album that uses neither is saved in the bytes of before (which any
// version reads), one that does keeps them, and one saved before they existed reads as the
// classic page, stretched.
void TestAlbumFile::pageStyleOptionsAreSavedWhenUsed_data()
{
    QTest::addColumn<PageStyle>("style");
    QTest::addColumn<bool>("keepAspect");
    QTest::newRow("classic, stretched: neither member") << PageStyle::Classic << false;
    QTest::newRow("classic keeping the photos' aspect") << PageStyle::Classic << true;
    QTest::newRow("responsive") << PageStyle::Responsive << false;
    QTest::newRow("responsive, with the classic option kept on") << PageStyle::Responsive << true;
}

void TestAlbumFile::pageStyleOptionsAreSavedWhenUsed()
{
    QFETCH(PageStyle, style);
    QFETCH(bool, keepAspect);
    const QString where = QStringLiteral("/a/album.quillory");
    Album album = FullAlbum(QStringLiteral("/a"));
    // Composed before the two options are touched, as the bytes to compare with: the album of the
    // first row has to be saved in exactly these.
    const QByteArray plain = AlbumFile::Compose(album, where);
    album.Settings.Style = style;
    album.Settings.KeepAspect = keepAspect;
    const QByteArray saved = AlbumFile::Compose(album, where);
    // Each member must be present exactly when its option is used. The line break and eight blanks
    // in front tie the text to a member of page or of images, one level below the root.
    QCOMPARE(saved.contains("\n        \"style\": \"responsive\""), style == PageStyle::Responsive);
    QCOMPARE(saved.contains("\n        \"keepAspect\": true"), keepAspect);
    QCOMPARE(saved == plain, style == PageStyle::Classic && !keepAspect);
    const AlbumFile::ReadResult read = AlbumFile::Parse(saved, where);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    QVERIFY(read.Value == album);

    // Without the members, as before: the classic page, stretched.
    const QJsonObject json = Json(album, where);
    // The members are removed in two steps, as WithChange takes one path at a time. In rows where
    // a member was not saved, its removal changes nothing.
    QByteArray older = WithChange(json, {"page", "style"}, QJsonValue());
    older = WithChange(QJsonDocument::fromJson(older).object(), {"images", "keepAspect"}, QJsonValue());
    const AlbumFile::ReadResult old = AlbumFile::Parse(older, where);
    QVERIFY2(old.Ok, qPrintable(old.Problem));
    QCOMPARE(old.Value.Settings.Style, PageStyle::Classic);
    QVERIFY(!old.Value.Settings.KeepAspect);
}

void TestAlbumFile::destinationsComeBack_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("stored");  // as the file holds it
    // An address is stored as typed: "%20", "#" and "~" are neither decoded nor escaped, and it is
    // not taken for a path relative to the album.
    QTest::newRow("an SFTP address, as typed") << QStringLiteral("sftp://alice@example.jp:2222/~/www/写真%20#/")
                                               << QStringLiteral("sftp://alice@example.jp:2222/~/www/写真%20#/");
    // The album file is in /a, so a folder below it is stored relative to /a, as the pictures are,
    // and moves with the album.
    QTest::newRow("a folder below the album's") << QStringLiteral("/a/site/www") << QStringLiteral("site/www");
    QTest::newRow("a folder elsewhere") << QStringLiteral("/srv/www/album") << QStringLiteral("/srv/www/album");
}

void TestAlbumFile::destinationsComeBack()
{
    QFETCH(QString, destination);
    QFETCH(QString, stored);
    const QString where = QStringLiteral("/a/album.quillory");
    Album album = FullAlbum(QStringLiteral("/a"));
    album.Destination = QDir::toNativeSeparators(destination);
    const QByteArray content = AlbumFile::Compose(album, where);
    // Looks into the JSON itself, since the round trip below would succeed just as well if the
    // folder had been stored as an absolute path.
    QCOMPARE(QJsonDocument::fromJson(content).object().value("publish").toObject().value("destination").toString(), stored);
    const AlbumFile::ReadResult read = AlbumFile::Parse(content, where);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    QVERIFY(read.Value == album);
    // Albums of before, and albums without one, have none.
    QVERIFY(!AlbumFile::Compose(FullAlbum(QStringLiteral("/a")), where).contains("\"publish\""));
    QCOMPARE(AlbumFile::Parse(WithChange(Json(album, where), {"publish"}, QJsonValue()), where).Value.Destination, QString());
}

void TestAlbumFile::refusedDestinations_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("said");
    QTest::newRow("not an object") << QJsonValue(QStringLiteral("sftp://example.jp/")) << QStringLiteral("publish");
    QTest::newRow("a number") << QJsonValue(QJsonObject{{"destination", 7}}) << QStringLiteral("publish.destination");
    // The publish member may be missing altogether, but once it is there it must have a
    // destination.
    QTest::newRow("no destination") << QJsonValue(QJsonObject()) << QStringLiteral("publish.destination");
    // As with file paths, a NUL is refused even in an address. The literal's full length is kept,
    // so the text after the NUL reaches the file.
    QTest::newRow("a NUL character") << QJsonValue(QJsonObject{{"destination", QStringLiteral("sftp://a/b\u0000c/")}})
                                     << QStringLiteral("publish.destination");
}

void TestAlbumFile::refusedDestinations()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, said);
    const QString where = QStringLiteral("/a/album.quillory");
    const AlbumFile::ReadResult read = AlbumFile::Parse(WithChange(Json(FullAlbum(QStringLiteral("/a")), where), {"publish"}, value), where);
    QVERIFY(!read.Ok);
    QVERIFY2(read.Problem.contains(said), qPrintable(read.Problem));
}

void TestAlbumFile::webCopiesRoundTrip_data()
{
    QTest::addColumn<bool>("make");
    QTest::addColumn<int>("longSide");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("link");
    QTest::addColumn<bool>("saved");  // the settings have a member of their own in the file

    // Off, 1600 and both flags off are the start values; an album that has them gets no webCopies
    // member.
    QTest::newRow("start values: saved as before there were copies") << false << 1600 << false << false << false;
    QTest::newRow("on") << true << 1600 << false << false << true;
    // The member depends on any value being away from its start, not on the option being on.
    // Otherwise switching the copies off would lose the chosen 2048.
    QTest::newRow("off, another long side kept") << false << 2048 << false << false << true;
    QTest::newRow("the smallest long side, shooting information") << true << 320 << true << false << true;
    QTest::newRow("the largest long side, originals linked") << true << 8192 << false << true << true;
    QTest::newRow("every option") << true << 1200 << true << true << true;
}

void TestAlbumFile::webCopiesRoundTrip()
{
    QFETCH(bool, make);
    QFETCH(int, longSide);
    QFETCH(bool, keep);
    QFETCH(bool, link);
    QFETCH(bool, saved);
    const QString where = QStringLiteral("/a/album.quillory");
    Album album = FullAlbum(QStringLiteral("/a"));
    album.Settings.MakeWebCopies = make;
    // The album holds the long side in 16 bits; the largest value in the table, 8192, fits, so the
    // cast loses nothing.
    album.Settings.WebCopyLongSide = qint16(longSide);
    album.Settings.KeepShootingInfo = keep;
    album.Settings.LinkOriginals = link;
    const QByteArray content = AlbumFile::Compose(album, where);
    QCOMPARE(content.contains("\"webCopies\""), saved);
    if (!saved)
        QCOMPARE(content, AlbumFile::Compose(FullAlbum(QStringLiteral("/a")), where));
    const AlbumFile::ReadResult read = AlbumFile::Parse(content, where);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    QVERIFY(read.Value == album);
    // A file without the member, as every file before there were copies: off, of 1600.
    Album old = album;
    // What a file without the member must give: these four fields at their start values and all
    // others as saved. In the first row this equals the album itself, and removing the member
    // there changes nothing.
    old.Settings.MakeWebCopies = false;
    old.Settings.WebCopyLongSide = 1600;
    old.Settings.KeepShootingInfo = false;
    old.Settings.LinkOriginals = false;
    const AlbumFile::ReadResult before =
        AlbumFile::Parse(WithChange(Json(album, where), {"images", "webCopies"}, QJsonValue()), where);
    QVERIFY2(before.Ok, qPrintable(before.Problem));
    QVERIFY(before.Value == old);
}

// The list of images in every shape a file can give it, each spliced into a saved album in
// place of its list: the album reads its entries as a JSON parser reads them (relative paths
// made absolute against the album's folder), and a file that is no JSON, or whose list holds
// what the album cannot take, is refused with the same message as it always was.
void TestAlbumFile::listReadsAsAJsonParserReadsIt_data()
{
    // Three parts are needed for a row: bytes put before the whole file, the text that takes the
    // place of the list's value, and what the refusal says. The list's text may also go on after
    // its closing bracket, which is how rows add a second member or spoil the file's end.
    QTest::addColumn<QByteArray>("before");  // bytes before the file's own
    QTest::addColumn<QByteArray>("list");    // the text after "list":, up to the root's end
    QTest::addColumn<QString>("problem");    // a part of the message; empty: the album reads

    const QByteArray none;
    QTest::newRow("every escape of JSON")
        << none << QByteArray(R"([{"comment": "\"\\\/\b\f\n\r\t\u00e9\u65E5\u0000", "path": "/p/a.jpg"}])")
        << QString();
    QTest::newRow("an escaped surrogate pair and lone surrogates")
        << none << QByteArray(R"([{"comment": "\ud83d\ude00 \ud800 \uDC00 x", "path": "/p/\ud800.jpg"}])")
        << QString();
    // Here the C++ escapes make the bytes themselves, so the file holds real UTF-8. EF BF BF is
    // U+FFFF, a noncharacter, and F4 8F BF BF is U+10FFFF, the highest code point there is; both
    // are valid UTF-8.
    QTest::newRow("UTF-8 of two, three and four bytes, and noncharacters")
        << none << QByteArray("[{\"comment\": \"\xC3\xA9 \xE5\x86\x99 \xF0\x9F\x98\x80 \xEF\xBF\xBF \xF4\x8F\xBF\xBF\", "
                              "\"path\": \"/p/\xE5\x86\x99\xE7\x9C\x9F.jpg\"}]")
        << QString();
    QTest::newRow("members in the other order, white space of every kind and none")
        << none << QByteArray("[{\"path\":\"/p/a.jpg\",\"comment\":\"a\"} ,\t\r\n{ \"comment\" :\n\"b\" , \"path\"\t: \"b.jpg\" }\r\n]")
        << QString();
    // The relative ones are cleaned when they are made absolute: "sub/../a.jpg" becomes
    // /albums/summer/a.jpg and "d//e.jpg" becomes /albums/summer/d/e.jpg. The web address is left
    // as it is, its "//" included.
    QTest::newRow("relative paths with steps, hidden folders, doubled and back slashes")
        << none << QByteArray(R"([{"comment": "", "path": "sub/../a.jpg"}, {"comment": "", "path": "./b.jpg"},
                                  {"comment": "", "path": ".hidden/c.jpg"}, {"comment": "", "path": "d//e.jpg"},
                                  {"comment": "", "path": "f\\g.jpg"}, {"comment": "", "path": "https://example.org/h.jpg"}])")
        << QString();
    // The literal is split before the "a" because a hexadecimal escape in C++ takes every
    // hexadecimal digit that follows: "\xBFa" would be read as one number too large for a char.
    QTest::newRow("texts that begin with a byte order mark, with and without escapes")
        << none << QByteArray("[{\"comment\": \"\xEF\xBB\xBF" "a\", \"path\": \"\xEF\xBB\xBF/p/a.jpg\"}, "
                              "{\"comment\": \"\xEF\xBB\xBF\\n\", \"path\": \"/p/b\xEF\xBB\xBF.jpg\"}]")
        << QString();
    QTest::newRow("an empty list") << none << QByteArray("[ ]") << QString();
    QTest::newRow("a byte order mark before the file")
        << QByteArray("\xEF\xBB\xBF") << QByteArray(R"([{"comment": "a", "path": "a.jpg"}])") << QString();
    // The unknown member holds a bracket inside a string within nested values. A reader that
    // skipped to the next "]" without following strings and nesting would end the list too early.
    QTest::newRow("a member the album does not know")
        << none << QByteArray(R"([{"comment": "a", "path": "a.jpg", "size": [1, {"x": "]"}]}])") << QString();
    // An array with its size, because a QByteArray made from a plain pointer would stop at the NUL
    // inside the comment. sizeof - 1 leaves out the terminator at the end and keeps the inner one.
    static const char controls[] = "[{\"comment\": \"a\tb\x01\0c\", \"path\": \"a.jpg\"}]";
    QTest::newRow("control characters, NUL too, as they are in a comment")
        << none << QByteArray(controls, sizeof controls - 1) << QString();
    // JSON knows no \q, yet the row expects the file to be read: QJsonDocument accepts the escape,
    // and the album has to agree with it on the resulting text.
    QTest::newRow("an escape that JSON does not have")
        << none << QByteArray(R"([{"comment": "a\qb", "path": "a.jpg"}])") << QString();
    QTest::newRow("a member's name written with escapes")
        << none << QByteArray(R"([{"comment": "a", "p\u0061th": "b.jpg"}])") << QString();
    // Which of two equal members counts is not written down here: the test takes it from
    // QJsonDocument's reading of the same bytes. The same goes for the second list in the next
    // row.
    QTest::newRow("the same member twice")
        << none << QByteArray(R"([{"comment": "a", "path": "a.jpg", "comment": "b"}, {"path": "c.jpg", "comment": "c", "path": "d.jpg"}])")
        << QString();
    QTest::newRow("a second list after the first")
        << none << QByteArray(R"([{"comment": "a", "path": "a.jpg"}], "list": [{"comment": "b", "path": "b.jpg"}])")
        << QString();

    QTest::newRow("a comment that is no text")
        << none << QByteArray(R"([{"comment": "a", "path": "a.jpg"}, {"comment": 7, "path": "b.jpg"}])")
        << QStringLiteral("list[1].comment");
    QTest::newRow("an entry without its path")
        << none << QByteArray(R"([{"comment": "a", "path": "a.jpg"}, {"comment": "b"}])") << QStringLiteral("list[1].path");
    QTest::newRow("an entry that is no object")
        << none << QByteArray(R"([{"comment": "a", "path": "a.jpg"}, "b.jpg"])") << QStringLiteral("list[1]");
    // One character beyond the limit, to catch a bound that is off by one. The comment is put
    // together from pieces because its length comes from a constant.
    QTest::newRow("a comment too long")
        << none << QByteArray(R"([{"comment": ")") + QByteArray(AlbumFile::MaxTextLength + 1, 'x') + QByteArray(R"(", "path": "a.jpg"}])")
        << QStringLiteral("list[0].comment");
    QTest::newRow("a path with a NUL character")
        << none << QByteArray(R"([{"comment": "a", "path": "a\u0000.jpg"}])") << QStringLiteral("list[0].path");

    const QString notJson = QStringLiteral("JSON として読めません");
    // C0 AF is a two-byte form of "/", which UTF-8 requires to be written in one byte. The next
    // two rows hold U+D800 and U+110000 written as if they were characters. Copying such bytes
    // without validating them would accept a file that a JSON parser refuses.
    QTest::newRow("an overlong UTF-8 form") << none << QByteArray("[{\"comment\": \"\xC0\xAF\", \"path\": \"a\"}]") << notJson;
    QTest::newRow("a surrogate in UTF-8") << none << QByteArray("[{\"comment\": \"\xED\xA0\x80\", \"path\": \"a\"}]") << notJson;
    QTest::newRow("beyond U+10FFFF") << none << QByteArray("[{\"comment\": \"\xF4\x90\x80\x80\", \"path\": \"a\"}]") << notJson;
    // E5 announces three bytes, but the closing quotation mark stands where the third should be.
    QTest::newRow("a UTF-8 sequence cut short")
        << none << QByteArray("[{\"comment\": \"\xE5\x86\", \"path\": \"a\"}]") << notJson;
    QTest::newRow("a comma after the last entry")
        << none << QByteArray(R"([{"comment": "a", "path": "a.jpg"},])") << notJson;
    QTest::newRow("a list that does not end") << none << QByteArray(R"([{"comment": "a", "path": "a.jpg"})") << notJson;
    // With its closing quotation mark missing, the comment runs on to the mark before path, and
    // the bare word after it is what makes the file invalid.
    QTest::newRow("a string that does not end") << none << QByteArray(R"([{"comment": "a, "path": "a.jpg"}])") << notJson;
    // The row closes the list and the root itself, so the bracket and the brace that the test
    // appends come after a complete document.
    QTest::newRow("something after the root") << none << QByteArray(R"([{"comment": "a", "path": "a.jpg"}]} [)") << notJson;
}

void TestAlbumFile::listReadsAsAJsonParserReadsIt()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, list);
    QFETCH(QString, problem);
    const QString folder = QStringLiteral("/albums/summer");
    const QString where = folder + QStringLiteral("/summer.quillory");
    const QByteArray saved = AlbumFile::Compose(FullAlbum(folder), where);
    const qsizetype at = saved.indexOf("\"list\": ");
    QVERIFY(at > 0);
    // Everything before the list is kept as saved and the row's text takes the list's place. This
    // works because list is the file's last member: just the root's closing brace has to be added
    // again. If Compose wrote a member after it, that member would be missing here.
    const QByteArray content = before + saved.left(at) + "\"list\": " + list + "\n}\n";

    const AlbumFile::ReadResult read = AlbumFile::Parse(content, where);
    QJsonParseError error{};
    // Qt's parser reads the same bytes as the reference, so most expectations need not be written
    // into the table: both must agree on whether this is JSON and on what the entries hold.
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    // Two kinds of refusal meet here. If the file is no JSON, the message also has to give the
    // parser's position, counted from 1 while QJsonParseError counts from 0: offset 41 is told as
    // byte 42. If it is valid JSON that the album cannot take, error is NoError and the problem's
    // text alone is checked.
    if (!problem.isEmpty()) {
        QVERIFY(!read.Ok);
        QVERIFY2(read.Problem.contains(problem), qPrintable(read.Problem));
        // Where the parser stopped, as the message has always told it.
        if (error.error != QJsonParseError::NoError)
            QVERIFY2(read.Problem.contains(QStringLiteral("(%1 バイト目").arg(error.offset + 1)), qPrintable(read.Problem));
        return;
    }
    // A row without a problem must be valid for the reference parser too; otherwise its entries
    // below would be an empty list to compare with.
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    const QJsonArray entries = document.object().value(QStringLiteral("list")).toArray();
    QCOMPARE(read.Value.Images.Count(), int(entries.size()));
    for (int i = 0; i < int(entries.size()); ++i) {
        const QJsonObject entry = entries.at(i).toObject();
        const QString stored = entry.value(QStringLiteral("path")).toString();
        // Works out the expected path without AlbumFile: an absolute path or an https address
        // stays as stored, and anything else is joined to the album's folder and cleaned. Other
        // schemes are not recognised here, so a row that uses one would need this condition
        // extended.
        const QString path = stored.startsWith(u'/') || stored.startsWith(QLatin1String("https:"))
                                 ? stored
                                 : QDir::toNativeSeparators(QDir::cleanPath(folder + u'/' + stored));
        QCOMPARE(read.Value.Images[i].Path, path);
        QCOMPARE(read.Value.Images[i].Comment, entry.value(QStringLiteral("comment")).toString());
    }
    // Everything but the list is the saved album's.
    Album expected = FullAlbum(folder);
    // The images were compared one by one above, so they are taken over here, and the comparison
    // of whole albums then speaks for the settings, styles and destination.
    expected.Images = read.Value.Images;
    QVERIFY(read.Value == expected);
}

// Makes the main function that runs the slots. The class is defined in a source file and not in a
// header, so the code that Qt's moc generates for it has to be included after the definition.
QTEST_MAIN(TestAlbumFile)
#include "tst_albumfile.moc"
