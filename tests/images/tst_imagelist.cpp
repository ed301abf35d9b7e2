// The image list operations: the list box and the entries stay in step, index for index.
#include "Fixture.h"
#include "images/ImageListOps.h"

#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

namespace {

const QChar Nul(u'\0');

QString Selection(const QStringList& parts)
{
    return parts.join(Nul);
}

QStringList Paths(const ImageList& images)
{
    QStringList paths;
    for (const ImageEntry& entry : images.Entries())
        paths.append(entry.Path);
    return paths;
}

QStringList Comments(const ImageList& images)
{
    QStringList comments;
    for (const ImageEntry& entry : images.Entries())
        comments.append(entry.Comment);
    return comments;
}

}  // namespace

class TestImageList : public QObject {
    Q_OBJECT

private slots:
    void addImages_data();
    void addImages();
    void addKeepsEarlierEntriesAndSelection();
    void addTakesALargeSelectionWhole();
    void addToAFullListTakesNothingBeyondIt();
    void removeImage_data();
    void removeImage();
    void removeDoesNotPassThroughANeighbour();
    void clearImages();
};

void TestImageList::addImages_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("comments");

    QTest::newRow("one file") << QStringLiteral("/pics/a.gif") << QStringList{"/pics/a.gif"}
                              << QStringList{"a.gif"};
    QTest::newRow("two files of a folder")
        << Selection({"/pics", "a.gif", "b.jpg"}) << QStringList{"/pics/a.gif", "/pics/b.jpg"}
        << QStringList{"a.gif", "b.jpg"};
    QTest::newRow("root folder, no doubled separator")
        << Selection({"/", "a.gif", "b.png"}) << QStringList{"/a.gif", "/b.png"}
        << QStringList{"a.gif", "b.png"};
    QTest::newRow("stops at the first empty name")
        << Selection({"/pics", "a.gif", "", "b.jpg"}) << QStringList{"/pics/a.gif"}
        << QStringList{"a.gif"};
    QTest::newRow("NUL at the end adds no empty entry")
        << Selection({"/pics", "a.gif", ""}) << QStringList{"/pics/a.gif"} << QStringList{"a.gif"};
    QTest::newRow("Japanese names and blanks")
        << Selection({"/写真/夏 休み", "海.jpg", "山 の 上.png"})
        << QStringList{"/写真/夏 休み/海.jpg", "/写真/夏 休み/山 の 上.png"}
        << QStringList{"海.jpg", "山 の 上.png"};
    QTest::newRow("same file twice") << Selection({"/p", "a.gif", "a.gif"})
                                     << QStringList{"/p/a.gif", "/p/a.gif"}
                                     << QStringList{"a.gif", "a.gif"};
    QTest::newRow("empty result adds nothing") << QString() << QStringList{} << QStringList{};
}

void TestImageList::addImages()
{
    QFETCH(QString, result);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, comments);

    QListWidget list;
    ImageList images;
    const ImageListOps::AddOutcome outcome = ImageListOps::AddImages(list, images, result);

    QCOMPARE(outcome.Added, paths.size());
    QCOMPARE(outcome.Refused, 0);
    QCOMPARE(Fixture::Lines(list), paths);
    QCOMPARE(Paths(images), paths);
    QCOMPARE(Comments(images), comments);
    QCOMPARE(int(images.UpperBound()), paths.size() - 1);
}

void TestImageList::addKeepsEarlierEntriesAndSelection()
{
    QListWidget list;
    ImageList images;
    ImageListOps::AddImages(list, images, QStringLiteral("/a/first.gif"));
    list.setCurrentRow(0);
    QSignalSpy rowChanges(&list, &QListWidget::currentRowChanged);

    ImageListOps::AddImages(list, images, Selection({"/b", "x.png", "y.png"}));

    QCOMPARE(Fixture::Lines(list), (QStringList{"/a/first.gif", "/b/x.png", "/b/y.png"}));
    QCOMPARE(Paths(images), Fixture::Lines(list));
    QCOMPARE(images[0].Comment, QStringLiteral("first.gif"));
    QCOMPARE(list.currentRow(), 0);
    QCOMPARE(rowChanges.count(), 0);
}

