// The program's command line: --write makes the page of an album file with no window and no
// display, and says why when it cannot; --help and --version answer without one too.

#include "Fixture.h"
#include "core/AlbumDefaults.h"
#include "core/AlbumFile.h"
#include "core/CreateLock.h"
#include "core/PageSet.h"
#include "core/PageWriter.h"
#include "ui/CommandLine.h"

#include <QDir>
#include <QFileInfo>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Starts the built program as a child process with the display variables taken out of its
// environment, then checks its exit status, the words on its two output streams and the files it
// leaves. A test that writes pages fills a temporary folder of its own, saves an album file there,
// hands the path to Run and reads the folder afterwards. Two tests also write the album with the
// page writers in this process and compare the bytes. The status in an Outcome starts at -1, for a
// program that did not finish in time, and is -2 for one that crashed, so both stand apart from a
// plain exit.
struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

// Runs the program with no display of any kind.
Outcome Run(const QStringList& arguments, const QString& folder)
{
    // A program still running when Run returns is killed by the destructor of QProcess, so one
    // that hangs does not outlive its test.
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // This variable goes too, because a platform chosen for the test itself, such as an offscreen
    // one, would otherwise be inherited and let the program open a window without a display.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(environment);
    // The relative paths that tests pass, such as out/other.htm, are resolved against this folder.
    program.setWorkingDirectory(folder);
    program.start(QStringLiteral(QUILLORY_BINARY), arguments);
    Outcome outcome;
    // This is false after 30 seconds and also when the program could not be started; the outcome
    // then keeps its status of -1 and its empty streams.
    if (!program.waitForFinished(30000))
        return outcome;
    // The exit code means something only after a normal exit, so a crash gets -2 instead.
    outcome.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
    // Both streams are decoded in the local encoding, so the Japanese words that some tests look
    // for match only if the program wrote them in that encoding.
    outcome.out = QString::fromLocal8Bit(program.readAllStandardOutput());
    outcome.err = QString::fromLocal8Bit(program.readAllStandardError());
    return outcome;
}

// An album with one image, whose page is page.htm in the folder. The image is only named here:
// a.gif is not created, so a test that needs its bytes must write the file itself.
Album SmallAlbum(const QString& folder)
{
    Album album = AlbumDefaults::StartAlbum(folder + QStringLiteral("/page.htm"));
    album.Settings.PageTitle = QStringLiteral("コマンドから");
    album.Images.Append({folder + QStringLiteral("/a.gif"), QStringLiteral("最初")});
    return album;
}

}  // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void writeMakesThePageTheWindowWould();
    void writeToAnotherPage();
    void writeEveryPageOfAnAlbumOfSeveral();
    void writeMakesThumbnailsAndNamesUnreadablePhotos();
    void writeMakesWebCopiesFromTheAlbumFile();
    // Qt Test calls a slot ending in _data before the slot of the same name without the ending,
    // and runs that one once for each row; the two names must stay in step.
    void failuresSayWhyAndKeepTheEarlierPage_data();
    void failuresSayWhyAndKeepTheEarlierPage();
    void pagesGoOnlyWhereTheUserSaid_data();
    void pagesGoOnlyWhereTheUserSaid();
    void whatAWriteTellsBesideThePage_data();
    void whatAWriteTellsBesideThePage();
    void helpAndVersionNeedNoDisplay();
};

void TestCommandLine::writeMakesThePageTheWindowWould()
{
    QTemporaryDir dir;
    const Album album = SmallAlbum(dir.path());
    const QString albumPath = dir.filePath(QStringLiteral("a.quillory"));
    // The program is another process and knows the album only from this file, so changes to the
    // album must come before the save.
    QVERIFY(AlbumFile::Save(album, albumPath).Ok);

    const Outcome outcome = Run({QStringLiteral("--write"), albumPath}, dir.path());
    QCOMPARE(outcome.status, 0);
    // Though a.gif is not on the disk, nothing may be said about it here; a missing photo is
    // expected to be named in the test that turns thumbnails on.
    QVERIFY2(outcome.err.isEmpty(), qPrintable(outcome.err));

    // The same writer as the window's Create: the same bytes.
    Album same = album;
    // The second page needs another name, or it would replace the program's page and the
    // comparison would be of one file with itself. Plain equality holds only while a single page
    // does not contain its own file name.
    same.Settings.OutputFile = dir.filePath(QStringLiteral("same.htm"));
    QString written;
    QVERIFY(PageWriter::WriteAlbumPage(same, written).Ok());
    QCOMPARE(Fixture::ReadFile(dir.filePath(QStringLiteral("page.htm"))), Fixture::ReadFile(written));
}

