// The image list's editing without a widget: every change is one step of the history, undone
// and redone exactly; the comment being typed goes with its entry through every change; the
// signals say what a view shows; a sort by date hands out a future that finishes once the list
// is sorted and is cancelled when the sort is given up.

#include "app/ImageListEditor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {

QStringList PathsOf(const ImageList& images)
{
    QStringList paths;
    for (const ImageEntry& entry : images.Entries())
        paths.append(entry.Path);
    return paths;
}

QStringList CommentsOf(const ImageList& images)
{
    QStringList comments;
    for (const ImageEntry& entry : images.Entries())
        comments.append(entry.Comment);
    return comments;
}

// What a view of the editor shows: the lines with their comments as stored, and the selected
// line.
struct Shown {
    QStringList paths;
    QStringList comments;
    int current = -1;
    friend bool operator==(const Shown&, const Shown&) = default;
};

Shown ShownBy(const ImageListEditor& editor)
{
    return {PathsOf(editor.Images()), CommentsOf(editor.Images()), editor.Current()};
}

// Whether the comment being edited is the selected entry's and holds what that entry holds:
// what the editor must come to after every step.
bool EditsTheSelectedEntry(const ImageListEditor& editor)
{
    if (editor.EditedIndex() != editor.Current())
        return false;
    return editor.Current() < 0 || editor.TypedComment() == editor.Images()[editor.Current()].Comment;
}

}  // namespace

namespace QTest {
template <>
char* toString(const Shown& shown)
{
    return qstrdup(qPrintable(QStringLiteral("paths %1, comments %2, current %3")
                                  .arg(shown.paths.join(u','), shown.comments.join(u','))
                                  .arg(shown.current)));
}
}  // namespace QTest

class TestImageListEditor : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyChangeIsOneStepUndoneAndRedone_data();
    void everyChangeIsOneStepUndoneAndRedone();
    void typedCommentGoesWithItsEntry_data();
    void typedCommentGoesWithItsEntry();
    void undoTakesBackTheTypingNotStoredYet();
    void selectionSaysWhatToShow();
    void removingTheEditedEntryLeavesTheTypingTiedToNothing();
    void fullListTakesWhatItHasRoomFor();
    void sortByDateFinishesItsFutureOnceSorted_data();
    void sortByDateFinishesItsFutureOnceSorted();
    void sortByDateTakesTheListAsItIsWhenTheDatesAreIn();
    void newerSortGivesTheOlderOneUp();
    void cancellingTheFutureGivesTheSortUp();
    void loadGivesTheSortUpAndStartsTheHistoryAnew();
    void sortOfASortedListIsNoStep();
    void editorGoingWhileTheDatesAreReadCancelsTheSort();

private:
    // Picture files in the temporary folder, modified on the given days of March 2022; empty
    // when one could not be made.
    QStringList datedFiles(const QList<int>& days, const QString& prefix);
    // Waits until future finishes, as its watcher tells; whether it did.
    static bool waitFor(const QFuture<void>& future);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ImageListEditor> m_editor;
};

void TestImageListEditor::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_editor = std::make_unique<ImageListEditor>();
}

void TestImageListEditor::cleanup()
{
    m_editor.reset();
    m_folder.reset();
}

QStringList TestImageListEditor::datedFiles(const QList<int>& days, const QString& prefix)
{
    const QDir folder(m_folder->path());
    QStringList files;
    for (int i = 0; i < days.size(); ++i) {
        const QString path = folder.filePath(QStringLiteral("%1%2.png").arg(prefix).arg(i));
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QFile file(path);
        if (!image.save(path) || !file.open(QIODevice::ReadWrite)
            || !file.setFileTime(QDateTime(QDate(2022, 3, days[i]), QTime(9, 0)), QFileDevice::FileModificationTime))
            return {};
        files.append(QDir::toNativeSeparators(path));
    }
    return files;
}

bool TestImageListEditor::waitFor(const QFuture<void>& future)
{
    QFutureWatcher<void> watcher;
    QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(future);
    return finished.wait(10000) || future.isFinished();
}

