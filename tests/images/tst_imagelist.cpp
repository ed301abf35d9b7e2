// The image list model: the entries in page order, each row showing its path, and the
// operations that change it: add, remove, clear, insert and take runs, move, reorder.
#include "Fixture.h"
#include "images/ImageListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

// Reads the entries straight from the ImageList. Tests set this beside Rows, which asks the model,
// so a store and a view that drift apart show up as a failed comparison.
QStringList PathsOf(const ImageList& images)
{
    QStringList paths;
    for (const ImageEntry& entry : images.Entries())
        paths.append(entry.Path);
    return paths;
}

// The comments from the same store, in page order, so that position i here belongs to position i
// of PathsOf.
QStringList CommentsOf(const ImageList& images)
{
    QStringList comments;
    for (const ImageEntry& entry : images.Entries())
        comments.append(entry.Comment);
    return comments;
}

// Goes through rowCount, index and data as a view does, so a wrong row count or role shows here
// even when the entries underneath are right.
QStringList Rows(const ImageListModel& model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows.append(model.index(row).data(ImageListModel::PathRole).toString());
    return rows;
}

}  // namespace

// Each test builds its own model, so no test depends on another having run. Qt Test pairs a slot
// with the one of the same name ending in _data, and runs it once for each row of that table.
// Q_OBJECT in a .cpp file is also why the .moc file is included at the end.
class TestImageList : public QObject {
    Q_OBJECT

private slots:
    void addImages_data();
    void addImages();
    void addKeepsEarlierEntries();
    void addTakesALargeSelectionWhole();
    void addToAFullListTakesNothingBeyondIt();
    void removeImage_data();
    void removeImage();
    void clearAndSetImages();
    void commentsAreARoleOfTheirRow();
    void lineReadsNameThenFolder_data();
    void lineReadsNameThenFolder();
    void moveImage_data();
    void moveImage();
    void moveRowsAsAViewAsksIt_data();
    void moveRowsAsAViewAsksIt();
    void reorder_data();
    void reorder();
    void insertAndTakeRuns();
    void insertStopsAtTheListsBound();
    void linesCanBeDragged();
};

// The comments column holds what a new entry's comment starts as: the file name without its
// folder, so "/other/place/b.jpg" gives "b.jpg".
void TestImageList::addImages_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("comments");

    QTest::newRow("one file") << QStringList{"/pics/a.gif"} << QStringList{"a.gif"};
    QTest::newRow("two files of a folder") << QStringList{"/pics/a.gif", "/pics/b.jpg"}
                                           << QStringList{"a.gif", "b.jpg"};
    QTest::newRow("files of several folders keep their own folder")
        << QStringList{"/pics/a.gif", "/other/place/b.jpg", "/c.png"}
        << QStringList{"a.gif", "b.jpg", "c.png"};
    QTest::newRow("Japanese names and blanks")
        << QStringList{"/写真/夏 休み/海.jpg", "/写真/夏 休み/山 の 上.png"}
        << QStringList{"海.jpg", "山 の 上.png"};
    // A path given twice is kept twice: Added is 2 and the upper bound 1, with no merging of equal
    // paths.
    QTest::newRow("same file twice") << QStringList{"/p/a.gif", "/p/a.gif"}
                                     << QStringList{"a.gif", "a.gif"};
    // The empty selection is the edge for the counts below: Added is 0 and the upper bound has to
    // be -1.
    QTest::newRow("nothing chosen adds nothing") << QStringList{} << QStringList{};
}

void TestImageList::addImages()
{
    QFETCH(QStringList, paths);
    QFETCH(QStringList, comments);

    ImageListModel model;
    // The tester listens to the model's signals and checks them against its rows, so it has to
    // exist before the first change. Declared after the model, it is also destroyed before it. In
    // QtTest mode a broken model contract fails the running test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const ImageListModel::AddOutcome outcome = model.AddImages(paths);

    QCOMPARE(outcome.Added, paths.size());
    QCOMPARE(outcome.Refused, 0);
    QCOMPARE(Rows(model), paths);
    QCOMPARE(PathsOf(model.Images()), paths);
    QCOMPARE(CommentsOf(model.Images()), comments);
    // UpperBound is the index of the last entry, not the count: two paths give 1, no paths give
    // -1.
    QCOMPARE(int(model.Images().UpperBound()), paths.size() - 1);
}

