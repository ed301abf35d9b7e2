// A Create that reports success has put the page on disk, and one that fails says what is
// true. The test runs with the fault injection library preloaded (it starts itself again with
// it when needed), which makes fdatasync, close, write or the folder's fsync fail, kills the
// process at one of them, moves the folder away, or takes O_TMPFILE away, for the page's
// folder only. Creates that are to be killed run in a forked child.

#include "PosixFiles.h"
#include "core/AlbumDefaults.h"
#include "core/AtomicFile.h"
#include "core/PageSet.h"
#include "core/PageWriter.h"

#include "pagewriter_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace PageWriterTestSupport;
using Files::PathState;
using PageWriter::WriteAlbumPage;
using PageWriter::WriteError;
using PageWriter::WriteResult;

Q_DECLARE_METATYPE(PathState)

namespace {

const QString KeptSentence = QStringLiteral("以前のファイルはそのまま残っています");

Album PageAlbum(const QString& page, const QString& title)
{
    Album album;
    album.Settings = AlbumDefaults::StartSettings(page);
    album.Styles = AlbumDefaults::StartStyles();
    album.Settings.PageTitle = title;
    return album;
}

QString SystemDescription(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

// The fault for the life of the scope; the variables are gone again after it, so that the
// test's own reading of the files is not touched. skip: how many of the chosen calls go
// through before the one that the action comes at (and at no other); -1: every call chosen.
class Fault {
public:
    Fault(const QString& folder, const char* call, const QByteArray& action, bool noTmpfile, int skip = -1)
    {
        using Reset = void (*)();
        if (const auto reset = reinterpret_cast<Reset>(dlsym(RTLD_DEFAULT, "quillory_fault_reset")))
            reset();
        if (skip >= 0)
            qputenv("QUILLORY_FAULT_SKIP", QByteArray::number(skip));
        qputenv("QUILLORY_FAULT_FOLDER", QFile::encodeName(QFileInfo(folder).canonicalFilePath()));
        if (call)
            qputenv("QUILLORY_FAULT_CALL", call);
        if (!action.isEmpty())
            qputenv("QUILLORY_FAULT_ACTION", action);
        if (noTmpfile)
            qputenv("QUILLORY_FAULT_NO_TMPFILE", "1");
    }
    ~Fault()
    {
        for (const char* name : {"QUILLORY_FAULT_FOLDER", "QUILLORY_FAULT_CALL", "QUILLORY_FAULT_ACTION",
                                 "QUILLORY_FAULT_NO_TMPFILE", "QUILLORY_FAULT_SKIP"}) {
            qunsetenv(name);
        }
    }
    Fault(const Fault&) = delete;
    Fault& operator=(const Fault&) = delete;
};

bool HasTmpfile(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The names in folder that have the pattern of the writer's new files, for page.htm.
QStringList PartialFiles(const QString& folder)
{
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                      | QDir::NoDotAndDotDot)) {
        if (Files::IsPartialFileNameOf(name, QStringLiteral("page.htm")))
            found.append(name);
    }
    return found;
}

// Runs work in a child process and gives back how it ended (waitpid's status).
template <typename Work>
int InChild(Work work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// The folder as a read-only mount in a mount namespace of this (child) process alone; false
// where the system allows no such namespace.
bool RemountReadOnly(const QString& folder)
{
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        Fixture::WriteFile(QStringLiteral("/proc/self/setgroups"), "deny");
        Fixture::WriteFile(QStringLiteral("/proc/self/uid_map"), QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1");
        Fixture::WriteFile(QStringLiteral("/proc/self/gid_map"), QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1");
    }
    const QByteArray path = QFile::encodeName(folder);
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
           && ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0
           && ::mount(nullptr, path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// A folder with a page written by a Create without faults.
struct PageFolder {
    QTemporaryDir Root;
    QString Folder;
    QString Page;
    QMap<QString, QByteArray> Before;

    bool Make(bool withPage)
    {
        if (!Root.isValid() || !QDir(Root.path()).mkpath(QStringLiteral("album")))
            return false;
        Folder = Root.path() + QStringLiteral("/album");
        Page = Folder + QStringLiteral("/page.htm");
        if (withPage) {
            QString ignored;
            if (!WriteAlbumPage(PageAlbum(Page, QStringLiteral("以前のページ")), ignored).Ok())
                return false;
        }
        Before = Snapshot(Root.path());
        return true;
    }
};

// An album of pages pages of one cell each, its first page at page, each page titled title.
Album PagesAlbum(const QString& page, const QString& title, int pages)
{
    Album album = PageAlbum(page, title);
    album.Settings.SplitIntoPages = true;
    album.Settings.Rows = 1;
    album.Settings.Columns = 1;
    for (int i = 0; i < pages; ++i)
        AddImage(album, QFileInfo(page).path() + QStringLiteral("/photo%1.gif").arg(i), QString::number(i));
    return album;
}

// The title of the Create that wrote each of the pages pages beginning at first (a page that
// is missing or of no Create given as "-").
QStringList TitlesOfPages(const QString& first, int pages, const QStringList& titles)
{
    QStringList found;
    for (int number = 1; number <= pages; ++number) {
        bool ok = false;
        const QString text = DecodeCodePage932(ReadFile(PageSet::PagePath(first, number)), &ok);
        QString title = QStringLiteral("-");
        for (const QString& candidate : titles) {
            if (ok && text.contains(QStringLiteral("<title>\r\n    ") + candidate + QStringLiteral("\r\n")))
                title = candidate;
        }
        found << title;
    }
    return found;
}

// The files of the writer's own patterns that a finished Create leaves none of: new files,
// backups of earlier pages, journals.
QStringList WritersFiles(const QString& folder)
{
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                      | QDir::NoDotAndDotDot)) {
        if (name.startsWith(QLatin1Char('.')) && name.contains(QLatin1String(".quillory-")))
            found << name;
    }
    return found;
}

}  // namespace

class TestPageWriterDurability : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void failedSyncOrCloseKeepsTheOldPage_data();
    void failedSyncOrCloseKeepsTheOldPage();
    void failedFolderSyncSaysTheNewPageIsInPlace();
    void folderMovedAwayDuringTheCreate_data();
    void folderMovedAwayDuringTheCreate();
    void readOnlyMountGivesTheSystemsReason();
    void writeProtectedPageIsNotReplaced();
    void interruptedCreateIsClearedByTheNext_data();
    void interruptedCreateIsClearedByTheNext();
    void onlyLeftoversOfThisPageAreRemoved_data();
    void onlyLeftoversOfThisPageAreRemoved();
    void linkIsRefusedAndPermissionsAreKept();
    void failedRenameLeavesEveryPageAsItWas_data();
    void failedRenameLeavesEveryPageAsItWas();
    void killedCommitIsFinishedByTheNextCreate_data();
    void killedCommitIsFinishedByTheNextCreate();

private:
    bool m_tmpfile = false;
};

void TestPageWriterDurability::initTestCase()
{
    QVERIFY2(dlsym(RTLD_DEFAULT, "quillory_fault_injection_loaded"), "the fault injection library is not loaded");
    QTemporaryDir probe;
    QVERIFY(probe.isValid());
    m_tmpfile = HasTmpfile(probe.path());
    qInfo("O_TMPFILE in the temporary folder: %s", m_tmpfile ? "yes" : "no");
}

void TestPageWriterDurability::failedSyncOrCloseKeepsTheOldPage_data()
{
    QTest::addColumn<QByteArray>("call");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("named");       // the file system has no O_TMPFILE
    QTest::addColumn<bool>("withPage");    // a page stands at the path before

    QTest::newRow("fdatasync EIO, unnamed new file") << QByteArray("fdatasync") << EIO << false << true;
    QTest::newRow("fdatasync EIO, named new file") << QByteArray("fdatasync") << EIO << true << true;
    QTest::newRow("fdatasync ENOSPC") << QByteArray("fdatasync") << ENOSPC << false << true;
    QTest::newRow("fdatasync EDQUOT, named new file") << QByteArray("fdatasync") << EDQUOT << true << true;
    QTest::newRow("close EIO, unnamed new file") << QByteArray("close") << EIO << false << true;
    QTest::newRow("close EIO, named new file") << QByteArray("close") << EIO << true << true;
    QTest::newRow("close EDQUOT (a network file system's quota)") << QByteArray("close") << EDQUOT << false << true;
    QTest::newRow("write ENOSPC") << QByteArray("write") << ENOSPC << true << true;
    QTest::newRow("fdatasync EIO, no page before") << QByteArray("fdatasync") << EIO << false << false;
    QTest::newRow("close EIO, no page before, named") << QByteArray("close") << EIO << true << false;
}

void TestPageWriterDurability::failedSyncOrCloseKeepsTheOldPage()
{
    QFETCH(QByteArray, call);
    QFETCH(int, error);
    QFETCH(bool, named);
    QFETCH(bool, withPage);
    if (!named && !m_tmpfile)
        QSKIP("the temporary folder's file system has no O_TMPFILE");

    PageFolder folder;
    QVERIFY(folder.Make(withPage));
    WriteResult result;
    {
        Fault fault(folder.Folder, call.constData(), "errno=" + QByteArray::number(error), named);
        QString outputPath;
        result = WriteAlbumPage(PageAlbum(folder.Page, QStringLiteral("新しいページ")), outputPath);
    }

    QCOMPARE(result.Error, WriteError::CannotWrite);
    QVERIFY2(result.Reason.contains(SystemDescription(error)), qPrintable(result.Reason));
    QVERIFY(result.Message().contains(result.Reason));
    QCOMPARE(result.State, withPage ? PathState::EarlierFileKept : PathState::NothingBefore);
    QCOMPARE(result.Message().contains(KeptSentence), withPage);
    // The old page byte for byte, and no new file left beside it.
    QCOMPARE(Snapshot(folder.Root.path()), folder.Before);
}

void TestPageWriterDurability::failedFolderSyncSaysTheNewPageIsInPlace()
{
    PageFolder folder;
    QVERIFY(folder.Make(true));
    WriteResult result;
    {
        Fault fault(folder.Folder, "fsync-folder", "errno=" + QByteArray::number(EIO), false);
        QString outputPath;
        result = WriteAlbumPage(PageAlbum(folder.Page, QStringLiteral("新しいページ")), outputPath);
    }
    QCOMPARE(result.Error, WriteError::CannotWrite);
    QVERIFY2(result.Reason.contains(SystemDescription(EIO)), qPrintable(result.Reason));
    QCOMPARE(result.State, PathState::NewFileInPlace);
    QVERIFY(!result.Message().contains(KeptSentence));
    bool ok = false;
    QVERIFY(DecodeCodePage932(ReadFile(folder.Page), &ok).contains(QStringLiteral("新しいページ")));
    QVERIFY(ok);
    QVERIFY(PartialFiles(folder.Folder).isEmpty());
}

void TestPageWriterDurability::folderMovedAwayDuringTheCreate_data()
{
    QTest::addColumn<bool>("named");
    QTest::newRow("unnamed new file") << false;
    QTest::newRow("named new file") << true;
}

void TestPageWriterDurability::folderMovedAwayDuringTheCreate()
{
    QFETCH(bool, named);
    if (!named && !m_tmpfile)
        QSKIP("the temporary folder's file system has no O_TMPFILE");

    PageFolder folder;
    QVERIFY(folder.Make(true));
    const QByteArray oldPage = ReadFile(folder.Page);
    const QString movedTo = folder.Root.path() + QStringLiteral("/moved");
    WriteResult result;
    {
        Fault fault(folder.Folder, "fdatasync", "move-folder=" + QFile::encodeName(movedTo), named);
        QString outputPath;
        result = WriteAlbumPage(PageAlbum(folder.Page, QStringLiteral("新しいページ")), outputPath);
    }

    QVERIFY(!QFileInfo::exists(folder.Folder));
    QCOMPARE(result.Error, WriteError::CannotWrite);
    QVERIFY2(result.Reason.contains(SystemDescription(ENOENT)), qPrintable(result.Reason));
    QCOMPARE(result.State, PathState::FolderGone);
    QVERIFY2(!result.Message().contains(KeptSentence), qPrintable(result.Message()));
    // The page was not put into the folder where it went, and its new file went with it.
    QCOMPARE(ReadFile(movedTo + QStringLiteral("/page.htm")), oldPage);
    QVERIFY(PartialFiles(movedTo).isEmpty());
}

void TestPageWriterDurability::readOnlyMountGivesTheSystemsReason()
{
    PageFolder folder;
    QVERIFY(folder.Make(true));

    // The child writes what it saw into a file outside the read-only folder.
    const QString report = folder.Root.path() + QStringLiteral("/report");
    const int status = InChild([&] {
        if (!RemountReadOnly(folder.Folder))
            ::_exit(3);
        QString outputPath;
        const WriteResult result = WriteAlbumPage(PageAlbum(folder.Page, QStringLiteral("新しいページ")), outputPath);
        QFile out(report);
        if (!out.open(QIODevice::WriteOnly))
            ::_exit(4);
        out.write(QByteArray::number(int(result.Error)) + '\n' + QByteArray::number(int(result.State)) + '\n'
                  + result.Message().toUtf8());
        out.close();
        ::_exit(0);
    });
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
        QSKIP("no mount namespace for a read-only mount here");
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const QList<QByteArray> lines = ReadFile(report).split('\n');
    QVERIFY(lines.size() >= 3);
    QCOMPARE(lines[0].toInt(), int(WriteError::CannotWrite));
    QCOMPARE(lines[1].toInt(), int(PathState::EarlierFileKept));
    const QString message = QString::fromUtf8(ReadFile(report).split('\n').mid(2).join('\n'));
    QVERIFY2(message.contains(SystemDescription(EROFS)), qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("書き込みが禁止")), qPrintable(message));
    QVERIFY(message.contains(KeptSentence));
    QFile::remove(report);
    QCOMPARE(Snapshot(folder.Root.path()), folder.Before);
}