void TestImageListEditor::everyChangeIsOneStepUndoneAndRedone_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<Shown>("after");
    QTest::addColumn<int>("undoneCurrent");
    QTest::addColumn<int>("redoneCurrent");
    // Before each change: img10.gif, img2.gif (its comment "second"), img1.gif selected.
    QTest::newRow("two added at the end")
        << "add" << Shown{{"/p/img10.gif", "/p/img2.gif", "/p/img1.gif", "/q/x.png", "/q/y.png"},
                          {"img10.gif", "second", "img1.gif", "x.png", "y.png"}, 4}
        << 2 << 4;
    QTest::newRow("the selected one removed, not the last")
        << "remove second" << Shown{{"/p/img10.gif", "/p/img1.gif"}, {"img10.gif", "img1.gif"}, -1} << 1 << -1;
    QTest::newRow("the last one removed")
        << "remove" << Shown{{"/p/img10.gif", "/p/img2.gif"}, {"img10.gif", "second"}, -1} << 2 << -1;
    QTest::newRow("all cleared") << "clear" << Shown{{}, {}, -1} << 2 << -1;
    QTest::newRow("moved up")
        << "up" << Shown{{"/p/img10.gif", "/p/img1.gif", "/p/img2.gif"}, {"img10.gif", "img1.gif", "second"}, 1}
        << 2 << 1;
    QTest::newRow("line dragged to the top")
        << "drag" << Shown{{"/p/img1.gif", "/p/img10.gif", "/p/img2.gif"}, {"img1.gif", "img10.gif", "second"}, 0}
        << 2 << 0;
    QTest::newRow("sorted by name")
        << "sort" << Shown{{"/p/img1.gif", "/p/img2.gif", "/p/img10.gif"}, {"img1.gif", "second", "img10.gif"}, 0}
        << 2 << 0;
    // Undo and redo of a comment select its entry, so that the user sees what the step did.
    QTest::newRow("a comment stored by selecting another line")
        << "comment"
        << Shown{{"/p/img10.gif", "/p/img2.gif", "/p/img1.gif"}, {"img10.gif", "second", "third, edited"}, 0} << 2
        << 2;
}

void TestImageListEditor::everyChangeIsOneStepUndoneAndRedone()
{
    QFETCH(QString, change);
    QFETCH(Shown, after);
    QFETCH(int, undoneCurrent);
    QFETCH(int, redoneCurrent);
    ImageListEditor& editor = *m_editor;

    editor.AddPaths({"/p/img10.gif", "/p/img2.gif", "/p/img1.gif"});
    editor.Select(1);
    editor.SetTypedComment(QStringLiteral("second"));
    editor.Select(2);
    const Shown before = ShownBy(editor);
    QCOMPARE(before, (Shown{{"/p/img10.gif", "/p/img2.gif", "/p/img1.gif"}, {"img10.gif", "second", "img1.gif"}, 2}));
    const int steps = editor.UndoStack().count();

    if (change == QLatin1String("add")) {
        editor.AddPaths({"/q/x.png", "/q/y.png"});
    } else if (change == QLatin1String("remove second")) {
        editor.Select(1);
        editor.RemoveCurrent();
    } else if (change == QLatin1String("remove")) {
        editor.RemoveCurrent();
    } else if (change == QLatin1String("clear")) {
        editor.Clear();
    } else if (change == QLatin1String("up")) {
        editor.MoveCurrent(-1);
    } else if (change == QLatin1String("drag")) {
        editor.MoveLine(2, 0);
    } else if (change == QLatin1String("sort")) {
        editor.SortByName(Qt::AscendingOrder);
    } else {
        editor.SetTypedComment(QStringLiteral("third, edited"));
        editor.Select(0);
    }
    QCOMPARE(ShownBy(editor), after);
    QVERIFY(EditsTheSelectedEntry(editor));
    QCOMPARE(editor.UndoStack().count(), steps + 1);

    editor.Undo();
    QCOMPARE(ShownBy(editor), (Shown{before.paths, before.comments, undoneCurrent}));
    QVERIFY(EditsTheSelectedEntry(editor));
    QVERIFY(editor.CanRedo());

    editor.Redo();
    QCOMPARE(ShownBy(editor), (Shown{after.paths, after.comments, redoneCurrent}));
    QVERIFY(EditsTheSelectedEntry(editor));

    // Back to the start of the history and forward again: the same list at either end.
    while (editor.CanUndo())
        editor.Undo();
    QCOMPARE(ShownBy(editor).paths, QStringList());
    while (editor.CanRedo())
        editor.Redo();
    QCOMPARE(ShownBy(editor).paths, after.paths);
    QCOMPARE(ShownBy(editor).comments, after.comments);
    QVERIFY(EditsTheSelectedEntry(editor));
}