void TestImageList::addKeepsEarlierEntries()
{
    ImageListModel model;
    model.AddImages({QStringLiteral("/a/first.gif")});
    // The comment is changed from its default, "first.gif", so that a second AddImages that
    // rebuilt the earlier entries from their paths would be noticed.
    model.SetComment(0, QStringLiteral("edited"));
    // Created after the first AddImages, so it counts only what the second one signals.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    model.AddImages({QStringLiteral("/b/x.png"), QStringLiteral("/b/y.png")});

    QCOMPARE(Rows(model), (QStringList{"/a/first.gif", "/b/x.png", "/b/y.png"}));
    QCOMPARE(model.At(0).Comment, QStringLiteral("edited"));
    // One insertion for the selection, at the end.
    QCOMPARE(inserted.count(), 1);
    // rowsInserted carries the parent, the first row and the last row, both ends included. Two
    // entries added behind one existing entry are therefore rows 1 to 2.
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);
    QCOMPARE(inserted.at(0).at(2).toInt(), 2);
}

void TestImageList::addTakesALargeSelectionWhole()
{
    QStringList paths;
    // The number is padded to five digits, so i = 5999 gives photo05999.jpg. The checks below look
    // at the last entry and one from the middle to see that nothing was dropped or shifted.
    for (int i = 0; i < 6000; ++i)
        paths.append(QStringLiteral("/album/pictures/photo%1.jpg").arg(i, 5, 10, QLatin1Char('0')));

    ImageListModel model;
    QCOMPARE(model.AddImages(paths).Added, 6000);
    QCOMPARE(model.rowCount(), 6000);
    QCOMPARE(model.At(5999).Path, QStringLiteral("/album/pictures/photo05999.jpg"));
    QCOMPARE(model.At(5999).Comment, QStringLiteral("photo05999.jpg"));
    QCOMPARE(model.index(3000).data(ImageListModel::PathRole).toString(), QStringLiteral("/album/pictures/photo03000.jpg"));
}

void TestImageList::addToAFullListTakesNothingBeyondIt()
{
    // Filled to one short of MaxEntries, which leaves room for exactly one more entry.
    ImageListModel model;
    QStringList paths;
    for (int i = 0; i < ImageList::MaxEntries - 1; ++i)
        paths.append(QStringLiteral("/p/%1.gif").arg(i));
    QCOMPARE(model.AddImages(paths).Added, ImageList::MaxEntries - 1);

    // Three paths meet one free place. They are taken in the order given until the list is full,
    // so last.gif goes in and the other two are counted as refused; the call does not fail as a
    // whole.
    const ImageListModel::AddOutcome nearlyFull =
        model.AddImages({QStringLiteral("/q/last.gif"), QStringLiteral("/q/over1.gif"), QStringLiteral("/q/over2.gif")});
    QCOMPARE(nearlyFull.Added, 1);
    QCOMPARE(nearlyFull.Refused, 2);
    QCOMPARE(model.rowCount(), ImageList::MaxEntries);
    // Pins the bound as a number: the last index is 32767, so MaxEntries is 32768. Changing the
    // constant fails here even though the other checks follow it.
    QCOMPARE(int(model.Images().UpperBound()), 32767);
    QCOMPARE(model.index(model.rowCount() - 1).data(ImageListModel::PathRole).toString(), QStringLiteral("/q/last.gif"));

    // With no room at all the outcome is 0 added and 1 refused, and the last entry is still the
    // one from the call before.
    const ImageListModel::AddOutcome full = model.AddImages({QStringLiteral("/r/one.gif")});
    QCOMPARE(full.Added, 0);
    QCOMPARE(full.Refused, 1);
    QCOMPARE(model.At(ImageList::MaxEntries - 1).Path, QStringLiteral("/q/last.gif"));
}

void TestImageList::removeImage_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("paths");

    QTest::newRow("middle entry: the later one moves up") << 1 << QStringList{"/p/a.gif", "/p/c.gif"};
    QTest::newRow("first entry") << 0 << QStringList{"/p/b.gif", "/p/c.gif"};
    QTest::newRow("last entry") << 2 << QStringList{"/p/a.gif", "/p/b.gif"};
    // Both indexes outside the list, -1 here and 3 below, must leave all three entries as they
    // were.
    QTest::newRow("no selection removes nothing") << -1 << QStringList{"/p/a.gif", "/p/b.gif", "/p/c.gif"};
    QTest::newRow("index past the end removes nothing") << 3 << QStringList{"/p/a.gif", "/p/b.gif", "/p/c.gif"};
}

