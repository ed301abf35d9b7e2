// View: the page goes to xdg-open, as its one argument, started in the page's folder. A stand-in
// xdg-open first on PATH records each launch.

#include "modal_support.h"

#include "ScriptedDialogs.h"
#include "core/PathHelpers.h"
#include "platform/ShellLaunch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// Checks what Shell::OpenWithShell starts, by putting a script named xdg-open in front of the real
// one on PATH. The script writes its folder and arguments to a file in records_, and Launches
// reads those files back as Launch values. Since a launch runs in a process of its own, the tests
// wait with WaitForLaunches before they compare. init empties the records before each test, so the
// counts start from zero, and cleanup checks that nothing was shown to the user.
struct Launch {
    QString directory;
    QStringList arguments;
};

}  // namespace

class TestShellLaunch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void pageGoesToShellInItsFolder_data();
    void pageGoesToShellInItsFolder();
    void pathWithoutFolderOpensInApplicationDirectory();
    void onlyKindFourLaunches();
    void everyPressLaunchesAgain();
    void missingShellProgramShowsNothing();

private:
    QList<Launch> Launches() const;
    bool WaitForLaunches(int count) const;

    QTemporaryDir bin_;
    QTemporaryDir records_;
    QTemporaryDir pages_;
    QByteArray oldPath_;
    // Records whatever the launch would show the user.
    std::optional<ScriptedDialogs> dialogs_;
};