void TestImageListEditor::typedCommentGoesWithItsEntry_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<int>("current");
    // Before each change: a b c d, c selected and "typed for c" typed, not stored.
    QTest::newRow("moved up") << "up" << QStringList{"/p/a.gif", "/p/c.gif", "/p/b.gif", "/p/d.gif"} << 1;
    QTest::newRow("moved down") << "down" << QStringList{"/p/a.gif", "/p/b.gif", "/p/d.gif", "/p/c.gif"} << 3;
    QTest::newRow("dragged to the top") << "drag" << QStringList{"/p/c.gif", "/p/a.gif", "/p/b.gif", "/p/d.gif"} << 0;
    // The line dragged is selected; the comment stays in c, one row up.
    QTest::newRow("another line dragged past it")
        << "drag another" << QStringList{"/p/b.gif", "/p/c.gif", "/p/d.gif", "/p/a.gif"} << 3;
    QTest::newRow("sorted by name, descending")
        << "sort" << QStringList{"/p/d.gif", "/p/c.gif", "/p/b.gif", "/p/a.gif"} << 1;
    QTest::newRow("images added after it")
        << "add" << QStringList{"/p/a.gif", "/p/b.gif", "/p/c.gif", "/p/d.gif", "/p/e.gif"} << 4;
    QTest::newRow("removed and brought back")
        << "remove, undo" << QStringList{"/p/a.gif", "/p/b.gif", "/p/c.gif", "/p/d.gif"} << 2;
    QTest::newRow("cleared and brought back")
        << "clear, undo" << QStringList{"/p/a.gif", "/p/b.gif", "/p/c.gif", "/p/d.gif"} << 2;
}

void TestImageListEditor::typedCommentGoesWithItsEntry()
{
    QFETCH(QString, change);
    QFETCH(QStringList, paths);
    QFETCH(int, current);
    ImageListEditor& editor = *m_editor;

    editor.AddPaths({"/p/a.gif", "/p/b.gif", "/p/c.gif", "/p/d.gif"});
    editor.Select(2);
    editor.SetTypedComment(QStringLiteral("typed for c"));
    QVERIFY(editor.CommentTyped());
    QCOMPARE(editor.Images()[2].Comment, QStringLiteral("c.gif"));
    QCOMPARE(editor.ImagesAsTyped()[2].Comment, QStringLiteral("typed for c"));

    if (change == QLatin1String("up")) {
        editor.MoveCurrent(-1);
    } else if (change == QLatin1String("down")) {
        editor.MoveCurrent(+1);
    } else if (change == QLatin1String("drag")) {
        editor.MoveLine(2, 0);
    } else if (change == QLatin1String("drag another")) {
        editor.MoveLine(0, 3);
    } else if (change == QLatin1String("sort")) {
        editor.SortByName(Qt::DescendingOrder);
    } else if (change == QLatin1String("add")) {
        editor.AddPaths({"/p/e.gif"});
    } else if (change == QLatin1String("remove, undo")) {
        editor.RemoveCurrent();
        editor.Undo();
    } else {
        editor.Clear();
        editor.Undo();
    }

    QCOMPARE(PathsOf(editor.Images()), paths);
    QCOMPARE(editor.Current(), current);
    QVERIFY(EditsTheSelectedEntry(editor));
    // The comment is in its entry, stored, wherever the entry went; nothing typed is pending.
    const int row = int(paths.indexOf(QStringLiteral("/p/c.gif")));
    QCOMPARE(editor.Images()[row].Comment, QStringLiteral("typed for c"));
    QCOMPARE(editor.ImagesAsTyped(), editor.Images());
    QVERIFY(!editor.CommentTyped());
    // Every other entry kept its own comment.
    for (int i = 0; i < paths.size(); ++i) {
        if (i != row)
            QCOMPARE(editor.Images()[i].Comment, QFileInfo(paths[i]).fileName());
    }
}

