// Creates that fail: each one must say what failed and leave the page that stood at the path
// (and everything around it) byte for byte as it was.

#include "PosixFiles.h"
#include "core/AlbumDefaults.h"
#include "core/PageWriter.h"
#include "core/PathHelpers.h"

#include "pagewriter_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace PageWriterTestSupport;
using PageWriter::WriteAlbumPage;
using PageWriter::WriteError;
using PageWriter::WriteResult;

// Drives WriteAlbumPage into failures on a POSIX system and checks the returned result against
// what is on disk. The tests build a temporary folder, provoke one failure and compare the error,
// the path or message, and the folder's contents with what was recorded beforehand. FileSizeLimit
// makes a write break off part way, while PutObstacle and StandsAt create and describe things at
// the page's path that need not be regular files. Where a record is compared, it must be taken
// after the setup and before the call under test, because the setup itself writes files.
Q_DECLARE_METATYPE(WriteError)
Q_DECLARE_METATYPE(Files::PathState)

namespace {

// Adds no images, so a test that needs picture files, such as fileTestFailure, appends its own.
// Tests also change single settings on the returned album to make the new page differ from the one
// already written.
Album StartAlbum(const QString& outputFile)
{
    Album album;
    album.Settings = AlbumDefaults::StartSettings(outputFile);
    album.Styles = AlbumDefaults::StartStyles();
    return album;
}

// The operating system's own description of an error number.
QString SystemDescription(int number)
{
    // strerror answers in the encoding of the current locale, hence fromLocal8Bit. Taking the text
    // from the system keeps the expected reasons free of any fixed wording.
    return QString::fromLocal8Bit(std::strerror(number));
}

// Lowers the largest file size the process may write, with SIGXFSZ ignored so that a write
// beyond it fails with EFBIG instead of ending the process; both are restored on destruction.
class FileSizeLimit {
public:
    // The limit covers the whole process, not one file, so an object of this class should live
    // just around the write under test. Callers must check Ok() before relying on the limit.
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_ok = getrlimit(RLIMIT_FSIZE, &m_before) == 0;
        // Ignored before the limit drops: the default action of SIGXFSZ ends the process, so no
        // write may meet the lower limit while that action is in force.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_before;
        // Lowers the soft limit alone. The hard limit keeps its old value, and that is what lets
        // an unprivileged process raise the soft limit again in the destructor.
        lowered.rlim_cur = bytes;
        // The earlier result is tested first, so setrlimit is not called with values that
        // getrlimit failed to fill in.
        m_ok = m_ok && setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        // The limit goes back up before the signal handler returns, the reverse of the
        // constructor's order, so the old handler is not in force while the low limit still
        // applies.
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }
    // A copy would restore the limit and the handler a second time, possibly in the middle of
    // another object's lifetime.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool Ok() const { return m_ok; }

private:
    rlimit m_before{};
    void (*m_handler)(int) = SIG_DFL;
    bool m_ok = false;
};

// What stands at a path, by lstat: "file", "link", "folder", "fifo", "socket", "device" or
// "none"; a file also by its owner and bytes. Read without opening anything but a regular file.
QString StandsAt(const QString& path)
{
    struct stat info {};
    // lstat describes a link itself and does not follow it, so a dangling link is still seen as
    // something standing there. A failure of lstat for whatever reason reads as none.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("none");
    // The target is part of the text, so a link that was replaced by a link to somewhere else
    // compares as different.
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("link to ") + QFile::symLinkTarget(path);
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("folder");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("fifo");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("socket");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return QStringLiteral("device");
    // Hex keeps arbitrary bytes exact and printable in a failure message: a file holding GIF and
    // owned by user 1000 gives "file of 1000: 474946". The owner is included because a rewritten
    // file could have the same bytes and another owner.
    return QStringLiteral("file of %1: ").arg(info.st_uid) + QString::fromLatin1(ReadFile(path).toHex());
}

// Puts obstacle at path (beside target, a page of the writer's own): false when it cannot be
// made here.
bool PutObstacle(const QString& obstacle, const QString& path, const QString& target)
{
    const QByteArray name = QFile::encodeName(path);
    if (obstacle == QLatin1String("link to a page"))
        return QFile::link(target, path);
    // A relative target is looked up from the folder that holds the link, and the test creates no
    // nowhere.htm there.
    if (obstacle == QLatin1String("dangling link"))
        return QFile::link(QStringLiteral("nowhere.htm"), path);
    if (obstacle == QLatin1String("fifo"))
        return ::mkfifo(name.constData(), 0666) == 0;
    if (obstacle == QLatin1String("socket"))
        return PosixFiles::MakeSocket(path);
    // Creating a device node needs privileges, so other users get false here without an attempt.
    if (obstacle == QLatin1String("device"))
        return ::geteuid() == 0 && ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    // The content is a genuine page of the writer, so the owner is the one thing left that can
    // cause the refusal. An ordinary user cannot give a file away: chown then fails and the test
    // is skipped.
    if (obstacle == QLatin1String("another user's page"))
        return QFile::copy(target, path) && ::chown(name.constData(), 65534, 65534) == 0;
    if (obstacle == QLatin1String("own file"))
        return WriteFile(path, "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAI key@host\n");
    // Twenty bytes match the beginning of a real page but stop short, so a check that accepts a
    // partial match would be caught.
    if (obstacle == QLatin1String("own file with half a page's start"))
        return WriteFile(path, ReadFile(target).left(20));
    return false;
}

}  // namespace

