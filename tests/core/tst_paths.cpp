// Path helpers in both path styles, and the file status test.

#include "core/PathHelpers.h"
#include "core/FileStatus.h"

#include "Fixture.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <unistd.h>

using namespace Paths;
using namespace Files;

// Checks the text functions on paths and the tests of files on disk, mostly through tables of rows
// that a matching slot fetches and compares. The text functions take the path style as an argument
// where it matters, so Windows rules are tested on any system without touching the disk. The
// status tests build temporary folders and expect one of five answers, with FileStatus serving as
// the reference for the batch class FolderStatuses. The application folder is shared state that
// init and cleanup reset around each test.
Q_DECLARE_METATYPE(PathStyle)

class TestPaths : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row. With the override emptied,
    // ApplicationDirectory() gives the folder of the executable, as a test below confirms.
    void init() { SetApplicationDirectoryForTesting(QString()); }
    // Needed as well as init, because a check that fails returns early and would otherwise leave a
    // row's application folder set.
    void cleanup() { SetApplicationDirectoryForTesting(QString()); }

    void lastIndexOf_data();
    void lastIndexOf();
    void withTrailingBackslash_data();
    void withTrailingBackslash();
    void thumbnailFolderOf_data();
    void thumbnailFolderOf();
    void directoryAndFileName_data();
    void directoryAndFileName();
    void countOccurrences_data();
    void countOccurrences();
    void fieldAt_data();
    void fieldAt();
    void relativeDirectory_data();
    void relativeDirectory();
    void applicationDirectoryIsTheExecutablesFolder();

    void fileStatus_data();
    void fileStatus();
    void fileStatusResolvesAgainstTheBaseFolderNotTheCurrentOne();
    void fileStatusReportsOtherFailures();
    void folderStatusesAnswerAsFileStatus_data();
    void folderStatusesAnswerAsFileStatus();
};

void TestPaths::lastIndexOf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<int>("expected");
    // Positions count from 1, which leaves 0 free to mean not found. In C:\a\b.gif the backslashes
    // are characters 3 and 5, so the answer is 5.
    QTest::newRow("last backslash") << "C:\\a\\b.gif" << "\\" << 5;
    QTest::newRow("last slash") << "/a/b.gif" << "/" << 3;
    // An empty search text counts as not found, unlike QString::lastIndexOf, which would report a
    // match at the end.
    QTest::newRow("empty find") << "C:\\a" << "" << 0;
    QTest::newRow("empty text") << "" << "\\" << 0;
    QTest::newRow("find longer than text") << "ab" << "abc" << 0;
    QTest::newRow("not found") << "abc" << "x" << 0;
    QTest::newRow("whole text") << "abc" << "abc" << 1;
    // Matches may overlap here: aa begins at characters 1, 2 and 3 of aaaa, and the last one wins.
    // CountOccurrences below treats the same text differently.
    QTest::newRow("multi-character find, last of overlapping") << "aaaa" << "aa" << 3;
}

void TestPaths::lastIndexOf()
{
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(int, expected);
    QCOMPARE(LastIndexOf(text, find), expected);
}

void TestPaths::withTrailingBackslash_data()
{
    QTest::addColumn<PathStyle>("style");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("windows: folder gets one") << PathStyle::Windows << "C:\\Album" << "C:\\Album\\";
    // A text that already ends in the separator stays as it is, so applying the function twice is
    // harmless and a root does not gain a second separator.
    QTest::newRow("windows: root unchanged") << PathStyle::Windows << "C:\\" << "C:\\";
    QTest::newRow("windows: already there") << PathStyle::Windows << "C:\\Album\\" << "C:\\Album\\";
    QTest::newRow("windows: empty") << PathStyle::Windows << "" << "\\";
    QTest::newRow("posix: folder gets one") << PathStyle::Posix << "/srv/album" << "/srv/album/";
    QTest::newRow("posix: root unchanged") << PathStyle::Posix << "/" << "/";
    QTest::newRow("posix: already there") << PathStyle::Posix << "/srv/album/" << "/srv/album/";
    // Empty text becomes the separator alone, which in this style is the root folder. A caller
    // that means no folder has to test for that first.
    QTest::newRow("posix: empty") << PathStyle::Posix << "" << "/";
    // Only the separator of the chosen style counts, so the slash is added after the backslash.
    QTest::newRow("posix: a backslash is an ordinary character") << PathStyle::Posix << "/a\\" << "/a\\/";
}