void TestImageList::addTakesALargeSelectionWhole()
{
    // Far beyond 32,767 characters: 6,000 names of 12 characters and more.
    QStringList parts{QStringLiteral("/album/pictures")};
    for (int i = 0; i < 6000; ++i)
        parts.append(QStringLiteral("photo%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
    const QString result = Selection(parts);
    QVERIFY(result.size() > 70000);

    QListWidget list;
    ImageList images;
    const ImageListOps::AddOutcome outcome = ImageListOps::AddImages(list, images, result);

    QCOMPARE(outcome.Added, 6000);
    QCOMPARE(list.count(), 6000);
    QCOMPARE(images.Count(), 6000);
    QCOMPARE(images[5999].Path, QStringLiteral("/album/pictures/photo05999.jpg"));
    QCOMPARE(images[5999].Comment, QStringLiteral("photo05999.jpg"));
    QCOMPARE(list.item(3000)->text(), QStringLiteral("/album/pictures/photo03000.jpg"));
}

void TestImageList::addToAFullListTakesNothingBeyondIt()
{
    QListWidget list;
    ImageList images;
    QStringList parts{QStringLiteral("/p")};
    for (int i = 0; i < ImageList::MaxEntries - 1; ++i)
        parts.append(QStringLiteral("%1.gif").arg(i));
    QCOMPARE(ImageListOps::AddImages(list, images, Selection(parts)).Added, ImageList::MaxEntries - 1);

    const ImageListOps::AddOutcome nearlyFull =
        ImageListOps::AddImages(list, images, Selection({"/q", "last.gif", "over1.gif", "over2.gif"}));
    QCOMPARE(nearlyFull.Added, 1);
    QCOMPARE(nearlyFull.Refused, 2);
    QCOMPARE(images.Count(), ImageList::MaxEntries);
    QCOMPARE(list.count(), ImageList::MaxEntries);
    QCOMPARE(int(images.UpperBound()), 32767);
    QCOMPARE(list.item(list.count() - 1)->text(), QStringLiteral("/q/last.gif"));

    const ImageListOps::AddOutcome full = ImageListOps::AddImages(list, images, QStringLiteral("/r/one.gif"));
    QCOMPARE(full.Added, 0);
    QCOMPARE(full.Refused, 1);
    QCOMPARE(list.count(), ImageList::MaxEntries);
    QCOMPARE(images[ImageList::MaxEntries - 1].Path, QStringLiteral("/q/last.gif"));
}

void TestImageList::removeImage_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("paths");

    QTest::newRow("middle entry: the later one moves down") << 1 << QStringList{"/p/a.gif", "/p/c.gif"};
    QTest::newRow("first entry") << 0 << QStringList{"/p/b.gif", "/p/c.gif"};
    QTest::newRow("last entry") << 2 << QStringList{"/p/a.gif", "/p/b.gif"};
    QTest::newRow("no selection removes nothing") << -1 << QStringList{"/p/a.gif", "/p/b.gif", "/p/c.gif"};
    QTest::newRow("index past the end removes nothing") << 3 << QStringList{"/p/a.gif", "/p/b.gif", "/p/c.gif"};
}

void TestImageList::removeImage()
{
    QFETCH(int, index);
    QFETCH(QStringList, paths);

    QListWidget list;
    ImageList images;
    ImageListOps::AddImages(list, images, Selection({"/p", "a.gif", "b.gif", "c.gif"}));
    for (int i = 0; i < images.Count(); ++i)
        images[i].Comment = QStringLiteral("comment %1").arg(i);
    const bool removes = index >= 0 && index < 3;
    list.setCurrentRow(removes ? index : 0);
    qint16 editedIndex = removes ? qint16(index) : 0;

    ImageListOps::RemoveImage(list, images, editedIndex, qint16(index));

    QCOMPARE(Fixture::Lines(list), paths);
    QCOMPARE(Paths(images), paths);
    for (int i = 0; i < images.Count(); ++i) {
        // Each remaining entry keeps its own comment.
        const int original = QStringList{"/p/a.gif", "/p/b.gif", "/p/c.gif"}.indexOf(images[i].Path);
        QCOMPARE(images[i].Comment, QStringLiteral("comment %1").arg(original));
    }
    if (removes) {
        QCOMPARE(int(editedIndex), -1);
        QCOMPARE(list.currentRow(), -1);
    } else {
        QCOMPARE(int(editedIndex), 0);
        QCOMPARE(list.currentRow(), 0);
    }
}

void TestImageList::removeDoesNotPassThroughANeighbour()
{
    QListWidget list;
    ImageList images;
    ImageListOps::AddImages(list, images, Selection({"/p", "a.gif", "b.gif", "c.gif"}));
    list.setCurrentRow(1);
    qint16 editedIndex = 1;
    QSignalSpy rowChanges(&list, &QListWidget::currentRowChanged);

    ImageListOps::RemoveImage(list, images, editedIndex, 1);

    // The only change of selection the window hears of is to none, after EditedIndex is -1.
    QCOMPARE(rowChanges.count(), 1);
    QCOMPARE(rowChanges.at(0).at(0).toInt(), -1);

    ImageListOps::RemoveImage(list, images, editedIndex, 0);
    ImageListOps::RemoveImage(list, images, editedIndex, 0);
    QCOMPARE(list.count(), 0);
    QVERIFY(images.IsEmpty());
    QCOMPARE(int(images.UpperBound()), -1);
}

void TestImageList::clearImages()
{
    QListWidget list;
    ImageList images;
    ImageListOps::AddImages(list, images, Selection({"/p", "a.gif", "b.gif"}));
    list.setCurrentRow(1);
    qint16 editedIndex = 1;
    QList<int> editedWhenChanged;
    connect(&list, &QListWidget::currentRowChanged, this,
            [&](int) { editedWhenChanged.append(editedIndex); });

    ImageListOps::ClearImages(list, images, editedIndex);

    QCOMPARE(list.count(), 0);
    QVERIFY(images.IsEmpty());
    QCOMPARE(int(editedIndex), -1);
    QCOMPARE(list.currentRow(), -1);
    // The selection handler runs once, while the edited entry still exists.
    QCOMPARE(editedWhenChanged, QList<int>{1});
}

QTEST_MAIN(TestImageList)
#include "tst_imagelist.moc"