void TestImageList::removeImage()
{
    QFETCH(int, index);
    QFETCH(QStringList, paths);

    ImageListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QStringList original{"/p/a.gif", "/p/b.gif", "/p/c.gif"};
    model.AddImages(original);
    // Comments numbered by original row tell the entries apart. After removing row 1, c.gif sits
    // at row 1 but must still carry "comment 2", which the check finds through the path's place in
    // the original list.
    for (int i = 0; i < model.Count(); ++i)
        model.SetComment(i, QStringLiteral("comment %1").arg(i));

    model.RemoveImage(index);

    QCOMPARE(Rows(model), paths);
    QCOMPARE(PathsOf(model.Images()), paths);
    // Each remaining entry keeps its own comment.
    for (int i = 0; i < model.Count(); ++i)
        QCOMPARE(model.At(i).Comment, QStringLiteral("comment %1").arg(original.indexOf(model.At(i).Path)));

    // Three removals empty the list in every case. Where the tested index was refused, all three
    // are needed; where it removed an entry, the third call meets an empty list and must do
    // nothing.
    model.RemoveImage(0);
    model.RemoveImage(0);
    model.RemoveImage(0);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(int(model.Images().UpperBound()), -1);
}

// The tester stays attached through add, clear and set, so each whole-list change has to be
// signalled properly as well as give the right rows.
void TestImageList::clearAndSetImages()
{
    ImageListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.AddImages({QStringLiteral("/p/a.gif"), QStringLiteral("/p/b.gif")});
    model.ClearImages();
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(model.Images().IsEmpty());

    // These comments differ from the file names, so the check on "two" shows that SetImages keeps
    // the comments it is given and does not derive them from the paths as AddImages does.
    ImageList images;
    images.Append({QStringLiteral("/x/1.png"), QStringLiteral("one")});
    images.Append({QStringLiteral("/x/2.png"), QStringLiteral("two")});
    model.SetImages(images);
    QCOMPARE(Rows(model), (QStringList{"/x/1.png", "/x/2.png"}));
    QCOMPARE(model.At(1).Comment, QStringLiteral("two"));
}

void TestImageList::lineReadsNameThenFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("folder");
    // Taken from the model, so the expected lines follow the separator if its text changes.
    const QString dash = ImageListModel::NameFolderSeparator;
    QTest::newRow("deep folder: the name first, the folder after it")
        << "/home/me/Pictures/trip/2019/photo1.jpg" << "photo1.jpg" + dash + "/home/me/Pictures/trip/2019"
        << "photo1.jpg" << "/home/me/Pictures/trip/2019";
    QTest::newRow("same name in another folder reads differently")
        << "/home/me/Pictures/family/2021/photo1.jpg" << "photo1.jpg" + dash + "/home/me/Pictures/family/2021"
        << "photo1.jpg" << "/home/me/Pictures/family/2021";
    // The folder of a file in the root is "/", not empty, so the separator and the root both
    // appear in the line.
    QTest::newRow("file in the root folder keeps the root") << "/c.gif" << "c.gif" + dash + "/" << "c.gif" << "/";
    // Without a folder the line is the name alone. A separator with nothing behind it would be
    // wrong.
    QTest::newRow("bare name: no folder, no separator") << "loose.png" << "loose.png" << "loose.png" << "";
    QTest::newRow("Japanese names") << "/写真/夏/海辺.jpg" << "海辺.jpg" + dash + "/写真/夏" << "海辺.jpg" << "/写真/夏";
}

void TestImageList::lineReadsNameThenFolder()
{
    QFETCH(QString, path);
    QFETCH(QString, line);
    QFETCH(QString, fileName);
    QFETCH(QString, folder);

    ImageListModel model;
    model.AddImages({path});
    const QModelIndex index = model.index(0);
    // The displayed line is put together from the two parts that the next two roles give
    // separately.
    QCOMPARE(index.data(Qt::DisplayRole).toString(), line);
    QCOMPARE(index.data(ImageListModel::FileNameRole).toString(), fileName);
    QCOMPARE(index.data(ImageListModel::FolderRole).toString(), folder);
    // The whole path is at hand: as the tooltip, for a screen reader, and for the program.
    QCOMPARE(index.data(Qt::ToolTipRole).toString(), path);
    QCOMPARE(index.data(Qt::AccessibleDescriptionRole).toString(), path);
    QCOMPARE(index.data(ImageListModel::PathRole).toString(), path);
    QCOMPARE(model.At(0).Path, path);
}