void TestPaths::withTrailingBackslash()
{
    QFETCH(PathStyle, style);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(WithTrailingBackslash(text, style), expected);
}

void TestPaths::thumbnailFolderOf_data()
{
    QTest::addColumn<PathStyle>("style");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("expected");
    QTest::newRow("posix: extension dropped") << PathStyle::Posix << "/srv/album/index.htm" << "/srv/album/index_thumbs/";
    // The cut is made at the last dot of the name: b.c.html loses .html and keeps b.c.
    QTest::newRow("posix: only the last extension") << PathStyle::Posix << "/a/b.c.html" << "/a/b.c_thumbs/";
    QTest::newRow("posix: no extension") << PathStyle::Posix << "/a/index" << "/a/index_thumbs/";
    // The search for the dot must stop at the last separator. Otherwise /a.b/index would be cut
    // inside the folder's name.
    QTest::newRow("posix: a dot in the folder, none in the name") << PathStyle::Posix << "/a.b/index" << "/a.b/index_thumbs/";
    // A dot at the very start of the name does not begin an extension, so nothing is dropped and
    // the folder's name does not shrink to the suffix alone.
    QTest::newRow("posix: a name that starts with its dot") << PathStyle::Posix << "/a/.htm" << "/a/.htm_thumbs/";
    QTest::newRow("posix: Japanese name") << PathStyle::Posix << "/a/夏の旅.htm" << "/a/夏の旅_thumbs/";
    QTest::newRow("windows") << PathStyle::Windows << "C:\\Album\\index.htm" << "C:\\Album\\index_thumbs\\";
}

void TestPaths::thumbnailFolderOf()
{
    QFETCH(PathStyle, style);
    QFETCH(QString, page);
    QFETCH(QString, expected);
    QCOMPARE(ThumbnailFolderOf(page, style), expected);
    // The web copies' folder is named the same way, beside it.
    QString web = expected;
    // Seven is the length of _thumbs, so /a/b.c_thumbs/ becomes /a/b.c_web/. Searching from the
    // end leaves an equal text earlier in the path alone.
    web.replace(web.lastIndexOf("_thumbs"), 7, "_web");
    QCOMPARE(WebCopyFolderOf(page, style), web);
}

