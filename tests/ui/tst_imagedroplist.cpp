// Dropping files from a file manager onto the image list box, dragging a line of the list to
// another place in it, and how a line fits its file name and folder into the list's width.

#include "ui/widgets/ImageListView.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontMetrics>
#include <QMimeData>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

// Tests an image list box by sending it hand-made drag events and checking the signals it emits,
// the action it takes and that its model stays untouched. Real files are made once in a temporary
// folder. The drop tests turn relative names into URLs, push them through enter, move and drop on
// the viewport, and compare the reported paths with native ones. Dragged lines take the same route
// with data the list itself makes. The last tests call the line-fitting function directly, with no
// widget.
class TestImageListView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void listTakesLinesAndFiles();
    // Qt Test pairs a function with its table by name: the slot with the _data suffix fills the
    // rows, then the plain slot runs once for each row. Renaming one without the other separates
    // them.
    void dropKeepsTheDropOrder_data();
    void dropKeepsTheDropOrder();
    void dropWithoutUrlsIsRefused();
    void droppedFilesAreNotAddedByTheListItself();
    void draggedLineSaysWhereItGoes_data();
    void draggedLineSaysWhereItGoes();
    void lineOfAnotherListIsRefused();
    void lineKeepsTheNameAndTheNearestFolders_data();
    void lineKeepsTheNameAndTheNearestFolders();
    void nameTooLongForTheListKeepsItsExtension();

private:
    // Files and folders the drops name, under one temporary folder.
    QTemporaryDir m_root;
    QString NativePath(const QString& relative) const;
    QList<QUrl> UrlsFor(const QStringList& items) const;
    // Sends enter, move and drop to the list's viewport, as a real drag would; answers whether
    // the enter was accepted.
    static bool Drop(ImageListView& list, const QMimeData& data);
    // The same at point of the viewport, for any action; answers the action the drop was
    // taken with (IgnoreAction when refused).
    static Qt::DropAction DropAt(ImageListView& list, const QMimeData& data, QPoint point);
};

// Runs once before the tests. A failed check here keeps Qt Test from running any of them, so no
// test works on a half-built folder.
void TestImageListView::initTestCase()
{
    QVERIFY(m_root.isValid());
    const QDir root(m_root.path());
    // a/fake.jpg is a folder with the name of an image. It shows whether the list looks at what a
    // path is and not just at its extension.
    for (const QString& folder : {u"a"_qs, u"b"_qs, u"c"_qs, u"a/sub"_qs, u"a/fake.jpg"_qs})
        QVERIFY(root.mkpath(folder));
    // Tables refer to these names, so removing one turns an expected image into a skipped path.
    // a/gone.jpg, used by one row, must stay absent from here.
    const QStringList files = {u"a/1.jpg"_qs,      u"a/2.png"_qs,    u"a/3.gif"_qs,
                               u"a/4.bmp"_qs,      u"a/5.ico"_qs,    u"a/6.jpeg"_qs,
                               u"a/UP.JPG"_qs,     u"a/Mixed.Png"_qs, u"a/long.JPEG"_qs,
                               u"a/notes.txt"_qs,  u"a/noext"_qs,     u"a/photo.jpg.txt"_qs,
                               u"a/with space.png"_qs, u"b/x.png"_qs, u"b/y.gif"_qs,
                               u"c/only.bmp"_qs,   u"b/readme.md"_qs};
    for (const QString& file : files) {
        QFile f(root.filePath(file));
        QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(file));
        // A single byte is no valid picture, so the rows that expect these files to be taken hold
        // only as long as the list does not judge by content. The file is closed when f leaves
        // scope at the end of each round.
        f.write("x");
    }
}