void TestCommandLine::writeToAnotherPage()
{
    QTemporaryDir dir;
    const QString albumPath = dir.filePath(QStringLiteral("a.quillory"));
    QVERIFY(AlbumFile::Save(SmallAlbum(dir.path()), albumPath).Ok);
    // The folder has to be there beforehand: a page whose folder does not exist is refused, as the
    // row "deeper" of whatAWriteTellsBesideThePage checks.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out")));

    // A relative --output is taken from the folder the command runs in.
    const Outcome outcome = Run({QStringLiteral("-w"), albumPath, QStringLiteral("--output"), QStringLiteral("out/other.htm")}, dir.path());
    QCOMPARE(outcome.status, 0);
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("out/other.htm"))));
    // With --output the album's own page place stays untouched; the page is written to one place,
    // not to both.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("page.htm"))));
    // Its picture is referred to from the page's own folder.
    QVERIFY(Fixture::ReadFile(dir.filePath(QStringLiteral("out/other.htm"))).contains("../a.gif"));
}

void TestCommandLine::writeEveryPageOfAnAlbumOfSeveral()
{
    QTemporaryDir dir;
    Album album = SmallAlbum(dir.path());
    // A grid of 1 by 1 holds one image, so the three images need three pages.
    album.Settings.SplitIntoPages = true;
    album.Settings.Rows = 1;
    album.Settings.Columns = 1;
    album.Images.Append({dir.filePath(QStringLiteral("b.gif")), QStringLiteral("二番目")});
    album.Images.Append({dir.filePath(QStringLiteral("c.gif")), QStringLiteral("三番目")});
    const QString albumPath = dir.filePath(QStringLiteral("a.quillory"));
    QVERIFY(AlbumFile::Save(album, albumPath).Ok);

    const Outcome outcome = Run({QStringLiteral("--write"), albumPath}, dir.path());
    QCOMPARE(outcome.status, 0);
    // The same pages as the window's Create writes, one for each image.
    Album same = album;
    same.Settings.OutputFile = dir.filePath(QStringLiteral("same.htm"));
    QString written;
    QVERIFY(PageSet::WritePages(same, written).Ok());
    // The first page has no suffix and the later ones count from 2: page.htm, page-2.htm,
    // page-3.htm.
    for (const QString& suffix : {QString(), QStringLiteral("-2"), QStringLiteral("-3")}) {
        const QByteArray page = Fixture::ReadFile(dir.filePath(QStringLiteral("page%1.htm").arg(suffix)));
        // Checked before the comparison, because two pages that are both missing or empty could
        // otherwise pass as equal.
        QVERIFY2(!page.isEmpty(), qPrintable(suffix));
        QByteArray expected = Fixture::ReadFile(dir.filePath(QStringLiteral("same%1.htm").arg(suffix)));
        // Pages of a set contain each other's file names, so the expected bytes are renamed first:
        // same-2.htm becomes page-2.htm, and same.htm becomes page.htm. The title and captions
        // must therefore not contain these words.
        expected.replace("same-", "page-").replace("same.htm", "page.htm");
        QCOMPARE(page, expected);
    }
    // Three images must not leave a fourth, empty page behind.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("page-4.htm"))));
}