// Qt Test runs the private slots in the order declared here and calls a slot once for each row of
// the slot with the same name plus _data.
class TestPageWriterFailures : public QObject {
    Q_OBJECT

private slots:
    void emptyOutputFileWritesNothing();
    void cannotWrite_data();
    void cannotWrite();
    void failedWriteKeepsTheOldPage();
    void refusesWhatItMayNotReplace_data();
    void refusesWhatItMayNotReplace();
    void fileTestFailure_data();
    void fileTestFailure();
    void gridTooLargeWritesNothing_data();
    void gridTooLargeWritesNothing();
};

void TestPageWriterFailures::emptyOutputFileWritesNothing()
{
    QTemporaryDir appDir;
    QTemporaryDir cwdDir;
    QVERIFY(appDir.isValid() && cwdDir.isValid());
    // A bare file name is resolved against the application folder, so that folder and the current
    // one are both empty temporary folders here. A page written to either by mistake would show
    // up.
    Paths::SetApplicationDirectoryForTesting(appDir.path());
    CurrentDirectoryGuard cwd(cwdDir.path());

    Album album = StartAlbum(QString());
    // Starts with a stale path, so the check for an empty string below proves that the call
    // cleared it and did not merely leave it alone.
    QString outputPath = QStringLiteral("/old/Sample.htm");
    const WriteResult result = WriteAlbumPage(album, outputPath);
    // Reset before the checks, because a failing QCOMPARE or QVERIFY returns from the function at
    // once and would leave the override in place.
    Paths::SetApplicationDirectoryForTesting(QString());

    QCOMPARE(result.Error, WriteError::NoOutputFile);
    QVERIFY(outputPath.isEmpty());
    QVERIFY(!result.Message().isEmpty());
    QVERIFY(Snapshot(appDir.path()).isEmpty());
    QVERIFY(Snapshot(cwdDir.path()).isEmpty());
}

void TestPageWriterFailures::cannotWrite_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("page");  // relative to the temporary folder
    QTest::addColumn<int>("reason");    // the error whose description the reason carries
    QTest::addColumn<Files::PathState>("state");

    QTest::newRow("folder does not exist") << "" << "nope/page.htm" << ENOENT << Files::PathState::NothingBefore;
    // The setup word "file" needs no branch of its own in cannotWrite(): album/old.htm is written
    // for each row, and here it is used as if it were a folder.
    QTest::newRow("path through a regular file (ENOTDIR)") << "file" << "album/old.htm/page.htm"
                                                           << ENOTDIR << Files::PathState::NothingBefore;
    // The one row where something already stands at the path. A folder counts as the earlier file,
    // so the message must say that it was kept.
    QTest::newRow("a folder where the file should be") << "folder" << "album/page.htm" << EISDIR
                                                       << Files::PathState::EarlierFileKept;
    // The name is 300 letters plus .htm, 304 bytes, while common file systems stop at 255 for one
    // name. The album folder does exist, so the length alone causes the error.
    QTest::newRow("name longer than the file system allows (ENAMETOOLONG)")
        << "" << QStringLiteral("album/%1.htm").arg(QString(300, QLatin1Char('n'))) << ENAMETOOLONG
        << Files::PathState::NothingBefore;
}

