// The thumbnails of the list: made at the size they are shown, off the interface thread, the
// newest requests first, a bounded number waiting and a bounded number kept.

#include "images/ThumbnailLoader.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <exiv2/exiv2.hpp>

#include <memory>

namespace {

QString WritePicture(const QDir& folder, const QString& name, QSize size, const char* format)
{
    const QString path = folder.filePath(name);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    // A mark in the top left corner, to tell how the picture was turned.
    for (int y = 0; y < size.height() / 4; ++y)
        for (int x = 0; x < size.width() / 4; ++x)
            image.setPixel(x, y, qRgb(255, 255, 255));
    return image.save(path, format) ? path : QString();
}

bool SetOrientation(const QString& path, int orientation)
{
    try {
        const std::unique_ptr<Exiv2::Image> file(Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString()).release());
        file->readMetadata();
        file->exifData()["Exif.Image.Orientation"] = uint16_t(orientation);
        file->writeMetadata();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

class TestThumbnailLoader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void makeThumbnail_data();
    void makeThumbnail();
    void orientationTagTurnsTheThumbnail();
    void requestsAreAnsweredOnceEach();
    void cacheKeepsTheMostRecentlyUsed();
    void onlyAFewRequestsWait();
    void goingAwayWithWorkPendingIsSafe();

private:
    QTemporaryDir m_root;
    QDir m_folder;
};

void TestThumbnailLoader::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_folder = QDir(m_root.path());
}

void TestThumbnailLoader::makeThumbnail_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");  // of the picture written; empty: the file is no picture
    QTest::addColumn<QSize>("expected");  // empty: a null image

    const QByteArray jpeg = "JPEG";
    QTest::newRow("wide JPEG fits the width") << "wide.jpg" << QSize(1600, 900) << QSize(64, 36);
    QTest::newRow("tall JPEG fits the height") << "tall.jpg" << QSize(600, 1200) << QSize(32, 64);
    QTest::newRow("square PNG") << "square.png" << QSize(300, 300) << QSize(64, 64);
    QTest::newRow("small picture keeps its size") << "small.png" << QSize(20, 10) << QSize(20, 10);
    QTest::newRow("BMP") << "pic.bmp" << QSize(256, 128) << QSize(64, 32);
    QTest::newRow("not a picture") << "text.jpg" << QSize() << QSize();
    QTest::newRow("no such file") << "gone.png" << QSize(-1, -1) << QSize();
}

void TestThumbnailLoader::makeThumbnail()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QSize, expected);

    QString path = m_folder.filePath(name);
    if (size.isEmpty() && size.width() == 0) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("this is text and no picture");
    } else if (size.isValid()) {
        const QByteArray format = QFileInfo(name).suffix().toUpper().toLatin1();
        path = WritePicture(m_folder, name, size, format == "JPG" ? "JPEG" : format.constData());
        QVERIFY(!path.isEmpty());
    }
    const QImage thumbnail = ThumbnailLoader::MakeThumbnail(path, QSize(64, 64));
    if (expected.isEmpty()) {
        QVERIFY(thumbnail.isNull());
    } else {
        QCOMPARE(thumbnail.size(), expected);
        // The picture itself, not a blank: the mark of the top left corner is there.
        QCOMPARE(QColor(thumbnail.pixel(1, 1)).lightness() > 200, true);
        QCOMPARE(QColor(thumbnail.pixel(expected.width() - 2, expected.height() - 2)).green() > 60, true);
    }
}

void TestThumbnailLoader::orientationTagTurnsTheThumbnail()
{
    // Orientation 6: the camera was turned a quarter clockwise; the picture stands upright.
    const QString path = WritePicture(m_folder, QStringLiteral("turned.jpg"), QSize(800, 400), "JPEG");
    QVERIFY(SetOrientation(path, 6));
    const QImage thumbnail = ThumbnailLoader::MakeThumbnail(path, QSize(64, 64));
    QCOMPARE(thumbnail.size(), QSize(32, 64));
    // The mark of the stored top left corner is now at the top right.
    QVERIFY(QColor(thumbnail.pixel(30, 1)).lightness() > 200);
    QVERIFY(QColor(thumbnail.pixel(1, 1)).lightness() < 200);
}