void TestImageListEditor::undoTakesBackTheTypingNotStoredYet()
{
    ImageListEditor& editor = *m_editor;
    editor.AddPaths({"/p/a.gif", "/p/b.gif"});
    QVERIFY(!editor.CanRedo());
    editor.SetTypedComment(QStringLiteral("not stored yet"));
    QCOMPARE(editor.Images()[1].Comment, QStringLiteral("b.gif"));
    QVERIFY(editor.CanUndo());
    QSignalSpy typed(&*m_editor, &ImageListEditor::TypedCommentChanged);

    // The typing is stored as a step and taken back at once; the box is told what to show.
    editor.Undo();
    QCOMPARE(editor.TypedComment(), QStringLiteral("b.gif"));
    QCOMPARE(typed.size(), 1);
    QCOMPARE(typed.at(0).at(0).toString(), QStringLiteral("b.gif"));
    QCOMPARE(ShownBy(editor), (Shown{{"/p/a.gif", "/p/b.gif"}, {"a.gif", "b.gif"}, 1}));
    // Nothing typed is lost: redo brings it back, into the entry.
    QVERIFY(editor.CanRedo());
    editor.Redo();
    QCOMPARE(editor.TypedComment(), QStringLiteral("not stored yet"));
    QCOMPARE(ShownBy(editor), (Shown{{"/p/a.gif", "/p/b.gif"}, {"a.gif", "not stored yet"}, 1}));

    // Undoing the comment of a line not selected selects that line and shows its comment.
    editor.Select(0);
    editor.Undo();
    QCOMPARE(ShownBy(editor), (Shown{{"/p/a.gif", "/p/b.gif"}, {"a.gif", "b.gif"}, 1}));
    QCOMPARE(editor.TypedComment(), QStringLiteral("b.gif"));

    // Typing again leaves nothing to redo: what is typed would be lost by a redo.
    editor.SetTypedComment(QStringLiteral("new"));
    QVERIFY(!editor.CanRedo());
    editor.Redo();
    QCOMPARE(editor.Images()[1].Comment, QStringLiteral("new"));
}

void TestImageListEditor::selectionSaysWhatToShow()
{
    ImageListEditor& editor = *m_editor;
    editor.AddPaths({"/p/a.gif", "/p/b.gif", "/p/c.gif"});
    QCOMPARE(editor.Current(), 2);
    QSignalSpy current(&editor, &ImageListEditor::CurrentChanged);
    QSignalSpy edited(&editor, &ImageListEditor::EditedIndexChanged);
    QSignalSpy typed(&editor, &ImageListEditor::TypedCommentChanged);
    QSignalSpy opened(&editor, &ImageListEditor::EntryOpened);
    QSignalSpy changed(&editor, &ImageListEditor::Changed);

    editor.SetTypedComment(QStringLiteral("c typed"));
    QCOMPARE(changed.size(), 1);  // the album as the user sees it changed
    QVERIFY(typed.isEmpty());     // the box holds it already
    editor.Select(0);
    QCOMPARE(current.takeFirst().at(0).toInt(), 0);
    QCOMPARE(edited.takeLast().at(0).toInt(), 0);
    QCOMPARE(typed.takeFirst().at(0).toString(), QStringLiteral("a.gif"));
    QCOMPARE(opened.takeFirst().at(0).toInt(), 0);
    QCOMPARE(editor.Images()[2].Comment, QStringLiteral("c typed"));

    // The same line again: the view is told where the selection stands, nothing is taken up
    // anew.
    editor.Select(0);
    QCOMPARE(current.takeFirst().at(0).toInt(), 0);
    QVERIFY(opened.isEmpty());
    QVERIFY(typed.isEmpty());

    // Nothing selected: the comment stays as it was shown, tied to no entry; a row that does
    // not exist selects nothing either.
    for (int row : {-1, 3}) {
        editor.Select(1);
        editor.Select(row);
        QCOMPARE(current.last().at(0).toInt(), -1);
        QCOMPARE(edited.last().at(0).toInt(), -1);
        QCOMPARE(editor.EditedIndex(), -1);
        QCOMPARE(editor.TypedComment(), QStringLiteral("b.gif"));
    }
    editor.SetTypedComment(QStringLiteral("goes nowhere"));
    QVERIFY(!editor.CommentTyped());
    QCOMPARE(editor.ImagesAsTyped(), editor.Images());

    // From one line to the next and back, up to the ends and not past them.
    editor.Select(1);
    editor.SelectNeighbour(+1);
    editor.SelectNeighbour(+1);
    QCOMPARE(editor.Current(), 2);
    for (int i = 0; i < 3; ++i)
        editor.SelectNeighbour(-1);
    QCOMPARE(editor.Current(), 0);
    editor.Select(-1);
    editor.SelectNeighbour(+1);
    QCOMPARE(editor.Current(), -1);

    // StoreEditedComment stores what was typed and leaves nothing selected.
    editor.Select(1);
    editor.SetTypedComment(QStringLiteral("b typed"));
    editor.StoreEditedComment();
    QCOMPARE(editor.Current(), -1);
    QCOMPARE(editor.Images()[1].Comment, QStringLiteral("b typed"));
}

