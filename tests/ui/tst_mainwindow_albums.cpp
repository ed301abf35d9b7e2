// Album files from the window: the file menu's commands, the caption and its mark of unsaved
// changes, the question before unsaved changes are dropped, and bad files that change nothing.

#include "mainwindow_support.h"

#include "ScriptedDialogs.h"
#include "core/AlbumDefaults.h"
#include "core/AlbumFile.h"
#include "core/PathHelpers.h"
#include "ui/MainWindow.h"
#include "ui/panels/ImageListPanel.h"
#include "ui/widgets/PreviewBox.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

using namespace MainWindowSupport;

// Drives a MainWindow through its actions and controls, with the answers to its dialogs scripted
// beforehand. QtTest calls init and cleanup around each test and each data row, so a case starts
// with a new folder, script and window. The tests queue a file or a save choice first and then
// trigger the action that asks for it. Afterwards they compare three things: the window's state,
// the prompts the script recorded, and, where a save is involved, the file on disk.
class TestMainWindowAlbums : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void untouchedWindowAsksNothing();
    void changesMarkTheWindowAndAskBeforeClosing_data();
    void changesMarkTheWindowAndAskBeforeClosing();
    void saveAsThenSaveKeepsTheTypedComment();
    void openShowsTheAlbum();
    void openingABadFileChangesNothing();
    void newAlbumAsksAndStartsOver();
    void recentAlbumsReopen();
    void recentEntryShowsWhetherThereAreAny();

private:
    // Finds an action by its object name. findChild gives null for an unknown name and callers use
    // the result unchecked, so the strings in the tests must match the names set in the window.
    QAction* action(const QString& name) const { return m_window->findChild<QAction*>(name); }
    void typeTitle(const QString& text);
    QString albumPath(const QString& name) const { return m_folder->filePath(name); }

    // Members are destroyed in reverse order of declaration, so the window goes before the dialogs
    // and the folder, the same order cleanup uses.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_window;
};

void TestMainWindowAlbums::initTestCase()
{
    // Settings of a test never reach the user's own.
    QStandardPaths::setTestModeEnabled(true);
}

void TestMainWindowAlbums::init()
{
    // Stored settings outlast a window and a test. Without this, albums saved by an earlier test
    // could be listed as recent, and recentEntryShowsWhetherThereAreAny expects none at first.
    QSettings().clear();
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // The script exists before the window opens and is dropped after it in cleanup, so it is there
    // for the window's whole life.
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_window = OpenWindow(m_folder->path());
}

void TestMainWindowAlbums::cleanup()
{
    // Reverse order of init: the window goes first, while the dialogs and the folder it works with
    // still exist.
    m_window.reset();
    m_dialogs.reset();
    Paths::SetApplicationDirectoryForTesting(QString());
    m_folder.reset();
}

void TestMainWindowAlbums::typeTitle(const QString& text)
{
    // The title box belongs to panel 0, which has to be in front before it can be typed into.
    ShowPanel(*m_window, 0);
    auto* title = Control<QLineEdit>(*m_window, QStringLiteral("FLD(0)"));
    // With all text selected, typing replaces the old title instead of adding to it.
    // recentAlbumsReopen relies on this when it changes 一 to 二.
    title->selectAll();
    TypeText(title, text);
}

void TestMainWindowAlbums::untouchedWindowAsksNothing()
{
    QVERIFY(!m_window->HasUnsavedChanges());
    QVERIFY(!m_window->isWindowModified());
    // windowTitle() returns the raw text with Qt's [*] placeholder, whether or not there are
    // changes. The mark itself depends on isWindowModified(), which is why both are checked.
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Quillory[*]"));
    QVERIFY(m_window->close());
    QVERIFY(m_dialogs->Prompts().isEmpty());

    // A change undone by hand is no change.
    m_window = OpenWindow(m_folder->path());
    typeTitle(QStringLiteral("other"));
    QVERIFY(m_window->HasUnsavedChanges());
    // Typing the default title back makes the album equal to its start again. The flag must
    // therefore come from comparing contents: "other" gives true, the default title gives false,
    // although the box was edited twice.
    typeTitle(AlbumDefaults::PageTitle);
    QVERIFY(!m_window->HasUnsavedChanges());
    QVERIFY(m_window->close());
    QVERIFY(m_dialogs->Prompts().isEmpty());
}

void TestMainWindowAlbums::changesMarkTheWindowAndAskBeforeClosing_data()
{
    // The choice travels as an int and is cast back to SaveChoice in the test.
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("closes");
    QTest::newRow("cancel keeps the window") << int(SaveChoice::Cancel) << false;
    QTest::newRow("discard closes") << int(SaveChoice::Discard) << true;
    QTest::newRow("save, then closes") << int(SaveChoice::Save) << true;
}

