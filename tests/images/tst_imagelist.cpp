// The image list model: the entries in page order, each row showing its path, and the three
// operations that change it.
#include "Fixture.h"
#include "images/ImageListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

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

QStringList Rows(const ImageListModel& model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows.append(model.index(row).data().toString());
    return rows;
}

}  // namespace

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
};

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
    QTest::newRow("same file twice") << QStringList{"/p/a.gif", "/p/a.gif"}
                                     << QStringList{"a.gif", "a.gif"};
    QTest::newRow("nothing chosen adds nothing") << QStringList{} << QStringList{};
}

void TestImageList::addImages()
{
    QFETCH(QStringList, paths);
    QFETCH(QStringList, comments);

    ImageListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const ImageListModel::AddOutcome outcome = model.AddImages(paths);

    QCOMPARE(outcome.Added, paths.size());
    QCOMPARE(outcome.Refused, 0);
    QCOMPARE(Rows(model), paths);
    QCOMPARE(PathsOf(model.Images()), paths);
    QCOMPARE(CommentsOf(model.Images()), comments);
    QCOMPARE(int(model.Images().UpperBound()), paths.size() - 1);
}

void TestImageList::addKeepsEarlierEntries()
{
    ImageListModel model;
    model.AddImages({QStringLiteral("/a/first.gif")});
    model.SetComment(0, QStringLiteral("edited"));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    model.AddImages({QStringLiteral("/b/x.png"), QStringLiteral("/b/y.png")});

    QCOMPARE(Rows(model), (QStringList{"/a/first.gif", "/b/x.png", "/b/y.png"}));
    QCOMPARE(model.At(0).Comment, QStringLiteral("edited"));
    // One insertion for the selection, at the end.
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);
    QCOMPARE(inserted.at(0).at(2).toInt(), 2);
}

void TestImageList::addTakesALargeSelectionWhole()
{
    QStringList paths;
    for (int i = 0; i < 6000; ++i)
        paths.append(QStringLiteral("/album/pictures/photo%1.jpg").arg(i, 5, 10, QLatin1Char('0')));

    ImageListModel model;
    QCOMPARE(model.AddImages(paths).Added, 6000);
    QCOMPARE(model.rowCount(), 6000);
    QCOMPARE(model.At(5999).Path, QStringLiteral("/album/pictures/photo05999.jpg"));
    QCOMPARE(model.At(5999).Comment, QStringLiteral("photo05999.jpg"));
    QCOMPARE(model.index(3000).data().toString(), QStringLiteral("/album/pictures/photo03000.jpg"));
}

void TestImageList::addToAFullListTakesNothingBeyondIt()
{
    ImageListModel model;
    QStringList paths;
    for (int i = 0; i < ImageList::MaxEntries - 1; ++i)
        paths.append(QStringLiteral("/p/%1.gif").arg(i));
    QCOMPARE(model.AddImages(paths).Added, ImageList::MaxEntries - 1);

    const ImageListModel::AddOutcome nearlyFull =
        model.AddImages({QStringLiteral("/q/last.gif"), QStringLiteral("/q/over1.gif"), QStringLiteral("/q/over2.gif")});
    QCOMPARE(nearlyFull.Added, 1);
    QCOMPARE(nearlyFull.Refused, 2);
    QCOMPARE(model.rowCount(), ImageList::MaxEntries);
    QCOMPARE(int(model.Images().UpperBound()), 32767);
    QCOMPARE(model.index(model.rowCount() - 1).data().toString(), QStringLiteral("/q/last.gif"));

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
    for (int i = 0; i < model.Count(); ++i)
        model.SetComment(i, QStringLiteral("comment %1").arg(i));

    model.RemoveImage(index);

    QCOMPARE(Rows(model), paths);
    QCOMPARE(PathsOf(model.Images()), paths);
    // Each remaining entry keeps its own comment.
    for (int i = 0; i < model.Count(); ++i)
        QCOMPARE(model.At(i).Comment, QStringLiteral("comment %1").arg(original.indexOf(model.At(i).Path)));

    model.RemoveImage(0);
    model.RemoveImage(0);
    model.RemoveImage(0);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(int(model.Images().UpperBound()), -1);
}

void TestImageList::clearAndSetImages()
{
    ImageListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.AddImages({QStringLiteral("/p/a.gif"), QStringLiteral("/p/b.gif")});
    model.ClearImages();
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(model.Images().IsEmpty());

    ImageList images;
    images.Append({QStringLiteral("/x/1.png"), QStringLiteral("one")});
    images.Append({QStringLiteral("/x/2.png"), QStringLiteral("two")});
    model.SetImages(images);
    QCOMPARE(Rows(model), (QStringList{"/x/1.png", "/x/2.png"}));
    QCOMPARE(model.At(1).Comment, QStringLiteral("two"));
}

void TestImageList::commentsAreARoleOfTheirRow()
{
    ImageListModel model;
    model.AddImages({QStringLiteral("/p/a.gif"), QStringLiteral("/p/b.gif")});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    model.SetComment(1, QStringLiteral("line one\r\nline two"));
    QCOMPARE(model.index(1).data(ImageListModel::CommentRole).toString(), QStringLiteral("line one\r\nline two"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);

    // Storing the same text again changes nothing; rows out of range are left alone.
    model.SetComment(1, QStringLiteral("line one\r\nline two"));
    model.SetComment(5, QStringLiteral("nowhere"));
    model.SetComment(-1, QStringLiteral("nowhere"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.At(0).Comment, QStringLiteral("a.gif"));
}

QTEST_MAIN(TestImageList)
#include "tst_imagelist.moc"