void TestPageWriterDurability::writeProtectedPageIsNotReplaced()
{
    PageFolder folder;
    QVERIFY(folder.Make(true));
    QVERIFY(QFile::setPermissions(folder.Page, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY(QFile::setPermissions(folder.Folder, QFile::Permissions(0x7777)));
    // The page is nobody's own then, so that its protection is what keeps it, not its owner.
    if (::geteuid() == 0)
        QCOMPARE(::chown(QFile::encodeName(folder.Page).constData(), 65534, 65534), 0);
    const QMap<QString, QByteArray> before = Snapshot(folder.Root.path());
    ::chmod(QFile::encodeName(folder.Root.path()).constData(), 0755);

    // As the superuser, the Create runs as nobody, whom the protection binds.
    const QString report = folder.Root.path() + QStringLiteral("/report");
    QVERIFY(Fixture::WriteFile(report, QByteArray()));
    ::chmod(QFile::encodeName(report).constData(), 0666);
    const int status = InChild([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        QString outputPath;
        const WriteResult result = WriteAlbumPage(PageAlbum(folder.Page, QStringLiteral("新しいページ")), outputPath);
        QFile out(report);
        if (!out.open(QIODevice::WriteOnly))
            ::_exit(4);
        out.write(QByteArray::number(int(result.Error)) + '\n' + QByteArray::number(int(result.State)) + '\n'
                  + result.Reason.toUtf8());
        out.close();
        ::_exit(0);
    });
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const QList<QByteArray> lines = ReadFile(report).split('\n');
    QVERIFY(lines.size() >= 3);
    QCOMPARE(lines[0].toInt(), int(WriteError::CannotWrite));
    QCOMPARE(lines[1].toInt(), int(PathState::EarlierFileKept));
    const QString reason = QString::fromUtf8(lines[2]);
    QVERIFY2(reason.contains(SystemDescription(EACCES)) && reason.contains(QStringLiteral("書き込みが禁止")),
             qPrintable(reason));
    QFile::remove(report);
    QCOMPARE(Snapshot(folder.Root.path()), before);
}

void TestPageWriterDurability::interruptedCreateIsClearedByTheNext_data()
{
    QTest::addColumn<QByteArray>("call");   // where the Create is killed
    QTest::addColumn<bool>("named");
    QTest::addColumn<int>("leftovers");     // new files the killed Create leaves

    QTest::newRow("killed while writing, named new file") << QByteArray("write") << true << 1;
    QTest::newRow("killed at fdatasync, named new file") << QByteArray("fdatasync") << true << 1;
    QTest::newRow("killed at close, named new file") << QByteArray("close") << true << 1;
    QTest::newRow("killed at fdatasync, unnamed new file: nothing left") << QByteArray("fdatasync") << false << 0;
    QTest::newRow("killed at close, unnamed file already named") << QByteArray("close") << false << 1;
}

void TestPageWriterDurability::interruptedCreateIsClearedByTheNext()
{
    QFETCH(QByteArray, call);
    QFETCH(bool, named);
    QFETCH(int, leftovers);
    if (!named && !m_tmpfile)
        QSKIP("the temporary folder's file system has no O_TMPFILE");

    PageFolder folder;
    QVERIFY(folder.Make(true));
    // A look-alike of the user's own beside the page, which no clean-up may take.
    const QString usersFile = folder.Folder + QStringLiteral("/page.htm.a1B2c3");
    QVERIFY(Fixture::WriteFile(usersFile, ReadFile(folder.Page)));

    for (int kill = 0; kill < 3; ++kill) {
        const int status = InChild([&] {
            Fault fault(folder.Folder, call.constData(), "kill", named);
            QString outputPath;
            WriteAlbumPage(PageAlbum(folder.Page, QStringLiteral("止められたページ")), outputPath);
        });
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "the Create was not killed at the fault");
    }
    // Each killed Create removed what the one before had left: one at most stands now.
    QCOMPARE(PartialFiles(folder.Folder).size(), leftovers);
    QCOMPARE(ReadFile(folder.Page), folder.Before.value(QStringLiteral("album/page.htm")));

    QString outputPath;
    const WriteResult result = WriteAlbumPage(PageAlbum(folder.Page, QStringLiteral("新しいページ")), outputPath);
    QVERIFY2(result.Ok(), qPrintable(result.Message()));
    QVERIFY(PartialFiles(folder.Folder).isEmpty());
    QVERIFY(QFileInfo::exists(usersFile));
    bool ok = false;
    QVERIFY(DecodeCodePage932(ReadFile(folder.Page), &ok).contains(QStringLiteral("新しいページ")));
}

void TestPageWriterDurability::onlyLeftoversOfThisPageAreRemoved_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");      // file, folder, link, locked, foreign
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("removed");

    const QByteArray head = "<html>\r\n\r\n<!-- ------------------------------ --\r\n";
    const QByteArray page = ReadFile(GoldenPagePath(QStringLiteral("default.htm")));
    const QString pattern = QStringLiteral(".page.htm.0123abcd.quillory-partial");

    QTest::newRow("leftover stopped right after it was made") << pattern << "file" << QByteArray() << true;
    QTest::newRow("leftover with the start of a page") << pattern << "file" << head << true;
    QTest::newRow("leftover with a whole page") << pattern << "file" << page << true;
    QTest::newRow("the pattern holding other content") << pattern << "file" << QByteArray("my notes\n") << false;
    QTest::newRow("a page under the pattern with upper-case digits")
        << QStringLiteral(".page.htm.0123ABCD.quillory-partial") << "file" << page << false;
    QTest::newRow("seven digits") << QStringLiteral(".page.htm.0123abc.quillory-partial") << "file" << page << false;
    QTest::newRow("another page's leftover") << QStringLiteral(".other.htm.0123abcd.quillory-partial") << "file"
                                             << page << false;
    QTest::newRow("the pattern with more after it") << pattern + QStringLiteral(".bak") << "file" << page << false;
    QTest::newRow("a temporary name of another program") << QStringLiteral("page.htm.a1B2c3") << "file" << page
                                                        << false;
    QTest::newRow("a folder under the pattern") << pattern << "folder" << QByteArray() << false;
    QTest::newRow("a link under the pattern to a page") << pattern << "link" << page << false;
    QTest::newRow("a running Create's file (locked)") << pattern << "locked" << head << false;
    QTest::newRow("another user's file") << pattern << "foreign" << head << false;
}