void TestImageList::commentsAreARoleOfTheirRow()
{
    ImageListModel model;
    model.AddImages({QStringLiteral("/p/a.gif"), QStringLiteral("/p/b.gif")});
    // Set up after AddImages, so its count covers the SetComment calls only.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // The line break is stored as given, with both carriage return and line feed; it must come
    // back unchanged.
    model.SetComment(1, QStringLiteral("line one\r\nline two"));
    QCOMPARE(model.index(1).data(ImageListModel::CommentRole).toString(), QStringLiteral("line one\r\nline two"));
    QCOMPARE(changed.count(), 1);
    // The first argument of dataChanged is the top left index of the change, so this checks that
    // the signal names the edited row.
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);

    // Storing the same text again changes nothing; rows out of range are left alone.
    model.SetComment(1, QStringLiteral("line one\r\nline two"));
    model.SetComment(5, QStringLiteral("nowhere"));
    model.SetComment(-1, QStringLiteral("nowhere"));
    // Still the one signal from the first edit: neither the equal text nor the rows 5 and -1 may
    // announce a change.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.At(0).Comment, QStringLiteral("a.gif"));
}

namespace {

// A model of the entries named by letters: "abcd" gives /p/a.gif ... with comments "A" ...
void Fill(ImageListModel& model, const QString& letters)
{
    // The model must be empty when it comes in. The loop over Count below looks up letters by row,
    // and entries already there would shift the rows and run past the end of the string.
    QStringList paths;
    for (const QChar c : letters)
        paths.append(QStringLiteral("/p/%1.gif").arg(c));
    // AddImages comes first because it sets each comment to the file name; the loop then replaces
    // these with the capital letters that Letters checks.
    model.AddImages(paths);
    for (int i = 0; i < model.Count(); ++i)
        model.SetComment(i, letters.at(i).toUpper());
}

// The letters of the entries in row order, checked against their comments.
QString Letters(const ImageListModel& model)
{
    QString letters;
    for (int i = 0; i < model.Count(); ++i) {
        // In "/p/a.gif" the letter is the character at position 3.
        const QString name = model.At(i).Path.mid(3, 1);
        // A comment beside the wrong image returns this sentence in place of the letters. It
        // equals no expected order, so the caller's comparison fails and prints which pair came
        // apart.
        if (model.At(i).Comment != name.toUpper())
            return QStringLiteral("comment %1 beside %2").arg(model.At(i).Comment, name);
        letters += name;
    }
    return letters;
}

}  // namespace

// Here "to" is the row the entry ends up in. Moving 1 to 2 turns abcde into acbde, with b at row
// 2. moveRows counts its destination differently.
void TestImageList::moveImage_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one up") << 2 << 1 << true << "acbde";
    QTest::newRow("one down") << 1 << 2 << true << "acbde";
    QTest::newRow("first to last") << 0 << 4 << true << "bcdea";
    QTest::newRow("last to first") << 4 << 0 << true << "eabcd";
    QTest::newRow("over several") << 3 << 1 << true << "adbce";
    // A move that would change nothing reports false, just as one out of range does.
    QTest::newRow("onto itself") << 2 << 2 << false << "abcde";
    QTest::newRow("above the first") << 0 << -1 << false << "abcde";
    QTest::newRow("below the last") << 4 << 5 << false << "abcde";
    QTest::newRow("from nowhere") << -1 << 0 << false << "abcde";
}

void TestImageList::moveImage()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, moved);
    QFETCH(QString, expected);

    ImageListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    Fill(model, QStringLiteral("abcde"));
    // For the case from row -1 the clamp picks row 0, so there is a valid entry to follow even
    // when the move is refused.
    const QPersistentModelIndex followed = model.index(std::clamp(from, 0, 4));
    const QString followedPath = followed.data(ImageListModel::PathRole).toString();

    QCOMPARE(model.MoveImage(from, to), moved);
    // Each comment travels with its image.
    QCOMPARE(Letters(model), expected);
    // A persistent index (a view's selection) stays on its entry.
    QCOMPARE(followed.data(ImageListModel::PathRole).toString(), followedPath);
    // Checked only after a real move: a refused one leaves the entry at its old row, and "to" may
    // not be a row at all.
    if (moved)
        QCOMPARE(followed.row(), to);
}