// With thumbnails on, --write makes them as the window's Create does: the page shows them and
// links the photos; a photo that cannot be read is shown as it is and named on standard error,
// and the page is still written.
void TestCommandLine::writeMakesThumbnailsAndNamesUnreadablePhotos()
{
    QTemporaryDir dir;
    Album album = SmallAlbum(dir.path());
    album.Settings.MakeThumbnails = true;
    // The a.gif of SmallAlbum is dropped so that the two photos below are the whole album and the
    // thumbnail count can be exact.
    album.Images.Clear();
    QImage photo(1200, 900, QImage::Format_RGB32);
    photo.fill(QColor(200, 120, 40));
    QVERIFY(photo.save(dir.filePath(QStringLiteral("photo.jpg")), "JPG"));
    // The name is that of a photo but the content cannot be decoded, which is a different case
    // from a file that is missing.
    QVERIFY(Fixture::WriteFile(dir.filePath(QStringLiteral("broken.jpg")), QByteArray("\xFF\xD8\xFF\xE0 not a photo")));
    album.Images.Append({dir.filePath(QStringLiteral("photo.jpg")), QStringLiteral("写真")});
    album.Images.Append({dir.filePath(QStringLiteral("broken.jpg")), QStringLiteral("壊れた")});
    const QString albumPath = dir.filePath(QStringLiteral("a.quillory"));
    QVERIFY(AlbumFile::Save(album, albumPath).Ok);

    const Outcome outcome = Run({QStringLiteral("--write"), albumPath}, dir.path());
    // An unreadable photo is a warning, not a failure: the status stays 0 although standard error
    // is not empty.
    QCOMPARE(outcome.status, 0);
    QVERIFY2(outcome.err.contains(QStringLiteral("broken.jpg")), qPrintable(outcome.err));
    const QByteArray page = Fixture::ReadFile(dir.filePath(QStringLiteral("page.htm")));
    // The match includes the indentation and the CR LF line ends, so a change to the page's layout
    // has to be made here as well.
    QVERIFY(page.contains("        <a href=\"photo.jpg\"\r\n           ><img src=\"page_thumbs/"));
    QVERIFY(page.contains("        <a href=\"broken.jpg\"\r\n           ><img src=\"broken.jpg\""));
    const QStringList made = QDir(dir.filePath(QStringLiteral("page_thumbs"))).entryList(QDir::Files);
    // One file for two photos: the broken one leaves nothing in the thumbnail folder. It also
    // makes the call of first() below valid.
    QCOMPARE(made.size(), 1);
    // The photo of 1200 by 900 is brought to a height of 200, and 1200 * 200 / 900 = 266.7 rounds
    // to a width of 267.
    QCOMPARE(QImageReader(dir.filePath(QStringLiteral("page_thumbs/")) + made.first()).size(), QSize(267, 200));
}

// The web copies' settings come with the album file: --write makes the copies at the album's long
// side, and the page links them, naming the photo only in the cell's data attribute.
void TestCommandLine::writeMakesWebCopiesFromTheAlbumFile()
{
    QTemporaryDir dir;
    Album album = SmallAlbum(dir.path());
    album.Settings.MakeWebCopies = true;
    album.Settings.WebCopyLongSide = 500;
    album.Images.Clear();
    QImage photo(1200, 900, QImage::Format_RGB32);
    photo.fill(QColor(200, 120, 40));
    QVERIFY(photo.save(dir.filePath(QStringLiteral("photo.jpg")), "JPG"));
    album.Images.Append({dir.filePath(QStringLiteral("photo.jpg")), QStringLiteral("写真")});
    const QString albumPath = dir.filePath(QStringLiteral("a.quillory"));
    QVERIFY(AlbumFile::Save(album, albumPath).Ok);

    const Outcome outcome = Run({QStringLiteral("--write"), albumPath}, dir.path());
    QCOMPARE(outcome.status, 0);
    const QStringList made = QDir(dir.filePath(QStringLiteral("page_web"))).entryList(QDir::Files);
    QCOMPARE(made.size(), 1);
    // The long side goes from 1200 to 500, so the short one becomes 900 * 500 / 1200 = 375.
    QCOMPARE(QImageReader(dir.filePath(QStringLiteral("page_web/")) + made.first()).size(), QSize(500, 375));
    const QByteArray page = Fixture::ReadFile(dir.filePath(QStringLiteral("page.htm")));
    // The program chooses the name of the copy, so the test takes it from the folder instead of
    // assuming it.
    const QByteArray copy = "page_web/" + made.first().toLatin1();
    QVERIFY(page.contains("        <a href=\"" + copy + "\"\r\n           data-web-copy=\"500\"\r\n"
                          "           data-photo=\"photo.jpg\"\r\n           ><img src=\"" + copy + "\""));
    // The attribute names are part of the search, so the photo's name in data-photo does not count
    // as a link or an image source.
    QVERIFY(!page.contains("href=\"photo.jpg\"") && !page.contains("src=\"photo.jpg\""));
}

