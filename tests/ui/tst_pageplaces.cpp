// Where the window's Create puts the pages: the place an album file brought with it is shown
// once before anything is written there, a file that the program did not write is replaced only
// after the user's answer, and the album's own files and a folder that another Create is
// writing are never written.

#include "mainwindow_support.h"

#include "ScriptedDialogs.h"
#include "core/AlbumDefaults.h"
#include "core/AlbumFile.h"
#include "core/CreateLock.h"
#include "core/PageWriter.h"
#include "core/PathHelpers.h"
#include "ui/MainWindow.h"

#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

using namespace MainWindowSupport;

// Each test prepares a folder and an album, queues the answers the window will need, presses
// Create and then looks at two things: which prompts came up and what is on disk. recv/ holds the
// photos and stands for the place an album file arrived in, while site/ starts empty, so anything
// found there was written by the test or by Create.
class TestPagePlaces : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void aPlaceFromElsewhereIsShownOnce_data();
    void aPlaceFromElsewhereIsShownOnce();
    void anotherFileIsReplacedOnlyWhenTheUserSays_data();
    void anotherFileIsReplacedOnlyWhenTheUserSays();
    void neverTheAlbumsOwnFilesNorABusyFolder_data();
    void neverTheAlbumsOwnFilesNorABusyFolder();

private:
    QString At(const QString& relative) const { return m_folder->filePath(relative); }
    Album MakeAlbum(const QString& page, bool severalPages) const;
    // Presses Create; true once the Create has ended.
    [[nodiscard]] bool Create()
    {
        // An answer must be queued before this click, as the question comes up while Create runs.
        // True says only that Create has ended: a declined or refused one returns true as well, so
        // callers check the files themselves.
        Click(*m_window, Control<QPushButton>(*m_window, QStringLiteral("BTN(0)")));
        return WaitForCreate(*m_window);
    }
    // Takes all the prompts recorded so far and returns only the questions. Prompts of other kinds
    // are dropped with them, so a test that expects an error calls TakePrompts itself.
    QList<ScriptedDialogs::Prompt> Questions();

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_window;
};

void TestPagePlaces::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestPagePlaces::init()
{
    QSettings().clear();
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("recv")) && QDir(m_folder->path()).mkpath(QStringLiteral("site")));
    // The two photos have different contents, so a photo that was overwritten can be recognised by
    // its bytes.
    QVERIFY(WriteFile(At(QStringLiteral("recv/a.gif")), "GIF89a a photo"));
    QVERIFY(WriteFile(At(QStringLiteral("recv/b.gif")), "GIF89a another"));
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_window = OpenWindow(m_folder->path());
    m_window->BuildPanels();
}

void TestPagePlaces::cleanup()
{
    m_window.reset();
    m_dialogs.reset();
    Paths::SetApplicationDirectoryForTesting(QString());
    m_folder.reset();
}

// Gives two photos and otherwise the start values. With severalPages each photo gets a page, so
// index.htm is followed by index-2.htm, the name that the rows of the replacing test rely on.
Album TestPagePlaces::MakeAlbum(const QString& page, bool severalPages) const
{
    Album album = AlbumDefaults::StartAlbum(page);
    album.Images.Append({At(QStringLiteral("recv/a.gif")), QStringLiteral("a")});
    album.Images.Append({At(QStringLiteral("recv/b.gif")), QStringLiteral("b")});
    if (severalPages) {
        // One image a page, written behind the progress dialog.
        album.Settings.Rows = 1;
        album.Settings.Columns = 1;
        album.Settings.SplitIntoPages = true;
    }
    return album;
}

QList<ScriptedDialogs::Prompt> TestPagePlaces::Questions()
{
    QList<ScriptedDialogs::Prompt> questions;
    for (const ScriptedDialogs::Prompt& prompt : m_dialogs->TakePrompts()) {
        if (prompt.kind == ScriptedDialogs::Prompt::Question)
            questions << prompt;
    }
    return questions;
}

void TestPagePlaces::aPlaceFromElsewhereIsShownOnce_data()
{
    QTest::addColumn<bool>("severalPages");
    QTest::newRow("one page") << false;
    QTest::newRow("several pages") << true;
}

void TestPagePlaces::aPlaceFromElsewhereIsShownOnce()
{
    QFETCH(bool, severalPages);
    // An album file received in recv/ whose page goes to site/, outside its folder.
    const QString page = At(QStringLiteral("site/index.htm"));
    const QString albumPath = At(QStringLiteral("recv/a.quillory"));
    // The album has to go through a file and OpenAlbumFile: only then is its output a place the
    // file brought with it. The other tests use LoadAlbum, where this question does not come up.
    QVERIFY(AlbumFile::Save(MakeAlbum(page, severalPages), albumPath).Ok);
    QVERIFY(m_window->OpenAlbumFile(albumPath));

    // Declined: nothing is written.
    m_dialogs->QueueAnswer(Answer::No);
    QVERIFY(Create());
    QList<ScriptedDialogs::Prompt> asked = Questions();
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.at(0).text.contains(QDir::toNativeSeparators(page)), qPrintable(asked.at(0).text));
    // The folder is still empty in the row with several pages too, so the question comes before
    // the first page is written.
    QVERIFY(QDir(At(QStringLiteral("site"))).isEmpty());

    // Agreed: written, and not asked again.
    m_dialogs->QueueAnswer(Answer::Yes);
    // The refusal is not remembered: the same question comes again and takes the new answer. Once
    // it has been Yes, the next Create asks nothing.
    QVERIFY(Create());
    QCOMPARE(Questions().size(), 1);
    QVERIFY(ReadFile(page).startsWith(PageWriter::PageSignature()));
    QVERIFY(Create());
    QCOMPARE(Questions().size(), 0);

    // The same album file's page in its own folder is written without a question.
    const QString inside = At(QStringLiteral("recv/index.htm"));
    // Saved over the same album file and opened again, now with its page in recv/ beside it. What
    // differs from before is where the page goes, and that alone decides whether there is a
    // question.
    QVERIFY(AlbumFile::Save(MakeAlbum(inside, severalPages), albumPath).Ok);
    QVERIFY(m_window->OpenAlbumFile(albumPath));
    QVERIFY(Create());
    QCOMPARE(Questions().size(), 0);
    QVERIFY(ReadFile(inside).startsWith(PageWriter::PageSignature()));
}

