// Where a new album's page starts: beside the program run from a folder of the user's, and in
// the Pictures folder (or home) for an installed program, whose folder is the system's.

#include "core/PathHelpers.h"
#include "core/StartFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// Checks which paths count as system folders and in which folder a new page starts. Each data
// function fills a table, and the test of the matching name runs once per row. The first test
// passes plain paths that it does not create. The second depends on the disk, so it makes a
// temporary folder and has Paths take a folder chosen by the row as the program's own. That
// setting outlives the test function, so cleanup replaces it after each row.
class TestStartFolder : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each row, even a failed or skipped one, so the next row does not
    // start with a folder that was deleted with its QTemporaryDir.
    void cleanup() { Paths::SetApplicationDirectoryForTesting(QString()); }
    void systemFolders_data();
    void systemFolders();
    void startPageFolder_data();
    void startPageFolder();
};

void TestStartFolder::systemFolders_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("system");
    QTest::newRow("the installed program's") << "/usr/bin" << true;
    QTest::newRow("a local install") << "/usr/local/bin" << true;
    QTest::newRow("an add-on package") << "/opt/quillory/bin" << true;
    QTest::newRow("a sandboxed install") << "/app/bin" << true;
    QTest::newRow("the root of the system folders") << "/usr" << true;
    QTest::newRow("a build folder") << "/home/u/src/quillory/build" << false;
    // Catches a comparison of bare prefixes: "/usrdata" begins with "/usr" but is not inside it.
    QTest::newRow("a folder whose name starts alike") << "/usrdata/bin" << false;
    QTest::newRow("a folder under /tmp") << "/tmp/quillory" << false;
}

void TestStartFolder::systemFolders()
{
    QFETCH(QString, folder);
    QFETCH(bool, system);
    QCOMPARE(Paths::IsSystemFolder(folder), system);
}

void TestStartFolder::startPageFolder_data()
{
    QTest::addColumn<QString>("program");  // "temporary": a new folder of the user's
    QTest::addColumn<bool>("besideProgram");
    QTest::newRow("run from its build folder") << "temporary" << true;
    QTest::newRow("installed in /usr/bin") << "/usr/bin" << false;
    QTest::newRow("a folder that is not there") << "temporary/gone" << false;
    QTest::newRow("a folder the user may not write") << "read-only" << false;
}

void TestStartFolder::startPageFolder()
{
    QFETCH(QString, program);
    QFETCH(bool, besideProgram);
    QTemporaryDir dir;
    QString folder = program;
    // "temporary" has nine letters, so mid(9) keeps what follows: "temporary/gone" becomes the new
    // folder's path plus "/gone", which is never created.
    if (program.startsWith(QLatin1String("temporary")))
        folder = dir.path() + program.mid(9);
    if (program == QLatin1String("read-only")) {
        // Permission bits do not stop root from writing, so the locked folder would prove nothing.
        if (::geteuid() == 0)
            QSKIP("root may write into any folder");
        folder = dir.path() + QStringLiteral("/locked");
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    Paths::SetApplicationDirectoryForTesting(QDir::toNativeSeparators(folder));
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Worked out from the machine's own folders, so the test also passes where there is no
    // Pictures folder.
    const QString elsewhere = QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
    QCOMPARE(QDir::fromNativeSeparators(Paths::StartPageFolder()),
             besideProgram ? folder : QDir::fromNativeSeparators(elsewhere));
}

QTEST_GUILESS_MAIN(TestStartFolder)
#include "tst_startfolder.moc"