void TestPageWriterDurability::onlyLeftoversOfThisPageAreRemoved()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(bool, removed);
    if (kind == QLatin1String("foreign") && ::geteuid() != 0)
        QSKIP("only the superuser can give a file to another user");

    PageFolder folder;
    QVERIFY(folder.Make(true));
    const QString path = folder.Folder + QLatin1Char('/') + name;
    int lockFd = -1;
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("link")) {
        const QString target = folder.Root.path() + QStringLiteral("/target.htm");
        QVERIFY(Fixture::WriteFile(target, content));
        QVERIFY(QFile::link(target, path));
    } else {
        QVERIFY(Fixture::WriteFile(path, content));
        if (kind == QLatin1String("foreign"))
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        if (kind == QLatin1String("locked")) {
            lockFd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(lockFd >= 0);
            QCOMPARE(::flock(lockFd, LOCK_EX), 0);
        }
    }

    QString outputPath;
    const WriteResult result = WriteAlbumPage(PageAlbum(folder.Page, QStringLiteral("新しいページ")), outputPath);
    if (lockFd >= 0)
        ::close(lockFd);
    QVERIFY2(result.Ok(), qPrintable(result.Message()));
    QCOMPARE(!QFileInfo(path).exists() && !QFileInfo(path).isSymLink(), removed);
    if (!removed && kind == QLatin1String("file"))
        QCOMPARE(ReadFile(path), content);
}

