// Publishing an album, end to end: the pages made, the files they use sent, only what changed,
// to a folder of this machine and to OpenSSH's own server on 127.0.0.1 (sshd started by the test
// with keys made for it, and stopped at the end). The destination's folder is looked at on the
// disk directly after each publish, whichever way the files went there.

#include "Fixture.h"
#include "SshServer.h"
#include "publish_support.h"

#include "app/PublishFiles.h"
#include "app/PublishRecord.h"
#include "app/Publisher.h"
#include "core/PageTargets.h"
#include "core/PageWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace PublishSupport;

namespace {

// The destination a data row publishes to. JobFor turns it into either the plain path of the site
// folder or the server's address for that same folder, so one set of checks on the disk serves
// both.
enum class Kind { Folder, Sftp };

}  // namespace

// addColumn and QFETCH carry the value through Qt's meta-type system, which has to know the enum.
// The macro must stand at global scope, so it comes after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Kind)

class TestPublish : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these four by their names: the first two run once around the whole class, init
    // and cleanup around every data row. The folder row and the sftp row of one test therefore
    // share no album, site or cache.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // A slot ending in _data is not a test itself: Qt Test calls it to fill the rows for the slot
    // of the same name without the ending.
    void firstPublish_data();
    void firstPublish();
    void secondPublishSendsNothing_data();
    void secondPublishSendsNothing();
    void changedCommentSendsOnePage_data();
    void changedCommentSendsOnePage();
    void removedPhotoRemovesItsFilesOnly_data();
    void removedPhotoRemovesItsFilesOnly();
    void namesThatNeedEscapes_data();
    void namesThatNeedEscapes();
    void fileOfSomeoneElseStopsIt_data();
    void fileOfSomeoneElseStopsIt();
    void stoppedInTheMiddleIsFinishedNextTime_data();
    void stoppedInTheMiddleIsFinishedNextTime();
    void leftoversOfAStoppedReplacement_data();
    void leftoversOfAStoppedReplacement();
    void fileChangedThereIsKept_data();
    void fileChangedThereIsKept();
    void referencesOutsideThePagesFolder_data();
    void referencesOutsideThePagesFolder();

    void unknownHostKeyIsAsked();
    void changedHostKeyIsRefused();
    void wrongPasswordFailsClearly_data();
    void wrongPasswordFailsClearly();
    void keyWithPassphrase_data();
    void keyWithPassphrase();
    void serverNotThere();

private:
    // One test's album, its page folder and its destination.
    Publish::Job JobFor(Kind kind, const QStringList& photos);
    // The same job can be given again, edited or not, which is how the tests play the next publish
    // of the same album. A Progress is needed only by a test that cancels.
    Publish::JobOutcome Publish(Publish::Job& job, const Publish::Hooks& hooks = {}, Publish::Progress* progress = nullptr);
    // The record at the site, read back.
    Publish::Record SiteRecord() const;
    // Both paths lie in m_work, so they are valid only between init and cleanup and differ from
    // row to row.
    QString Album() const { return m_work->filePath(QStringLiteral("album")); }
    QString Site() const { return m_work->filePath(QStringLiteral("site")); }
    static void AddKinds();

    // Declared before m_server so that it is destroyed after it: the server's files must outlive
    // the running server.
    std::unique_ptr<QTemporaryDir> m_serverFolder;
    std::unique_ptr<SshServer> m_server;
    // Key folder of the client that JobFor uses by default. It is shared by the tests for the
    // whole run, unlike m_work, so a change to its known_hosts would reach later tests if init did
    // not trust the server's key again.
    QString m_client;
    std::unique_ptr<QTemporaryDir> m_work;
    // Answers the questions a publish asks and keeps a list of them in Calls. The list grows over
    // all publishes of one test, so the counts compared below are totals.
    ScriptedQuestions m_questions;
};

void TestPublish::initTestCase()
{
    m_serverFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_serverFolder->isValid());
    m_server = std::make_unique<SshServer>(m_serverFolder->path());
    // A failure in initTestCase makes Qt Test skip the tests themselves, so no test has to cope
    // with a server that never started.
    QVERIFY2(m_server->Start(), qPrintable(m_server->Problem()));
    m_client = m_server->AddClient(QStringLiteral("publisher"));
    QVERIFY2(!m_client.isEmpty(), qPrintable(m_server->Problem()));
    // With the host key known beforehand, a publish through the default client has no reason to
    // ask about it; the tests of that question use another client or another key.
    QVERIFY(m_server->TrustHostKey(m_client));
}

void TestPublish::cleanupTestCase()
{
    // Done here and not left to the destructor, so sshd is stopped while its folder still exists.
    m_server.reset();
}