void TestCommandLine::failuresSayWhyAndKeepTheEarlierPage_data()
{
    QTest::addColumn<QString>("album");    // what the album file holds: "good", "bad", "none"
    QTest::addColumn<QString>("output");   // --output, relative to the folder; empty: none
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");     // a part of what standard error says

    QTest::newRow("no such album file") << "none" << "" << CommandLine::AlbumUnreadable << "a.quillory";
    QTest::newRow("album file of another kind") << "bad" << "" << CommandLine::AlbumUnreadable << "JSON";
    // plain is a file, so no page can be put beneath it, and taken is an existing folder, so no
    // file can take its name.
    QTest::newRow("page in a folder that is a file") << "good" << "plain/page.htm" << CommandLine::PageNotWritten << "plain";
    QTest::newRow("page over a folder") << "good" << "taken" << CommandLine::PageNotWritten << "taken";
}

void TestCommandLine::failuresSayWhyAndKeepTheEarlierPage()
{
    QFETCH(QString, album);
    QFETCH(QString, output);
    QFETCH(int, status);
    QFETCH(QString, said);

    QTemporaryDir dir;
    const QString albumPath = dir.filePath(QStringLiteral("a.quillory"));
    // For "none" neither branch runs and the album path stays without a file.
    if (album == QLatin1String("good"))
        QVERIFY(AlbumFile::Save(SmallAlbum(dir.path()), albumPath).Ok);
    else if (album == QLatin1String("bad"))
        QVERIFY(Fixture::WriteFile(albumPath, "<html></html>"));
    QVERIFY(Fixture::WriteFile(dir.filePath(QStringLiteral("plain")), "a plain file"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken")));
    // Rows without --output aim at this very file, and rows with it must not fall back to it, so
    // its bytes have to survive in all of them.
    const QByteArray earlier("<html>the earlier page</html>");
    QVERIFY(Fixture::WriteFile(dir.filePath(QStringLiteral("page.htm")), earlier));

    QStringList arguments{QStringLiteral("--write"), albumPath};
    if (!output.isEmpty())
        arguments << QStringLiteral("--output") << output;
    const Outcome outcome = Run(arguments, dir.path());
    QCOMPARE(outcome.status, status);
    QVERIFY2(outcome.err.contains(said), qPrintable(outcome.err));
    // A failure is told on standard error alone, which keeps standard output free of messages for
    // a caller that reads it.
    QVERIFY(outcome.out.isEmpty());
    QCOMPARE(Fixture::ReadFile(dir.filePath(QStringLiteral("page.htm"))), earlier);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("taken"))).isDir());
}

void TestCommandLine::pagesGoOnlyWhereTheUserSaid_data()
{
    QTest::addColumn<QString>("setting");  // what stands where the album's page would go
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("written");     // the page at the album's output, or at --output

    QTest::newRow("the page outside the album's folder")
        << "outside" << QStringList() << int(CommandLine::PageNotWritten) << "--output" << false;
    // The album file names this place in full and the option names it relative to the working
    // folder; both lead to site/index.htm, and naming it on the command line is what turns the
    // refusal into a write.
    QTest::newRow("the same place named with --output")
        << "outside" << QStringList{QStringLiteral("--output"), QStringLiteral("site/index.htm")} << 0 << "" << true;
    QTest::newRow("a file that Quillory did not write")
        << "foreign" << QStringList() << int(CommandLine::PageNotWritten) << "--replace" << false;
    QTest::newRow("the same file with --replace") << "foreign" << QStringList{QStringLiteral("--replace")} << 0 << ""
                                                  << true;
    // --replace is given here on purpose: it permits replacing a foreign file, but not one of the
    // album's own images.
    QTest::newRow("the page on the album's own photo")
        << "photo" << QStringList{QStringLiteral("--replace")} << int(CommandLine::PageNotWritten) << "a.gif" << false;
    QTest::newRow("another Create of the folder running")
        << "busy" << QStringList() << int(CommandLine::PageNotWritten) << "別の作成" << false;
}