void TestPaths::directoryAndFileName_data()
{
    QTest::addColumn<PathStyle>("style");
    QTest::addColumn<QString>("applicationDirectory");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("windows: file in folder") << PathStyle::Windows << "C:\\App" << "C:\\Album\\p.gif"
                                             << "C:\\Album\\" << "p.gif";
    // A name without a separator belongs to the application folder, not to the current one, so the
    // answer does not depend on where the program was started.
    QTest::newRow("windows: bare name lies in the application folder")
        << PathStyle::Windows << "C:\\App" << "p.gif" << "C:\\App\\" << "p.gif";
    QTest::newRow("windows: empty path") << PathStyle::Windows << "C:\\App" << "" << "C:\\App\\" << "";
    // The split is purely textual: whatever follows the last separator is the file name, even if
    // it is a folder on disk. A caller with a folder must add the separator first.
    QTest::newRow("windows: folder without trailing backslash gives its parent")
        << PathStyle::Windows << "C:\\App" << "C:\\Album" << "C:\\" << "Album";
    QTest::newRow("windows: folder path has no file name")
        << PathStyle::Windows << "C:\\App" << "C:\\Album\\" << "C:\\Album\\" << "";
    // The application folder already ends in a backslash here and must not receive another, while
    // C:\App in the rows above does need one.
    QTest::newRow("windows: application folder at a drive root")
        << PathStyle::Windows << "D:\\" << "p.gif" << "D:\\" << "p.gif";
    QTest::newRow("posix: file in folder") << PathStyle::Posix << "/opt/app" << "/srv/album/p.gif"
                                           << "/srv/album/" << "p.gif";
    QTest::newRow("posix: bare name lies in the application folder")
        << PathStyle::Posix << "/opt/app" << "p.gif" << "/opt/app/" << "p.gif";
    QTest::newRow("posix: empty path") << PathStyle::Posix << "/opt/app" << "" << "/opt/app/" << "";
    QTest::newRow("posix: folder without trailing slash gives its parent")
        << PathStyle::Posix << "/opt/app" << "/srv/album" << "/srv/" << "album";
    // The separator stays with the directory, so a file at the root gives / and not an empty text.
    QTest::newRow("posix: file at the root") << PathStyle::Posix << "/opt/app" << "/p.gif" << "/" << "p.gif";
    QTest::newRow("posix: Japanese and blanks") << PathStyle::Posix << "/opt/app" << "/写真 集/夏 1.jpg"
                                                << "/写真 集/" << "夏 1.jpg";
}

void TestPaths::directoryAndFileName()
{
    QFETCH(PathStyle, style);
    QFETCH(QString, applicationDirectory);
    QFETCH(QString, path);
    QFETCH(QString, directory);
    QFETCH(QString, fileName);
    // Has to come before the two calls, since DirectoryOf reads the override for paths without a
    // separator. cleanup removes it after the row.
    SetApplicationDirectoryForTesting(applicationDirectory);
    QCOMPARE(DirectoryOf(path, style), directory);
    QCOMPARE(FileNameOf(path, style), fileName);
}

void TestPaths::countOccurrences_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<int>("expected");
    QTest::newRow("two backslashes") << "b\\c\\" << "\\" << 2;
    QTest::newRow("none") << "abc" << "\\" << 0;
    QTest::newRow("empty text") << "" << "/" << 0;
    // The search goes on after the end of each match: aaaa holds aa at characters 1 and 3, which
    // makes 2.
    QTest::newRow("occurrences do not overlap") << "aaaa" << "aa" << 2;
    QTest::newRow("three slashes") << "/a/b/" << "/" << 3;
}

void TestPaths::countOccurrences()
{
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(int, expected);
    QCOMPARE(CountOccurrences(text, find), expected);
}

void TestPaths::fieldAt_data()
{
    // Built from a QChar because a string literal holding a NUL would be read as a C string and
    // end before it, giving an empty separator.
    const QString nul(QChar(0));
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("expected");
    QTest::newRow("field 1") << "C:\\a\\b\\" << 1 << "\\" << "C:";
    QTest::newRow("field 2") << "C:\\a\\b\\" << 2 << "\\" << "a";
    QTest::newRow("field 3") << "C:\\a\\b\\" << 3 << "\\" << "b";
    // The text ends in a separator, so it splits into C:, a, b and an empty fourth field.
    QTest::newRow("field after the last separator is empty") << "C:\\a\\b\\" << 4 << "\\" << "";
    // A field that does not exist gives the same empty text as one that is empty, so the result
    // alone cannot tell the two apart.
    QTest::newRow("field beyond the text") << "C:\\a\\b\\" << 9 << "\\" << "";
    // Numbers below 1 are treated as 1 and do not give an empty result.
    QTest::newRow("field 0 is field 1") << "C:\\a\\b\\" << 0 << "\\" << "C:";
    QTest::newRow("negative field is field 1") << "C:\\a\\b\\" << -3 << "\\" << "C:";
    // Neighbouring separators are not merged: C:\\b has the fields C:, an empty one, and b as
    // number 3.
    QTest::newRow("empty field between two separators") << "C:\\\\b" << 2 << "\\" << "";
    QTest::newRow("field after an empty one") << "C:\\\\b" << 3 << "\\" << "b";
    QTest::newRow("no separator at all") << "abc" << 1 << "\\" << "abc";
    QTest::newRow("empty text") << "" << 1 << "\\" << "";
    QTest::newRow("posix root field is empty") << "/a/b/" << 1 << "/" << "";
    QTest::newRow("posix field 2") << "/a/b/" << 2 << "/" << "a";
    // A selection holds the folder first and then the file names, separated by NUL, so the first
    // file is field 2. Field 4 of this text lies past the end and is empty.
    QTest::newRow("selection: field 2") << "C:\\Pics" + nul + "a.gif" + nul + "b.jpg" << 2 << nul << "a.gif";
    QTest::newRow("selection: field 3") << "C:\\Pics" + nul + "a.gif" + nul + "b.jpg" << 3 << nul << "b.jpg";
    QTest::newRow("selection: field 4") << "C:\\Pics" + nul + "a.gif" + nul + "b.jpg" << 4 << nul << "";
    // The whole separator is skipped, not one character of it. Otherwise field 3 would begin with
    // a dash.
    QTest::newRow("two-character separator") << "a--b--c" << 3 << "--" << "c";
    QTest::newRow("two-character separator, middle") << "a--b--c" << 2 << "--" << "b";
}

