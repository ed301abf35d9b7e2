// Dropping files from a file manager onto the image list box.

#include "ui/ImageDropList.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

class TestImageDropList : public QObject {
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
    static bool Drop(ImageDropList& list, const QMimeData& data);
};

void TestImageDropList::initTestCase()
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

void TestImageDropList::cleanup()
{
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

QString TestImageDropList::NativePath(const QString& relative) const
{
    return QDir::toNativeSeparators(QDir(m_root.path()).filePath(relative));
}

QList<QUrl> TestImageDropList::UrlsFor(const QStringList& items) const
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

bool TestImageDropList::Drop(ImageDropList& list, const QMimeData& data)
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

void TestImageDropList::listBoxStaysPlain()
{
    ImageDropList list;
    QVERIFY(!list.isSortingEnabled());
    QCOMPARE(list.selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!list.dragEnabled());
    QCOMPARE(list.dragDropMode(), QAbstractItemView::DropOnly);
    QVERIFY(list.viewport()->acceptDrops());
}

// items: what is dropped, relative to the temporary folder, or a URL with a scheme.
// expected: one entry per group; "a|1.jpg|2.png" stands for the folder a, a NUL, "1.jpg", a
// NUL, "2.png"; an entry without "|" is a single file's full path.
void TestImageDropList::dropGroupsImagesByFolder_data()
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

void TestImageDropList::dropGroupsImagesByFolder()
{
    QFETCH(QStringList, items);
    QFETCH(QStringList, expected);
    QFETCH(int, skipped);

    QStringList expectedResults;
    for (const QString& entry : expected) {
        const QStringList parts = entry.split(u'|');
        QString result = NativePath(parts.front());
        for (qsizetype i = 1; i < parts.size(); ++i)
            result += QChar(u'\0') + parts[i];
        expectedResults.append(result);
    }

    ImageDropList list;
    QSignalSpy spy(&list, &ImageDropList::imagesDropped);
    QMimeData data;
    data.setUrls(UrlsFor(items));
    QVERIFY(Drop(list, data));

    QCOMPARE(spy.count(), 1);
    const QStringList results = spy.at(0).at(0).toStringList();
    QCOMPARE(results, expectedResults);
    QCOMPARE(spy.at(0).at(1).toInt(), skipped);
    for (const QString& result : results) {
        QVERIFY(!result.endsWith(QChar(u'\0')));
        QVERIFY(!result.contains(QString(2, QChar(u'\0'))));
    }
}

void TestImageDropList::dropWithoutUrlsIsRefused()
{
    ImageDropList list;
    QSignalSpy spy(&list, &ImageDropList::imagesDropped);
    QMimeData data;
    data.setText(NativePath(u"a/1.jpg"_qs));
    QVERIFY(!Drop(list, data));
    QCOMPARE(spy.count(), 0);
}

void TestImageDropList::droppedFilesAreNotAddedByTheListItself()
{
    // The main window adds the images, keeping the list and the album in step; the list box
    // must not put lines of its own in.
    ImageDropList list;
    list.addItem(u"existing"_qs);
    QMimeData data;
    data.setUrls(UrlsFor({u"a/1.jpg"_qs, u"a/2.png"_qs}));
    QVERIFY(Drop(list, data));
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.item(0)->text(), u"existing"_qs);
}

QTEST_MAIN(TestImageDropList)
#include "tst_imagedroplist.moc"
