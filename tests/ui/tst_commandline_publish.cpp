// quillory --publish: the pages made and published without a window, to a folder and to
// OpenSSH's own server started by the test; the exit statuses; a host key not known yet is
// trusted only when --accept-new-host-key says so, and a changed one never. The program runs
// with a home folder of the test's, so its ~/.ssh is the test's too.

#include "Fixture.h"
#include "PublishFixture.h"
#include "SshServer.h"

#include "core/AlbumFile.h"
#include "ui/CommandLine.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Runs the built program with --publish as a child process, to a plain folder and over SSH to a
// server on this machine, and checks exit status, messages and the files that arrive. One server
// serves all tests, while init gives each test or data row a new work folder with an empty site
// and a home folder holding a client key. SaveAlbum writes the album with its destination, Run
// starts the program inside that work folder, and the tests then read the site directly. The
// server must be running before init, which asks it for the client key.
struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

}  // namespace

class TestCommandLinePublish : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void publishToAFolder();
    void exitStatuses_data();
    void exitStatuses();
    void hostKeys();

private:
    Outcome Run(const QStringList& arguments) const;
    // This method has the same name as the scope used for AlbumFile::Save. Before the two colons
    // C++ ignores functions, so both can be used side by side.
    QString AlbumFile() const { return m_work->filePath(QStringLiteral("album/a.quillory")); }
    QString Site() const { return m_work->filePath(QStringLiteral("site")); }
    QString SshFolder() const { return m_work->filePath(QStringLiteral("home/.ssh")); }
    // The album, saved with destination.
    bool SaveAlbum(const QString& destination);

    // Members are destroyed in reverse order, so the server goes before the folder it was started
    // in; keep this order of declaration.
    std::unique_ptr<QTemporaryDir> m_serverFolder;
    std::unique_ptr<SshServer> m_server;
    std::unique_ptr<QTemporaryDir> m_work;
};

void TestCommandLinePublish::initTestCase()
{
    m_serverFolder = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<SshServer>(m_serverFolder->path());
    // When this fails Qt Test runs none of the tests, so the server's own account of the problem
    // is the message worth showing.
    QVERIFY2(m_server->Start(), qPrintable(m_server->Problem()));
}

void TestCommandLinePublish::init()
{
    // The new folder is made before the old one is deleted, so known hosts, caches and sites of an
    // earlier test or row never carry over.
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(Site()));
    QVERIFY2(!m_server->AddClientAt(SshFolder()).isEmpty(), qPrintable(m_server->Problem()));
}

Outcome TestCommandLinePublish::Run(const QStringList& arguments) const
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Besides the display variables, the SSH agent goes so that only keys in the test's home
    // folder count, and the cache variable goes so that the cache falls under HOME, where
    // publishToAFolder looks for it.
    for (const QString& name : {u"DISPLAY"_qs, u"WAYLAND_DISPLAY"_qs, u"QT_QPA_PLATFORM"_qs, u"SSH_AUTH_SOCK"_qs, u"XDG_CACHE_HOME"_qs})
        environment.remove(name);
    environment.insert(QStringLiteral("HOME"), m_work->filePath(QStringLiteral("home")));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(m_work->path());
    program.start(QStringLiteral(QUILLORY_BINARY), arguments);
    Outcome outcome;
    // A minute is allowed here; a program that has not finished or did not start leaves the status
    // at -1.
    if (!program.waitForFinished(60000))
        return outcome;
    outcome.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
    outcome.out = QString::fromLocal8Bit(program.readAllStandardOutput());
    outcome.err = QString::fromLocal8Bit(program.readAllStandardError());
    return outcome;
}

bool TestCommandLinePublish::SaveAlbum(const QString& destination)
{
    // The album is made anew at each call, and its file lies in the same folder as the photos,
    // which lets publishToAFolder check that it is not sent along.
    Album album = PublishFixture::MakeAlbum(m_work->filePath(QStringLiteral("album")), {u"a.jpg"_qs, u"b.jpg"_qs});
    album.Destination = destination;
    return AlbumFile::Save(album, AlbumFile()).Ok;
}

