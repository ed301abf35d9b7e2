// Pages with web copies, of either style, from the Create to the page read back: a Create writes
// pages (and photo pages) whose links and pictures lead to the copies and that name no photo's
// own file unless the originals are linked;
// the copies carry no location; the page opened reads back as its album with the copies'
// settings, and a Create of what was read writes the same bytes. A Create with the option off
// afterwards clears the copies' folder.

#include "Fixture.h"
#include "app/PageCreation.h"
#include "core/AlbumDefaults.h"
#include "core/PageReader.h"
#include "core/PageSet.h"
#include "core/TextEncoding.h"
#include "images/PageThumbnails.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <memory>

namespace {

bool WritePhoto(const QString& path, int width, int height, bool gps)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x + y) % 256));
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !image.save(path, "JPG"))
        return false;
    if (!gps)
        return true;
    try {
        const std::unique_ptr<Exiv2::Image> file(Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString()).release());
        file->readMetadata();
        file->exifData()["Exif.Image.Model"] = "QX-100";
        file->exifData()["Exif.GPSInfo.GPSLatitude"] = "35/1 39/1 2980/100";
        file->xmpData()["Xmp.exif.GPSLatitude"] = "35,39.4967N";
        file->writeMetadata();
        return true;
    } catch (...) {
        return false;
    }
}

// Every href and src of a page.
QStringList ReferencesOf(const QByteArray& page)
{
    QStringList references;
    static const QRegularExpression reference(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
    for (auto match = reference.globalMatch(TextEncoding::FromCodePage932(page)); match.hasNext();)
        references << match.next().captured(1);
    return references;
}

}  // namespace

class TestWebCopyPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("QT_LOGGING_RULES", "qt.gui.imageio*=false"); }
    void writtenReadAndWrittenAgain_data();
    void writtenReadAndWrittenAgain();
};

void TestWebCopyPages::writtenReadAndWrittenAgain_data()
{
    QTest::addColumn<bool>("thumbnails");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("linkOriginals");
    QTest::addColumn<bool>("severalPages");
    QTest::addColumn<int>("longSide");
    QTest::addColumn<PageStyle>("style");

    for (const PageStyle style : {PageStyle::Classic, PageStyle::Responsive}) {
        const QString name = style == PageStyle::Classic ? QStringLiteral("classic") : QStringLiteral("responsive");
        const auto row = [&name](const char* what) { return (name + ": " + what).toUtf8(); };
        QTest::newRow(row("copies alone")) << false << false << false << false << 400 << style;
        QTest::newRow(row("with thumbnails")) << true << false << false << false << 1600 << style;
        QTest::newRow(row("shooting information kept")) << true << true << false << false << 320 << style;
        QTest::newRow(row("the originals linked too")) << false << false << true << false << 500 << style;
        QTest::newRow(row("several pages, every option")) << true << true << true << true << 8192 << style;
    }
}

