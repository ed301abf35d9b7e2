// Putting the images in order on the images panel, as its user does it: moving a line with the
// buttons, the keys or the mouse, sorting from the menu, taking any change back and doing it
// again, the Delete key, and the thumbnail view. Whatever happens to the list, the comment being
// typed stays with its image and nothing typed is lost.

#include "mainwindow_support.h"

#include "ScriptedDialogs.h"
#include "core/PathHelpers.h"
#include "images/ImageListModel.h"
#include "images/ThumbnailLoader.h"
#include "ui/MainWindow.h"
#include "ui/panels/ImageListPanel.h"
#include "ui/widgets/ImageListView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>

using namespace MainWindowSupport;

namespace {

struct Shown {
    QStringList paths;
    QStringList comments;
    int selected = -1;
    friend bool operator==(const Shown&, const Shown&) = default;
};

}  // namespace

namespace QTest {
template <>
char* toString(const Shown& shown)
{
    return qstrdup(qPrintable(QStringLiteral("paths %1, comments %2, selected %3")
                                  .arg(shown.paths.join(u','), shown.comments.join(u','))
                                  .arg(shown.selected)));
}
}  // namespace QTest

class TestImageListOrder : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void moveCarriesTheTypedComment_data();
    void moveCarriesTheTypedComment();
    void moveStopsAtTheEnds_data();
    void moveStopsAtTheEnds();
    void everyChangeIsUndoneAndRedone_data();
    void everyChangeIsUndoneAndRedone();
    void undoTakesBackTheTypingNotStoredYet();
    void commentBoxKeepsItsOwnUndoWhileTyping();
    void sortByNameAsksNothingAndSelectionFollows();
    void sortByDateUsesModificationTimeWithoutTag();
    void sortByDateTakesTheListAsItIsWhenTheDatesAreIn();
    void sortAskedForLastIsTheOneMade();
    void sortOfASortedListIsNoStep();
    void deleteKeyRemovesTheSelectedImage();
    void loadingAnAlbumStartsTheHistoryAnew();
    void thumbnailsShowThePicturesWithoutWaiting();
    void newControlsAreNamedAndReachable();

private:
    void add(const QStringList& files);
    ImageListPanel& panel() const { return m_window->Images(); }
    QPlainTextEdit* commentBox() const { return Control<QPlainTextEdit>(*m_window, QStringLiteral("FLD(3)")); }
    ImageListView* list() const { return Control<ImageListView>(*m_window, QStringLiteral("LST")); }
    QPushButton* button(const QString& name) const { return Control<QPushButton>(*m_window, name); }
    QAction* action(const QString& name) const { return m_window->findChild<QAction*>(name); }
    void type(const QString& text);
    Shown shown() const;
    void keyOnList(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // Picture files in the temporary folder, modified on the given days of March 2022.
    QStringList datedFiles(const QList<int>& days, const QString& prefix);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_window;
};

void TestImageListOrder::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_window = OpenWindow(m_folder->path());
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    ShowPanel(*m_window, 4);
}

void TestImageListOrder::cleanup()
{
    m_window.reset();
    m_dialogs.reset();
    Paths::SetApplicationDirectoryForTesting(QString());
    m_folder.reset();
}

void TestImageListOrder::add(const QStringList& files)
{
    m_dialogs->QueueFiles(files);
    Click(*m_window, PickerButton(*m_window, 7));
}

void TestImageListOrder::type(const QString& text)
{
    commentBox()->setFocus();
    commentBox()->selectAll();
    QTest::keyClicks(commentBox(), text);
}

// What the user sees: the lines, each entry's comment (the box's text for the entry it edits)
// and the selected line; the box always edits the selected entry.
Shown TestImageListOrder::shown() const
{
    Shown result;
    const ImageList images = panel().ImagesAsTyped();
    for (const ImageEntry& entry : images.Entries()) {
        result.paths.append(entry.Path);
        result.comments.append(entry.Comment);
    }
    result.selected = SelectedRow(*list());
    if (panel().EditedIndex() != result.selected)
        result.selected = -100;  // the box edits another entry than the one selected
    if (Lines(*list(), ImageListModel::PathRole) != result.paths)
        result.paths = QStringList{QStringLiteral("list and album differ")};
    return result;
}