// Runs after each test function and each data row. The lists are local variables, so they are gone
// by now; a window still alive here would be a leak that could disturb the next test.
void TestImageListView::cleanup()
{
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

QString TestImageListView::NativePath(const QString& relative) const
{
    // The reported paths are compared as text, so the separators must be those of the platform:
    // a/1.jpg ends in a\1.jpg on Windows.
    return QDir::toNativeSeparators(QDir(m_root.path()).filePath(relative));
}

QList<QUrl> TestImageListView::UrlsFor(const QStringList& items) const
{
    QList<QUrl> urls;
    for (const QString& item : items) {
        if (item.contains(u"://"_qs))
            urls.append(QUrl(item));
        else
            urls.append(QUrl::fromLocalFile(QDir(m_root.path()).filePath(item)));
    }
    return urls;
}

// True needs all three steps: the enter accepted, then the move and the drop accepted as a copy.
// The result is returned rather than checked here because QVERIFY leaves with a bare return, which
// a function with a result cannot use.
bool TestImageListView::Drop(ImageListView& list, const QMimeData& data)
{
    QWidget* target = list.viewport();
    const QPoint at(5, 5);
    // Move and link are offered besides copy, so a copy at the end is a choice the list made and
    // not the only one left. The events keep only a pointer to data, which must outlive them.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data,
                          Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // A real drag sends no move or drop to a widget that refused the enter, so the sequence stops
    // here too.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data,
                        Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    if (!move.isAccepted() || move.dropAction() != Qt::CopyAction)
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data,
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

// Unlike Drop, this takes whichever action the list settles on and hands it back, so one helper
// serves accepted moves and refusals. A refusal at any of the three steps gives IgnoreAction.
Qt::DropAction TestImageListView::DropAt(ImageListView& list, const QMimeData& data, QPoint at)
{
    QWidget* target = list.viewport();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    if (!move.isAccepted())
        return Qt::IgnoreAction;
    QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

void TestImageListView::listTakesLinesAndFiles()
{
    ImageListView list;
    QCOMPARE(list.selectionMode(), QAbstractItemView::SingleSelection);
    // Lines are picked up to be moved; files come in from outside.
    QVERIFY(list.dragEnabled());
    QCOMPARE(list.dragDropMode(), QAbstractItemView::DragDrop);
    // The helpers send their events to the viewport, and it is also where a real drag over the
    // lines arrives.
    QVERIFY(list.viewport()->acceptDrops());
}

// items: what is dropped, relative to the temporary folder, or a URL with a scheme.
// expected: the images taken in order; "a|1.jpg|2.png" stands for the full paths of a/1.jpg
// and a/2.png, in that order; an entry without "|" is a single file.
void TestImageListView::dropKeepsTheDropOrder_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("expected");
    // Counts dropped items that were not taken, whatever the reason: wrong extension, folder,
    // missing file or remote URL.
    QTest::addColumn<int>("skipped");

    QTest::newRow("one folder, several files in drop order")
        << QStringList{u"a/3.gif"_qs, u"a/1.jpg"_qs, u"a/2.png"_qs}
        << QStringList{u"a|3.gif|1.jpg|2.png"_qs} << 0;
    QTest::newRow("one file is its full path")
        << QStringList{u"a/1.jpg"_qs} << QStringList{u"a/1.jpg"_qs} << 0;
    QTest::newRow("every image kind")
        << QStringList{u"a/1.jpg"_qs, u"a/2.png"_qs, u"a/3.gif"_qs, u"a/4.bmp"_qs, u"a/5.ico"_qs,
                       u"a/6.jpeg"_qs}
        << QStringList{u"a|1.jpg|2.png|3.gif|4.bmp|5.ico|6.jpeg"_qs} << 0;
    // Images of one folder must not be gathered together: a/1.jpg and a/2.png stay apart, with
    // c/only.bmp and b/y.gif between them.
    QTest::newRow("several folders, interleaved, stay interleaved")
        << QStringList{u"b/x.png"_qs, u"a/1.jpg"_qs, u"c/only.bmp"_qs, u"b/y.gif"_qs,
                       u"a/2.png"_qs}
        << QStringList{u"b/x.png"_qs, u"a/1.jpg"_qs, u"c/only.bmp"_qs, u"b/y.gif"_qs, u"a/2.png"_qs} << 0;
    QTest::newRow("a folder's files in no order of names")
        << QStringList{u"a/6.jpeg"_qs, u"b/x.png"_qs, u"a/1.jpg"_qs, u"a/4.bmp"_qs}
        << QStringList{u"a/6.jpeg"_qs, u"b/x.png"_qs, u"a|1.jpg|4.bmp"_qs} << 0;
    QTest::newRow("extensions in any letter case")
        << QStringList{u"a/UP.JPG"_qs, u"a/Mixed.Png"_qs, u"a/long.JPEG"_qs}
        << QStringList{u"a|UP.JPG|Mixed.Png|long.JPEG"_qs} << 0;
    QTest::newRow("name with a blank")
        << QStringList{u"a/with space.png"_qs, u"a/1.jpg"_qs}
        << QStringList{u"a|with space.png|1.jpg"_qs} << 0;
    // Of eight items two are images. The six skipped are notes.txt, sub, noext, photo.jpg.txt,
    // where only the last extension counts, the folder fake.jpg, and readme.md.
    QTest::newRow("non-images and folders skipped and counted")
        << QStringList{u"a/notes.txt"_qs, u"a/1.jpg"_qs, u"a/sub"_qs, u"a/noext"_qs,
                       u"a/photo.jpg.txt"_qs, u"a/fake.jpg"_qs, u"b/readme.md"_qs, u"a/2.png"_qs}
        << QStringList{u"a|1.jpg|2.png"_qs} << 6;
    QTest::newRow("a skipped file between two images")
        << QStringList{u"b/readme.md"_qs, u"b/x.png"_qs}
        << QStringList{u"b/x.png"_qs} << 1;
    // Such a drop is still accepted and still reported, once, with an empty list and a count of 2.
    QTest::newRow("no images at all")
        << QStringList{u"a/notes.txt"_qs, u"a/sub"_qs} << QStringList{} << 2;
    QTest::newRow("file that no longer exists")
        << QStringList{u"a/gone.jpg"_qs, u"a/1.jpg"_qs} << QStringList{u"a/1.jpg"_qs} << 1;
    QTest::newRow("non-local URLs ignored")
        << QStringList{u"https://example.org/pic.jpg"_qs, u"a/1.jpg"_qs,
                       u"ftp://example.org/a/2.png"_qs}
        << QStringList{u"a/1.jpg"_qs} << 2;
}

void TestImageListView::dropKeepsTheDropOrder()
{
    QFETCH(QStringList, items);
    QFETCH(QStringList, expected);
    QFETCH(int, skipped);

    QStringList expectedPaths;
    for (const QString& entry : expected) {
        // "a|3.gif|1.jpg" splits into a, 3.gif and 1.jpg and gives a/3.gif, then a/1.jpg. An entry
        // without a bar gives one part, which is the whole path, and the loop from 1 then adds
        // nothing. The grouping is only shorthand, as the result is one flat list.
        const QStringList parts = entry.split(u'|');
        if (parts.size() == 1)
            expectedPaths.append(NativePath(parts.front()));
        for (qsizetype i = 1; i < parts.size(); ++i)
            expectedPaths.append(NativePath(parts.front() + u'/' + parts[i]));
    }

    ImageListView list;
    QSignalSpy spy(&list, &ImageListView::imagesDropped);
    QMimeData data;
    data.setUrls(UrlsFor(items));
    QVERIFY(Drop(list, data));

    // The whole drop must come as one signal, however many files and folders it holds. Checking
    // the count first also keeps at(0) from reading an empty spy.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toStringList(), expectedPaths);
    QCOMPARE(spy.at(0).at(1).toInt(), skipped);
}

void TestImageListView::dropWithoutUrlsIsRefused()
{
    ImageListView list;
    QSignalSpy spy(&list, &ImageListView::imagesDropped);
    QMimeData data;
    // The text is the path of an existing image, so the refusal is due to the missing URLs and not
    // to a bad path.
    data.setText(NativePath(u"a/1.jpg"_qs));
    QVERIFY(!Drop(list, data));
    QCOMPARE(spy.count(), 0);
}

void TestImageListView::droppedFilesAreNotAddedByTheListItself()
{
    // The main window adds the images, keeping the list and the album in step; the list box
    // must not put lines of its own in.
    ImageListView list;
    QStringListModel lines({u"existing"_qs});
    list.setModel(&lines);
    QMimeData data;
    data.setUrls(UrlsFor({u"a/1.jpg"_qs, u"a/2.png"_qs}));
    // The drop has to be accepted first, otherwise an unchanged model would prove nothing.
    QVERIFY(Drop(list, data));
    QCOMPARE(lines.stringList(), QStringList{u"existing"_qs});
}

// A list of five lines; line from is dragged and let go over line over, in its upper or lower
// half, or below every line. to: where the line is to stand; -1 when it stays where it is.
void TestImageListView::draggedLineSaysWhereItGoes_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("over");  // -1: below the last line
    QTest::addColumn<bool>("upperHalf");
    QTest::addColumn<int>("to");

    QTest::newRow("up, above a line") << 3 << 1 << true << 1;
    QTest::newRow("up, below a line") << 3 << 1 << false << 2;
    QTest::newRow("down, above a line") << 1 << 3 << true << 2;
    QTest::newRow("down, below a line") << 1 << 3 << false << 3;
    QTest::newRow("to the top") << 4 << 0 << true << 0;
    QTest::newRow("to the end, below every line") << 0 << -1 << false << 4;
    QTest::newRow("onto itself") << 2 << 2 << true << -1;
    QTest::newRow("just below itself") << 2 << 2 << false << -1;
    QTest::newRow("just above the next line") << 2 << 3 << true << -1;
    QTest::newRow("just below the line before") << 2 << 1 << false << -1;
}

void TestImageListView::draggedLineSaysWhereItGoes()
{
    QFETCH(int, from);
    QFETCH(int, over);
    QFETCH(bool, upperHalf);
    QFETCH(int, to);

    ImageListView list;
    QStringListModel lines({u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs});
    list.setModel(&lines);
    // Tall enough to leave empty space under five lines, which the row for a drop below every line
    // needs.
    list.resize(200, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy moved(&list, &ImageListView::lineDropped);
    QSignalSpy files(&list, &ImageListView::imagesDropped);

    QPoint at;
    if (over < 0) {
        const QRect last = list.visualRect(lines.index(4));
        at = QPoint(last.center().x(), last.bottom() + 20);
        // With a large font the point could fall outside the viewport, and the drop would no
        // longer test the empty space.
        QVERIFY(at.y() < list.viewport()->height());
    } else {
        const QRect line = list.visualRect(lines.index(over));
        // One pixel inside the edge keeps the point on the line but clearly in the wanted half. As
        // bottom() is the last row of pixels, a line at top 20 with height 16 gives y 21 or 34.
        at = QPoint(line.center().x(), upperHalf ? line.top() + 1 : line.bottom() - 1);
    }
    const std::unique_ptr<QMimeData> data = list.LineDragData(from);
    // A drop that leaves the line where it is still counts as an accepted move; only the absence
    // of lineDropped tells it apart.
    QCOMPARE(DropAt(list, *data, at), Qt::MoveAction);
    if (to < 0) {
        QCOMPARE(moved.count(), 0);
    } else {
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.at(0).at(0).toInt(), from);
        QCOMPARE(moved.at(0).at(1).toInt(), to);
    }
    // The view moves nothing itself, and a line is no file to add.
    QCOMPARE(lines.stringList(), (QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs}));
    QCOMPARE(files.count(), 0);
}