// An album file from anyone names where its page goes: a place outside its folder must be named
// on the command line, a file that Quillory did not write is replaced only when told, and the
// album's own files and a folder that another Create is writing are never written.
void TestCommandLine::pagesGoOnlyWhereTheUserSaid()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, extra);
    QFETCH(int, status);
    QFETCH(QString, said);
    QFETCH(bool, written);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("recv")) && QDir(dir.path()).mkpath(QStringLiteral("site")));
    // Only for "outside" does the album lie in recv, which makes site a neighbour of its folder
    // instead of a part of it.
    const QString folder = setting == QLatin1String("outside") ? dir.filePath(QStringLiteral("recv")) : dir.path();
    Album album = SmallAlbum(folder);
    const QByteArray photo("GIF89a the photo");
    QVERIFY(Fixture::WriteFile(folder + QStringLiteral("/a.gif"), photo));
    QString page = folder + QStringLiteral("/page.htm");
    const QByteArray notes("my own notes, not a page");
    if (setting == QLatin1String("outside"))
        page = dir.filePath(QStringLiteral("site/index.htm"));
    else if (setting == QLatin1String("foreign"))
        QVERIFY(Fixture::WriteFile(page, notes));
    else if (setting == QLatin1String("photo"))
        page = folder + QStringLiteral("/a.gif");
    album.Settings.OutputFile = page;
    const QString albumPath = folder + QStringLiteral("/a.quillory");
    QVERIFY(AlbumFile::Save(album, albumPath).Ok);
    // Declared outside the condition so that the lock taken for "busy" is held until the test
    // ends; inside it, the lock would be released before the program starts.
    Files::CreateLock held;
    if (setting == QLatin1String("busy"))
        held = Files::CreateLock::TryTake(folder);

    const Outcome outcome = Run(QStringList{QStringLiteral("--write"), albumPath} + extra, dir.path());
    QCOMPARE(outcome.status, status);
    QVERIFY2(outcome.err.contains(said), qPrintable(outcome.err));
    const QByteArray now = Fixture::ReadFile(page);
    // A page counts as written when the file begins with the program's signature. Existence alone
    // would not do, since in "foreign" and "photo" a file is there beforehand.
    QCOMPARE(now.startsWith(PageWriter::PageSignature()), written);
    if (setting == QLatin1String("foreign") && !written)
        QCOMPARE(now, notes);
    // Checked in every row, as the photo must survive even where a page is written beside it.
    QCOMPARE(Fixture::ReadFile(folder + QStringLiteral("/a.gif")), photo);
}

void TestCommandLine::whatAWriteTellsBesideThePage_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("said");     // every part of standard error...
    QTest::addColumn<QStringList>("unsaid");   // ...and what it must not say
    // The grid set in the test is 2 rows by 6 columns, so 12 of the 13 images fit and 1 is left
    // out; the message has to give that number and name the setting that would help.
    QTest::newRow("images beyond one page's grid")
        << "beyond" << 0 << QStringList{QStringLiteral("1 枚の画像はページに載っていません"), QStringLiteral("複数ページに分ける")}
        << QStringList();
    QTest::newRow("a photo that is not there, thumbnails on")
        << "missing" << 0 << QStringList{QStringLiteral("gone.jpg"), QStringLiteral("見つからない")} << QStringList();
    QTest::newRow("a page in a folder that is not there")
        << "deeper" << int(CommandLine::PageNotWritten) << QStringList{QStringLiteral("does not exist")} << QStringList();
    // The two texts both say that there is no page, in different words; the first must appear and
    // the second must not, so that the user is told once.
    QTest::newRow("a thumbnail folder that cannot be made, told once")
        << "thumbs" << int(CommandLine::PageNotWritten) << QStringList{QStringLiteral("ページは作成されていません")}
        << QStringList{QStringLiteral("ページは書き込んでいません")};
}