void TestWebCopyPages::writtenReadAndWrittenAgain()
{
    QFETCH(bool, thumbnails);
    QFETCH(bool, keep);
    QFETCH(bool, linkOriginals);
    QFETCH(bool, severalPages);
    QFETCH(int, longSide);
    QFETCH(PageStyle, style);
    QTemporaryDir dir;
    const QString site = dir.filePath("site");
    const QString page = site + "/index.htm";
    QStringList photos;
    for (int i = 0; i < 5; ++i) {
        const QString photo = site + QStringLiteral("/photos/IMG_%1.jpg").arg(i);
        QVERIFY(WritePhoto(photo, 900 - 60 * i, 600 + 40 * i, i % 2 == 0));
        photos << photo;
    }
    // A photo that cannot be read keeps its cell pointing at it, and is named.
    const QString broken = site + "/photos/broken.jpg";
    QVERIFY(Fixture::WriteFile(broken, "\xFF\xD8\xFF\xE0 broken"));

    Album album = AlbumDefaults::StartAlbum(page);
    album.Settings.Rows = 2;
    album.Settings.Columns = 2;
    album.Settings.SplitIntoPages = severalPages;
    album.Settings.MakeThumbnails = thumbnails;
    album.Settings.MakeWebCopies = true;
    album.Settings.WebCopyLongSide = qint16(longSide);
    album.Settings.KeepShootingInfo = keep;
    album.Settings.LinkOriginals = linkOriginals;
    album.Settings.Style = style;
    for (const QString& photo : photos.mid(0, 2) + QStringList{broken} + photos.mid(2))
        album.Images.Append(ImageEntry{photo, QFileInfo(photo).fileName()});

    QString written;
    const PageCreation::Outcome first = PageCreation::Run(album, QString(), written);
    QVERIFY2(first.Ok(), qPrintable(first.ErrorMessage()));
    QCOMPARE(first.Thumbnails.Unreadable, QStringList{broken});
    QVERIFY(first.Notice().contains("broken.jpg"));
    const int pages = first.Pages.Pages;
    QCOMPARE(pages, severalPages ? 2 : 1);
    // Every page, the photo pages of the responsive style too.
    QStringList files;
    for (int number = 1; number <= pages; ++number)
        files << PageSet::PagePath(page, number);
    const QString photoPages = site + "/index_photos/";
    for (const QString& name : QDir(photoPages).entryList(QDir::Files))
        files << photoPages + name;
    QCOMPARE(files.size(), pages + (style == PageStyle::Responsive ? (severalPages ? 6 : 4) : 0));
    QList<QByteArray> contents;
    for (const QString& file : files)
        contents << Fixture::ReadFile(file);

    // What the pages name: the copies, the thumbnails, and of the photos' own files only the
    // one that has no copy, and the others only where the originals are linked.
    QStringList named;
    for (const QByteArray& content : contents)
        named += ReferencesOf(content);
    for (const QString& photo : photos) {
        const QString reference = "photos/" + QFileInfo(photo).fileName();
        const bool shown = severalPages || photos.indexOf(photo) < 3;
        const bool linked = std::any_of(named.begin(), named.end(), [&](const QString& n) { return n.endsWith(reference); });
        QCOMPARE(linked, linkOriginals && shown);
    }
    QVERIFY(std::any_of(named.begin(), named.end(), [](const QString& n) { return n.endsWith("photos/broken.jpg"); }));
    QVERIFY(!named.filter(QRegularExpression("(^|/)index_web/")).isEmpty());
    for (auto copy = first.Thumbnails.Copies.cbegin(); copy != first.Thumbnails.Copies.cend(); ++copy) {
        const QByteArray bytes = Fixture::ReadFile(copy.value());
        QVERIFY(!bytes.contains("GPS") && !bytes.contains("35,39"));
        // The photos of even number carry a camera's model and a location.
        const bool camera = photos.indexOf(copy.key()) % 2 == 0;
        QCOMPARE(bytes.contains("QX-100"), keep && camera);
        const QImage image = QImage::fromData(bytes);
        QVERIFY(std::max(image.width(), image.height()) <= longSide);
    }

    // Read back from the first page: the album, with the copies' settings.
    const PageReader::ReadResult read = PageReader::Read(page);
    QVERIFY2(read.Ok, qPrintable(read.Problem));
    const AlbumSettings& s = read.Value.Settings;
    QVERIFY(s.MakeWebCopies);
    QCOMPARE(s.WebCopyLongSide, qint16(longSide));
    QCOMPARE(s.KeepShootingInfo, keep);
    QCOMPARE(s.LinkOriginals, linkOriginals);
    QCOMPARE(s.MakeThumbnails, thumbnails);
    QCOMPARE(s.Style, style);
    const int shownImages = severalPages ? album.Images.Count() : 4;
    QCOMPARE(read.Value.Images.Count(), shownImages);
    for (int i = 0; i < shownImages; ++i)
        QCOMPARE(QDir::cleanPath(read.Value.Images[i].Path), QDir::cleanPath(album.Images[i].Path));

    // Written again from what was read: the same bytes, the copies kept as they were.
    QString again;
    const PageCreation::Outcome second = PageCreation::Run(read.Value, QString(), again);
    QVERIFY2(second.Ok(), qPrintable(second.ErrorMessage()));
    QCOMPARE(second.Thumbnails.Decoded, 0);
    QCOMPARE(second.Thumbnails.Copies, first.Thumbnails.Copies);
    for (qsizetype i = 0; i < files.size(); ++i)
        QVERIFY2(Fixture::ReadFile(files[i]) == contents[i], qPrintable(files[i] + " differs"));

    // The option off: the pages link the photos again and the copies' folder goes.
    Album off = read.Value;
    off.Settings.MakeWebCopies = false;
    const PageCreation::Outcome plain = PageCreation::Run(off, QString(), again);
    QVERIFY2(plain.Ok(), qPrintable(plain.ErrorMessage()));
    QVERIFY(!QFileInfo::exists(PageThumbnails::WebFolderFor(page)));
    QStringList plainNamed = ReferencesOf(Fixture::ReadFile(page));
    for (const QString& name : QDir(photoPages).entryList(QDir::Files))
        plainNamed += ReferencesOf(Fixture::ReadFile(photoPages + name));
    QVERIFY(std::any_of(plainNamed.begin(), plainNamed.end(), [](const QString& n) { return n.endsWith("photos/IMG_0.jpg"); }));
}

QTEST_GUILESS_MAIN(TestWebCopyPages)
#include "tst_webcopypages.moc"