void TestPaths::fieldAt()
{
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(QString, separator);
    QFETCH(QString, expected);
    QCOMPARE(FieldAt(text, n, separator), expected);
}

void TestPaths::relativeDirectory_data()
{
    QTest::addColumn<PathStyle>("style");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("expected");
    // The common part is C:\a\. One folder of the start is left over, b, and gives one step up,
    // after which the rest of the target, c\d\, is appended.
    QTest::newRow("windows: sister folder") << PathStyle::Windows << "C:\\a\\b\\" << "C:\\a\\c\\d\\" << "..\\c\\d\\";
    // Equal folders give an empty text and not a dot, so a file name can be appended directly to
    // the result.
    QTest::newRow("windows: same folder") << PathStyle::Windows << "C:\\a\\" << "C:\\a\\" << "";
    QTest::newRow("windows: sub-folder") << PathStyle::Windows << "C:\\a\\" << "C:\\a\\b\\" << "b\\";
    QTest::newRow("windows: parent") << PathStyle::Windows << "C:\\a\\b\\" << "C:\\a\\" << "..\\";
    QTest::newRow("windows: from the root") << PathStyle::Windows << "C:\\" << "C:\\x\\" << "x\\";
    // No relative path leads from one drive to another, so the target comes back whole.
    QTest::newRow("windows: other drive") << PathStyle::Windows << "C:\\a\\" << "D:\\x\\" << "D:\\x\\";
    // The first component is compared with regard to case even in Windows style, so c: and C:
    // count as different drives and the target comes back whole.
    QTest::newRow("windows: drive letter in another case") << PathStyle::Windows << "c:\\a\\" << "C:\\a\\" << "C:\\a\\";
    // Below an equal drive a difference in case means a different folder: one step up, then down
    // into pics.
    QTest::newRow("windows: components differ in case") << PathStyle::Windows << "C:\\Pics\\" << "C:\\pics\\" << "..\\pics\\";
    QTest::newRow("windows: two levels up") << PathStyle::Windows << "C:\\a\\b\\c\\" << "C:\\a\\" << "..\\..\\";
    QTest::newRow("posix: sister folder") << PathStyle::Posix << "/a/b/" << "/a/c/d/" << "../c/d/";
    QTest::newRow("posix: same folder") << PathStyle::Posix << "/a/" << "/a/" << "";
    QTest::newRow("posix: sub-folder") << PathStyle::Posix << "/a/" << "/a/b/" << "b/";
    QTest::newRow("posix: parent") << PathStyle::Posix << "/a/b/" << "/a/" << "../";
    QTest::newRow("posix: from the root") << PathStyle::Posix << "/" << "/x/" << "x/";
    QTest::newRow("posix: to the root") << PathStyle::Posix << "/a/b/" << "/" << "../../";
    QTest::newRow("posix: nothing in common but the root") << PathStyle::Posix << "/a/" << "/b/" << "../b/";
    QTest::newRow("posix: components differ in case") << PathStyle::Posix << "/Pics/" << "/pics/" << "../pics/";
    // If either path does not begin at the root, there is no common starting point and the target
    // is returned unchanged.
    QTest::newRow("posix: from is not rooted") << PathStyle::Posix << "a/" << "/x/" << "/x/";
    QTest::newRow("posix: to is not rooted") << PathStyle::Posix << "/a/" << "x/" << "x/";
    // Folders are compared as whole components. A comparison by characters would find /album in
    // both paths and lose the step up.
    QTest::newRow("posix: common prefix of a name is no common folder")
        << PathStyle::Posix << "/album/" << "/albums/x/" << "../albums/x/";
}

