// The window with an album split into pages: the option and the page count it shows, a Create
// that writes every page while the window answers, and a cancel that leaves every page as it
// was.

#include "mainwindow_support.h"

#include "core/AlbumDefaults.h"
#include "core/PageSet.h"
#include "core/PageWriter.h"
#include "core/PathHelpers.h"
#include "ScriptedDialogs.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

using namespace MainWindowSupport;

class TestSeveralPages : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void optionIsOffAtStartAndKeptInTheAlbum();
    void countShowsThePages_data();
    void countShowsThePages();
    void createWritesEveryPageAndViewOpensTheFirst();
    void cancelLeavesEveryPageAsItWas();
    void imagesBeyondTheGridAreCounted_data();
    void imagesBeyondTheGridAreCounted();
    void createNeedsNoThreadOfTheGlobalPool();

private:
    // rows x columns, images count pictures in the temporary folder, the option on.
    Album MakeAlbum(int rows, int columns, int images) const;
    QString PageFolder() const { return m_folder->path() + QStringLiteral("/site"); }

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_window;
};

void TestSeveralPages::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir().mkpath(PageFolder()));
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_window = OpenWindow(m_folder->path());
    m_window->BuildPanels();
}

void TestSeveralPages::cleanup()
{
    m_window.reset();
    m_dialogs.reset();
    Paths::SetApplicationDirectoryForTesting(QString());
    m_folder.reset();
}

Album TestSeveralPages::MakeAlbum(int rows, int columns, int images) const
{
    Album album;
    album.Settings = AlbumDefaults::StartSettings(PageFolder() + QStringLiteral("/index.htm"));
    album.Styles = AlbumDefaults::StartStyles();
    album.Settings.Rows = qint16(rows);
    album.Settings.Columns = qint16(columns);
    album.Settings.SplitIntoPages = true;
    for (int i = 0; i < images; ++i) {
        const QString path = PageFolder() + QStringLiteral("/p%1.gif").arg(i);
        WriteFile(path, "GIF89a");
        album.Images.Append(ImageEntry{path, QStringLiteral("p%1").arg(i)});
    }
    return album;
}

void TestSeveralPages::optionIsOffAtStartAndKeptInTheAlbum()
{
    auto* option = Control<QCheckBox>(*m_window, QStringLiteral("SplitPages"));
    QVERIFY(option);
    QCOMPARE(option->text(), QStringLiteral("複数ページに分ける"));
    QVERIFY(!option->accessibleName().isEmpty());
    QVERIFY(!option->isChecked());
    QVERIFY(!m_window->CurrentAlbum().Settings.SplitIntoPages);

    option->click();
    QVERIFY(m_window->CurrentAlbum().Settings.SplitIntoPages);

    Album album = MakeAlbum(2, 2, 0);
    m_window->LoadAlbum(album);
    QVERIFY(option->isChecked());
    album.Settings.SplitIntoPages = false;
    m_window->LoadAlbum(album);
    QVERIFY(!option->isChecked());
}

void TestSeveralPages::countShowsThePages_data()
{
    QTest::addColumn<bool>("split");
    QTest::addColumn<int>("images");
    QTest::addColumn<QString>("pages");
    QTest::newRow("off: no page count") << false << 9 << "";
    QTest::newRow("on, fitting: one page") << true << 4 << "(1ページ)";
    QTest::newRow("on, nine on pages of four") << true << 9 << "(3ページ)";
}

void TestSeveralPages::countShowsThePages()
{
    QFETCH(bool, split);
    QFETCH(int, images);
    QFETCH(QString, pages);

    Album album = MakeAlbum(2, 2, images);
    album.Settings.SplitIntoPages = split;
    m_window->LoadAlbum(album);
    // The fraction keeps its two numbers; the pages stand beside it.
    QCOMPARE(DisplayLabel(*m_window, 14)->text(), QString::number(images));
    QCOMPARE(DisplayLabel(*m_window, 15)->text(), QStringLiteral("4"));
    auto* shown = Control<QLabel>(*m_window, QStringLiteral("PageCount"));
    QVERIFY(shown);
    QCOMPARE(shown->text(), pages);

    // It follows the option and the grid.
    Control<QCheckBox>(*m_window, QStringLiteral("SplitPages"))->setChecked(true);
    QCOMPARE(shown->text(), QStringLiteral("(%1ページ)").arg((images + 3) / 4 > 0 ? (images + 3) / 4 : 1));
    Control<QCheckBox>(*m_window, QStringLiteral("SplitPages"))->setChecked(false);
    QCOMPARE(shown->text(), QString());
}