// Here "before" is a row of the list as it stood before the move, as Qt's moveRows counts it.
// Moving row 1 before 5 puts b in the last row, 4; moving rows 0 and 1 before 4 puts them at rows
// 2 and 3.
void TestImageList::moveRowsAsAViewAsksIt_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one line to the top") << 3 << 1 << 0 << true << "dabce";
    QTest::newRow("one line to the end") << 1 << 1 << 5 << true << "acdeb";
    QTest::newRow("two lines down") << 0 << 2 << 4 << true << "cdabe";
    QTest::newRow("two lines up") << 3 << 2 << 1 << true << "adebc";
    // Destinations 2 and 3 both leave row 2 where it is. Qt's beginMoveRows refuses such a move,
    // so the model has to answer false and send no signal.
    QTest::newRow("before itself") << 2 << 1 << 2 << false << "abcde";
    QTest::newRow("just behind itself") << 2 << 1 << 3 << false << "abcde";
    QTest::newRow("into its own run") << 1 << 3 << 2 << false << "abcde";
    // Row 4 is the last, so a run of two from there does not fit. It is refused whole, not
    // shortened to the one row that exists.
    QTest::newRow("run past the end") << 4 << 2 << 0 << false << "abcde";
    QTest::newRow("destination past the end") << 0 << 1 << 6 << false << "abcde";
    QTest::newRow("no rows") << 1 << 0 << 4 << false << "abcde";
}

void TestImageList::moveRowsAsAViewAsksIt()
{
    QFETCH(int, source);
    QFETCH(int, count);
    QFETCH(int, before);
    QFETCH(bool, moved);
    QFETCH(QString, expected);

    ImageListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    Fill(model, QStringLiteral("abcde"));
    QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
    // Called through the base class, the way a view reaches the model, so it is the virtual
    // moveRows that is tested and not a method of the model's own.
    QAbstractItemModel& asView = model;
    QCOMPARE(asView.moveRows(QModelIndex(), source, count, QModelIndex(), before), moved);
    QCOMPARE(Letters(model), expected);
    // One signal for the whole run however many rows it has, and none for a refused move.
    QCOMPARE(moves.count(), moved ? 1 : 0);
    // Rows of a child are none of a list's.
    QVERIFY(!asView.moveRows(model.index(0), 0, 1, QModelIndex(), 3));
}

// order[i] is the old row of the entry that comes to row i. {1, 2, 3, 4, 0} puts old row 1, b,
// first and gives bcdea; read the other way round it would give eabcd.
void TestImageList::reorder_data()
{
    QTest::addColumn<QList<int>>("order");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("expected");

    QTest::newRow("reversed") << QList<int>{4, 3, 2, 1, 0} << true << "edcba";
    QTest::newRow("rotated") << QList<int>{1, 2, 3, 4, 0} << true << "bcdea";
    // Leaving everything in place counts as done here, unlike moving one image onto itself.
    QTest::newRow("as it is") << QList<int>{0, 1, 2, 3, 4} << true << "abcde";
    // The order must name each of the rows 0 to 4 exactly once. This one has the right length but
    // names row 1 twice, so accepting it would double b and lose c.
    QTest::newRow("a row twice") << QList<int>{0, 1, 1, 3, 4} << false << "abcde";
    QTest::newRow("a row missing") << QList<int>{0, 1, 2, 3} << false << "abcde";
    QTest::newRow("a row too many") << QList<int>{0, 1, 2, 3, 4, 5} << false << "abcde";
    QTest::newRow("a row out of range") << QList<int>{0, 1, 2, 3, 5} << false << "abcde";
    QTest::newRow("a negative row") << QList<int>{0, 1, -2, 3, 4} << false << "abcde";
}

void TestImageList::reorder()
{
    QFETCH(QList<int>, order);
    QFETCH(bool, done);
    QFETCH(QString, expected);

    ImageListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    Fill(model, QStringLiteral("abcde"));
    // One persistent index for each entry, taken before the reordering, so that all of them have
    // to be carried along and not just one.
    std::vector<QPersistentModelIndex> followed;
    for (int i = 0; i < 5; ++i)
        followed.emplace_back(model.index(i));

    QCOMPARE(model.Reorder(std::vector<int>(order.begin(), order.end())), done);
    QCOMPARE(Letters(model), expected);
    // Whatever row it is at now, each index must still read its own path. After the rotation the
    // index made for row 0 is at row 4 and still gives a.gif; after a refused order none has
    // moved.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(followed[size_t(i)].data(ImageListModel::PathRole).toString(), QStringLiteral("/p/%1.gif").arg(QChar(u'a' + i)));
}