void TestImageListEditor::removingTheEditedEntryLeavesTheTypingTiedToNothing()
{
    ImageListEditor& editor = *m_editor;
    editor.AddPaths({"/p/a.gif", "/p/b.gif", "/p/c.gif"});
    editor.Select(1);
    editor.SetTypedComment(QStringLiteral("gone with it"));
    QSignalSpy edited(&editor, &ImageListEditor::EditedIndexChanged);
    editor.RemoveCurrent();
    QCOMPARE(editor.Current(), -1);
    QCOMPARE(editor.EditedIndex(), -1);
    QCOMPARE(edited.last().at(0).toInt(), -1);
    // The box keeps showing what it showed; what is typed there now goes into no entry.
    QCOMPARE(editor.TypedComment(), QStringLiteral("gone with it"));
    editor.SetTypedComment(QStringLiteral("gone with it, and more"));
    QCOMPARE(CommentsOf(editor.ImagesAsTyped()), (QStringList{"a.gif", "c.gif"}));
    // With nothing selected, removing removes nothing.
    const int steps = editor.UndoStack().count();
    editor.RemoveCurrent();
    QCOMPARE(editor.UndoStack().count(), steps);
    QCOMPARE(editor.Images().Count(), 2);
    // The removed entry comes back with the comment it had when it went.
    editor.Undo();
    QCOMPARE(ShownBy(editor), (Shown{{"/p/a.gif", "/p/b.gif", "/p/c.gif"}, {"a.gif", "gone with it", "c.gif"}, 1}));
    QCOMPARE(editor.TypedComment(), QStringLiteral("gone with it"));
}

void TestImageListEditor::fullListTakesWhatItHasRoomFor()
{
    ImageListEditor& editor = *m_editor;
    ImageList almostFull;
    for (int i = 0; i < ImageList::MaxEntries - 1; ++i)
        almostFull.Append({QStringLiteral("/p/%1.gif").arg(i), QString()});
    editor.Load(almostFull);

    const ImageListModel::AddOutcome outcome = editor.AddPaths({"/q/x.gif", "/q/y.gif", "/q/z.gif"});
    QCOMPARE(outcome.Added, 1);
    QCOMPARE(outcome.Refused, 2);
    QCOMPARE(editor.Images().Count(), ImageList::MaxEntries);
    QCOMPARE(editor.Current(), ImageList::MaxEntries - 1);
    QCOMPARE(editor.UndoStack().count(), 1);

    // A full list adds nothing, makes no step, and selects its last line.
    editor.Select(0);
    const ImageListModel::AddOutcome none = editor.AddPaths({"/q/w.gif"});
    QCOMPARE(none.Added, 0);
    QCOMPARE(none.Refused, 1);
    QCOMPARE(editor.UndoStack().count(), 1);
    QCOMPARE(editor.Current(), ImageList::MaxEntries - 1);
    QVERIFY(EditsTheSelectedEntry(editor));

    editor.Undo();
    QCOMPARE(editor.Images().Count(), ImageList::MaxEntries - 1);
}

void TestImageListEditor::sortByDateFinishesItsFutureOnceSorted_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QList<int>>("rows");
    // Modified on the 12th, 3rd, 25th and 7th; the fifth file does not exist and has no date:
    // last either way.
    QTest::newRow("oldest first") << int(Qt::AscendingOrder) << QList<int>{1, 3, 0, 2, 4};
    QTest::newRow("newest first") << int(Qt::DescendingOrder) << QList<int>{2, 0, 3, 1, 4};
}

