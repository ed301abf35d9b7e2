// 公開 from the window: the button beside 作成 and the file menu's entries, the destination
// dialog on the first publish and the destination kept with the album, a destination brought by
// an album file shown before anything goes there, and against OpenSSH's own server started by
// the test, the host key and the passphrase asked in the window's dialogs, the passphrase kept
// for the run and nowhere on disk. The test's home folder stands for the user's (its .ssh, its
// cache and settings).

#include "ModalDriver.h"
#include "PublishFixture.h"
#include "ScriptedDialogs.h"
#include "SshServer.h"
#include "mainwindow_support.h"

#include "core/AlbumFile.h"
#include "core/PathHelpers.h"
#include "ui/MainWindow.h"
#include "ui/PublishDialog.h"

#include <QAction>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace MainWindowSupport;

// Drives a real MainWindow in each test against a site folder, reached as a local folder or
// through an SSH server that runs for the whole set of tests. init() gives each test a fresh work
// folder, scripted dialogs and a window holding an album of two photos. A test sets up its answers
// before it presses the button, because the dialogs open while the press or the publish is under
// way, and then checks the prompts, the site and the album. The home folder and the server outlast
// the single test, so what one test leaves in .ssh has to be emptied before the next.
class TestMainWindowPublish : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buttonAndMenuEntries();
    void firstPublishAsksForTheDestination();
    void cancelledDestinationPublishesNothing();
    void destinationOfAnAlbumFileIsShownFirst();
    void hostKeyAndPassphraseAskedInTheWindow();
    void wrongPasswordIsTold();

private:
    // Inside the class this method hides the type of the same name, which is why the tests write
    // ::Album for the type.
    QString Album() const { return m_work->filePath(QStringLiteral("album")); }
    QString Site() const { return m_work->filePath(QStringLiteral("site")); }
    QString SshFolder() const { return m_home->filePath(QStringLiteral(".ssh")); }
    // Presses 公開; true once the publish has ended, published says how.
    [[nodiscard]] bool Publish(bool* published = nullptr);

    // Members are destroyed in reverse order of declaration, so each one stands below what it
    // depends on: the server below its folder, the window below the dialogs and the work folder.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_serverFolder;
    std::unique_ptr<SshServer> m_server;
    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_window;
};