void TestSeveralPages::createWritesEveryPageAndViewOpensTheFirst()
{
    m_window->LoadAlbum(MakeAlbum(1, 2, 5));
    Click(*m_window, Control<QPushButton>(*m_window, QStringLiteral("BTN(0)")));
    QVERIFY(WaitForCreate(*m_window));
    QVERIFY2(m_dialogs->Prompts().isEmpty(), qPrintable(m_dialogs->Prompts().value(0).text));

    const QString first = PageFolder() + QStringLiteral("/index.htm");
    QCOMPARE(m_window->OutputPath(), first);
    for (int page = 1; page <= 3; ++page)
        QVERIFY2(QFile::exists(PageSet::PagePath(first, page)), qPrintable(PageSet::PagePath(first, page)));
    QVERIFY(!QFile::exists(PageSet::PagePath(first, 4)));
    QVERIFY(ReadFile(first).contains("index-2.htm"));
    QVERIFY(ReadFile(PageSet::PagePath(first, 3)).contains("p4.gif"));
    QVERIFY(m_window->findChild<QPushButton*>(QStringLiteral("BTN(0)"))->isEnabled());

    // Fewer images now: the third page is kept, and the message names it.
    m_window->LoadAlbum(MakeAlbum(1, 2, 3));
    Click(*m_window, Control<QPushButton>(*m_window, QStringLiteral("BTN(0)")));
    QVERIFY(WaitForCreate(*m_window));
    const QList<ScriptedDialogs::Prompt> shown = m_dialogs->TakePrompts();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).kind, ScriptedDialogs::Prompt::Information);
    QVERIFY2(shown.at(0).text.contains(QStringLiteral("index-3.htm")), qPrintable(shown.at(0).text));
    QVERIFY(QFile::exists(PageSet::PagePath(first, 3)));
}

void TestSeveralPages::cancelLeavesEveryPageAsItWas()
{
    const QString first = PageFolder() + QStringLiteral("/index.htm");
    WriteFile(first, PageWriter::PageSignature() + "earlier first page\r\n");
    WriteFile(PageSet::PagePath(first, 2), PageWriter::PageSignature() + "earlier second page\r\n");
    m_window->LoadAlbum(MakeAlbum(1, 1, 40));

    QVERIFY(CreateAndCancel(*m_window));
    QVERIFY(m_dialogs->Prompts().isEmpty());
    QCOMPARE(ReadFile(first), PageWriter::PageSignature() + "earlier first page\r\n");
    QCOMPARE(ReadFile(PageSet::PagePath(first, 2)), PageWriter::PageSignature() + "earlier second page\r\n");
    QVERIFY(!QFile::exists(PageSet::PagePath(first, 3)));
    QCOMPARE(QDir(PageFolder()).entryList({QStringLiteral("*.quillory-partial")}, QDir::Files | QDir::Hidden),
             QStringList());
    QVERIFY(m_window->findChild<QPushButton*>(QStringLiteral("BTN(0)"))->isEnabled());
}

// The application's global pool is where Qt draws and converts pictures in parallel: with all
// its threads busy (one core, say), a Create must still run, and not wait for one of them.
void TestSeveralPages::imagesBeyondTheGridAreCounted_data()
{
    QTest::addColumn<bool>("split");
    QTest::addColumn<int>("images");
    QTest::addColumn<QString>("told");  // empty: nothing is told
    QTest::newRow("13 images on a grid of 12, one page") << false << 13 << "1 枚の画像はページに載っていません (表のセルは 12 個です)";
    QTest::newRow("12 images on a grid of 12") << false << 12 << "";
    QTest::newRow("13 images on several pages") << true << 13 << "";
}

// With one page, images beyond its grid are not on it: the Create says how many and how to
// show them.
void TestSeveralPages::imagesBeyondTheGridAreCounted()
{
    QFETCH(bool, split);
    QFETCH(int, images);
    QFETCH(QString, told);
    Album album = MakeAlbum(6, 2, images);
    album.Settings.SplitIntoPages = split;
    m_window->LoadAlbum(album);
    m_window->Create();
    QVERIFY(WaitForCreate(*m_window));
    QStringList notices;
    for (const ScriptedDialogs::Prompt& prompt : m_dialogs->TakePrompts()) {
        QCOMPARE(prompt.kind, ScriptedDialogs::Prompt::Information);
        notices << prompt.text;
    }
    QCOMPARE(notices.size(), told.isEmpty() ? 0 : 1);
    if (!told.isEmpty()) {
        QVERIFY2(notices.at(0).contains(told), qPrintable(notices.at(0)));
        QVERIFY(notices.at(0).contains(QStringLiteral("複数ページに分ける")));
    }
    QVERIFY(QFile::exists(PageFolder() + QStringLiteral("/index.htm")));
}

void TestSeveralPages::createNeedsNoThreadOfTheGlobalPool()
{
    m_window->LoadAlbum(MakeAlbum(1, 2, 5));
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    // The pool's thread is held until the Create has returned; should the Create wait for it
    // after all, the thread lets go by itself after a while, and the test fails.
    QSemaphore hold;
    QSemaphore held;
    std::atomic<bool> waited{false};
    pool->start([&] {
        held.release();
        waited = !hold.tryAcquire(1, 20000);
    });
    held.acquire();
    m_window->Create();
    QVERIFY(WaitForCreate(*m_window));
    hold.release();
    pool->waitForDone();
    pool->setMaxThreadCount(threads);

    QVERIFY(!waited);
    QVERIFY2(m_dialogs->Prompts().isEmpty(), qPrintable(m_dialogs->Prompts().value(0).text));
    QVERIFY(QFile::exists(PageSet::PagePath(PageFolder() + QStringLiteral("/index.htm"), 3)));
}

QTEST_MAIN(TestSeveralPages)
#include "tst_severalpages.moc"