void TestImageList::insertAndTakeRuns()
{
    ImageListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    Fill(model, QStringLiteral("abcdef"));

    // Taking a run hands the entries back whole, with their comments, in order.
    std::vector<ImageEntry> taken = model.TakeEntries(1, 3);
    QCOMPARE(Letters(model), QStringLiteral("aef"));
    QCOMPARE(taken.size(), size_t(3));
    QCOMPARE(taken[0], (ImageEntry{QStringLiteral("/p/b.gif"), QStringLiteral("B")}));
    QCOMPARE(taken[2], (ImageEntry{QStringLiteral("/p/d.gif"), QStringLiteral("D")}));

    // Putting them back where they were gives the list it was.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // The copy in "taken" goes back at the index it came from, and the result counts the entries
    // inserted.
    QCOMPARE(model.InsertEntries(1, taken), 3);
    QCOMPARE(Letters(model), QStringLiteral("abcdef"));
    QCOMPARE(inserted.count(), 1);

    // Runs at either end, and ranges that do not lie in the list.
    QCOMPARE(model.InsertEntries(0, model.TakeEntries(4, 2)), 2);
    // The inner TakeEntries runs first, so the insertion index refers to the shortened list: e and
    // f leave abcd behind and go in at 0.
    QCOMPARE(Letters(model), QStringLiteral("efabcd"));
    // After e and f are taken the list has four entries, so index 4 equals the count and means the
    // end. That is the highest index InsertEntries accepts.
    QCOMPARE(model.InsertEntries(4, model.TakeEntries(0, 2)), 2);
    QCOMPARE(Letters(model), QStringLiteral("abcdef"));
    // Only row 5 of this run exists. The run is refused whole, and f stays in the list.
    QVERIFY(model.TakeEntries(5, 2).empty());
    QVERIFY(model.TakeEntries(-1, 1).empty());
    QVERIFY(model.TakeEntries(0, 0).empty());
    // With six entries, 6 would still be the end; 7 lies beyond it, so nothing is inserted and 0
    // comes back.
    QCOMPARE(model.InsertEntries(7, {ImageEntry{QStringLiteral("/p/x.gif"), QStringLiteral("X")}}), 0);
    QCOMPARE(model.InsertEntries(-1, {ImageEntry{QStringLiteral("/p/x.gif"), QStringLiteral("X")}}), 0);
    QCOMPARE(Letters(model), QStringLiteral("abcdef"));
}

void TestImageList::insertStopsAtTheListsBound()
{
    ImageListModel model;
    QStringList paths;
    // Leaves room for exactly two entries, one fewer than each call below offers.
    for (int i = 0; i < ImageList::MaxEntries - 2; ++i)
        paths.append(QStringLiteral("/p/%1.gif").arg(i));
    model.AddImages(paths);
    // EntriesFor only prepares entries, cut to the free room, and does not add them: the insertion
    // below still finds both places free.
    const std::vector<ImageEntry> three = model.EntriesFor({"/q/1.gif", "/q/2.gif", "/q/3.gif"});
    QCOMPARE(three.size(), size_t(2));  // the room the list has
    QCOMPARE(three[1], (ImageEntry{QStringLiteral("/q/2.gif"), QStringLiteral("2.gif")}));
    const std::vector<ImageEntry> more{{"/r/1.gif", "1"}, {"/r/2.gif", "2"}, {"/r/3.gif", "3"}};
    // InsertEntries applies the bound itself, even to entries that did not come from EntriesFor.
    // The first two of the three go in, and the old first entry moves to row 2.
    QCOMPARE(model.InsertEntries(0, more), 2);
    QCOMPARE(model.Count(), ImageList::MaxEntries);
    QCOMPARE(model.At(1).Path, QStringLiteral("/r/2.gif"));
    QCOMPARE(model.At(2).Path, QStringLiteral("/p/0.gif"));
    QVERIFY(model.EntriesFor({"/q/1.gif"}).empty());
}

void TestImageList::linesCanBeDragged()
{
    ImageListModel model;
    Fill(model, QStringLiteral("ab"));
    QVERIFY(model.flags(model.index(1)) & Qt::ItemIsDragEnabled);
    QVERIFY(model.flags(model.index(1)) & Qt::ItemIsSelectable);
    QVERIFY(!(model.flags(model.index(1)) & Qt::ItemIsEditable));
    // Move is the only action offered, so a drag cannot ask for a copy of the line.
    QCOMPARE(model.supportedDragActions(), Qt::MoveAction);
}

// Unlike QTEST_GUILESS_MAIN, this creates a GUI application object before the tests run.
QTEST_MAIN(TestImageList)
#include "tst_imagelist.moc"