void TestMainWindowAlbums::changesMarkTheWindowAndAskBeforeClosing()
{
    QFETCH(int, choice);
    QFETCH(bool, closes);
    // Each kind of setting is a change: a check box, an image.
    ShowPanel(*m_window, 3);
    // Setting the property by name needs no knowledge of the check box's class, and goes through
    // its setter as a change of state.
    Control<QWidget>(*m_window, QStringLiteral("CHK(3)"))->setProperty("checked", true);
    QVERIFY(m_window->HasUnsavedChanges());
    // Unchecking brings the album back to its start, so the image added next is the sole reason
    // for the question on closing.
    Control<QWidget>(*m_window, QStringLiteral("CHK(3)"))->setProperty("checked", false);
    QVERIFY(!m_window->HasUnsavedChanges());
    m_dialogs->QueueFiles({QStringLiteral("/p/a.gif")});
    Click(*m_window, PickerButton(*m_window, 7));
    QVERIFY(m_window->HasUnsavedChanges());
    // A new album keeps the program's name as its caption, with the mark of its changes.
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Quillory[*]"));
    QVERIFY(m_window->isWindowModified());

    m_dialogs->QueueSaveChoice(SaveChoice(choice));
    const QString saved = albumPath(QStringLiteral("closing.quillory"));
    // The file is queued for all three rows, but just the Save row should ask for it. The check
    // that the file exists would fail if Cancel or Discard wrote it.
    m_dialogs->QueueFiles({saved});
    Click(*m_window, Control<QPushButton>(*m_window, QStringLiteral("BTN(9)")));

    const QList<ScriptedDialogs::Prompt> prompts = m_dialogs->TakePrompts();
    QCOMPARE(prompts.size(), 1);
    QCOMPARE(prompts.at(0).kind, ScriptedDialogs::Prompt::SaveQuestion);
    QVERIFY2(prompts.at(0).text.contains(QStringLiteral("新しいアルバムへの変更を保存しますか")), qPrintable(prompts.at(0).text));
    // Closing hides the window while m_window still owns the object, so it can be queried after a
    // close.
    QCOMPARE(m_window->isVisible(), !closes);
    QCOMPARE(QFileInfo::exists(saved), SaveChoice(choice) == SaveChoice::Save);
    if (SaveChoice(choice) == SaveChoice::Save) {
        const AlbumFile::ReadResult read = AlbumFile::Read(saved);
        QVERIFY2(read.Ok, qPrintable(read.Problem));
        QCOMPARE(read.Value.Images[0].Path, QStringLiteral("/p/a.gif"));
    }
}

void TestMainWindowAlbums::saveAsThenSaveKeepsTheTypedComment()
{
    // Two images are added and the second stays selected, so the comment typed below belongs to
    // Images[1].
    m_dialogs->QueueFiles({QStringLiteral("/p/a.gif"), QStringLiteral("/p/b.gif")});
    Click(*m_window, PickerButton(*m_window, 7));
    auto* comment = Control<QPlainTextEdit>(*m_window, QStringLiteral("FLD(3)"));
    comment->selectAll();
    TypeText(comment, QStringLiteral("夕日"));

    // Ctrl+S on a new album asks for a file; the album's name then stands in the caption.
    const QString path = albumPath(QStringLiteral("夏.quillory"));
    m_dialogs->QueueFiles({path});
    action(QStringLiteral("SaveAlbum"))->trigger();
    // The save flag tells a dialog for saving from one for opening.
    QCOMPARE(m_dialogs->FileRequests().last().save, true);
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(m_window->AlbumPath(), path);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("夏[*] — Quillory"));
    QVERIFY(!m_window->isWindowModified());
    // The comment being typed is saved, and the line stays selected.
    QCOMPARE(AlbumFile::Read(path).Value.Images[1].Comment, QStringLiteral("夕日"));
    // Rows count from 0, so row 1 is b.gif.
    QCOMPARE(SelectedRow(*ImageListBox(*m_window)), 1);

    // Typing marks it again; the next save goes to the same file without asking.
    TypeText(comment, QStringLiteral("と海"));
    QVERIFY(m_window->isWindowModified());
    // Counted before the second save; an equal count afterwards proves that no file dialog was
    // opened.
    const int asked = m_dialogs->FileRequests().size();
    QCOMPARE(action(QStringLiteral("SaveAlbum"))->shortcut(), QKeySequence(QKeySequence::Save));
    QVERIFY(!action(QStringLiteral("SaveAlbumAs"))->shortcut().isEmpty());
    action(QStringLiteral("SaveAlbum"))->trigger();
    QCOMPARE(m_dialogs->FileRequests().size(), asked);
    // The second typing has to continue the first, 夕日 plus と海. A save that refilled the box or
    // moved its cursor would break this text.
    QCOMPARE(AlbumFile::Read(path).Value.Images[1].Comment, QStringLiteral("夕日と海"));
    QVERIFY(!m_window->isWindowModified());
}