void TestImageListEditor::sortByDateFinishesItsFutureOnceSorted()
{
    QFETCH(int, order);
    QFETCH(QList<int>, rows);
    ImageListEditor& editor = *m_editor;
    QStringList files = datedFiles({12, 3, 25, 7}, QStringLiteral("n"));
    QCOMPARE(files.size(), 4);
    files.append(QDir(m_folder->path()).filePath(QStringLiteral("missing.png")));
    editor.AddPaths(files);
    const int steps = editor.UndoStack().count();
    QSignalSpy running(&editor, &ImageListEditor::SortingByDateChanged);

    const QFuture<void> future = editor.SortByDate(Qt::SortOrder(order));
    // The dates come back through the event loop: until it runs, the list is as it was.
    QVERIFY(editor.SortingByDate());
    QCOMPARE(running.size(), 1);
    QCOMPARE(running.at(0).at(0).toBool(), true);
    QVERIFY(!future.isFinished());
    QCOMPARE(PathsOf(editor.Images()), files);

    // Whoever the future wakes finds the list sorted.
    QFutureWatcher<void> watcher;
    QStringList seen;
    connect(&watcher, &QFutureWatcherBase::finished, this, [&] { seen = PathsOf(editor.Images()); });
    QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(future);
    QVERIFY(finished.wait(10000));
    QStringList expected;
    for (int row : rows)
        expected.append(files[row]);
    QCOMPARE(seen, expected);
    QVERIFY(!future.isCanceled());
    QVERIFY(!editor.SortingByDate());
    QCOMPARE(running.size(), 2);
    QCOMPARE(running.at(1).at(0).toBool(), false);
    // The missing file was the selected line, and stays selected; the sort is one step.
    QCOMPARE(editor.Current(), 4);
    QCOMPARE(editor.UndoStack().count(), steps + 1);
    editor.Undo();
    QCOMPARE(PathsOf(editor.Images()), files);
}

void TestImageListEditor::sortByDateTakesTheListAsItIsWhenTheDatesAreIn()
{
    ImageListEditor& editor = *m_editor;
    const QStringList first = datedFiles({20, 10}, QStringLiteral("f"));
    const QStringList later = datedFiles({15}, QStringLiteral("l"));
    QCOMPARE(first.size() + later.size(), 3);
    editor.AddPaths(first);
    const QFuture<void> future = editor.SortByDate(Qt::AscendingOrder);
    // Typed while the dates are read, and then an image added: the dates of the list as it is
    // now are read, and each comment goes with its entry.
    editor.SetTypedComment(QStringLiteral("typed for f1"));
    editor.AddPaths(later);
    editor.SetTypedComment(QStringLiteral("typed for l0"));
    QVERIFY(waitFor(future));
    QVERIFY(!future.isCanceled());
    QCOMPARE(PathsOf(editor.Images()), (QStringList{first[1], later[0], first[0]}));
    QCOMPARE(CommentsOf(editor.Images()), (QStringList{"typed for f1", "typed for l0", "f0.png"}));
    QCOMPARE(editor.Current(), 1);  // the image added last stays selected
    // The sort is a step of its own, after the comment stored before it was made.
    editor.Undo();
    QCOMPARE(PathsOf(editor.Images()), (QStringList{first[0], first[1], later[0]}));
    QCOMPARE(editor.Images()[2].Comment, QStringLiteral("typed for l0"));
}

void TestImageListEditor::newerSortGivesTheOlderOneUp()
{
    ImageListEditor& editor = *m_editor;
    // By name s0 s1 s2; by date s2 s0 s1; by date, newest first, s1 s0 s2.
    const QStringList files = datedFiles({20, 30, 10}, QStringLiteral("s"));
    QCOMPARE(files.size(), 3);
    editor.AddPaths({files[1], files[2], files[0]});
    const int steps = editor.UndoStack().count();

    // A sort by name asked for while the dates are read is made at once; the sort by date is
    // given up, its future cancelled.
    const QFuture<void> givenUp = editor.SortByDate(Qt::DescendingOrder);
    editor.SortByName(Qt::AscendingOrder);
    QVERIFY(givenUp.isCanceled());
    QVERIFY(givenUp.isFinished());
    QVERIFY(!editor.SortingByDate());
    QCOMPARE(PathsOf(editor.Images()), files);
    // The next sort by date reads after the one given up: once it is made, the dates of that
    // one have come and gone, and changed nothing.
    const QFuture<void> made = editor.SortByDate(Qt::AscendingOrder);
    QVERIFY(waitFor(made));
    QVERIFY(!made.isCanceled());
    QCOMPARE(PathsOf(editor.Images()), (QStringList{files[2], files[0], files[1]}));
    QCOMPARE(editor.UndoStack().count(), steps + 2);
    editor.Undo();
    QCOMPARE(PathsOf(editor.Images()), files);

    // Two sorts by date, one right after the other: only the second is made, as one step.
    const QFuture<void> first = editor.SortByDate(Qt::AscendingOrder);
    const QFuture<void> second = editor.SortByDate(Qt::DescendingOrder);
    QVERIFY(first.isCanceled());
    QVERIFY(editor.SortingByDate());
    QVERIFY(waitFor(second));
    QVERIFY(!second.isCanceled());
    QCOMPARE(PathsOf(editor.Images()), (QStringList{files[1], files[0], files[2]}));
    QCOMPARE(editor.UndoStack().count(), steps + 2);
    editor.Undo();
    QCOMPARE(PathsOf(editor.Images()), files);
}