void TestCommandLinePublish::publishToAFolder()
{
    QVERIFY(SaveAlbum(Site()));
    const Outcome first = Run({QStringLiteral("--publish"), AlbumFile()});
    QVERIFY2(first.status == 0, qPrintable(first.err));
    // One page, two photos and two thumbnails make the five files. The record of the publishing is
    // not in this count, which is why the site holds six paths below.
    QVERIFY2(first.out.contains(QStringLiteral("送ったファイル: 5")), qPrintable(first.out));
    // The pages, the photos and their thumbnails, the record; never the album file.
    const QStringList site = PublishFixture::Paths(Site());
    QVERIFY(site.contains(QStringLiteral("index.htm")));
    QVERIFY(site.contains(QStringLiteral("photos/a.jpg")));
    QVERIFY(site.contains(QStringLiteral(".quillory-publish.json")));
    QVERIFY(!site.contains(QStringLiteral("a.quillory")));
    QCOMPARE(site.size(), 6);
    // The digests of the files are kept in the user's cache, outside the album and the site.
    QVERIFY(!QDir(m_work->filePath(QStringLiteral("home/.cache"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // Nothing has changed since the first run, so the same command must succeed and send nothing.
    const Outcome second = Run({QStringLiteral("--publish"), AlbumFile()});
    QVERIFY2(second.status == 0, qPrintable(second.err));
    QVERIFY2(second.out.contains(QStringLiteral("送ったファイルはありません")), qPrintable(second.out));
}

void TestCommandLinePublish::exitStatuses_data()
{
    QTest::addColumn<QString>("destination");  // in the album file
    QTest::addColumn<QStringList>("arguments");  // after the album; "ALBUM" stands for it
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");

    QTest::newRow("--to a folder from the current one") << QString() << QStringList{u"--to"_qs, u"site"_qs} << 0 << QString();
    // The album's destination does not exist, so this row passes only if --to replaces it and not
    // merely adds to it.
    QTest::newRow("--to takes the place of the album's") << u"/nowhere/at/all"_qs << QStringList{u"--to"_qs, u"site"_qs} << 0
                                                         << QString();
    QTest::newRow("no destination") << QString() << QStringList() << CommandLine::NotPublished << u"--to"_qs;
    QTest::newRow("a folder that is not there") << QString() << QStringList{u"--to"_qs, u"missing"_qs} << CommandLine::NotPublished
                                                << u"公開先のフォルダーがありません"_qs;
    // The text looks like an address but is expected to end in the message for a missing folder,
    // the one that the row above looks for.
    QTest::newRow("an address that is no address") << QString() << QStringList{u"--to"_qs, u"sftp://host"_qs}
                                                   << CommandLine::NotPublished << u"フォルダーがありません"_qs;
    QTest::newRow("an album that cannot be read") << QString() << QStringList{u"BROKEN"_qs} << CommandLine::AlbumUnreadable
                                                  << QString();
    QTest::newRow("--to without --publish") << QString() << QStringList{u"WRITE"_qs, u"--to"_qs, u"site"_qs} << 64
                                            << u"--publish"_qs;
    QTest::newRow("--accept-new-host-key without --publish") << QString() << QStringList{u"WRITE"_qs, u"--accept-new-host-key"_qs}
                                                             << 64 << u"--publish"_qs;
    // The test puts --publish and the album in front, so the program is given both modes at once.
    QTest::newRow("--publish with --write") << QString() << QStringList{u"--write"_qs, u"ALBUM"_qs} << 64 << u"--write"_qs;
}

void TestCommandLinePublish::exitStatuses()
{
    QFETCH(QString, destination);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, said);
    QVERIFY(SaveAlbum(destination));
    QStringList command{QStringLiteral("--publish"), AlbumFile()};
    // BROKEN and WRITE are marks for the test and not arguments: the first spoils the album file,
    // the second starts the command with --write, and both are removed before the run.
    if (arguments.value(0) == u"BROKEN") {
        QVERIFY(Fixture::WriteFile(AlbumFile(), "{ not an album"));
        arguments.removeFirst();
    } else if (arguments.value(0) == u"WRITE") {
        command = {QStringLiteral("--write"), AlbumFile()};
        arguments.removeFirst();
    }
    // The path is known only once init has made the work folder, so the rows carry the word ALBUM
    // in its place.
    arguments.replaceInStrings(QStringLiteral("ALBUM"), AlbumFile());
    const Outcome outcome = Run(command + arguments);
    QVERIFY2(outcome.status == status, qPrintable(QString::number(outcome.status) + u' ' + outcome.err));
    QVERIFY2(outcome.err.contains(said), qPrintable(outcome.err));
    const bool published = QFileInfo::exists(QDir(Site()).filePath(QStringLiteral("index.htm")));
    // The page is on the site exactly when the status is 0; a refused command must not leave a
    // part of it there.
    QCOMPARE(published, status == 0);
}

void TestCommandLinePublish::hostKeys()
{
    // The server writes to the same disk, so what it received can be read from the site folder
    // without a connection.
    QVERIFY(SaveAlbum(m_server->Address(Site())));
    const QString knownHosts = QDir(SshFolder()).filePath(QStringLiteral("known_hosts"));

    // Not known yet: refused, with its fingerprint told; nothing sent, nothing remembered.
    const Outcome refused = Run({QStringLiteral("--publish"), AlbumFile()});
    QCOMPARE(refused.status, CommandLine::NotPublished);
    QVERIFY2(refused.err.contains(m_server->HostKeyFingerprint()), qPrintable(refused.err));
    QVERIFY2(refused.err.contains(QStringLiteral("--accept-new-host-key")), qPrintable(refused.err));
    // The three runs share one home folder and one site, so their order matters: this check and
    // the next hold only before the key is accepted.
    QCOMPARE(PublishFixture::Paths(Site()), QStringList());
    QVERIFY(!QFileInfo::exists(knownHosts));

    // Trusted when told: recorded in the home folder's known hosts, and published.
    const Outcome accepted = Run({QStringLiteral("--publish"), AlbumFile(), QStringLiteral("--accept-new-host-key")});
    // On failure the last 2000 characters of the server's log are shown too, as the cause may be
    // visible only on its side.
    QVERIFY2(accepted.status == 0, qPrintable(accepted.err + m_server->Log().right(2000)));
    // OpenSSH records a host on a port other than 22 as [host]:port, so a plain host name would
    // not match here.
    QVERIFY(Fixture::ReadFile(knownHosts).contains(QStringLiteral("[127.0.0.1]:%1").arg(m_server->Port()).toUtf8()));
    QVERIFY(QFileInfo::exists(QDir(Site()).filePath(QStringLiteral("index.htm"))));

    // A key that changed is refused even so.
    QVERIFY(m_server->TrustHostKey(SshFolder(), true));
    // This is the command that has just succeeded. It must fail now, because the option covers a
    // host with no recorded key and not one whose key differs from the record.
    const Outcome changed = Run({QStringLiteral("--publish"), AlbumFile(), QStringLiteral("--accept-new-host-key")});
    QCOMPARE(changed.status, CommandLine::NotPublished);
    QVERIFY2(changed.err.contains(QStringLiteral("以前に記録された鍵と違います")), qPrintable(changed.err));
}

QTEST_GUILESS_MAIN(TestCommandLinePublish)
#include "tst_commandline_publish.moc"