void TestMainWindowAlbums::openShowsTheAlbum()
{
    Album album = AlbumDefaults::StartAlbum(albumPath(QStringLiteral("site/index.htm")));
    album.Settings.Rows = 3;
    album.Settings.Border = 2;
    album.Settings.PageTitle = QStringLiteral("開いたアルバム");
    album.Settings.Upper.Align = HorizontalAlign::Right;
    album.Styles[0].Bold = true;
    album.Images.Append({albumPath(QStringLiteral("a.jpg")), QStringLiteral("最初")});
    album.Images.Append({albumPath(QStringLiteral("b.jpg")), QStringLiteral("二番目")});
    const QString path = albumPath(QStringLiteral("open.quillory"));
    // Written through AlbumFile directly, so the window under test has had no part in making the
    // file.
    QVERIFY(AlbumFile::Save(album, path).Ok);

    m_dialogs->QueueFiles({path});
    action(QStringLiteral("OpenAlbum"))->trigger();
    QVERIFY(m_dialogs->Prompts().isEmpty());
    // Compares the whole album, so a setting lost on the way through the file fails here even if
    // no display shows it.
    QVERIFY(m_window->CurrentAlbum() == album);
    // The displays are checked apart from the album, which could be loaded without the controls
    // being refreshed. Display 0 follows Rows = 3, display 4 Border = 2, and display 8 the bold
    // first style.
    QCOMPARE(DisplayLabel(*m_window, 0)->text(), QStringLiteral("3"));
    QCOMPARE(DisplayLabel(*m_window, 4)->text(), QStringLiteral("2"));
    QCOMPARE(DisplayLabel(*m_window, 8)->text(), QStringLiteral("BOLD"));
    QCOMPARE(DisplayLabel(*m_window, 14)->text(), QStringLiteral("2"));
    QCOMPARE(DisplayLabel(*m_window, 15)->text(), QStringLiteral("6"));
    QCOMPARE(Lines(*ImageListBox(*m_window), ImageListModel::PathRole), (QStringList{albumPath("a.jpg"), albumPath("b.jpg")}));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("open[*] — Quillory"));
    QVERIFY(!m_window->isWindowModified());
    // View opens the page of the album now shown.
    QCOMPARE(m_window->OutputPath(), albumPath(QStringLiteral("site/index.htm")));
}

void TestMainWindowAlbums::openingABadFileChangesNothing()
{
    typeTitle(QStringLiteral("未保存"));
    const Album before = m_window->CurrentAlbum();
    const QString bad = albumPath(QStringLiteral("bad.quillory"));
    // Valid JSON with a format and version, but "page" holds a number. The error must name that
    // key as well as the file.
    QVERIFY(WriteFile(bad, "{\"format\": \"quillory-album\", \"version\": 1, \"page\": 5}"));

    // The unsaved change is kept by choosing to discard it... and the bad file then refused.
    m_dialogs->QueueSaveChoice(SaveChoice::Discard);
    m_dialogs->QueueFiles({bad});
    action(QStringLiteral("OpenAlbum"))->trigger();
    const QList<ScriptedDialogs::Prompt> prompts = m_dialogs->TakePrompts();
    // The save question comes first, at index 0, and the error second, at index 1.
    QCOMPARE(prompts.size(), 2);
    QCOMPARE(prompts.at(1).kind, ScriptedDialogs::Prompt::Error);
    QVERIFY2(prompts.at(1).text.contains(bad) && prompts.at(1).text.contains(QStringLiteral("page")),
             qPrintable(prompts.at(1).text));
    // Discard merely lets the opening go ahead. The current album may be replaced only after the
    // file has been read successfully, so the typed title survives, still unsaved and without a
    // path.
    QVERIFY(m_window->CurrentAlbum() == before);
    QVERIFY(m_window->AlbumPath().isEmpty());
    QVERIFY(m_window->HasUnsavedChanges());
}