void TestImageListEditor::cancellingTheFutureGivesTheSortUp()
{
    ImageListEditor& editor = *m_editor;
    const QStringList files = datedFiles({20, 30, 10}, QStringLiteral("c"));
    QCOMPARE(files.size(), 3);
    editor.AddPaths(files);
    const int steps = editor.UndoStack().count();
    QSignalSpy running(&editor, &ImageListEditor::SortingByDateChanged);

    QFuture<void> future = editor.SortByDate(Qt::AscendingOrder);
    future.cancel();
    QTRY_VERIFY(!editor.SortingByDate());
    QCOMPARE(running.size(), 2);
    QCOMPARE(running.last().at(0).toBool(), false);
    QVERIFY(future.isFinished());

    // Once a later sort is made, the dates of the cancelled one have come and gone: they made
    // no step.
    QVERIFY(waitFor(editor.SortByDate(Qt::DescendingOrder)));
    QCOMPARE(PathsOf(editor.Images()), (QStringList{files[1], files[0], files[2]}));
    QCOMPARE(editor.UndoStack().count(), steps + 1);
}

void TestImageListEditor::loadGivesTheSortUpAndStartsTheHistoryAnew()
{
    ImageListEditor& editor = *m_editor;
    const QStringList files = datedFiles({20, 10}, QStringLiteral("d"));
    QCOMPARE(files.size(), 2);
    editor.AddPaths(files);
    editor.SetTypedComment(QStringLiteral("typed"));
    const QFuture<void> future = editor.SortByDate(Qt::AscendingOrder);
    QSignalSpy loaded(&editor, &ImageListEditor::Loaded);
    QSignalSpy typed(&editor, &ImageListEditor::TypedCommentChanged);

    ImageList other;
    other.Append({QStringLiteral("/other/x.png"), QStringLiteral("x")});
    other.Append({QStringLiteral("/other/y.png"), QStringLiteral("y")});
    editor.Load(other);
    QVERIFY(future.isCanceled());
    QVERIFY(!editor.SortingByDate());
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(typed.last().at(0).toString(), QString());
    QCOMPARE(editor.Current(), -1);
    QCOMPARE(editor.EditedIndex(), -1);
    QVERIFY(!editor.CanUndo());
    QCOMPARE(editor.Images(), other);

    // The dates of the given-up sort, when they come, change nothing of the new list.
    QVERIFY(waitFor(editor.SortByDate(Qt::DescendingOrder)));
    QCOMPARE(editor.Images(), other);
    QVERIFY(!editor.CanUndo());
}

void TestImageListEditor::sortOfASortedListIsNoStep()
{
    ImageListEditor& editor = *m_editor;
    const QStringList files = datedFiles({1, 2, 3}, QStringLiteral("o"));
    QCOMPARE(files.size(), 3);
    editor.AddPaths(files);
    const int steps = editor.UndoStack().count();
    editor.SortByName(Qt::AscendingOrder);
    QCOMPARE(editor.UndoStack().count(), steps);
    const QFuture<void> future = editor.SortByDate(Qt::AscendingOrder);
    QVERIFY(waitFor(future));
    QVERIFY(!future.isCanceled());
    QCOMPARE(editor.UndoStack().count(), steps);
    QCOMPARE(PathsOf(editor.Images()), files);
}

void TestImageListEditor::editorGoingWhileTheDatesAreReadCancelsTheSort()
{
    const QStringList files = datedFiles({2, 1}, QStringLiteral("g"));
    QCOMPARE(files.size(), 2);
    m_editor->AddPaths(files);
    const QFuture<void> future = m_editor->SortByDate(Qt::AscendingOrder);
    m_editor.reset();
    QVERIFY(future.isCanceled());
    QVERIFY(future.isFinished());
    // What the reader had queued went with the editor.
    QTest::qWait(50);
}

QTEST_GUILESS_MAIN(TestImageListEditor)
#include "tst_imagelisteditor.moc"