void TestPageWriterDurability::linkIsRefusedAndPermissionsAreKept()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString real = root.path() + QStringLiteral("/real.htm");
    const QString link = root.path() + QStringLiteral("/page.htm");
    QString outputPath;
    QVERIFY(WriteAlbumPage(PageAlbum(real, QStringLiteral("以前のページ")), outputPath).Ok());
    QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(QFile::link(QStringLiteral("real.htm"), link));
    const QMap<QString, QByteArray> before = Snapshot(root.path());

    // A link at the path is never followed, not even to a page of the writer's own.
    const WriteResult refused = WriteAlbumPage(PageAlbum(link, QStringLiteral("新しいページ")), outputPath);
    QCOMPARE(refused.Error, WriteError::CannotWrite);
    QCOMPARE(refused.State, PathState::EarlierFileKept);
    QVERIFY2(refused.Reason.contains(QStringLiteral("シンボリックリンク")), qPrintable(refused.Reason));
    QCOMPARE(Snapshot(root.path()), before);

    // The page replaced at its own path keeps its permissions.
    const WriteResult result = WriteAlbumPage(PageAlbum(real, QStringLiteral("新しいページ")), outputPath);
    QVERIFY2(result.Ok(), qPrintable(result.Message()));
    bool ok = false;
    QVERIFY(DecodeCodePage932(ReadFile(real), &ok).contains(QStringLiteral("新しいページ")));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(real).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));

    // A new page gets what the process's mask leaves of read and write for everyone.
    const mode_t mask = ::umask(022);
    const QString fresh = root.path() + QStringLiteral("/fresh.htm");
    const WriteResult created = WriteAlbumPage(PageAlbum(fresh, QStringLiteral("x")), outputPath);
    ::umask(mask);
    QVERIFY(created.Ok());
    QCOMPARE(::stat(QFile::encodeName(fresh).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0644));
}