void TestImageListView::lineOfAnotherListIsRefused()
{
    ImageListView list;
    ImageListView other;
    QStringListModel lines({u"a"_qs, u"b"_qs, u"c"_qs});
    list.setModel(&lines);
    other.setModel(&lines);
    QSignalSpy moved(&list, &ImageListView::lineDropped);
    const QPoint at = list.visualRect(lines.index(0)).center();
    QCOMPARE(DropAt(list, *other.LineDragData(2), at), Qt::IgnoreAction);

    // Nor is a line that the list does not have.
    QCOMPARE(DropAt(list, *list.LineDragData(7), at), Qt::IgnoreAction);
    QMimeData forged;
    // The payload is arbitrary text that LineDragData did not make. It must be refused without a
    // lineDropped signal.
    forged.setData(u"application/x-quillory-image-line"_qs, "nonsense");
    QCOMPARE(DropAt(list, forged, at), Qt::IgnoreAction);
    QCOMPARE(moved.count(), 0);
}

void TestImageListView::lineKeepsTheNameAndTheNearestFolders_data()
{
    // The width is that of a text: the line must come out as that very text.
    QTest::addColumn<QString>("widthOf");
    QTest::addColumn<QString>("expected");
    const QString name = QStringLiteral("photo1.jpg");
    const QString dash = QStringLiteral(" — ");
    const QString folder = QStringLiteral("/home/me/Pictures/trip/2019");
    QTest::newRow("room for all: the whole line") << name + dash + folder << name + dash + folder;
    QTest::newRow("less room: the leading folders go first")
        << name + dash + QStringLiteral("…/trip/2019") << name + dash + QStringLiteral("…/trip/2019");
    // The extra W gives a little more room than the result needs, but not enough for another
    // folder. The spare space must stay unused instead of showing part of "trip".
    QTest::newRow("room for the last folder only") << name + dash + QStringLiteral("…/2019W")
                                                   << name + dash + QStringLiteral("…/2019");
    // With no room for any folder the dash goes too, leaving the bare name.
    QTest::newRow("room for the name alone") << name << name;
}