void TestPaths::relativeDirectory()
{
    QFETCH(PathStyle, style);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, expected);
    QCOMPARE(RelativeDirectory(from, to, style), expected);
}

void TestPaths::applicationDirectoryIsTheExecutablesFolder()
{
    QCOMPARE(ApplicationDirectory(), QCoreApplication::applicationDirPath());
    // No style is passed, so this also checks the default one: the expected text ends in a slash.
    QCOMPARE(DirectoryOf(QStringLiteral("Sample.htm")), QCoreApplication::applicationDirPath() + "/");
}

void TestPaths::fileStatus_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("expected");
    // The expected answers are stored as int, so the column needs no metatype for the status
    // enumeration.
    QTest::newRow("empty path") << "" << int(FileBlankPath);
    QTest::newRow("blanks only") << "   " << int(FileBlankPath);
    QTest::newRow("present, not empty") << "full.gif" << int(FilePresent);
    QTest::newRow("present, 0 bytes") << "empty.gif" << int(FileEmpty);
    QTest::newRow("missing in an existing folder") << "missing.gif" << int(FileNotFound);
    QTest::newRow("missing folder") << "nofolder/x.gif" << int(FileNotFound);
    // Here the system reports that a part of the path is not a folder. That counts as a missing
    // file and not as an error.
    QTest::newRow("through a regular file") << "full.gif/x.gif" << int(FileNotFound);
    QTest::newRow("a folder is no picture") << "sub" << int(FileNotFound);
    // Blanks are trimmed only to decide whether a path is blank. The lookup uses the name as
    // given, and no file called " full.gif" exists.
    QTest::newRow("blanks around a real name are part of it") << " full.gif" << int(FileNotFound);
    QTest::newRow("sub-folder file") << "sub/in.gif" << int(FilePresent);
}