// Beside the page, a write says what the user would not see otherwise, once each.
void TestCommandLine::whatAWriteTellsBesideThePage()
{
    QFETCH(QString, setting);
    QFETCH(int, status);
    QFETCH(QStringList, said);
    QFETCH(QStringList, unsaid);
    QTemporaryDir dir;
    Album album = SmallAlbum(dir.path());
    album.Settings.Rows = 2;
    album.Settings.Columns = 6;
    QImage photo(800, 600, QImage::Format_RGB32);
    photo.fill(QColor(20, 120, 200));
    QVERIFY(photo.save(dir.filePath(QStringLiteral("photo.jpg")), "JPG"));
    album.Images.Clear();
    // The images are the same photo repeated, as only their number matters: 13 is one more than
    // the grid holds, and 2 stays well within it.
    const int images = setting == QLatin1String("beyond") ? 13 : 2;
    for (int i = 0; i < images; ++i)
        album.Images.Append({dir.filePath(QStringLiteral("photo.jpg")), QString::number(i)});
    if (setting == QLatin1String("missing"))
        album.Images.Append({dir.filePath(QStringLiteral("gone.jpg")), QStringLiteral("gone")});
    if (setting == QLatin1String("missing") || setting == QLatin1String("thumbs"))
        album.Settings.MakeThumbnails = true;
    // A plain file takes the name that the thumbnail folder would need, so the folder cannot be
    // made.
    if (setting == QLatin1String("thumbs"))
        QVERIFY(Fixture::WriteFile(dir.filePath(QStringLiteral("page_thumbs")), "a file of the user's"));
    const QString albumPath = dir.filePath(QStringLiteral("a.quillory"));
    QVERIFY(AlbumFile::Save(album, albumPath).Ok);
    QStringList arguments{QStringLiteral("--write"), albumPath};
    if (setting == QLatin1String("deeper"))
        arguments << QStringLiteral("--output") << QStringLiteral("new/deeper/p.htm");

    const Outcome outcome = Run(arguments, dir.path());
    QCOMPARE(outcome.status, status);
    for (const QString& part : said) {
        QVERIFY2(outcome.err.contains(part), qPrintable(outcome.err));
        // Finding the part is not enough: a message repeated for the same cause would be found
        // too, so the occurrences are counted.
        QCOMPARE(outcome.err.count(part), 1);
    }
    for (const QString& part : unsaid)
        QVERIFY2(!outcome.err.contains(part), qPrintable(outcome.err));
    // The page exists exactly when the status is 0, so a reported failure leaves no page at the
    // album's own place.
    QCOMPARE(QFileInfo::exists(dir.filePath(QStringLiteral("page.htm"))), status == 0);
    // For "deeper" this shows that the missing folders are not created on the way to the refusal.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("new"))));
}

void TestCommandLine::helpAndVersionNeedNoDisplay()
{
    QTemporaryDir dir;
    const Outcome version = Run({QStringLiteral("--version")}, dir.path());
    QCOMPARE(version.status, 0);
    QVERIFY2(version.out.startsWith(QStringLiteral("Quillory ")), qPrintable(version.out));
    const Outcome help = Run({QStringLiteral("--help")}, dir.path());
    QCOMPARE(help.status, 0);
    QVERIFY(help.out.contains(QStringLiteral("--write")));
    QVERIFY(help.out.contains(QStringLiteral("--output")));
    // Misuse is told, with a status of its own.
    const Outcome misuse = Run({QStringLiteral("--output"), QStringLiteral("x.htm")}, dir.path());
    // Wrong use of the options has the status 64, apart from the statuses for an unreadable album
    // or an unwritten page.
    QCOMPARE(misuse.status, 64);
    QVERIFY(misuse.err.contains(QStringLiteral("--write")));
    // The window without a display says what to do instead of failing inside Qt.
    const Outcome window = Run({}, dir.path());
    QCOMPARE(window.status, 1);
    QVERIFY2(window.err.contains(QStringLiteral("display")) && window.err.contains(QStringLiteral("--write")),
             qPrintable(window.err));
    // An option it does not know is told as such without a display too, Qt's own options aside.
    for (const QStringList& arguments : {QStringList{QStringLiteral("--bogus")},
                                         QStringList{QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("--bogus")}}) {
        // In the second list -style fusion is an option that Qt takes itself, so the message must
        // name bogus and not stumble over style first.
        const Outcome unknown = Run(arguments, dir.path());
        QCOMPARE(unknown.status, 64);
        QVERIFY2(unknown.err.contains(QStringLiteral("Unknown option 'bogus'")), qPrintable(unknown.err));
    }
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
