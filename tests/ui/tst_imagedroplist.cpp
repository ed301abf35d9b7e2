// Dropping files from a file manager onto the image list box.

#include "ui/widgets/ImageListView.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

class TestImageListView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void listBoxStaysPlain();
    void dropGroupsImagesByFolder_data();
    void dropGroupsImagesByFolder();
    void dropWithoutUrlsIsRefused();
    void droppedFilesAreNotAddedByTheListItself();

private:
    // Files and folders the drops name, under one temporary folder.
    QTemporaryDir m_root;
    QString NativePath(const QString& relative) const;
    QList<QUrl> UrlsFor(const QStringList& items) const;
    // Sends enter, move and drop to the list's viewport, as a real drag would; answers whether
    // the enter was accepted.
    static bool Drop(ImageListView& list, const QMimeData& data);
};

void TestImageListView::initTestCase()
{
    QVERIFY(m_root.isValid());
    const QDir root(m_root.path());
    for (const QString& folder : {u"a"_qs, u"b"_qs, u"c"_qs, u"a/sub"_qs, u"a/fake.jpg"_qs})
        QVERIFY(root.mkpath(folder));
    const QStringList files = {u"a/1.jpg"_qs,      u"a/2.png"_qs,    u"a/3.gif"_qs,
                               u"a/4.bmp"_qs,      u"a/5.ico"_qs,    u"a/6.jpeg"_qs,
                               u"a/UP.JPG"_qs,     u"a/Mixed.Png"_qs, u"a/long.JPEG"_qs,
                               u"a/notes.txt"_qs,  u"a/noext"_qs,     u"a/photo.jpg.txt"_qs,
                               u"a/with space.png"_qs, u"b/x.png"_qs, u"b/y.gif"_qs,
                               u"c/only.bmp"_qs,   u"b/readme.md"_qs};
    for (const QString& file : files) {
        QFile f(root.filePath(file));
        QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(file));
        f.write("x");
    }
}

void TestImageListView::cleanup()
{
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

QString TestImageListView::NativePath(const QString& relative) const
{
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

bool TestImageListView::Drop(ImageListView& list, const QMimeData& data)
{
    QWidget* target = list.viewport();
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data,
                          Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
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

void TestImageListView::listBoxStaysPlain()
{
    ImageListView list;
    QCOMPARE(list.selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!list.dragEnabled());
    QCOMPARE(list.dragDropMode(), QAbstractItemView::DropOnly);
    QVERIFY(list.viewport()->acceptDrops());
}

// items: what is dropped, relative to the temporary folder, or a URL with a scheme.
// expected: one entry per group of a folder; "a|1.jpg|2.png" stands for the full paths of a/1.jpg
// and a/2.png, in that order; an entry without "|" is a single file.
void TestImageListView::dropGroupsImagesByFolder_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("expected");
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
    QTest::newRow("several folders, interleaved, grouped by first appearance")
        << QStringList{u"b/x.png"_qs, u"a/1.jpg"_qs, u"c/only.bmp"_qs, u"b/y.gif"_qs,
                       u"a/2.png"_qs}
        << QStringList{u"b|x.png|y.gif"_qs, u"a|1.jpg|2.png"_qs, u"c/only.bmp"_qs} << 0;
    QTest::newRow("extensions in any letter case")
        << QStringList{u"a/UP.JPG"_qs, u"a/Mixed.Png"_qs, u"a/long.JPEG"_qs}
        << QStringList{u"a|UP.JPG|Mixed.Png|long.JPEG"_qs} << 0;
    QTest::newRow("name with a blank")
        << QStringList{u"a/with space.png"_qs, u"a/1.jpg"_qs}
        << QStringList{u"a|with space.png|1.jpg"_qs} << 0;
    QTest::newRow("non-images and folders skipped and counted")
        << QStringList{u"a/notes.txt"_qs, u"a/1.jpg"_qs, u"a/sub"_qs, u"a/noext"_qs,
                       u"a/photo.jpg.txt"_qs, u"a/fake.jpg"_qs, u"b/readme.md"_qs, u"a/2.png"_qs}
        << QStringList{u"a|1.jpg|2.png"_qs} << 6;
    QTest::newRow("a skipped file does not leave a one-image folder grouped")
        << QStringList{u"b/readme.md"_qs, u"b/x.png"_qs}
        << QStringList{u"b/x.png"_qs} << 1;
    QTest::newRow("no images at all")
        << QStringList{u"a/notes.txt"_qs, u"a/sub"_qs} << QStringList{} << 2;
    QTest::newRow("file that no longer exists")
        << QStringList{u"a/gone.jpg"_qs, u"a/1.jpg"_qs} << QStringList{u"a/1.jpg"_qs} << 1;
    QTest::newRow("non-local URLs ignored")
        << QStringList{u"https://example.org/pic.jpg"_qs, u"a/1.jpg"_qs,
                       u"ftp://example.org/a/2.png"_qs}
        << QStringList{u"a/1.jpg"_qs} << 2;
}

void TestImageListView::dropGroupsImagesByFolder()
{
    QFETCH(QStringList, items);
    QFETCH(QStringList, expected);
    QFETCH(int, skipped);

    QStringList expectedPaths;
    for (const QString& entry : expected) {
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

    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toStringList(), expectedPaths);
    QCOMPARE(spy.at(0).at(1).toInt(), skipped);
}

void TestImageListView::dropWithoutUrlsIsRefused()
{
    ImageListView list;
    QSignalSpy spy(&list, &ImageListView::imagesDropped);
    QMimeData data;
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
    QVERIFY(Drop(list, data));
    QCOMPARE(lines.stringList(), QStringList{u"existing"_qs});
}

QTEST_MAIN(TestImageListView)
#include "tst_imagedroplist.moc"