void TestPaths::fileStatus()
{
    QFETCH(QString, name);
    QFETCH(int, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(Fixture::WriteFile(dir.filePath("full.gif"), "GIF89a"));
    QVERIFY(Fixture::WriteFile(dir.filePath("empty.gif"), QByteArray()));
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    QVERIFY(Fixture::WriteFile(dir.filePath("sub/in.gif"), "x"));

    FileStatusError error;
    // The second call below passes neither a base folder nor an error object, so both are optional
    // for an absolute path. Blank names are left out of it, because joined to the folder they
    // would no longer be blank.
    QCOMPARE(int(FileStatus(name, dir.path() + "/", &error)), expected);
    // The same file named absolutely gives the same answer.
    if (!name.trimmed().isEmpty() && !name.startsWith(' '))
        QCOMPARE(int(FileStatus(dir.filePath(name))), expected);
}

void TestPaths::fileStatusResolvesAgainstTheBaseFolderNotTheCurrentOne()
{
    QTemporaryDir page;
    QTemporaryDir elsewhere;
    QVERIFY(page.isValid() && elsewhere.isValid());
    QVERIFY(Fixture::WriteFile(page.filePath("only-here.gif"), "x"));
    // The file in the current folder is the trap: a lookup relative to the process would find it,
    // and the second check expects that it does not.
    QVERIFY(Fixture::WriteFile(elsewhere.filePath("only-there.gif"), "x"));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    QCOMPARE(int(FileStatus("only-here.gif", page.path() + "/")), int(FilePresent));
    QCOMPARE(int(FileStatus("only-there.gif", page.path() + "/")), int(FileNotFound));
    // FileStatus must not reach its answer by changing the current folder, which would affect the
    // whole process.
    QCOMPARE(QDir::currentPath(), elsewhere.path());
    // Leaves the temporary folder before it is deleted at the end of the function.
    QVERIFY(QDir::setCurrent(before));
}

void TestPaths::fileStatusReportsOtherFailures()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A symbolic link that points at itself cannot be resolved: ELOOP, whoever runs the test.
    QVERIFY(::symlink("loop.gif", QFile::encodeName(dir.filePath("loop.gif")).constData()) == 0);
    FileStatusError error;
    QCOMPARE(int(FileStatus("loop.gif", dir.path() + "/", &error)), int(FileError));
    QCOMPARE(error.Number, ELOOP);
    QVERIFY(!error.Description.isEmpty());
    // Number, colon and description without blanks between them, so on Linux the message begins
    // with 40: for this error.
    QCOMPARE(error.Message(), QString::number(ELOOP) + ":" + error.Description);

    // A name longer than the file system allows.
    QCOMPARE(int(FileStatus(QString(300, 'n') + ".gif", dir.path() + "/", &error)), int(FileError));
    QCOMPARE(error.Number, ENAMETOOLONG);
}

// Many paths tested at once, each folder opened once: every answer is FileStatus's, for paths of
// every kind mixed in one list, in either order, against the base folder with or without its
// separator, and named whole.
void TestPaths::folderStatusesAnswerAsFileStatus_data()
{
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<bool>("baseSeparator");
    QTest::addColumn<bool>("absolute");
    QTest::newRow("in order, base with its separator") << false << true << false;
    QTest::newRow("in reverse, base with its separator") << true << true << false;
    QTest::newRow("in order, base without its separator") << false << false << false;
    // The base is empty in this row, so the baseSeparator value has no effect on it.
    QTest::newRow("in reverse, named whole, no base") << true << true << true;
}