void TestPublish::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
    // Only the site folder is made here, and it starts empty; several tests rely on that when they
    // expect no paths there after a refused publish. The album comes from MakeAlbum in JobFor.
    QVERIFY(QDir().mkpath(Site()));
    // A fresh object drops the answers and the recorded calls of the test before.
    m_questions = ScriptedQuestions();
    // A test that stopped the server leaves it to the next to start again.
    QVERIFY2(m_server->Start(), qPrintable(m_server->Problem()));
    // Needed after changedHostKeyIsRefused, which leaves another key for this host with the shared
    // client.
    QVERIFY(m_server->TrustHostKey(m_client));
}

void TestPublish::cleanup()
{
    // The server's log is shown only for a failed test, and only its last 3000 characters, where
    // the failed connection is most likely to be found.
    if (QTest::currentTestFailed())
        qInfo().noquote() << "sshd:" << m_server->Log().right(3000);
    m_work.reset();
}

void TestPublish::AddKinds()
{
    // The column name has to match the variable in QFETCH(Kind, kind); Qt Test looks the value up
    // by that text while running.
    QTest::addColumn<Kind>("kind");
    QTest::newRow("folder") << Kind::Folder;
    QTest::newRow("sftp") << Kind::Sftp;
}

// Makes the album on the disk and a job that depends on nothing of the user's own SSH setup. Tests
// change the returned job before publishing, mostly its images, its settings or the client's
// folder.
Publish::Job TestPublish::JobFor(Kind kind, const QStringList& photos)
{
    Publish::Job job;
    job.Source = MakeAlbum(Album(), photos);
    // Both kinds end in the same folder of this machine; only the way there differs.
    const QString address = kind == Kind::Sftp ? m_server->Address(Site()) : Site();
    const Publish::ParsedDestination parsed = Publish::ParseDestination(address);
    job.To = parsed.Value;
    // The address as written stays with the album, while the parsed form in To is what
    // serverNotThere later changes on its own.
    job.Source.Destination = address;
    job.Ssh.KeyFolder = m_client;
    job.Ssh.KnownHosts = QDir(m_client).filePath(QStringLiteral("known_hosts"));
    // No test creates this file, so the host keys known to the machine as a whole cannot answer in
    // place of the client's own known_hosts.
    job.Ssh.GlobalKnownHosts = m_work->filePath(QStringLiteral("no_global_known_hosts"));
    // Without an agent socket, the keys held by an SSH agent of whoever runs the tests stay out of
    // the login. Otherwise such a key could spoil the counts of password and passphrase questions.
    job.Ssh.AgentSocket.clear();
    job.Ssh.TimeoutSeconds = 10;
    // Inside m_work: the publishes of one test share the cache, and the next row starts without
    // one.
    job.CacheFolder = m_work->filePath(QStringLiteral("cache"));
    return job;
}

Publish::JobOutcome TestPublish::Publish(Publish::Job& job, const Publish::Hooks& hooks, Publish::Progress* progress)
{
    return Publish::Run(job, &m_questions, progress, hooks);
}

Publish::Record TestPublish::SiteRecord() const
{
    // Read from the disk even when the files went by SFTP, so the check does not lean on the
    // transfer code it is testing.
    const Publish::ParsedRecord parsed = Publish::ParseRecord(Fixture::ReadFile(QDir(Site()).filePath(Publish::RecordName)));
    return parsed.Value;
}

// ---- both kinds ------------------------------------------------------------------------------

void TestPublish::firstPublish_data()
{
    AddKinds();
}