void TestImageListView::lineKeepsTheNameAndTheNearestFolders()
{
    QFETCH(QString, widthOf);
    QFETCH(QString, expected);
    const QFontMetrics metrics(QApplication::font());
    const QString line = ImageListView::FittedLine(QStringLiteral("photo1.jpg"), QStringLiteral("/home/me/Pictures/trip/2019"),
                                                   metrics, metrics.horizontalAdvance(widthOf));
    QCOMPARE(line, expected);
    // Guards the limit itself, measured with the same metrics that were passed in.
    QVERIFY(metrics.horizontalAdvance(line) <= metrics.horizontalAdvance(widthOf));
}

void TestImageListView::nameTooLongForTheListKeepsItsExtension()
{
    const QFontMetrics metrics(QApplication::font());
    const QString name = QStringLiteral("a-very-long-name-of-a-photo-taken-on-the-beach.jpg");
    // Half the width of the name forces the cut into the name itself, after the folder has already
    // been given up.
    const int width = metrics.horizontalAdvance(name) / 2;
    const QString line = ImageListView::FittedLine(name, QStringLiteral("/home/me"), metrics, width);
    // Ending in .jpg proves two things: the extension survived and no folder follows the name. The
    // ellipsis shows that the cut was made in between.
    QVERIFY2(line.startsWith(QStringLiteral("a-very")) && line.endsWith(QStringLiteral(".jpg")) && line.contains(u'…'),
             qPrintable(line));
    QVERIFY(metrics.horizontalAdvance(line) <= width);
}

QTEST_MAIN(TestImageListView)
#include "tst_imagedroplist.moc"