void TestMainWindowAlbums::newAlbumAsksAndStartsOver()
{
    // A picture that shows in the preview.
    const QString red = m_folder->filePath(QStringLiteral("red.png"));
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(red));
    m_dialogs->QueueFiles({red});
    Click(*m_window, PickerButton(*m_window, 7));
    auto* shown = m_window->findChild<PreviewBox*>(QStringLiteral("VIEW"));
    // QTRY_COMPARE keeps polling, so the picture may reach the preview after the click has
    // returned. The middle pixel is taken because it lies inside the picture.
    QTRY_COMPARE(shown->Image().pixelColor(shown->InnerWidth() / 2, shown->InnerHeight() / 2), QColor(Qt::red));
    m_dialogs->QueueSaveChoice(SaveChoice::Cancel);
    action(QStringLiteral("NewAlbum"))->trigger();
    // Cancel stops the command before anything is reset, so the image is still there.
    QCOMPARE(m_window->CurrentAlbum().Images.Count(), 1);

    m_dialogs->QueueSaveChoice(SaveChoice::Discard);
    action(QStringLiteral("NewAlbum"))->trigger();
    QVERIFY(m_window->CurrentAlbum()
            == AlbumDefaults::StartAlbum(m_folder->path() + QStringLiteral("/Sample.htm")));
    QVERIFY(!m_window->HasUnsavedChanges());
    QVERIFY(Control<QPlainTextEdit>(*m_window, QStringLiteral("FLD(3)"))->toPlainText().isEmpty());
    // One question for each of the two NewAlbum commands, the cancelled and the discarded one.
    QCOMPARE(m_dialogs->TakePrompts().size(), 2);
    // Nor does the picture of the album before stay in the preview.
    auto* view = m_window->findChild<PreviewBox*>(QStringLiteral("VIEW"));
    // The same middle pixel as before, this time without polling: the preview has to be cleared by
    // the time the command returns.
    QCOMPARE(view->Image().pixelColor(view->InnerWidth() / 2, view->InnerHeight() / 2), view->BackgroundColor());
}

void TestMainWindowAlbums::recentAlbumsReopen()
{
    const QString first = albumPath(QStringLiteral("first.quillory"));
    const QString second = albumPath(QStringLiteral("second.quillory"));
    typeTitle(QStringLiteral("一"));
    m_dialogs->QueueFiles({first});
    action(QStringLiteral("SaveAlbumAs"))->trigger();
    typeTitle(QStringLiteral("二"));
    m_dialogs->QueueFiles({second});
    action(QStringLiteral("SaveAlbumAs"))->trigger();

    // A new window remembers both, the newest first, and reopens one with a click.
    m_window = OpenWindow(m_folder->path());
    auto* recent = m_window->findChild<QMenu*>(QStringLiteral("RecentMenu"));
    QVERIFY(recent);
    // Emitting the signal stands in for opening the menu, so its entries are read as a user would
    // find them.
    emit recent->aboutToShow();
    const QList<QAction*> entries = recent->actions();
    QCOMPARE(entries.size(), 2);
    // Only the end of the text is compared, so an entry may carry something in front of the path.
    QVERIFY(entries.at(0)->text().endsWith(second));
    QVERIFY(entries.at(1)->text().endsWith(first));
    entries.at(1)->trigger();
    QCOMPARE(m_window->AlbumPath(), first);
    // Title 一 also shows that saving under the second name left the first file alone.
    QCOMPARE(m_window->CurrentAlbum().Settings.PageTitle, QStringLiteral("一"));
}

// The file menu's entry of the albums used last is offered only when there are some, as the
// menu opens: none at first, one after a save, in this window and in the next.
void TestMainWindowAlbums::recentEntryShowsWhetherThereAreAny()
{
    // Looks the menus up through m_window on each call, so it still works after the window is
    // replaced below.
    const auto entryOffered = [this] {
        auto* file = m_window->findChild<QMenu*>(QStringLiteral("FileMenu"));
        auto* recent = m_window->findChild<QMenu*>(QStringLiteral("RecentMenu"));
        emit file->aboutToShow();
        // A submenu's menuAction() is its entry in the parent menu, and that entry is what gets
        // enabled or greyed.
        return recent->menuAction()->isEnabled();
    };
    QVERIFY(!entryOffered());
    m_dialogs->QueueFiles({albumPath(QStringLiteral("saved.quillory"))});
    action(QStringLiteral("SaveAlbumAs"))->trigger();
    QVERIFY(entryOffered());
    m_window = OpenWindow(m_folder->path());
    QVERIFY(entryOffered());
}

// Supplies main() with a QApplication. The moc output is included below because the Q_OBJECT class
// is defined in a .cpp file.
QTEST_MAIN(TestMainWindowAlbums)
#include "tst_mainwindow_albums.moc"