void TestImageListOrder::keyOnList(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    list()->setFocus();
    QTest::keyClick(list(), key, modifiers);
}

void TestImageListOrder::moveCarriesTheTypedComment_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("to");
    QTest::newRow("上へ") << "up button" << 1;
    QTest::newRow("下へ") << "down button" << 3;
    QTest::newRow("Ctrl+Up in the list") << "ctrl+up" << 1;
    QTest::newRow("Ctrl+Down in the list") << "ctrl+down" << 3;
    QTest::newRow("Ctrl+Up while typing the comment") << "ctrl+up in the box" << 1;
    QTest::newRow("the line dragged to the top") << "drag" << 0;
}

void TestImageListOrder::moveCarriesTheTypedComment()
{
    QFETCH(QString, how);
    QFETCH(int, to);

    add({"/p/a.gif", "/p/b.gif", "/p/c.gif", "/p/d.gif"});
    SelectRow(*list(), 2);
    type(QStringLiteral("typed for c"));

    if (how == QLatin1String("up button")) {
        Click(*m_window, button(QStringLiteral("MoveUp")));
    } else if (how == QLatin1String("down button")) {
        Click(*m_window, button(QStringLiteral("MoveDown")));
    } else if (how == QLatin1String("ctrl+up")) {
        keyOnList(Qt::Key_Up, Qt::ControlModifier);
    } else if (how == QLatin1String("ctrl+down")) {
        keyOnList(Qt::Key_Down, Qt::ControlModifier);
    } else if (how == QLatin1String("ctrl+up in the box")) {
        QTest::keyClick(commentBox(), Qt::Key_Up, Qt::ControlModifier);
    } else {
        const std::unique_ptr<QMimeData> data = list()->LineDragData(2);
        const QPoint at = LineRect(*list(), 0).topLeft() + QPoint(4, 1);
        QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list()->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list()->viewport(), &move);
        QDropEvent drop(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list()->viewport(), &drop);
    }

    QStringList paths{"/p/a.gif", "/p/b.gif", "/p/d.gif"};
    QStringList comments{"a.gif", "b.gif", "d.gif"};
    paths.insert(to, QStringLiteral("/p/c.gif"));
    comments.insert(to, QStringLiteral("typed for c"));
    QCOMPARE(shown(), (Shown{paths, comments, to}));
    // The typed comment is in its entry, not only in the box.
    QCOMPARE(panel().Images()[to].Comment, QStringLiteral("typed for c"));
    QCOMPARE(commentBox()->toPlainText(), QStringLiteral("typed for c"));
    QCOMPARE(DisplayLabel(*m_window, 14)->text(), QStringLiteral("4"));

    // Going to another line and back shows each its own comment.
    SelectRow(*list(), to == 0 ? 1 : 0);
    SelectRow(*list(), to);
    QCOMPARE(commentBox()->toPlainText(), QStringLiteral("typed for c"));
}

void TestImageListOrder::moveStopsAtTheEnds_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("key");
    QTest::newRow("first line up") << 0 << int(Qt::Key_Up);
    QTest::newRow("last line down") << 2 << int(Qt::Key_Down);
}

