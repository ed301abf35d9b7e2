// A publish to a destination whose disk is full: said as such, in one sentence, and nothing left
// there. The full disk is made by the fault injection library (tests/core/fault_injection): the
// writes of files in the destination's folder fail with ENOSPC and statvfs tells no free block,
// in this process for a folder of this machine, and in OpenSSH's server (started with the
// library preloaded) for SFTP.

#include "Fixture.h"
#include "PosixFiles.h"
#include "SshServer.h"
#include "publish_support.h"

#include "app/Publisher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestPublishDiskFull : public QObject {
    Q_OBJECT

private slots:
    void folderOfThisMachine();
    void sshServer();

private:
    // An album of two photos in work, to be published to work/site.
    Publish::Job JobFor(const QTemporaryDir& work, const QString& destination) const;
    QString Site(const QTemporaryDir& work) const { return QFileInfo(work.filePath(QStringLiteral("site"))).canonicalFilePath(); }
};

Publish::Job TestPublishDiskFull::JobFor(const QTemporaryDir& work, const QString& destination) const
{
    Publish::Job job;
    job.Source = PublishSupport::MakeAlbum(work.filePath(QStringLiteral("album")), {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    job.To = Publish::ParseDestination(destination).Value;
    job.CacheFolder = work.filePath(QStringLiteral("cache"));
    return job;
}

void TestPublishDiskFull::folderOfThisMachine()
{
    QTemporaryDir work;
    QVERIFY(QDir().mkpath(work.filePath(QStringLiteral("site"))));
    Publish::Job job = JobFor(work, Site(work));
    qputenv("QUILLORY_FAULT_FOLDER", QFile::encodeName(Site(work)));
    qputenv("QUILLORY_FAULT_FULL", "1");
    const Publish::JobOutcome result = Publish::Run(job, nullptr);
    for (const char* name : {"QUILLORY_FAULT_FOLDER", "QUILLORY_FAULT_FULL"})
        qunsetenv(name);
    QVERIFY(!result.Ok());
    QVERIFY2(result.ErrorMessage().contains(QStringLiteral("ディスクがいっぱいです")), qPrintable(result.ErrorMessage()));
    QVERIFY2(result.ErrorMessage().contains(QStringLiteral("公開先は何も変わっていません")), qPrintable(result.ErrorMessage()));
    QCOMPARE(PublishSupport::Paths(Site(work)), QStringList());
}

void TestPublishDiskFull::sshServer()
{
    QTemporaryDir work;
    QVERIFY(QDir().mkpath(work.filePath(QStringLiteral("site"))));
    QTemporaryDir serverFolder;
    SshServer server(serverFolder.path());
    server.SetEnvironment({QStringLiteral("LD_PRELOAD=" QUILLORY_FAULT_INJECTION_LIBRARY),
                           QStringLiteral("QUILLORY_FAULT_FOLDER=") + Site(work), QStringLiteral("QUILLORY_FAULT_FULL=1")});
    QVERIFY2(server.Start(), qPrintable(server.Problem()));
    const QString client = server.AddClient(QStringLiteral("publisher"));
    QVERIFY(server.TrustHostKey(client));
    Publish::Job job = JobFor(work, server.Address(Site(work)));
    job.Ssh.KeyFolder = client;
    job.Ssh.KnownHosts = QDir(client).filePath(QStringLiteral("known_hosts"));
    job.Ssh.GlobalKnownHosts = work.filePath(QStringLiteral("none"));
    job.Ssh.AgentSocket.clear();

    const Publish::JobOutcome result = Publish::Run(job, nullptr);
    QVERIFY(!result.Ok());
    QVERIFY2(result.ErrorMessage().contains(QStringLiteral("公開先のディスクがいっぱいです")),
             qPrintable(result.ErrorMessage() + server.Log().right(2000)));
    QVERIFY2(result.ErrorMessage().contains(QStringLiteral("127.0.0.1")), qPrintable(result.ErrorMessage()));
    QCOMPARE(PublishSupport::Paths(Site(work)), QStringList());
}

// Starts the test again with the fault injection library preloaded when it is not.
int main(int argc, char* argv[])
{
    if (!PosixFiles::RunWithPreloaded(QUILLORY_FAULT_INJECTION_LIBRARY, "quillory_fault_injection_loaded", argv))
        return 1;
    QCoreApplication app(argc, argv);
    TestPublishDiskFull test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_publish_diskfull.moc"