void TestPageWriterDurability::failedRenameLeavesEveryPageAsItWas_data()
{
    // The first rename of a Create of several pages puts its journal in place, the pages' come
    // after it.
    QTest::addColumn<int>("pagesBefore");  // pages of an earlier Create at the paths
    QTest::addColumn<int>("rename");       // the rename that fails, 0 the journal's
    QTest::addColumn<int>("error");

    QTest::newRow("EACCES at page 3 of 4, four pages before") << 4 << 3 << EACCES;
    QTest::newRow("EACCES at page 3 of 4, two pages before: the new ones go again") << 2 << 3 << EACCES;
    QTest::newRow("EIO at the first page") << 4 << 1 << EIO;
    QTest::newRow("ENOSPC at the last page, no page before") << 0 << 4 << ENOSPC;
    QTest::newRow("the journal cannot be put in place") << 4 << 0 << EIO;
}

void TestPageWriterDurability::failedRenameLeavesEveryPageAsItWas()
{
    QFETCH(int, pagesBefore);
    QFETCH(int, rename);
    QFETCH(int, error);
    const int failedPage = std::max(rename, 1);

    PageFolder folder;
    QVERIFY(folder.Make(false));
    if (pagesBefore > 0) {
        QString ignored;
        const PageSet::Result earlier =
            PageSet::WritePages(PagesAlbum(folder.Page, QStringLiteral("以前の作成"), pagesBefore), ignored);
        QVERIFY2(earlier.Ok(), qPrintable(earlier.Message()));
    }
    const QMap<QString, QByteArray> before = Snapshot(folder.Root.path());

    PageSet::Result result;
    {
        Fault fault(folder.Folder, "rename", "errno=" + QByteArray::number(error), false, rename);
        QString outputPath;
        result = PageSet::WritePages(PagesAlbum(folder.Page, QStringLiteral("新しい作成"), 4), outputPath);
    }

    QVERIFY(!result.Ok());
    QCOMPARE(result.Pages, 4);
    QCOMPARE(result.Page, failedPage);
    QCOMPARE(result.PagesInPlace, 0);
    const QString message = result.Message();
    QVERIFY2(message.contains(SystemDescription(error)), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("どのページも以前のまま変わっていません。")), qPrintable(message));
    QCOMPARE(result.Write.State, failedPage <= pagesBefore ? PathState::EarlierFileKept : PathState::NothingBefore);
    // Every page byte for byte as the earlier Create left it, and nothing of this one beside them.
    QCOMPARE(Snapshot(folder.Root.path()), before);
}