void TestPagePlaces::anotherFileIsReplacedOnlyWhenTheUserSays_data()
{
    QTest::addColumn<bool>("severalPages");
    QTest::addColumn<QString>("taken");  // the page whose path holds the user's file
    QTest::newRow("one page") << false << "site/index.htm";
    QTest::newRow("the second of several pages") << true << "site/index-2.htm";
}

void TestPagePlaces::anotherFileIsReplacedOnlyWhenTheUserSays()
{
    QFETCH(bool, severalPages);
    QFETCH(QString, taken);
    // The text does not begin with the page signature, which is what the checks here use to tell
    // the program's page from the user's file.
    const QByteArray notes("my own notes, not a page\n");
    QVERIFY(WriteFile(At(taken), notes));
    m_window->LoadAlbum(MakeAlbum(At(QStringLiteral("site/index.htm")), severalPages));

    m_dialogs->QueueAnswer(Answer::No);
    QVERIFY(Create());
    QList<ScriptedDialogs::Prompt> asked = Questions();
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.at(0).text.contains(QDir::toNativeSeparators(At(taken))), qPrintable(asked.at(0).text));
    QCOMPARE(ReadFile(At(taken)), notes);
    // When the second page is refused, the first must not have been written either, so no half set
    // is left. In the one-page row index.htm is the user's own file and exists anyway, hence the
    // second condition.
    QVERIFY(!QFile::exists(At(QStringLiteral("site/index.htm"))) || taken == QLatin1String("site/index.htm"));

    m_dialogs->QueueAnswer(Answer::Yes);
    QVERIFY(Create());
    QCOMPARE(Questions().size(), 1);
    QVERIFY(ReadFile(At(taken)).startsWith(PageWriter::PageSignature()));
    // Now the program's own page: the next Create asks nothing.
    QVERIFY(Create());
    QCOMPARE(Questions().size(), 0);
}

void TestPagePlaces::neverTheAlbumsOwnFilesNorABusyFolder_data()
{
    QTest::addColumn<bool>("severalPages");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("told");
    // The last column is either a path in the test's folder or a piece of the message. The final
    // check accepts both forms.
    QTest::newRow("the page on a photo of the list") << false << "photo" << "recv/a.gif";
    QTest::newRow("a later page on a photo") << true << "photo" << "recv/a-2.gif";
    QTest::newRow("another Create of the folder") << false << "busy" << "別の作成";
    QTest::newRow("another Create, several pages") << true << "busy" << "別の作成";
}

void TestPagePlaces::neverTheAlbumsOwnFilesNorABusyFolder()
{
    QFETCH(bool, severalPages);
    QFETCH(QString, setting);
    QFETCH(QString, told);
    Album album = MakeAlbum(At(QStringLiteral("site/index.htm")), severalPages);
    if (setting == QLatin1String("photo")) {
        // The second page of recv/a.gif is recv/a-2.gif: a photo of the list there too.
        QVERIFY(WriteFile(At(QStringLiteral("recv/a-2.gif")), "GIF89a the third"));
        album.Images.Append({At(QStringLiteral("recv/a-2.gif")), QStringLiteral("c")});
        album.Settings.OutputFile = At(QStringLiteral("recv/a.gif"));
        if (severalPages) {
            // Page 1 is free; page 2 would be the photo.
            QVERIFY(QFile::remove(At(QStringLiteral("recv/a.gif"))));
            album.Images.RemoveAt(0);
        }
    }
    // Declared outside the condition so that the lock lives to the end of the test and is still
    // held while Create runs.
    Files::CreateLock held;
    if (setting == QLatin1String("busy"))
        held = Files::CreateLock::TryTake(At(QStringLiteral("site")));
    m_window->LoadAlbum(album);
    // Read before Create and compared afterwards. It matters in the photo rows; the busy rows have
    // no such file.
    const QByteArray photo = ReadFile(At(QStringLiteral("recv/a-2.gif")));

    QVERIFY(Create());
    // All kinds are taken here, not only questions: the window must refuse with one error and not
    // offer the user a choice.
    const QList<ScriptedDialogs::Prompt> shown = m_dialogs->TakePrompts();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).kind, ScriptedDialogs::Prompt::Error);
    QVERIFY2(shown.at(0).text.contains(QDir::toNativeSeparators(At(told))) || shown.at(0).text.contains(told),
             qPrintable(shown.at(0).text));
    QCOMPARE(ReadFile(At(QStringLiteral("recv/a-2.gif"))), photo);
    QVERIFY(QDir(At(QStringLiteral("site"))).isEmpty());
    // Checked only for one page, where a.gif was the output itself. With several pages the test
    // removed that file beforehand.
    if (setting == QLatin1String("photo") && !severalPages)
        QCOMPARE(ReadFile(At(QStringLiteral("recv/a.gif"))), QByteArray("GIF89a a photo"));
}

QTEST_MAIN(TestPagePlaces)
#include "tst_pageplaces.moc"