// Runs once before the first test. A failed check here makes Qt Test skip all the tests.
void TestMainWindowPublish::initTestCase()
{
    // The user's home, SSH folder, cache and settings are the test's own.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // Set before the first window opens and before the server starts, so that nothing has yet
    // looked up the real home folder.
    qputenv("HOME", QFile::encodeName(m_home->path()));
    // With an agent of the person running the tests within reach, its keys could be offered and
    // the passphrase never asked for.
    qunsetenv("SSH_AUTH_SOCK");
    // When these two are unset, the cache and settings folders default to places below HOME, which
    // is where the passphrase search looks.
    qunsetenv("XDG_CACHE_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    QStandardPaths::setTestModeEnabled(true);
    m_serverFolder = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<SshServer>(m_serverFolder->path());
    QVERIFY2(m_server->Start(), qPrintable(m_server->Problem()));
}

void TestMainWindowPublish::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    // The site exists but is empty, so a test can compare its listing with an empty list to show
    // that nothing was sent.
    QVERIFY(QDir().mkpath(Site()));
    // Keys and known hosts of an earlier test would change what is asked: a host key already known
    // brings no question, and a key left behind could be tried before a password.
    QDir(SshFolder()).removeRecursively();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_window = OpenWindow(m_work->path());
    m_window->LoadAlbum(PublishFixture::MakeAlbum(Album(), {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
}

// Runs after a failed test too. The window goes first, while the dialogs and the folder it was
// opened on still exist.
void TestMainWindowPublish::cleanup()
{
    m_window.reset();
    m_dialogs.reset();
    Paths::SetApplicationDirectoryForTesting(QString());
    m_work.reset();
    QVERIFY(ModalDriver::NoWindowLeft());
}

// The destination dialog and the question about a destination are answered inside Click, so when
// it returns the publish is either running or was never started. False means that it did not
// start, did not end in time or still counts as running. A publish that ended in failure still
// returns true, with published set to false.
bool TestMainWindowPublish::Publish(bool* published)
{
    QSignalSpy finished(m_window.get(), &MainWindow::PublishFinished);
    Click(*m_window, Control<QPushButton>(*m_window, QStringLiteral("BTN(2)")));
    if (!m_window->PublishRunning())
        return false;
    // Waits up to a minute in an event loop. The questions about the host key, the passphrase and
    // the password come up during this wait.
    if (!finished.wait(60000))
        return false;
    // The first argument of the first signal tells whether the publish succeeded.
    if (published)
        *published = finished.at(0).at(0).toBool();
    return !m_window->PublishRunning();
}

void TestMainWindowPublish::buttonAndMenuEntries()
{
    auto* create = Control<QPushButton>(*m_window, QStringLiteral("BTN(0)"));
    auto* publish = Control<QPushButton>(*m_window, QStringLiteral("BTN(2)"));
    auto* view = Control<QPushButton>(*m_window, QStringLiteral("BTN(1)"));
    QVERIFY(publish);
    QCOMPARE(publish->text(), QStringLiteral("公開"));
    // Beside 作成, before ビュー.
    QVERIFY(publish->geometry().left() >= create->geometry().right());
    // QRect::right() is left + width - 1, so buttons that touch still pass: one at 10 with a width
    // of 80 ends at 89, and its neighbour may begin at 90.
    QVERIFY(publish->geometry().right() <= view->geometry().left());
    QCOMPARE(publish->geometry().top(), create->geometry().top());

    auto* menu = Control<QMenu>(*m_window, QStringLiteral("FileMenu"));
    QVERIFY(menu);
    auto* action = Control<QAction>(*m_window, QStringLiteral("PublishAlbum"));
    auto* destination = Control<QAction>(*m_window, QStringLiteral("PublishDestination"));
    QVERIFY(action && destination);
    // actions() lists only the entries of this menu itself, so an entry moved into a submenu would
    // fail here.
    QVERIFY(menu->actions().contains(action));
    QVERIFY(menu->actions().contains(destination));
    QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    QCOMPARE(action->text(), QStringLiteral("公開(&P)..."));
}

void TestMainWindowPublish::firstPublishAsksForTheDestination()
{
    bool problemShown = false;
    bool okRefused = false;
    // Armed before Publish(), because the dialog is modal and holds up the press until it is
    // closed. The findings go into locals and are checked afterwards, since a failing QVERIFY
    // inside the lambda would leave only the lambda and not the test.
    ModalDriver::OnNext<PublishDialog>([&](PublishDialog* dialog) {
        auto* line = dialog->findChild<QLineEdit*>(QStringLiteral("PublishTo"));
        auto* problem = dialog->findChild<QLabel*>(QStringLiteral("PublishProblem"));
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("BTN(0)"));
        // A server without a path: the address names a host but no folder there, so the dialog has
        // to say so and keep OK disabled.
        QTest::keyClicks(line, QStringLiteral("sftp://example.jp"));
        problemShown = problem->text().contains(QStringLiteral("フォルダーがありません"));
        okRefused = !ok->isEnabled();
        // A folder of this machine, chosen with フォルダー...
        m_dialogs->QueueFiles({Site()});
        dialog->findChild<QPushButton*>(QStringLiteral("PublishFolder"))->click();
        // OK is pressed only if the chosen folder has replaced the typed address and cleared its
        // problem. The line shows native separators, while the album keeps the path as Site()
        // gives it.
        if (line->text() == QDir::toNativeSeparators(Site()) && problem->text().isEmpty() && ok->isEnabled())
            ok->click();
    });
    bool published = false;
    QVERIFY(Publish(&published));
    QVERIFY(problemShown);
    QVERIFY(okRefused);
    QVERIFY(published);
    QCOMPARE(m_dialogs->FileRequests().size(), 1);
    QCOMPARE(m_dialogs->FileRequests().at(0).question.caption, QStringLiteral("公開先のフォルダー"));
    // Create was never pressed, so the publish itself must have made the page.
    QVERIFY(PublishFixture::Paths(Site()).contains(QStringLiteral("index.htm")));
    const QList<ScriptedDialogs::Prompt> prompts = m_dialogs->TakePrompts();
    QCOMPARE(prompts.size(), 1);
    QCOMPARE(prompts.at(0).kind, ScriptedDialogs::Prompt::Information);
    QVERIFY2(prompts.at(0).text.contains(QStringLiteral("公開しました")), qPrintable(prompts.at(0).text));

    // The destination is the album's now: a change, saved with it; the next publish goes there
    // without asking.
    QCOMPARE(m_window->Destination(), Site());
    QVERIFY(m_window->HasUnsavedChanges());
    const QString albumFile = m_work->filePath(QStringLiteral("album/a.quillory"));
    m_dialogs->QueueFiles({albumFile});
    QVERIFY(m_window->SaveAs());
    // Read back from the disk, so this checks the saved file and not the window's memory.
    QCOMPARE(AlbumFile::Read(albumFile).Value.Destination, Site());
    bool again = false;
    // No dialog handler is armed and no folder queued this time. Nothing has changed since the
    // first publish, so the message has to say that no file was sent.
    QVERIFY(Publish(&again));
    QVERIFY(again);
    QVERIFY(m_dialogs->TakePrompts().at(0).text.contains(QStringLiteral("送ったファイルはありません")));
}

void TestMainWindowPublish::cancelledDestinationPublishesNothing()
{
    ModalDriver::OnNext<PublishDialog>([](PublishDialog* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("BTN(1)"))->click();
    });
    // Pressed directly, since Publish() would return false here just as it does for a publish that
    // never ends.
    Click(*m_window, Control<QPushButton>(*m_window, QStringLiteral("BTN(2)")));
    QVERIFY(!m_window->PublishRunning());
    QVERIFY(m_window->Destination().isEmpty());
    QVERIFY(m_dialogs->Prompts().isEmpty());
    QCOMPARE(PublishFixture::Paths(Site()), QStringList());
    QVERIFY(!QFileInfo::exists(QDir(Album()).filePath(QStringLiteral("index.htm"))));  // not even the pages
}

void TestMainWindowPublish::destinationOfAnAlbumFileIsShownFirst()
{
    ::Album album = m_window->CurrentAlbum();
    album.Destination = Site();
    const QString albumFile = m_work->filePath(QStringLiteral("album/a.quillory"));
    // Saved without the window and then opened in it, so the destination arrives with the file and
    // was not chosen by the user. A destination given through LoadAlbum brings no such question,
    // as the SSH tests rely on.
    QVERIFY(AlbumFile::Save(album, albumFile).Ok);
    QVERIFY(m_window->OpenAlbumFile(albumFile));

    // Declined: nothing made, nothing sent.
    m_dialogs->QueueAnswer(Answer::No);
    Click(*m_window, Control<QPushButton>(*m_window, QStringLiteral("BTN(2)")));
    QVERIFY(!m_window->PublishRunning());
    QList<ScriptedDialogs::Prompt> prompts = m_dialogs->TakePrompts();
    QCOMPARE(prompts.size(), 1);
    QCOMPARE(prompts.at(0).kind, ScriptedDialogs::Prompt::Question);
    QVERIFY(prompts.at(0).text.contains(QDir::toNativeSeparators(Site())));
    // The No is not remembered as a decision: the next press asks again.
    QCOMPARE(PublishFixture::Paths(Site()), QStringList());

    // Agreed once: published, and not asked again.
    m_dialogs->QueueAnswer(Answer::Yes);
    bool published = false;
    QVERIFY(Publish(&published));
    QVERIFY(published);
    QCOMPARE(m_dialogs->TakePrompts().first().kind, ScriptedDialogs::Prompt::Question);
    QVERIFY(Publish(&published));
    prompts = m_dialogs->TakePrompts();
    // Only the closing message is left; a repeated question would make it two prompts.
    QCOMPARE(prompts.size(), 1);
    QCOMPARE(prompts.at(0).kind, ScriptedDialogs::Prompt::Information);
}

void TestMainWindowPublish::hostKeyAndPassphraseAskedInTheWindow()
{
    // Letters outside ASCII and a space have to survive the way from the dialog to the key.
    const QString passphrase = QStringLiteral("窓の合言葉 7");
    QVERIFY2(!m_server->AddClientAt(SshFolder(), passphrase).isEmpty(), qPrintable(m_server->Problem()));
    ::Album album = m_window->CurrentAlbum();
    album.Destination = m_server->Address(Site());
    m_window->LoadAlbum(album);

    // Yes or No answers and typed texts are queued apart. The host key question takes this one and
    // the passphrase request takes the next line's text.
    m_dialogs->QueueAnswer(Answer::Yes);  // the host key
    m_dialogs->QueueText(passphrase);
    bool published = false;
    QVERIFY(Publish(&published));
    QVERIFY2(published, qPrintable(m_dialogs->Prompts().isEmpty() ? QString() : m_dialogs->Prompts().last().text));
    QList<ScriptedDialogs::Prompt> prompts = m_dialogs->TakePrompts();
    QCOMPARE(prompts.size(), 2);
    QCOMPARE(prompts.at(0).kind, ScriptedDialogs::Prompt::Question);
    // The question must show the fingerprint of this very server, or the user would have nothing
    // to compare.
    QVERIFY2(prompts.at(0).text.contains(m_server->HostKeyFingerprint()), qPrintable(prompts.at(0).text));
    QCOMPARE(prompts.at(1).kind, ScriptedDialogs::Prompt::Information);
    QCOMPARE(m_dialogs->TextRequests().size(), 1);
    QVERIFY(m_dialogs->TextRequests().at(0).secret);
    QVERIFY(m_dialogs->TextRequests().at(0).label.contains(QStringLiteral("id_ed25519")));

    // Once more, with a comment changed: the key is known and the passphrase kept for the run.
    ::Album changed = m_window->CurrentAlbum();
    // Changes the page but neither photo, so exactly one file is expected to be sent.
    changed.Images[0].Comment = QStringLiteral("もう一度");
    m_window->LoadAlbum(changed);
    QVERIFY(Publish(&published));
    QVERIFY(published);
    // TakePrompts() leaves the text requests alone, so this count runs over both publishes: still
    // 1 means that the second did not ask.
    QCOMPARE(m_dialogs->TextRequests().size(), 1);
    prompts = m_dialogs->TakePrompts();
    QCOMPARE(prompts.size(), 1);
    QVERIFY(prompts.at(0).text.contains(QStringLiteral("送ったファイル: 1")));

    // The passphrase is in no file: not in the home folder (settings, cache, known hosts), the
    // album's folder or the site.
    m_window->close();
    const QByteArray secret = passphrase.toUtf8();
    for (const QString& root : {m_home->path(), m_work->path()}) {
        // Without QDir::Hidden the folders whose names begin with a dot, .ssh among them, would be
        // passed over.
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QVERIFY2(!Fixture::ReadFile(path).contains(secret), qPrintable(path));
        }
    }
}