void TestShellLaunch::initTestCase()
{
    QVERIFY(bin_.isValid() && records_.isValid() && pages_.isValid());
    // Each launch writes its folder, its argument count and its arguments, one a line, and
    // renames the record into place only when it is complete.
    const QString script = QStringLiteral(
        "#!/bin/sh\n"
        "out='%1'/launch.$$\n"
        "{ pwd -P; echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$out.tmp\"\n"
        "mv \"$out.tmp\" \"$out.done\"\n").arg(records_.path());
    // The name must be exactly that of the program looked up. The script's "$$", its process id,
    // gives two launches separate records.
    QFile file(bin_.filePath(QStringLiteral("xdg-open")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(script.toUtf8());
    file.close();
    // Without the execute permission the search along PATH would pass over the script.
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    oldPath_ = qgetenv("PATH");
    // The old PATH stays behind the new folder, because the script itself needs mv.
    qputenv("PATH", QFile::encodeName(bin_.path()) + ':' + oldPath_);
}

void TestShellLaunch::init()
{
    dialogs_.emplace();
    // Unfinished .tmp records are removed along with the finished ones.
    QDir records(records_.path());
    for (const QString& name : records.entryList(QDir::Files))
        records.remove(name);
}

void TestShellLaunch::cleanup()
{
    // Nothing of the system's own is shown, whatever the launch did.
    QVERIFY(dialogs_->Prompts().isEmpty());
    dialogs_.reset();
    // Done after each test, so that the folder set by pathWithoutFolderOpensInApplicationDirectory
    // does not reach the next one.
    Paths::SetApplicationDirectoryForTesting(QString());
    QVERIFY(ModalSupport::NoWindowLeft());
}

void TestShellLaunch::cleanupTestCase()
{
    qputenv("PATH", oldPath_);
}

QList<Launch> TestShellLaunch::Launches() const
{
    QList<Launch> launches;
    const QDir records(records_.path());
    // Only renamed records count, so a half-written one is never read.
    for (const QString& name : records.entryList({QStringLiteral("*.done")}, QDir::Files)) {
        QFile file(records.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        if (lines.size() < 2)
            continue;
        Launch launch;
        launch.directory = lines.takeFirst();
        const int count = lines.takeFirst().toInt();
        // The final newline leaves an empty piece after the split: "/p", "1", "/p/a.htm", "".
        // Taking count pieces drops it, yet would keep an argument that is really empty.
        launch.arguments = lines.mid(0, count);
        launches.append(launch);
    }
    return launches;
}

bool TestShellLaunch::WaitForLaunches(int count) const
{
    // Polls for up to ten seconds. More launches than asked for also end the wait, so the callers
    // compare the exact number themselves.
    return QTest::qWaitFor([&] { return Launches().size() >= count; }, 10000);
}

void TestShellLaunch::pageGoesToShellInItsFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("writePage");

    QTest::newRow("plain names") << "album" << "index.htm" << true;
    QTest::newRow("blanks and Japanese") << "夏の 写真/第 1 集" << "ページ 一.htm" << true;
    QTest::newRow("shell characters are no shell syntax") << "a'b $(x)" << "p;q &r.htm" << true;
    QTest::newRow("missing page still launches") << "empty" << "Sample.htm" << false;
}

void TestShellLaunch::pageGoesToShellInItsFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, page);
    QFETCH(bool, writePage);

    QVERIFY(QDir(pages_.path()).mkpath(folder));
    const QString folderPath = QDir(pages_.path()).filePath(folder);
    const QString pagePath = QDir(folderPath).filePath(page);
    if (writePage) {
        QFile file(pagePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html></html>\r\n");
    }

    Shell::OpenWithShell(4, pagePath);

    QVERIFY(WaitForLaunches(1));
    const QList<Launch> launches = Launches();
    QCOMPARE(launches.size(), 1);
    QCOMPARE(launches.first().arguments, QStringList{pagePath});
    // The script reports its folder with pwd -P, which resolves symbolic links, so the expected
    // path has to be resolved too.
    QCOMPARE(launches.first().directory, QDir(folderPath).canonicalPath());
}

void TestShellLaunch::pathWithoutFolderOpensInApplicationDirectory()
{
    QTemporaryDir application;
    QVERIFY(application.isValid());
    Paths::SetApplicationDirectoryForTesting(application.path());

    Shell::OpenWithShell(4, QStringLiteral("Sample.htm"));

    QVERIFY(WaitForLaunches(1));
    const QList<Launch> launches = Launches();
    QCOMPARE(launches.size(), 1);
    // The bare name is passed on as it is; only the working folder makes it lead to the
    // application's directory.
    QCOMPARE(launches.first().arguments, QStringList{QStringLiteral("Sample.htm")});
    QCOMPARE(launches.first().directory, QDir(application.path()).canonicalPath());
}

void TestShellLaunch::onlyKindFourLaunches()
{
    const QString page = pages_.filePath(QStringLiteral("index.htm"));
    // The neighbours 3 and 5 and the negative -4 would expose a range check or a lost sign.
    for (const qint16 kind : {qint16(0), qint16(1), qint16(3), qint16(5), qint16(-1), qint16(-4)})
        Shell::OpenWithShell(kind, page);
    // The one launch that is expected gives the test something to wait for; a stray one would
    // raise the count to 2.
    Shell::OpenWithShell(4, page);

    QVERIFY(WaitForLaunches(1));
    QTest::qWait(300);  // room for any stray launch of the other kinds to turn up
    QCOMPARE(Launches().size(), 1);
}

void TestShellLaunch::everyPressLaunchesAgain()
{
    const QString page = pages_.filePath(QStringLiteral("index.htm"));
    // The second call does not wait for the first, so a launch still under way must not swallow
    // it.
    Shell::OpenWithShell(4, page);
    Shell::OpenWithShell(4, page);

    QVERIFY(WaitForLaunches(2));
    const QList<Launch> launches = Launches();
    QCOMPARE(launches.size(), 2);
    for (const Launch& launch : launches)
        QCOMPARE(launch.arguments, QStringList{page});
}

void TestShellLaunch::missingShellProgramShowsNothing()
{
    QTemporaryDir emptyBin;
    QVERIFY(emptyBin.isValid());
    const QByteArray path = qgetenv("PATH");
    // PATH is replaced here and not extended, so neither the script nor an installed xdg-open can
    // be found.
    qputenv("PATH", QFile::encodeName(emptyBin.path()));
    Shell::OpenWithShell(4, pages_.filePath(QStringLiteral("index.htm")));
    // A page in a folder that does not exist cannot even be started in it.
    Shell::OpenWithShell(4, pages_.filePath(QStringLiteral("no folder/index.htm")));
    // Restored before the first check, since a failing check returns at once and would leave later
    // tests with the empty folder.
    qputenv("PATH", path);

    QTest::qWait(200);
    QCOMPARE(Launches().size(), 0);
}

QTEST_MAIN(TestShellLaunch)
#include "tst_shelllaunch.moc"