void TestPageWriterFailures::cannotWrite()
{
    QFETCH(QString, setup);
    QFETCH(QString, page);
    QFETCH(int, reason);
    QFETCH(Files::PathState, state);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString base = root.path() + QLatin1Char('/');
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("album")));

    // A good page beside the target in every case.
    QString goodPath = base + QStringLiteral("album/old.htm");
    QString ignored;
    QVERIFY(WriteAlbumPage(StartAlbum(goodPath), ignored).Ok());
    QVERIFY(!ReadFile(goodPath).isEmpty());
    if (setup == QLatin1String("folder")) {
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("album/page.htm")));
        // With a file inside, the folder cannot be removed by a plain rmdir, and a loss of its
        // content would show in the snapshot.
        QVERIFY(WriteFile(base + QStringLiteral("album/page.htm/keep.txt"), "keep me\n"));
    }
    const QMap<QString, QByteArray> before = Snapshot(root.path());

    const QString target = base + page;
    QString outputPath;
    const WriteResult result = WriteAlbumPage(StartAlbum(target), outputPath);

    QCOMPARE(result.Error, WriteError::CannotWrite);
    // The path is reported even though nothing was written. Only the empty output file in the
    // first test leaves it empty.
    QCOMPARE(outputPath, target);
    QCOMPARE(result.Path, target);
    // Tests for containment, so the reason may say more than the system's description. The actual
    // reason is printed if the check fails.
    QVERIFY2(result.Reason.contains(SystemDescription(reason)), qPrintable(result.Reason));
    QVERIFY(result.Message().contains(result.Reason));
    QVERIFY(result.Message().contains(target));
    // Only where something stood at the path does the message say it is still there.
    QCOMPARE(result.State, state);
    // Compares two truth values, so it fails both when the sentence is missing and when it appears
    // although nothing stood there before.
    QCOMPARE(result.Message().contains(QStringLiteral("以前のファイルはそのまま残っています")),
             state == Files::PathState::EarlierFileKept);
    QCOMPARE(Snapshot(root.path()), before);
}

void TestPageWriterFailures::failedWriteKeepsTheOldPage()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("album")));
    const QString page = root.path() + QStringLiteral("/album/page.htm");

    QString outputPath;
    QVERIFY(WriteAlbumPage(StartAlbum(page), outputPath).Ok());
    const QMap<QString, QByteArray> before = Snapshot(root.path());
    // More than twice the 1024 bytes allowed below, which shows that a page is large enough to run
    // into the limit.
    QVERIFY(before.value(QStringLiteral("album/page.htm")).size() > 2048);

    // The new page differs from the old one, so a half-written or wrongly kept file shows.
    Album album = StartAlbum(page);
    album.Settings.PageTitle = QStringLiteral("新しいページ");
    album.Settings.Rows = 16;
    WriteResult result;
    {
        // Confined to this block so that the old limit is back before the checks run: a test log
        // redirected to a file is subject to the same limit.
        FileSizeLimit limit(1024);
        QVERIFY(limit.Ok());
        result = WriteAlbumPage(album, outputPath);
    }

    // The old page is untouched and no partial or temporary file is left behind.
    const QMap<QString, QByteArray> after = Snapshot(root.path());
    // Names, then size, then bytes: the first check to fail tells a leftover file from a truncated
    // page and from changed content.
    QCOMPARE(after.keys(), before.keys());
    QCOMPARE(after.value(QStringLiteral("album/page.htm")).size(),
             before.value(QStringLiteral("album/page.htm")).size());
    QCOMPARE(after, before);
    QCOMPARE(result.Error, WriteError::CannotWrite);
    QCOMPARE(result.Path, page);
    QVERIFY2(result.Reason.contains(SystemDescription(EFBIG)), qPrintable(result.Reason));
}

void TestPageWriterFailures::refusesWhatItMayNotReplace_data()
{
    QTest::addColumn<QString>("obstacle");  // what stands at the page's path
    QTest::addColumn<QString>("reason");    // what the reason says

    // The expected fragments form three groups: what stands there is not a file, it belongs to
    // another user, or this program did not write it.
    QTest::newRow("a symbolic link to a page of the writer") << "link to a page" << "ファイルではない";
    QTest::newRow("a symbolic link that leads nowhere") << "dangling link" << "ファイルではない";
    QTest::newRow("a FIFO (opening it must not wait for a writer)") << "fifo" << "ファイルではない";
    QTest::newRow("a socket") << "socket" << "ファイルではない";
    QTest::newRow("a device node") << "device" << "ファイルではない";
    QTest::newRow("a page of another user") << "another user's page" << "ほかのユーザー";
    QTest::newRow("a file of the user's own that the writer did not write") << "own file" << "このプログラムが書いた";
    QTest::newRow("a file with only part of a page's start") << "own file with half a page's start"
                                                              << "このプログラムが書いた";
}