void TestPageWriterDurability::killedCommitIsFinishedByTheNextCreate_data()
{
    QTest::addColumn<QByteArray>("call");  // where the Create of four pages is killed
    QTest::addColumn<int>("skip");         // after how many of those calls
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("finished");    // the killed Create's pages stand after the recovery

    // The first rename is the journal's, the first folder sync the journal's too.
    QTest::newRow("at the journal's rename: nothing changed") << QByteArray("rename") << 0 << false << false;
    QTest::newRow("at the journal's folder sync") << QByteArray("fsync-folder") << 0 << false << true;
    QTest::newRow("before the first page's rename (the journal alone on disk)") << QByteArray("rename") << 1 << false
                                                                              << true;
    QTest::newRow("after one page is in place") << QByteArray("rename") << 2 << false << true;
    QTest::newRow("after two pages") << QByteArray("rename") << 3 << false << true;
    QTest::newRow("before the last page") << QByteArray("rename") << 4 << false << true;
    QTest::newRow("after two pages, named new files") << QByteArray("rename") << 3 << true << true;
    QTest::newRow("at the folder's sync after the renames") << QByteArray("fsync-folder") << 1 << false << true;
    QTest::newRow("at the folder's sync after the clean-up") << QByteArray("fsync-folder") << 2 << false << true;
}