void TestMainWindowPublish::wrongPasswordIsTold()
{
    QVERIFY(!m_server->AddClientAt(SshFolder(), QString(), false).isEmpty());
    // The host key is known beforehand, so no question about it comes up and the error is the only
    // prompt.
    QVERIFY(m_server->TrustHostKey(SshFolder()));
    ::Album album = m_window->CurrentAlbum();
    album.Destination = m_server->Address(Site());
    m_window->LoadAlbum(album);
    // One wrong answer for each attempt, "not it 0" to "not it 2"; the publish has to give up
    // after the third.
    for (int i = 0; i < 3; ++i)
        m_dialogs->QueueText(QStringLiteral("not it %1").arg(i));
    // Starts as true, so that the false checked below can only have come from the signal.
    bool published = true;
    QVERIFY(Publish(&published));
    QVERIFY(!published);
    QCOMPARE(m_dialogs->TextRequests().size(), 3);
    // The second request, at index 1, has to tell that the password before it was wrong.
    QVERIFY(m_dialogs->TextRequests().at(1).label.contains(QStringLiteral("違います")));
    const QList<ScriptedDialogs::Prompt> prompts = m_dialogs->TakePrompts();
    QCOMPARE(prompts.size(), 1);
    QCOMPARE(prompts.at(0).kind, ScriptedDialogs::Prompt::Error);
    QVERIFY2(prompts.at(0).text.contains(QStringLiteral("パスワードが違います")), qPrintable(prompts.at(0).text));
    QCOMPARE(PublishFixture::Paths(Site()), QStringList());
}

// Supplies main() with a QApplication. The moc file is included below because a class with
// Q_OBJECT is defined in this source file.
QTEST_MAIN(TestMainWindowPublish)
#include "tst_mainwindow_publish.moc"