void TestPageWriterFailures::refusesWhatItMayNotReplace()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, reason);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString page = root.path() + QStringLiteral("/page.htm");
    const QString other = root.path() + QStringLiteral("/other.htm");
    QString outputPath;
    QVERIFY(WriteAlbumPage(StartAlbum(other), outputPath).Ok());
    if (!PutObstacle(obstacle, page, other))
        QSKIP("this obstacle cannot be made here (a device or another user's file needs the superuser)");
    // StandsAt is used for the page's path because opening a FIFO for reading would wait until
    // someone opens it for writing.
    const QString before = StandsAt(page);
    const QByteArray otherBefore = ReadFile(other);
    // System is needed for FIFOs, sockets, device nodes and dangling links, which QDir otherwise
    // leaves out, and Hidden for a temporary file whose name starts with a dot.
    const QStringList namesBefore = QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);

    Album album = StartAlbum(page);
    // A different title makes the new page's bytes differ, so a page that was replaced or written
    // through the link cannot pass for the old one.
    album.Settings.PageTitle = QStringLiteral("新しいページ");
    const WriteResult result = WriteAlbumPage(album, outputPath);

    QCOMPARE(result.Error, WriteError::CannotWrite);
    QCOMPARE(result.State, Files::PathState::EarlierFileKept);
    QVERIFY2(result.Reason.contains(reason), qPrintable(result.Reason));
    QVERIFY(result.Message().contains(QStringLiteral("以前のファイルはそのまま残っています")));
    // What stood there stands as it was, and what a link leads to too; nothing new beside it.
    QCOMPARE(StandsAt(page), before);
    // In the link row, a write that followed the link would have changed this file and left the
    // link itself as it was.
    QCOMPARE(ReadFile(other), otherBefore);
    QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), namesBefore);
}

void TestPageWriterFailures::fileTestFailure_data()
{
    QTest::addColumn<bool>("blankMissingFiles");
    QTest::newRow("missing files blanked") << true;
    QTest::newRow("missing files written") << false;  // every cell is tested all the same
}

void TestPageWriterFailures::fileTestFailure()
{
    QFETCH(bool, blankMissingFiles);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("album")));
    const QString folder = root.path() + QStringLiteral("/album/");
    const QString page = folder + QStringLiteral("page.htm");
    QVERIFY(WriteFile(folder + QStringLiteral("a.gif"), "GIF89a"));
    // A link to itself: asking for its length fails with ELOOP, which is no missing file.
    QVERIFY(QFile::link(QStringLiteral("loop.gif"), folder + QStringLiteral("loop.gif")));

    QString outputPath;
    QVERIFY(WriteAlbumPage(StartAlbum(page), outputPath).Ok());
    const QMap<QString, QByteArray> before = Snapshot(root.path());

    Album album = StartAlbum(page);
    album.Settings.BlankMissingFiles = blankMissingFiles;
    QVERIFY(album.Images.Append({folder + QStringLiteral("a.gif"), QStringLiteral("a")}));
    // Comes after a good image, so the failure arises at the second picture, when the first has
    // already been tested.
    QVERIFY(album.Images.Append({folder + QStringLiteral("loop.gif"), QStringLiteral("loop")}));
    const QString cwdBefore = QDir::currentPath();
    const WriteResult result = WriteAlbumPage(album, outputPath);

    // A picture that cannot be examined is a system error and not CannotWrite, although the page
    // is left unwritten in both cases.
    QCOMPARE(result.Error, WriteError::SystemError);
    QCOMPARE(result.Path, page);
    QCOMPARE(result.Title(), QStringLiteral("システムエラー"));
    // The error number, a colon and the description, with no blanks between them.
    const QRegularExpression reason(QStringLiteral("^%1:\\S.*$").arg(ELOOP));
    QVERIFY2(reason.match(result.Reason).hasMatch(), qPrintable(result.Reason));
    QVERIFY(result.Message().contains(result.Reason));
    QCOMPARE(QDir::currentPath(), cwdBefore);
    QCOMPARE(Snapshot(root.path()), before);
}

void TestPageWriterFailures::gridTooLargeWritesNothing_data()
{
    QTest::addColumn<bool>("withPage");
    QTest::newRow("a page stands at the path") << true;
    QTest::newRow("no page before") << false;
}

void TestPageWriterFailures::gridTooLargeWritesNothing()
{
    QFETCH(bool, withPage);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString page = root.path() + QStringLiteral("/page.htm");
    QString outputPath;
    if (withPage)
        QVERIFY(WriteAlbumPage(StartAlbum(page), outputPath).Ok());
    const QMap<QString, QByteArray> before = Snapshot(root.path());

    Album album = StartAlbum(page);
    // 32767 times 32767 is 1,073,676,289 cells. The request has to be refused from the numbers,
    // before the old page is touched.
    album.Settings.Rows = 32767;
    album.Settings.Columns = 32767;
    const WriteResult result = WriteAlbumPage(album, outputPath);

    QCOMPARE(result.Error, WriteError::GridTooLarge);
    QCOMPARE(result.Path, page);
    QVERIFY(result.Message().contains(page));
    QVERIFY2(result.Message().contains(QStringLiteral("32767 行 × 32767 列")), qPrintable(result.Message()));
    // withPage is itself the expected answer: the sentence about the kept file belongs in the
    // message only when a page was written first.
    QCOMPARE(result.Message().contains(QStringLiteral("以前のファイルはそのまま残っています")), withPage);
    QCOMPARE(Snapshot(root.path()), before);
}

// Creates a QCoreApplication, so no display is needed. The moc file included next is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPageWriterFailures)
#include "tst_pagewriter_failures.moc"