void TestPageWriterDurability::killedCommitIsFinishedByTheNextCreate()
{
    QFETCH(QByteArray, call);
    QFETCH(int, skip);
    QFETCH(bool, named);
    QFETCH(bool, finished);
    if (!named && !m_tmpfile)
        QSKIP("the temporary folder's file system has no O_TMPFILE");

    const QString earlier = QStringLiteral("以前の作成");
    const QString killed = QStringLiteral("止められた作成");
    const QString next = QStringLiteral("次の作成");
    const QStringList titles{earlier, killed, next};
    PageFolder folder;
    QVERIFY(folder.Make(false));
    QString outputPath;
    QVERIFY(PageSet::WritePages(PagesAlbum(folder.Page, earlier, 4), outputPath).Ok());

    const int status = InChild([&] {
        Fault fault(folder.Folder, call.constData(), "kill", named, skip);
        QString ignored;
        PageSet::WritePages(PagesAlbum(folder.Page, killed, 4), ignored);
    });
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "the Create was not killed at the fault");

    // The next Create finishes the killed one before it writes anything of its own: once its
    // pages are prepared, every page is of one Create and nothing of the killed one is left.
    {
        PageSet::PreparedPages prepared;
        const PageSet::Result ready = PageSet::PreparePages(PagesAlbum(folder.Page, next, 4), outputPath, prepared);
        QVERIFY2(ready.Ok(), qPrintable(ready.Message()));
        QCOMPARE(TitlesOfPages(folder.Page, 4, titles), QStringList(4, finished ? killed : earlier));
        prepared = PageSet::PreparedPages();
    }
    QCOMPARE(WritersFiles(folder.Folder), QStringList());

    const PageSet::Result result = PageSet::WritePages(PagesAlbum(folder.Page, next, 4), outputPath);
    QVERIFY2(result.Ok(), qPrintable(result.Message()));
    QCOMPARE(TitlesOfPages(folder.Page, 4, titles), QStringList(4, next));
    QCOMPARE(WritersFiles(folder.Folder), QStringList());
}

// Starts the test again with the fault injection library preloaded when it is not. The
// sanitizers' runtime, linked into the test, then does not come first, which they are told.
int main(int argc, char* argv[])
{
    if (!PosixFiles::RunWithPreloaded(QUILLORY_FAULT_INJECTION_LIBRARY, "quillory_fault_injection_loaded", argv))
        return 1;
    QCoreApplication app(argc, argv);
    TestPageWriterDurability test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pagewriter_durability.moc"