void TestPublish::firstPublish()
{
    QFETCH(Kind, kind);
    Publish::Job job = JobFor(kind, {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
    const Publish::JobOutcome result = Publish(job);
    QVERIFY2(result.Ok(), qPrintable(result.ErrorMessage()));

    // The site holds the page, the photos and their thumbnails as the album's folder has them,
    // and the record; nothing else (the album's own file, the cache) and no file on its way.
    const QMap<QString, QByteArray> local = Tree(Album());
    // Both trees are read after the publish, because the publish itself writes the page and the
    // thumbnails into the album's folder first.
    const QMap<QString, QByteArray> site = Tree(Site());
    QStringList expected = local.keys();
    expected << Publish::RecordName;
    // The keys of a QMap come out sorted, and the record's name was added at the end, so the lists
    // match only after sorting.
    expected.sort();
    QCOMPARE(site.keys(), expected);
    for (auto it = local.begin(); it != local.end(); ++it)
        QVERIFY2(site.value(it.key()) == it.value(), qPrintable(it.key()));
    // The record is not counted as sent, although the site holds one file more than the album.
    QCOMPARE(result.Published.Sent, int(local.size()));
    QVERIFY(Leftovers(Site()).isEmpty());

    const Publish::Record record = SiteRecord();
    // Complete is true only after a publish that reached its end;
    // stoppedInTheMiddleIsFinishedNextTime shows the other case.
    QVERIFY(record.Complete);
    QCOMPARE(int(record.Files.size()), int(local.size()));
    // Size and hash are worked out anew from the album's files, so the record has to describe the
    // real contents and not merely list the names.
    for (const Publish::RecordedFile& file : record.Files) {
        QCOMPARE(file.Size, qint64(local.value(file.Path).size()));
        QCOMPARE(file.Sha256, QCryptographicHash::hash(local.value(file.Path), QCryptographicHash::Sha256));
    }
    // The order is compared too, so the record has to list the folders sorted.
    QCOMPARE(record.Folders, QStringList({QStringLiteral("index_thumbs"), QStringLiteral("photos")}));
}

void TestPublish::secondPublishSendsNothing_data()
{
    AddKinds();
}

void TestPublish::secondPublishSendsNothing()
{
    QFETCH(Kind, kind);
    Publish::Job job = JobFor(kind, {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    QVERIFY(Publish(job).Ok());
    const QMap<QString, QByteArray> before = Tree(Site());
    const QDateTime recordTime = QFileInfo(QDir(Site()).filePath(Publish::RecordName)).lastModified();
    // Gives the clock time to move on, so that a record written again would show a different
    // modification time below.
    QTest::qWait(20);

    const Publish::JobOutcome again = Publish(job);
    QVERIFY2(again.Ok(), qPrintable(again.ErrorMessage()));
    QCOMPARE(again.Published.Sent, 0);
    QCOMPARE(again.Published.Removed, 0);
    // The tree includes the record, which is not counted among the unchanged files, hence one
    // less.
    QCOMPARE(again.Published.Unchanged, int(before.size()) - 1);
    QCOMPARE(Tree(Site()), before);
    // Not even the record is written again.
    QCOMPARE(QFileInfo(QDir(Site()).filePath(Publish::RecordName)).lastModified(), recordTime);
}

void TestPublish::changedCommentSendsOnePage_data()
{
    AddKinds();
}

void TestPublish::changedCommentSendsOnePage()
{
    QFETCH(Kind, kind);
    Publish::Job job = JobFor(kind, {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    QVERIFY(Publish(job).Ok());
    const QMap<QString, QByteArray> before = Tree(Site());

    // The photo itself stays the same, so only the page has to change. The text also brings
    // non-ASCII characters and markup into the page.
    job.Source.Images[1].Comment = QStringLiteral("夕方の <b>港</b>");
    const Publish::JobOutcome result = Publish(job);
    QVERIFY2(result.Ok(), qPrintable(result.ErrorMessage()));
    // Only the page counts. The record changes as well, since it holds the page's size and hash,
    // and for that reason the loop below leaves it out of the comparison.
    QCOMPARE(result.Published.Sent, 1);
    const QMap<QString, QByteArray> after = Tree(Site());
    QCOMPARE(after.keys(), before.keys());
    for (const QString& path : after.keys()) {
        if (path == u"index.htm")
            QCOMPARE(after.value(path), Fixture::ReadFile(QDir(Album()).filePath(path)));
        else if (path != Publish::RecordName)
            QVERIFY2(after.value(path) == before.value(path), qPrintable(path + QStringLiteral(" changed")));
    }
    // Without this, a page that was never made again would pass the loop, as the site and the
    // album would still agree.
    QVERIFY(after.value(QStringLiteral("index.htm")) != before.value(QStringLiteral("index.htm")));
}

void TestPublish::removedPhotoRemovesItsFilesOnly_data()
{
    AddKinds();
}

void TestPublish::removedPhotoRemovesItsFilesOnly()
{
    QFETCH(Kind, kind);
    Publish::Job job = JobFor(kind, {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
    QVERIFY(Publish(job).Ok());
    // Files the site's owner keeps beside the album, also in the album's folders.
    QVERIFY(Fixture::WriteFile(QDir(Site()).filePath(QStringLiteral("notes.txt")), "mine"));
    // This file lies in a folder the publish made itself, so clearing whole folders would be
    // caught, not just deleting at the top level.
    QVERIFY(Fixture::WriteFile(QDir(Site()).filePath(QStringLiteral("photos/keep.jpg")), "mine too"));
    const QStringList thumbsBefore = QDir(QDir(Site()).filePath(QStringLiteral("index_thumbs"))).entryList(QDir::Files);
    // Thumbnails are counted and not named, so the test does not depend on how their files are
    // called: three before, two after.
    QCOMPARE(thumbsBefore.size(), 3);

    // Only the album's list loses the photo; the file photos/b.jpg stays on the disk, which
    // matters for the expected paths below.
    job.Source.Images.RemoveAt(1);  // b.jpg
    const Publish::JobOutcome result = Publish(job);
    QVERIFY2(result.Ok(), qPrintable(result.ErrorMessage()));
    QCOMPARE(result.Published.Removed, 2);  // the photo and its thumbnail
    QVERIFY(!QFileInfo::exists(QDir(Site()).filePath(QStringLiteral("photos/b.jpg"))));
    QCOMPARE(QDir(QDir(Site()).filePath(QStringLiteral("index_thumbs"))).entryList(QDir::Files).size(), 2);
    QCOMPARE(Fixture::ReadFile(QDir(Site()).filePath(QStringLiteral("notes.txt"))), QByteArray("mine"));
    QCOMPARE(Fixture::ReadFile(QDir(Site()).filePath(QStringLiteral("photos/keep.jpg"))), QByteArray("mine too"));
    // The site is the album's folder, its own files and the record.
    QStringList expected = Paths(Album());
    expected << Publish::RecordName << QStringLiteral("notes.txt") << QStringLiteral("photos/keep.jpg");
    // Only the photo is taken out of the list, not its thumbnail. The comparison therefore also
    // requires that the thumbnail has gone from the album's own index_thumbs folder.
    expected.removeAll(QStringLiteral("photos/b.jpg"));  // still beside the album, no longer in it
    expected.sort();
    QCOMPARE(Paths(Site()), expected);
}

void TestPublish::namesThatNeedEscapes_data()
{
    AddKinds();
}

void TestPublish::namesThatNeedEscapes()
{
    QFETCH(Kind, kind);
    // Each name breaks a reference written without escapes: a space, non-ASCII letters, a # that
    // would start a fragment, and a % that would start an escape.
    const QStringList names{QStringLiteral("a b.jpg"), QStringLiteral("写真 夏.jpg"), QStringLiteral("#1.jpg"),
                            QStringLiteral("100%.jpg")};
    Publish::Job job = JobFor(kind, names);
    // Without thumbnails, the page refers to the photos by their own names.
    job.Source.Settings.MakeThumbnails = false;
    const Publish::JobOutcome result = Publish(job);
    QVERIFY2(result.Ok(), qPrintable(result.ErrorMessage()));
    for (const QString& name : names)
        QVERIFY2(QFileInfo(QDir(Site()).filePath(QStringLiteral("photos/") + name)).isFile(), qPrintable(name));
    // Every reference of the published page leads to a file of the site, as a browser reads it.
    const QByteArray page = Fixture::ReadFile(QDir(Site()).filePath(QStringLiteral("index.htm")));
    int files = 0;
    // Written is the text as it stands in the page, Path the decoded form that can be looked up on
    // the disk.
    for (const Publish::Reference& reference : Publish::PageReferences(Publish::PageText(page))) {
        QVERIFY2(reference.Type == Publish::Reference::Kind::Relative, qPrintable(reference.Written));
        QVERIFY2(QFileInfo(QDir(Site()).filePath(reference.Path)).isFile(), qPrintable(reference.Written));
        ++files;
    }
    // Four names give 8 references. The count also keeps the loop from passing on a page where no
    // references were found.
    QCOMPARE(files, 2 * int(names.size()));  // each cell's link and picture
}

void TestPublish::fileOfSomeoneElseStopsIt_data()
{
    AddKinds();
}

void TestPublish::fileOfSomeoneElseStopsIt()
{
    QFETCH(Kind, kind);
    Publish::Job job = JobFor(kind, {QStringLiteral("a.jpg")});
    // There is no record at this site, so nothing marks this index.htm as a page published
    // earlier.
    QVERIFY(Fixture::WriteFile(QDir(Site()).filePath(QStringLiteral("index.htm")), "<html>the site's own home page</html>"));
    // Made beforehand and empty, so that the last check has a folder to look into for files sent
    // before the refusal.
    QVERIFY(QDir().mkpath(QDir(Site()).filePath(QStringLiteral("photos"))));
    const QMap<QString, QByteArray> before = Tree(Site());

    const Publish::JobOutcome result = Publish(job);
    QVERIFY(!result.Ok());
    QVERIFY(!result.Published.Published);
    QVERIFY2(result.ErrorMessage().contains(QStringLiteral("index.htm")), qPrintable(result.ErrorMessage()));
    QVERIFY2(result.ErrorMessage().contains(QStringLiteral("何も送っていません")), qPrintable(result.ErrorMessage()));
    QCOMPARE(Tree(Site()), before);
    // Hidden is included so that a partly sent file with a leading dot would be noticed too.
    QCOMPARE(QDir(QDir(Site()).filePath(QStringLiteral("photos"))).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestPublish::stoppedInTheMiddleIsFinishedNextTime_data()
{
    AddKinds();
}

void TestPublish::stoppedInTheMiddleIsFinishedNextTime()
{
    QFETCH(Kind, kind);
    Publish::Job job = JobFor(kind, {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    QVERIFY(Publish(job).Ok());
    const QMap<QString, QByteArray> first = Tree(Site());

    // A new photo, a changed one and a changed comment: new files, a replaced file and the page.
    const QString added = QDir(Album()).filePath(QStringLiteral("photos/c.jpg"));
    QVERIFY(QFile::copy(QDir(Album()).filePath(QStringLiteral("photos/a.jpg")), added));
    job.Source.Images.Append({added, QStringLiteral("c")});
    job.Source.Images[0].Comment = QStringLiteral("changed");
    QByteArray changed = Fixture::ReadFile(QDir(Album()).filePath(QStringLiteral("photos/b.jpg")));
    // The added bytes change both the size and the hash, and the result is kept in changed to
    // recognise the new file at the site later.
    changed.append("tail");
    QVERIFY(Fixture::WriteFile(QDir(Album()).filePath(QStringLiteral("photos/b.jpg")), changed));

    // Stopped once the first file has taken its name: cancelled, or the server switched off.
    Publish::Progress progress;
    int placed = 0;
    Publish::Hooks stop;
    // Called from inside the running publish after a file has its final name. The counter makes it
    // act once; later calls do nothing.
    stop.AfterFile = [&](const QString&) {
        if (++placed == 1) {
            if (kind == Kind::Sftp)
                m_server->Stop();
            else
                progress.Cancel = true;
        }
    };
    const Publish::JobOutcome stopped = Publish(job, stop, &progress);
    QVERIFY(!stopped.Ok());
    if (kind == Kind::Sftp) {
        // The two ways of stopping are reported differently: a lost connection is an error with
        // its own message, a cancel sets the Cancelled flag. Both must say that the page is still
        // the earlier one.
        QVERIFY2(stopped.ErrorMessage().contains(QStringLiteral("接続が切れました")), qPrintable(stopped.ErrorMessage()));
    } else {
        QVERIFY(stopped.Published.Cancelled);
    }
    QVERIFY2(stopped.ErrorMessage().contains(QStringLiteral("ページは以前のまま")), qPrintable(stopped.ErrorMessage()));
    // The earlier page stands, and so does every file it uses, each whole.
    const QMap<QString, QByteArray> middle = Tree(Site());
    QCOMPARE(middle.value(QStringLiteral("index.htm")), first.value(QStringLiteral("index.htm")));
    for (const Publish::Reference& reference :
         Publish::PageReferences(Publish::PageText(middle.value(QStringLiteral("index.htm"))))) {
        // The tree's keys are plain relative paths, so a reference is brought to the same form
        // before it is looked up.
        const QString path = QDir::cleanPath(reference.Path);
        QVERIFY2(middle.contains(path), qPrintable(path));
        if (path != u"photos/b.jpg")  // replaced whole by its new content, or not yet
            QCOMPARE(middle.value(path), first.value(path));
        else
            QVERIFY(middle.value(path) == first.value(path) || middle.value(path) == changed);
    }
    // The first publish left a complete record, so it was rewritten as incomplete before the stop.
    // That is what tells the next publish that files may be there which the page does not use yet.
    QCOMPARE(SiteRecord().Complete, false);

    // The job still holds the address from before the stop, so the server has to come back on the
    // same port.
    if (kind == Kind::Sftp)
        QVERIFY2(m_server->Start(), qPrintable(m_server->Problem()));
    // Run without the hook and the Progress, whose Cancel is still set in the folder row.
    const Publish::JobOutcome finished = Publish(job);
    QVERIFY2(finished.Ok(), qPrintable(finished.ErrorMessage()));
    const QMap<QString, QByteArray> local = Tree(Album());
    const QMap<QString, QByteArray> site = Tree(Site());
    for (auto it = local.begin(); it != local.end(); ++it)
        QVERIFY2(site.value(it.key()) == it.value(), qPrintable(it.key()));
    // One more than the album, for the record: nothing of the stopped publish may stay behind.
    QCOMPARE(site.size(), local.size() + 1);
    QVERIFY(Leftovers(Site()).isEmpty());
    QVERIFY(SiteRecord().Complete);
}

void TestPublish::leftoversOfAStoppedReplacement_data()
{
    AddKinds();
}

void TestPublish::leftoversOfAStoppedReplacement()
{
    QFETCH(Kind, kind);
    Publish::Job job = JobFor(kind, {QStringLiteral("a.jpg")});
    QVERIFY(Publish(job).Ok());
    const QMap<QString, QByteArray> published = Tree(Site());
    // What a publish stopped half way leaves: the page set aside for its replacement (and not
    // back yet), and a photo on its way.
    QDir site(Site());
    // The numbers given to AsideName and SendingName stand in for those of an earlier run. The
    // next publish has to recognise such names whatever number they carry.
    QVERIFY(site.rename(QStringLiteral("index.htm"), Publish::AsideName(QStringLiteral("index.htm"), 0x0123abcd)));
    QVERIFY(Fixture::WriteFile(site.filePath(QStringLiteral("photos/") + Publish::SendingName(QStringLiteral("z.jpg"), 0xfeed0001)),
                               "half a pho"));
    // Makes sure that both names made above really count as leftovers; otherwise the test would
    // prove nothing.
    QCOMPARE(Leftovers(Site()).size(), 2);

    const Publish::JobOutcome result = Publish(job);
    QVERIFY2(result.Ok(), qPrintable(result.ErrorMessage()));
    QCOMPARE(result.Published.Sent, 0);  // the page was back in its place before anything was compared
    // Equal trees mean that the page is back under its own name, the half photo is gone and the
    // record reads as before.
    QCOMPARE(Tree(Site()), published);
}

void TestPublish::fileChangedThereIsKept_data()
{
    AddKinds();
}

void TestPublish::fileChangedThereIsKept()
{
    QFETCH(Kind, kind);
    Publish::Job job = JobFor(kind, {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    QVERIFY(Publish(job).Ok());
    // The site's owner edits a published photo there; the album then drops it.
    QVERIFY(Fixture::WriteFile(QDir(Site()).filePath(QStringLiteral("photos/b.jpg")), "edited on the server"));
    job.Source.Images.RemoveAt(1);
    const Publish::JobOutcome result = Publish(job);
    QVERIFY2(result.Ok(), qPrintable(result.ErrorMessage()));
    QCOMPARE(result.Published.ChangedThere, QStringList{QStringLiteral("photos/b.jpg")});
    // In removedPhotoRemovesItsFilesOnly the same step removes 2 files; here the photo is kept, so
    // only 1 goes.
    QCOMPARE(result.Published.Removed, 1);  // its thumbnail, still as published
    QCOMPARE(Fixture::ReadFile(QDir(Site()).filePath(QStringLiteral("photos/b.jpg"))), QByteArray("edited on the server"));
    // Keeping the file is no error: the publish succeeds, and the notice is where the user learns
    // of it.
    QVERIFY(result.Notice().contains(QStringLiteral("photos/b.jpg")));
    // No longer the program's: the record lets it go.
    for (const Publish::RecordedFile& file : SiteRecord().Files)
        QVERIFY(file.Path != u"photos/b.jpg");
}

void TestPublish::referencesOutsideThePagesFolder_data()
{
    // The columns are made here and not by AddKinds, as each row also needs a photo's place and
    // the text the message must name.
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("photo");
    QTest::addColumn<QString>("named");
    QTest::newRow("folder: a photo beside the page's folder") << Kind::Folder << QStringLiteral("../elsewhere/x.jpg")
                                                               << QStringLiteral("../elsewhere/x.jpg");
    QTest::newRow("sftp: a photo beside the page's folder") << Kind::Sftp << QStringLiteral("../elsewhere/x.jpg")
                                                             << QStringLiteral("../elsewhere/x.jpg");
    QTest::newRow("folder: a photo in a hidden folder") << Kind::Folder << QStringLiteral(".private/x.jpg")
                                                         << QStringLiteral(".private/x.jpg");
}

void TestPublish::referencesOutsideThePagesFolder()
{
    QFETCH(Kind, kind);
    QFETCH(QString, photo);
    QFETCH(QString, named);
    Publish::Job job = JobFor(kind, {QStringLiteral("a.jpg")});
    // With thumbnails off the page refers to the photo itself, so its place matters in the picture
    // as well as in the link.
    job.Source.Settings.MakeThumbnails = false;
    // For ../elsewhere/x.jpg this gives the folder elsewhere beside the album, still inside
    // m_work, so cleanup removes it too.
    const QString path = QDir::cleanPath(QDir(Album()).filePath(photo));
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QVERIFY(QFile::copy(QDir(Album()).filePath(QStringLiteral("photos/a.jpg")), path));
    job.Source.Images.Append({path, QStringLiteral("x")});

    const Publish::JobOutcome result = Publish(job);
    QVERIFY(!result.Ok());
    QVERIFY2(result.ErrorMessage().contains(named), qPrintable(result.ErrorMessage()));
    // Not even a.jpg, which is in its proper place, was sent: the references are checked before
    // the first file goes out.
    QCOMPARE(Paths(Site()), QStringList());
}

// ---- SSH only ---------------------------------------------------------------------------------

void TestPublish::unknownHostKeyIsAsked()
{
    Publish::Job job = JobFor(Kind::Sftp, {QStringLiteral("a.jpg")});
    // A client whose key the server takes but which has not been told the host key, so the only
    // open question is whether to trust the server.
    const QString client = m_server->AddClient(QStringLiteral("newcomer"));
    QVERIFY(!client.isEmpty());
    job.Ssh.KeyFolder = client;
    job.Ssh.KnownHosts = QDir(client).filePath(QStringLiteral("known_hosts"));

    // Not trusted: nothing sent, nothing remembered.
    m_questions.TrustAnswer = false;
    const Publish::JobOutcome declined = Publish(job);
    QVERIFY(!declined.Ok());
    QCOMPARE(m_questions.Calls.size(), 1);
    QCOMPARE(m_questions.Calls.at(0).What, QStringLiteral("host key"));
    // Brackets and port are the form OpenSSH uses in known_hosts for a port other than 22; the
    // same text is looked for in the file below.
    QCOMPARE(m_questions.Calls.at(0).About, QStringLiteral("[127.0.0.1]:%1").arg(m_server->Port()));
    QCOMPARE(m_questions.Calls.at(0).Detail, m_server->HostKeyType() + u' ' + m_server->HostKeyFingerprint());
    QVERIFY2(declined.ErrorMessage().contains(m_server->HostKeyFingerprint()), qPrintable(declined.ErrorMessage()));
    QCOMPARE(Paths(Site()), QStringList());
    // A declined key must not even leave an empty file behind.
    QVERIFY(!QFileInfo::exists(job.Ssh.KnownHosts));

    // Trusted: remembered, and the next publish asks nothing.
    m_questions.TrustAnswer = true;
    const Publish::JobOutcome trusted = Publish(job);
    QVERIFY2(trusted.Ok(), qPrintable(trusted.ErrorMessage()));
    // A total: one question from the declined publish and one from this. It stays at 2 after the
    // third publish, which finds the key in known_hosts.
    QCOMPARE(m_questions.Calls.size(), 2);
    QVERIFY(Fixture::ReadFile(job.Ssh.KnownHosts).contains(QStringLiteral("[127.0.0.1]:%1").arg(m_server->Port()).toUtf8()));
    const Publish::JobOutcome again = Publish(job);
    QVERIFY2(again.Ok(), qPrintable(again.ErrorMessage()));
    QCOMPARE(m_questions.Calls.size(), 2);
}

void TestPublish::changedHostKeyIsRefused()
{
    Publish::Job job = JobFor(Kind::Sftp, {QStringLiteral("a.jpg")});
    QVERIFY(m_server->TrustHostKey(m_client, true));  // known_hosts holds another key for this host
    m_questions.TrustAnswer = true;                     // and a question would be answered yes
    const Publish::JobOutcome result = Publish(job);
    QVERIFY(!result.Ok());
    // A key that differs from the recorded one is refused outright. Asking here would let a hasty
    // yes replace a known key, so the prepared answer must stay unused.
    QVERIFY(m_questions.Calls.isEmpty());
    QVERIFY2(result.ErrorMessage().contains(QStringLiteral("以前に記録された鍵と違います")), qPrintable(result.ErrorMessage()));
    QVERIFY2(result.ErrorMessage().contains(m_server->HostKeyFingerprint()), qPrintable(result.ErrorMessage()));
    QCOMPARE(Paths(Site()), QStringList());
}

void TestPublish::wrongPasswordFailsClearly_data()
{
    QTest::addColumn<QStringList>("passwords");
    QTest::addColumn<QString>("said");
    QTest::addColumn<int>("asked");
    // Three answers and three questions: the login gives up after the third wrong password.
    QTest::newRow("three wrong passwords") << QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}
                                           << QStringLiteral("パスワードが違います") << 3;
    // With no answer prepared, the question counts as declined, and it must not be put again.
    QTest::newRow("declined") << QStringList() << QStringLiteral("パスワードが入力されませんでした") << 1;
}

void TestPublish::wrongPasswordFailsClearly()
{
    // Without a key the server takes, the password is asked for; with UsePAM off no password is
    // right (see SshServer.h).
    QFETCH(QStringList, passwords);
    QFETCH(QString, said);
    QFETCH(int, asked);
    Publish::Job job = JobFor(Kind::Sftp, {QStringLiteral("a.jpg")});
    // The last argument keeps this client's key from being accepted by the server, which leaves
    // the password as the way in.
    const QString client = m_server->AddClient(QStringLiteral("keyless"), QString(), false);
    // Trusting the host key first makes the password question the first entry in Calls.
    QVERIFY(m_server->TrustHostKey(client));
    job.Ssh.KeyFolder = client;
    job.Ssh.KnownHosts = QDir(client).filePath(QStringLiteral("known_hosts"));
    m_questions.Passwords = passwords;

    const Publish::JobOutcome result = Publish(job);
    QVERIFY(!result.Ok());
    QCOMPARE(m_questions.Calls.size(), asked);
    for (int i = 0; i < asked; ++i) {
        QCOMPARE(m_questions.Calls.at(i).What, QStringLiteral("password"));
        // Again is false for the first question and true for the second and third, so the user can
        // be told that the last entry was wrong.
        QCOMPARE(m_questions.Calls.at(i).Again, i > 0);
    }
    QCOMPARE(m_questions.Calls.at(0).About, QStringLiteral("%1@127.0.0.1:%2").arg(m_server->User()).arg(m_server->Port()));
    QVERIFY2(result.ErrorMessage().contains(QStringLiteral("ログインできませんでした")), qPrintable(result.ErrorMessage()));
    QVERIFY2(result.ErrorMessage().contains(said), qPrintable(result.ErrorMessage()));
    QCOMPARE(Paths(Site()), QStringList());
}

void TestPublish::keyWithPassphrase_data()
{
    QTest::addColumn<QStringList>("passphrases");
    QTest::addColumn<bool>("published");
    QTest::newRow("the right passphrase") << QStringList{QStringLiteral("長い合言葉 1")} << true;
    QTest::newRow("a wrong one, then the right one") << QStringList{QStringLiteral("wrong"), QStringLiteral("長い合言葉 1")} << true;
    QTest::newRow("three wrong ones") << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")} << false;
}

void TestPublish::keyWithPassphrase()
{
    QFETCH(QStringList, passphrases);
    QFETCH(bool, published);
    Publish::Job job = JobFor(Kind::Sftp, {QStringLiteral("a.jpg")});
    // The server's folder lasts for the whole run, so each row needs a client name of its own:
    // guarded-1-1, guarded-2-1 and guarded-3-0.
    const QString client = m_server->AddClient(QStringLiteral("guarded-") + QString::number(passphrases.size()) + u'-'
                                                   + QString::number(published),
                                               QStringLiteral("長い合言葉 1"));
    QVERIFY2(!client.isEmpty(), qPrintable(m_server->Problem()));
    QVERIFY(m_server->TrustHostKey(client));
    job.Ssh.KeyFolder = client;
    job.Ssh.KnownHosts = QDir(client).filePath(QStringLiteral("known_hosts"));
    m_questions.Passphrases = passphrases;

    const Publish::JobOutcome result = Publish(job);
    QCOMPARE(result.Ok(), published);
    // Checked before at(0) is used. A publish that succeeded without asking would mean that the
    // key was not protected at all.
    QVERIFY(!m_questions.Calls.isEmpty());
    QCOMPARE(m_questions.Calls.at(0).What, QStringLiteral("passphrase"));
    // The question names the key file by its full path, so the user knows which passphrase is
    // meant.
    QCOMPARE(m_questions.Calls.at(0).About, QDir(client).filePath(QStringLiteral("id_ed25519")));
    if (published) {
        QVERIFY(QFileInfo(QDir(Site()).filePath(QStringLiteral("index.htm"))).isFile());
    } else {
        QVERIFY2(result.ErrorMessage().contains(QStringLiteral("パスフレーズが違います")), qPrintable(result.ErrorMessage()));
        QCOMPARE(Paths(Site()), QStringList());
    }
}

void TestPublish::serverNotThere()
{
    Publish::Job job = JobFor(Kind::Sftp, {QStringLiteral("a.jpg")});
    // The job is made first, while the server runs, and then points to a port where nothing
    // listens. The next init starts the server again.
    m_server->Stop();
    const Publish::JobOutcome result = Publish(job);
    QVERIFY(!result.Ok());
    QVERIFY2(result.ErrorMessage().contains(QStringLiteral("接続できません")), qPrintable(result.ErrorMessage()));
    QVERIFY2(result.ErrorMessage().contains(QString::number(m_server->Port())), qPrintable(result.ErrorMessage()));

    // Names under .invalid are reserved and never resolve, so this reaches the other failure, a
    // host not found, which has a message of its own.
    job.To.Host = QStringLiteral("no-such-host.invalid");
    const Publish::JobOutcome unknown = Publish(job);
    QVERIFY(!unknown.Ok());
    QVERIFY2(unknown.ErrorMessage().contains(QStringLiteral("no-such-host.invalid")), qPrintable(unknown.ErrorMessage()));
    QVERIFY2(unknown.ErrorMessage().contains(QStringLiteral("見つかりません")), qPrintable(unknown.ErrorMessage()));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in this .cpp file and not in a header.
QTEST_GUILESS_MAIN(TestPublish)
#include "tst_publish.moc"