void TestImageListOrder::moveStopsAtTheEnds()
{
    QFETCH(int, row);
    QFETCH(int, key);
    add({"/p/a.gif", "/p/b.gif", "/p/c.gif"});
    SelectRow(*list(), row);
    const Shown before = shown();
    keyOnList(Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(shown(), before);
    QCOMPARE(panel().UndoStack().count(), 1);  // the add, and nothing since
    // The button that would move past the end is not offered.
    QVERIFY(!button(key == Qt::Key_Up ? QStringLiteral("MoveUp") : QStringLiteral("MoveDown"))->isEnabled());
    QVERIFY(button(key == Qt::Key_Up ? QStringLiteral("MoveDown") : QStringLiteral("MoveUp"))->isEnabled());
}

void TestImageListOrder::everyChangeIsUndoneAndRedone_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("追加") << "add";
    QTest::newRow("削除") << "remove";
    QTest::newRow("削除 of the last line") << "remove last";
    QTest::newRow("全消") << "clear";
    QTest::newRow("上へ") << "move";
    QTest::newRow("sort by name") << "sort";
    QTest::newRow("a comment stored by selecting another line") << "comment";
    QTest::newRow("Delete key") << "delete key";
}

void TestImageListOrder::everyChangeIsUndoneAndRedone()
{
    QFETCH(QString, change);

    add({"/p/img10.gif", "/p/img2.gif", "/p/img1.gif"});
    SelectRow(*list(), 1);
    type(QStringLiteral("second"));
    SelectRow(*list(), 2);
    const Shown before = shown();

    if (change == QLatin1String("add")) {
        add({"/q/x.png", "/q/y.png"});
    } else if (change == QLatin1String("remove")) {
        SelectRow(*list(), 1);
        Click(*m_window, PickerButton(*m_window, 8));
    } else if (change == QLatin1String("remove last")) {
        Click(*m_window, PickerButton(*m_window, 8));
    } else if (change == QLatin1String("clear")) {
        m_dialogs->QueueAnswer(Answer::Yes);
        Click(*m_window, PickerButton(*m_window, 9));
    } else if (change == QLatin1String("move")) {
        Click(*m_window, button(QStringLiteral("MoveUp")));
    } else if (change == QLatin1String("sort")) {
        action(QStringLiteral("SortByNameAscending"))->trigger();
    } else if (change == QLatin1String("comment")) {
        type(QStringLiteral("third, edited"));
        SelectRow(*list(), 0);
    } else {
        keyOnList(Qt::Key_Delete);
    }
    const Shown after = shown();
    QVERIFY(after != before);

    keyOnList(Qt::Key_Z, Qt::ControlModifier);
    Shown undone = shown();
    // Undoing shows the lines and comments as they were; the line selected may differ.
    QCOMPARE(undone.paths, before.paths);
    QCOMPARE(undone.comments, before.comments);
    QVERIFY(undone.selected != -100);

    keyOnList(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    const Shown redone = shown();
    QCOMPARE(redone.paths, after.paths);
    QCOMPARE(redone.comments, after.comments);
    QVERIFY(redone.selected != -100);

    // Back to the start of the history: the list as it was after the first add.
    while (panel().UndoStack().canUndo())
        keyOnList(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shown().paths, QStringList{});
    while (panel().UndoStack().canRedo())
        keyOnList(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(shown().paths, after.paths);
    QCOMPARE(shown().comments, after.comments);
    QCOMPARE(DisplayLabel(*m_window, 14)->text(), QString::number(after.paths.size()));
}

void TestImageListOrder::undoTakesBackTheTypingNotStoredYet()
{
    add({"/p/a.gif", "/p/b.gif"});
    type(QStringLiteral("not stored yet"));
    QCOMPARE(panel().Images()[1].Comment, QStringLiteral("b.gif"));
    QVERIFY(panel().UndoAction()->isEnabled());

    // From the list, Ctrl+Z stores what was typed as a step and takes it back at once.
    keyOnList(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(commentBox()->toPlainText(), QStringLiteral("b.gif"));
    QCOMPARE(shown(), (Shown{{"/p/a.gif", "/p/b.gif"}, {"a.gif", "b.gif"}, 1}));
    // Nothing typed is lost: Ctrl+Shift+Z brings it back.
    keyOnList(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(commentBox()->toPlainText(), QStringLiteral("not stored yet"));
    QCOMPARE(shown(), (Shown{{"/p/a.gif", "/p/b.gif"}, {"a.gif", "not stored yet"}, 1}));

    // Undoing a comment of a line not selected selects that line and shows the comment.
    SelectRow(*list(), 0);
    keyOnList(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shown(), (Shown{{"/p/a.gif", "/p/b.gif"}, {"a.gif", "b.gif"}, 1}));
    QCOMPARE(commentBox()->toPlainText(), QStringLiteral("b.gif"));
}

void TestImageListOrder::commentBoxKeepsItsOwnUndoWhileTyping()
{
    add({"/p/a.gif", "/p/b.gif"});
    commentBox()->setFocus();
    commentBox()->moveCursor(QTextCursor::End);
    QTest::keyClicks(commentBox(), QStringLiteral("XY"));
    QCOMPARE(commentBox()->toPlainText(), QStringLiteral("b.gifXY"));
    // In the box Ctrl+Z takes back typing; the list keeps both images.
    QTest::keyClick(commentBox(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(commentBox()->toPlainText() != QStringLiteral("b.gifXY"));
    QCOMPARE(shown().paths, (QStringList{"/p/a.gif", "/p/b.gif"}));
    // Delete deletes a character there, not the image.
    commentBox()->setPlainText(QStringLiteral("abc"));
    commentBox()->moveCursor(QTextCursor::Start);
    QTest::keyClick(commentBox(), Qt::Key_Delete);
    QCOMPARE(commentBox()->toPlainText(), QStringLiteral("bc"));
    QCOMPARE(shown().paths, (QStringList{"/p/a.gif", "/p/b.gif"}));
}

void TestImageListOrder::sortByNameAsksNothingAndSelectionFollows()
{
    add({"/z/img10.jpg", "/a/IMG2.jpg", "/m/img1.jpg", "/b/写真.jpg"});
    SelectRow(*list(), 1);
    type(QStringLiteral("two"));
    const int prompts = int(m_dialogs->Prompts().size());

    action(QStringLiteral("SortByNameAscending"))->trigger();
    QCOMPARE(shown(), (Shown{{"/m/img1.jpg", "/a/IMG2.jpg", "/z/img10.jpg", "/b/写真.jpg"},
                             {"img1.jpg", "two", "img10.jpg", "写真.jpg"}, 1}));
    action(QStringLiteral("SortByNameDescending"))->trigger();
    QCOMPARE(shown(), (Shown{{"/b/写真.jpg", "/z/img10.jpg", "/a/IMG2.jpg", "/m/img1.jpg"},
                             {"写真.jpg", "img10.jpg", "two", "img1.jpg"}, 2}));
    QCOMPARE(int(m_dialogs->Prompts().size()), prompts);
    QCOMPARE(m_dialogs->PendingAnswers(), 0);
}

QStringList TestImageListOrder::datedFiles(const QList<int>& days, const QString& prefix)
{
    const QDir folder(m_folder->path());
    QStringList files;
    for (int i = 0; i < days.size(); ++i) {
        const QString path = folder.filePath(QStringLiteral("%1%2.png").arg(prefix).arg(i));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QFile file(path);
        if (!image.save(path) || !file.open(QIODevice::ReadWrite)
            || !file.setFileTime(QDateTime(QDate(2022, 3, days[i]), QTime(9, 0)), QFileDevice::FileModificationTime))
            return {};
        files.append(QDir::toNativeSeparators(path));
    }
    return files;
}

void TestImageListOrder::sortByDateUsesModificationTimeWithoutTag()
{
    // Files without Exif dates go by their modification time.
    QStringList files = datedFiles({12, 3, 25, 7}, QStringLiteral("n"));
    QCOMPARE(files.size(), 4);
    files.append(QDir(m_folder->path()).filePath(QStringLiteral("missing.png")));
    add(files);

    action(QStringLiteral("SortByDateAscending"))->trigger();
    // The dates are read off the interface thread; the window answers meanwhile.
    QTRY_VERIFY(!panel().SortingByDate());
    QCOMPARE(shown().paths, (QStringList{files[1], files[3], files[0], files[2], files[4]}));
    action(QStringLiteral("SortByDateDescending"))->trigger();
    QTRY_VERIFY(!panel().SortingByDate());
    // A file that is not there has no date: last either way.
    QCOMPARE(shown().paths, (QStringList{files[2], files[0], files[3], files[1], files[4]}));
    // The missing file was the selected line, and stays selected.
    QCOMPARE(shown().selected, 4);
    QVERIFY(button(QStringLiteral("Sort"))->isEnabled());
    // Each sort is one step.
    keyOnList(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shown().paths, (QStringList{files[1], files[3], files[0], files[2], files[4]}));
}

void TestImageListOrder::sortByDateTakesTheListAsItIsWhenTheDatesAreIn()
{
    const QStringList first = datedFiles({20, 10}, QStringLiteral("f"));
    const QStringList later = datedFiles({15}, QStringLiteral("l"));
    QCOMPARE(first.size() + later.size(), 3);
    add(first);
    action(QStringLiteral("SortByDateAscending"))->trigger();
    QVERIFY(panel().SortingByDate());
    QVERIFY(!button(QStringLiteral("Sort"))->isEnabled());
    // An image added while the dates are read is sorted in with the others.
    panel().AddPaths(later);
    QTRY_VERIFY(!panel().SortingByDate());
    QCOMPARE(shown().paths, (QStringList{first[1], later[0], first[0]}));
    QCOMPARE(shown().selected, 1);  // the image added last stays selected
}

void TestImageListOrder::sortAskedForLastIsTheOneMade()
{
    // By name s0 s1 s2; by date s2 s0 s1; by date, newest first, s1 s0 s2.
    const QStringList files = datedFiles({20, 30, 10}, QStringLiteral("s"));
    QCOMPARE(files.size(), 3);
    add({files[1], files[2], files[0]});
    const int steps = panel().UndoStack().count();

    // A sort by name asked for while the dates are read is made at once; the sort by date
    // gives way and its dates, when they come, change nothing.
    action(QStringLiteral("SortByDateDescending"))->trigger();
    action(QStringLiteral("SortByNameAscending"))->trigger();
    QVERIFY(!panel().SortingByDate());
    QCOMPARE(shown().paths, files);
    // The next sort by date reads after the one given up: once it is made, the dates of that
    // one have come and gone.
    action(QStringLiteral("SortByDateAscending"))->trigger();
    QTRY_VERIFY(!panel().SortingByDate());
    QCOMPARE(shown().paths, (QStringList{files[2], files[0], files[1]}));
    QCOMPARE(panel().UndoStack().count(), steps + 2);
    keyOnList(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shown().paths, files);

    // Two sorts by date, one right after the other: only the second is made, as one step.
    action(QStringLiteral("SortByDateAscending"))->trigger();
    action(QStringLiteral("SortByDateDescending"))->trigger();
    QTRY_VERIFY(!panel().SortingByDate());
    QCOMPARE(shown().paths, (QStringList{files[1], files[0], files[2]}));
    QCOMPARE(panel().UndoStack().count(), steps + 2);
    keyOnList(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shown().paths, files);
}

void TestImageListOrder::sortOfASortedListIsNoStep()
{
    add({"/p/a1.gif", "/p/a2.gif", "/p/a10.gif"});
    const int steps = panel().UndoStack().count();
    action(QStringLiteral("SortByNameAscending"))->trigger();
    QCOMPARE(panel().UndoStack().count(), steps);
    QCOMPARE(shown().paths, (QStringList{"/p/a1.gif", "/p/a2.gif", "/p/a10.gif"}));
}

void TestImageListOrder::deleteKeyRemovesTheSelectedImage()
{
    add({"/p/a.gif", "/p/b.gif", "/p/c.gif"});
    SelectRow(*list(), 1);
    keyOnList(Qt::Key_Delete);
    QCOMPARE(shown(), (Shown{{"/p/a.gif", "/p/c.gif"}, {"a.gif", "c.gif"}, -1}));
    QCOMPARE(DisplayLabel(*m_window, 14)->text(), QStringLiteral("2"));
    // With nothing selected, Delete removes nothing, as "削除" does.
    keyOnList(Qt::Key_Delete);
    QCOMPARE(shown().paths, (QStringList{"/p/a.gif", "/p/c.gif"}));
    QVERIFY(commentBox()->isReadOnly());
}

void TestImageListOrder::loadingAnAlbumStartsTheHistoryAnew()
{
    add({"/p/a.gif", "/p/b.gif"});
    Album album = m_window->CurrentAlbum();
    album.Images = ImageList();
    album.Images.Append({QStringLiteral("/other/x.png"), QStringLiteral("x")});
    m_window->LoadAlbum(album);
    QVERIFY(!panel().UndoStack().canUndo());
    keyOnList(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shown().paths, QStringList{"/other/x.png"});
}

void TestImageListOrder::thumbnailsShowThePicturesWithoutWaiting()
{
    const QDir folder(m_folder->path());
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        const QString path = folder.filePath(QStringLiteral("t%1.jpg").arg(i));
        QImage image(400 + 100 * i, 300, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(90 * i, 200, 200));
        QVERIFY(image.save(path, "JPEG"));
        files.append(QDir::toNativeSeparators(path));
    }
    const QString broken = folder.filePath(QStringLiteral("broken.png"));
    QVERIFY(Fixture::WriteFile(broken, "not a picture"));
    files.append(QDir::toNativeSeparators(broken));
    add(files);
    const int plainHeight = LineRect(*list(), 0).height();

    auto* toggle = Control<QCheckBox>(*m_window, QStringLiteral("Thumbnails"));
    QVERIFY(toggle);
    toggle->setFocus();
    QTest::keyClick(toggle, Qt::Key_Space);
    QVERIFY(list()->Thumbnails());
    ThumbnailLoader* loader = list()->Loader();
    QVERIFY(loader);
    // Every line that comes into sight gets its picture, fitted in the square, proportions
    // kept.
    for (int row = 0; row < 4; ++row) {
        list()->scrollTo(list()->model()->index(row, 0));
        QTRY_VERIFY(loader->Cached(files[row]).has_value());
    }
    const QImage wide = *loader->Cached(files[2]);
    QCOMPARE(wide.width(), loader->Box().width());
    QCOMPARE(wide.height(), loader->Box().width() * 300 / 600);
    QVERIFY(loader->Cached(files[3])->isNull());
    QVERIFY(LineRect(*list(), 0).height() >= loader->Box().height());
    QVERIFY(LineRect(*list(), 0).height() > plainHeight);
    // The list is the same list: the same lines, the same selection, the same comment box.
    QCOMPARE(shown().paths, files);
    QCOMPARE(shown().selected, 3);
    keyOnList(Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(shown().paths, (QStringList{files[0], files[1], files[3], files[2]}));

    QTest::keyClick(toggle, Qt::Key_Space);
    QVERIFY(!list()->Thumbnails());
    QCOMPARE(LineRect(*list(), 0).height(), plainHeight);
}

void TestImageListOrder::newControlsAreNamedAndReachable()
{
    for (const QString& name : {QStringLiteral("MoveUp"), QStringLiteral("MoveDown"), QStringLiteral("Sort")}) {
        QPushButton* b = button(name);
        QVERIFY2(b, qPrintable(name));
        QVERIFY(b->focusPolicy() & Qt::TabFocus);
        QVERIFY(!b->accessibleName().isEmpty() || !b->text().isEmpty());
    }
    QVERIFY(button(QStringLiteral("Sort"))->menu());
    QCOMPARE(button(QStringLiteral("Sort"))->menu()->actions().size(), 4);
    QCOMPARE(panel().UndoAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QVERIFY(panel().RedoAction()->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
}

QTEST_MAIN(TestImageListOrder)
#include "tst_imagelistorder.moc"