void TestThumbnailLoader::requestsAreAnsweredOnceEach()
{
    QStringList paths;
    for (int i = 0; i < 12; ++i)
        paths.append(WritePicture(m_folder, QStringLiteral("r%1.png").arg(i), QSize(120, 80), "PNG"));
    ThumbnailLoader loader(QSize(48, 48));
    QSignalSpy ready(&loader, &ThumbnailLoader::thumbnailReady);
    for (const QString& path : paths) {
        QVERIFY(!loader.Cached(path).has_value());
        loader.Request(path);
        loader.Request(path);  // asked again while waiting: still one decode
    }
    QTRY_COMPARE(ready.count(), 12);
    QCOMPARE(loader.Outstanding(), 0);
    QStringList answered;
    for (const QList<QVariant>& signal : ready)
        answered.append(signal.at(0).toString());
    answered.sort();
    QStringList sorted = paths;
    sorted.sort();
    QCOMPARE(answered, sorted);
    for (const QString& path : paths)
        QCOMPARE(loader.Cached(path)->size(), QSize(48, 32));
    // Asking for a cached thumbnail decodes nothing.
    loader.Request(paths.front());
    QCOMPARE(loader.Outstanding(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(ready.count(), 12);
}

void TestThumbnailLoader::cacheKeepsTheMostRecentlyUsed()
{
    QStringList paths;
    for (int i = 0; i < 4; ++i)
        paths.append(WritePicture(m_folder, QStringLiteral("c%1.png").arg(i), QSize(60, 60), "PNG"));
    ThumbnailLoader loader(QSize(32, 32), 3);
    QCOMPARE(loader.Capacity(), 3);
    QSignalSpy ready(&loader, &ThumbnailLoader::thumbnailReady);
    for (int i = 0; i < 3; ++i) {
        loader.Request(paths[i]);
        QTRY_COMPARE(ready.count(), i + 1);
    }
    QVERIFY(loader.Cached(paths[0]).has_value());  // used again: now the most recent
    loader.Request(paths[3]);
    QTRY_COMPARE(ready.count(), 4);
    QCOMPARE(loader.CachedCount(), 3);
    QVERIFY(loader.Cached(paths[0]).has_value());
    QVERIFY(!loader.Cached(paths[1]).has_value());  // the least recently used went
    QVERIFY(loader.Cached(paths[3]).has_value());
}

void TestThumbnailLoader::onlyAFewRequestsWait()
{
    // Scrolling fast past thousands of lines asks for thousands of thumbnails: only the newest
    // wait, the lines scrolled past are dropped and asked for again when they are drawn again.
    const QString picture = WritePicture(m_folder, QStringLiteral("big.png"), QSize(2000, 1500), "PNG");
    ThumbnailLoader loader(QSize(48, 48));
    QSignalSpy ready(&loader, &ThumbnailLoader::thumbnailReady);
    for (int i = 0; i < 1000; ++i) {
        const QString link = m_folder.filePath(QStringLiteral("l%1.png").arg(i));
        QVERIFY(QFile::link(picture, link));
        loader.Request(link);
        QVERIFY(loader.Waiting() <= ThumbnailLoader::MaxWaiting);
    }
    QTRY_COMPARE_WITH_TIMEOUT(loader.Outstanding(), 0, 30000);
    // Most requests were dropped: only those still waiting at the end, and the few decoded
    // while the requests came in, were made.
    QVERIFY2(ready.count() < 200, qPrintable(QString::number(ready.count())));
    // The newest request was among those served.
    QVERIFY(loader.Cached(m_folder.filePath(QStringLiteral("l999.png"))).has_value());
    // A dropped request is served when it is asked again.
    const QString early = m_folder.filePath(QStringLiteral("l0.png"));
    if (!loader.Cached(early)) {
        loader.Request(early);
        QTRY_VERIFY(loader.Cached(early).has_value());
    }
}

void TestThumbnailLoader::goingAwayWithWorkPendingIsSafe()
{
    const QString picture = WritePicture(m_folder, QStringLiteral("pending.png"), QSize(1500, 1500), "PNG");
    auto loader = std::make_unique<ThumbnailLoader>(QSize(48, 48));
    QSignalSpy ready(loader.get(), &ThumbnailLoader::thumbnailReady);
    for (int i = 0; i < 20; ++i) {
        const QString link = m_folder.filePath(QStringLiteral("p%1.png").arg(i));
        QVERIFY(QFile::link(picture, link));
        loader->Request(link);
    }
    QVERIFY(loader->Outstanding() > 2);
    const int before = int(ready.count());
    // Waits for the decodes that run; what they had sent on is dropped with the loader.
    loader.reset();
    QCoreApplication::processEvents();
    QCOMPARE(int(ready.count()), before);
}

QTEST_MAIN(TestThumbnailLoader)
#include "tst_thumbnailloader.moc"