void TestPaths::folderStatusesAnswerAsFileStatus()
{
    QFETCH(bool, reversed);
    QFETCH(bool, baseSeparator);
    QFETCH(bool, absolute);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir root(dir.path());
    for (const char* folder : {"sub", "sub/deeper", "other", "empty folder"})
        QVERIFY(root.mkpath(QString::fromLatin1(folder)));
    for (const char* file : {"full.gif", "sub/in.gif", "sub/deeper/far.gif", "other/in.gif", "name with blanks.gif"})
        QVERIFY(Fixture::WriteFile(dir.filePath(QString::fromLatin1(file)), "GIF89a"));
    QVERIFY(Fixture::WriteFile(dir.filePath("sub/empty.gif"), QByteArray()));
    // Calls symlink directly so that the target is stored exactly as written. Relative targets are
    // resolved from the folder that holds the link, here the temporary folder itself.
    const auto link = [&dir](const char* target, const char* name) {
        return ::symlink(target, QFile::encodeName(dir.filePath(QString::fromLatin1(name))).constData()) == 0;
    };
    QVERIFY(link("sub", "linked folder"));
    QVERIFY(link("full.gif", "linked.gif"));
    QVERIFY(link("nothing.gif", "dangling.gif"));
    QVERIFY(link("looping", "looping"));  // a folder that cannot be opened: ELOOP
    // Folders nearly as deep as a path may be: a file in them with a long name is a path
    // longer than the system takes whole.
    QString deep = QStringLiteral("sub");
    // 3 characters plus 39 times 101 make 3942. Adding /x.gif gives 3948 and usually leaves room
    // for the temporary folder under Linux's limit of 4096, while a slash and 150 letters give
    // 4093 and go over it once that folder is put in front.
    for (int i = 0; i < 39; ++i)
        deep += QStringLiteral("/") + QString(100, QLatin1Char('d'));
    QVERIFY(root.mkpath(deep));
    QVERIFY(Fixture::WriteFile(dir.filePath(deep + QStringLiteral("/x.gif")), "x"));

    // Holds repeated paths and returns to folders seen earlier, so an implementation that groups
    // by folder must still give each position its own answer. The 150-letter name is itself short
    // enough; it is the full path that is too long, and a lookup inside an opened folder must not
    // hide that.
    const QStringList relative = {
        QStringLiteral("full.gif"), QStringLiteral("sub/in.gif"), QStringLiteral("sub/empty.gif"),
        QStringLiteral("sub/missing.gif"), QStringLiteral("other/in.gif"), QStringLiteral("sub/in.gif"),
        QStringLiteral("sub/deeper/far.gif"), QStringLiteral("sub/deeper"), QStringLiteral("sub/"),
        QStringLiteral("sub/."), QStringLiteral("sub/.."), QStringLiteral("sub/./in.gif"),
        QStringLiteral("sub/../full.gif"), QStringLiteral("./full.gif"), QStringLiteral("missing/in.gif"),
        QStringLiteral("full.gif/in.gif"), QStringLiteral("empty folder"), QStringLiteral("empty folder/x.gif"),
        QStringLiteral("name with blanks.gif"), QStringLiteral(" full.gif"), QStringLiteral("   "), QString(),
        QStringLiteral("linked folder/in.gif"), QStringLiteral("linked.gif"), QStringLiteral("dangling.gif"),
        QStringLiteral("looping/in.gif"), QStringLiteral("looping"), QStringLiteral("sub/") + QString(300, QLatin1Char('n')),
        deep + QStringLiteral("/x.gif"), deep + QStringLiteral("/") + QString(150, QLatin1Char('n')), QStringLiteral("missing.gif"),
        QStringLiteral("other/in.gif"), QStringLiteral("sub//in.gif"),
        // The system's test of the whole path ends at a NUL character: here, at a folder.
        QStringLiteral("sub") + QChar(u'\0') + QStringLiteral("x/in.gif"), QStringLiteral("sub/in.gif") + QChar(u'\0'),
    };
    QStringList paths;
    // Blank entries stay blank in the absolute row too. Joined to the folder, they would name the
    // folder or a file called by blanks, and FileBlankPath would no longer be tested.
    for (const QString& path : relative)
        paths.append(absolute && !path.trimmed().isEmpty() ? dir.filePath(path) : path);
    // Reversing changes which path first leads into a folder, so an answer that depends on what
    // was looked up earlier would differ between the rows.
    if (reversed)
        std::reverse(paths.begin(), paths.end());
    const QString base = absolute ? QString() : dir.path() + (baseSeparator ? QStringLiteral("/") : QString());

    // Takes the whole list at once. Answers are then asked for by position in that list, so paths
    // must already be in its final order.
    const FolderStatuses statuses(paths, base);
    QSet<int> answers;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // FileStatus is asked about the same path and base, so the expectations follow its rules
        // without a second table to maintain.
        const int expected = FileStatus(paths.at(i), base);
        answers.insert(expected);
        // The message shows just the last 60 characters of the path, since the deep ones run to
        // about four thousand.
        QVERIFY2(int(statuses.Status(i)) == expected,
                 qPrintable(QStringLiteral("…%1: %2, not %3").arg(paths.at(i).right(60)).arg(statuses.Status(i)).arg(expected)));
    }
    // The list holds every answer there is.
    QCOMPARE(answers, (QSet<int>{FilePresent, FileBlankPath, FileNotFound, FileEmpty, FileError}));
}

// The QCoreApplication created here is also what applicationDirPath() needs in order to answer in
// the test of the application folder.
QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
