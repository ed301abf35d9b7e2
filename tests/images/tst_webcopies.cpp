// The web copies of the photos for their large view: their sizes (long side at most the one
// chosen, aspect kept, never enlarged), the kinds of photo and what each becomes, the orientation
// applied, and what a copy carries of the photo's metadata: the colour profile and, when asked,
// the shooting information, never the location (Exif and XMP GPS), maker notes, serial numbers,
// owner names, embedded previews or XMP history. Then the rules they share with the thumbnails:
// their folder, names, the up-to-date rule (also for one of the two due alone), the clean-up,
// a refused folder, unreadable photos, a write failure and a stop that leave no file of the
// photo's, and the copy's pictures counted in the decode memory.

#include "Fixture.h"
#include "GifFixture.h"
#include "PreviewFixture.h"
#include "core/OwnFolder.h"
#include "images/DecodeMemory.h"
#include "images/PageThumbnails.h"
#include "images/Thumbnail.h"
#include "images/ThumbnailCodec.h"
#include "images/WebCopyMetadata.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <exiv2/exiv2.hpp>

#include <memory>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace PreviewFixture;

namespace {

// Every name in a folder, hidden ones too.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!Fixture::WriteFile(path, bytes))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Red top left, green top right, blue bottom left, white bottom right.
QImage Quarters(int w, int h, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    QPainter painter(&image);
    painter.fillRect(0, 0, w / 2, h / 2, Qt::red);
    painter.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::green);
    painter.fillRect(0, h / 2, w / 2, h - h / 2, Qt::blue);
    painter.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::white);
    painter.end();
    return image;
}

QByteArray Jpeg(const QImage& image)
{
    return JpegBytes(image.convertToFormat(QImage::Format_RGB32), JpegOptions{});
}

QByteArray Png(const QImage& image)
{
    return Encoded(image, "png");
}

QByteArray WithPngProfile(const QByteArray& png, const QByteArray& icc)
{
    QByteArray data("Photo profile");
    data.append('\0');
    data.append('\0');
    data += qCompress(icc).mid(4);
    return png.left(33) + PngChunk("iCCP", data) + png.mid(33);
}

// The album of the thumbnails' tests with web copies of the long side asked.
Album CopiesAlbum(const QString& page, const QStringList& photos, int longSide = 400, bool thumbnails = false)
{
    Album album = ThumbnailAlbum(page, photos);
    album.Settings.MakeThumbnails = thumbnails;
    album.Settings.MakeWebCopies = true;
    album.Settings.WebCopyLongSide = qint16(longSide);
    return album;
}

Files::OwnFolder Own(const QString& folder)
{
    const QFileInfo info(QDir::cleanPath(folder));
    return Files::OwnFolder::Open(info.path(), info.fileName(), true);
}

// What the camera wrote that a copy must not carry, beside what it may keep: written with
// exiv2 into the photo's file, in its Exif and its XMP.
constexpr const char* OwnerName = "Alice Example-Owner";
constexpr const char* Serial = "SN-0042-7781";
constexpr const char* Latitude = "35/1 39/1 2980/100";

bool AddCameraMetadata(const QString& path)
{
    try {
        const std::unique_ptr<Exiv2::Image> image(Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString()).release());
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        exif["Exif.Image.Make"] = "Quillcam";
        exif["Exif.Image.Model"] = "QX-100";
        exif["Exif.Image.Artist"] = OwnerName;
        exif["Exif.Image.Orientation"] = uint16_t(1);
        exif["Exif.Photo.DateTimeOriginal"] = "2024:05:06 07:08:09";
        exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
        exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
        exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(400);
        exif["Exif.Photo.FocalLength"] = Exiv2::URational(35, 1);
        exif["Exif.Photo.BodySerialNumber"] = Serial;
        exif["Exif.Photo.LensSerialNumber"] = Serial;
        exif["Exif.Photo.CameraOwnerName"] = OwnerName;
        Exiv2::DataValue maker(Exiv2::undefined);
        const std::string note = "QUILLCAM maker note with its own serial " + std::string(Serial);
        maker.read(reinterpret_cast<const Exiv2::byte*>(note.data()), long(note.size()));
        exif.add(Exiv2::ExifKey("Exif.Photo.MakerNote"), &maker);
        exif["Exif.GPSInfo.GPSVersionID"] = "2 3 0 0";
        exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
        exif["Exif.GPSInfo.GPSLatitude"] = Latitude;
        exif["Exif.GPSInfo.GPSLongitudeRef"] = "E";
        exif["Exif.GPSInfo.GPSLongitude"] = "139/1 41/1 3090/100";
        // An embedded preview, as cameras put one in IFD1.
        const QByteArray preview = Jpeg(Quarters(64, 48));
        Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(preview.constData()), long(preview.size()));
        Exiv2::XmpData& xmp = image->xmpData();
        xmp["Xmp.exif.GPSLatitude"] = "35,39.4967N";
        xmp["Xmp.exif.GPSLongitude"] = "139,41.515E";
        xmp["Xmp.dc.creator"] = OwnerName;
        xmp["Xmp.aux.SerialNumber"] = Serial;
        Exiv2::XmpTextValue history;
        history.setXmpArrayType(Exiv2::XmpValue::xaSeq);
        xmp.add(Exiv2::XmpKey("Xmp.xmpMM.History"), &history);
        xmp["Xmp.xmpMM.History[1]/stEvt:action"] = "saved";
        xmp["Xmp.xmpMM.History[1]/stEvt:softwareAgent"] = "Some Editor";
        image->setComment(std::string("taken at home, ") + OwnerName);
        image->writeMetadata();
        return true;
    } catch (const std::exception& e) {
        qWarning("exiv2: %s", e.what());
        return false;
    }
}

struct ReadBack {
    QStringList Exif;    // every key
    QStringList Xmp;
    QStringList Iptc;
    QString Comment;
    QByteArray Icc;
    long PreviewBytes = 0;
    QHash<QString, QString> Values;  // Exif key -> value as text
};

std::optional<ReadBack> Metadata(const QString& path)
{
    try {
        const std::unique_ptr<Exiv2::Image> image(Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString()).release());
        image->readMetadata();
        ReadBack read;
        for (const Exiv2::Exifdatum& datum : image->exifData()) {
            read.Exif << QString::fromStdString(datum.key());
            read.Values.insert(QString::fromStdString(datum.key()), QString::fromStdString(datum.toString()));
        }
        for (const Exiv2::Xmpdatum& datum : image->xmpData())
            read.Xmp << QString::fromStdString(datum.key());
        for (const Exiv2::Iptcdatum& datum : image->iptcData())
            read.Iptc << QString::fromStdString(datum.key());
        read.Comment = QString::fromStdString(image->comment());
        if (image->iccProfileDefined())
            read.Icc = QByteArray(reinterpret_cast<const char*>(image->iccProfile()->pData_), image->iccProfile()->size_);
        Exiv2::ExifThumbC thumb(image->exifData());
        read.PreviewBytes = thumb.copy().size_;
        return read;
    } catch (const std::exception& e) {
        qWarning("exiv2: %s", e.what());
        return std::nullopt;
    }
}

// The keys exiv2 lists for the structure of Exif rather than for a tag of the photo.
bool Structural(const QString& key)
{
    return key == "Exif.Image.ExifTag";
}

}  // namespace

class TestWebCopies : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("QT_LOGGING_RULES", "qt.gui.imageio*=false"); }

    void sizesAndKinds_data();
    void sizesAndKinds();
    void orientationApplied();
    void metadata_data();
    void metadata();
    void keptTagsOnly();
    void folderAndNames();
    void upToDateAndMadeAgain();
    void oneDueAloneIsMadeAlone_data();
    void oneDueAloneIsMadeAlone();
    void bothFromOneDecode();
    void copyAsTheDecodeScaledSmoothly_data();
    void copyAsTheDecodeScaledSmoothly();
    void removeUnused();
    void refusedFolder();
    void unreadableNamed();
    void writeFailureLeavesNoFileOfThePhoto();
    void stopLeavesNothing_data();
    void stopLeavesNothing();
    void copyPicturesCountInTheBudget_data();
    void copyPicturesCountInTheBudget();
};

void TestWebCopies::sizesAndKinds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("longSide");
    QTest::addColumn<QSize>("size");     // of the copy; empty for none
    QTest::addColumn<QString>("suffix");

    QTest::newRow("large JPEG: long side across") << Jpeg(Quarters(1200, 800)) << 400 << QSize(400, 267) << "jpg";
    QTest::newRow("large JPEG: long side down") << Jpeg(Quarters(600, 1000)) << 500 << QSize(300, 500) << "jpg";
    QTest::newRow("JPEG smaller than the long side: never enlarged, copied still")
        << Jpeg(Quarters(300, 200)) << 1600 << QSize(300, 200) << "jpg";
    QTest::newRow("opaque PNG becomes a JPEG") << Png(Quarters(800, 600)) << 400 << QSize(400, 300) << "jpg";
    QImage transparent = Quarters(800, 600, QImage::Format_ARGB32);
    {
        QPainter painter(&transparent);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(0, 0, 400, 600, Qt::transparent);
    }
    QTest::newRow("transparent PNG stays a PNG") << Png(transparent) << 400 << QSize(400, 300) << "png";
    QTest::newRow("BMP becomes a JPEG") << BmpBytes(Quarters(900, 300), false) << 450 << QSize(450, 150) << "jpg";
    QTest::newRow("GIF is linked as it is") << GifFixture::GifBytes(Quarters(900, 300)) << 450 << QSize() << QString();
}

void TestWebCopies::sizesAndKinds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, longSide);
    QFETCH(QSize, size);
    QFETCH(QString, suffix);
    QTemporaryDir dir;
    const QString photo = Write(dir, "photos/picture", bytes);
    const PageThumbnails::Made made = PageThumbnails::MakeFor(CopiesAlbum(dir.filePath("index.htm"), {photo}, longSide));
    QVERIFY(made.Ok());
    QVERIFY(made.Unreadable.isEmpty());
    QVERIFY(made.Sources.isEmpty());
    if (size.isEmpty()) {
        QVERIFY(made.Copies.isEmpty());
        QCOMPARE(made.AsIs, 1);
        return;
    }
    const QString copy = made.Copies.value(photo);
    QCOMPARE(QFileInfo(copy).suffix(), suffix);
    const QImage image(copy);
    QCOMPARE(image.size(), size);
    // The picture itself, brought down: its quarters where they were (the right ones: the left
    // half of the transparent PNG is clear).
    QVERIFY(Near(image.pixel(3 * image.width() / 4, image.height() / 4), Qt::green, 40));
    QVERIFY(Near(image.pixel(3 * image.width() / 4, 3 * image.height() / 4), Qt::white, 40));
    if (suffix == "png")
        QCOMPARE(qAlpha(image.pixel(5, 5)), 0);
    QCOMPARE(made.Decoded, 1);
}

void TestWebCopies::orientationApplied()
{
    // Stored across, turned a quarter clockwise by its tag: the copy stands upright, its red
    // quarter (stored top left) at the top right.
    QTemporaryDir dir;
    const QString photo = Write(dir, "turned.jpg", WithOrientation(Jpeg(Quarters(1200, 800)), 6));
    const PageThumbnails::Made made = PageThumbnails::MakeFor(CopiesAlbum(dir.filePath("index.htm"), {photo}, 600));
    QVERIFY(made.Ok());
    const QImage image(made.Copies.value(photo));
    QCOMPARE(image.size(), QSize(400, 600));
    QVERIFY(Near(image.pixel(3 * image.width() / 4, image.height() / 4), Qt::red, 40));
    QVERIFY(Near(image.pixel(image.width() / 4, 3 * image.height() / 4), Qt::white, 40));
    // Stored upright, a copy says nothing of its orientation.
    const std::optional<ReadBack> read = Metadata(made.Copies.value(photo));
    QVERIFY(read);
    QVERIFY(!read->Exif.contains("Exif.Image.Orientation"));
}

void TestWebCopies::metadata_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("thumbnails");

    for (const char* kind : {"jpeg", "png"}) {
        QTest::newRow(QStringLiteral("%1: the profile alone").arg(kind).toLatin1()) << QString(kind) << false << false;
        QTest::newRow(QStringLiteral("%1: the shooting information kept").arg(kind).toLatin1()) << QString(kind) << true << false;
        QTest::newRow(QStringLiteral("%1: with thumbnails from the same decode").arg(kind).toLatin1())
            << QString(kind) << true << true;
    }
}

void TestWebCopies::metadata()
{
    QFETCH(QString, kind);
    QFETCH(bool, keep);
    QFETCH(bool, thumbnails);
    QTemporaryDir dir;
    const QByteArray icc = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    const QImage picture = Quarters(1200, 900);
    const QString photo = Write(dir, kind == "png" ? "camera.png" : "camera.jpg",
                                kind == "png" ? WithPngProfile(Png(picture), icc) : WithJpegProfile(Jpeg(picture), icc));
    QVERIFY(AddCameraMetadata(photo));
    // The fixture carries all of it, as exiv2 reads it back.
    const std::optional<ReadBack> source = Metadata(photo);
    QVERIFY(source);
    QVERIFY(source->Exif.contains("Exif.GPSInfo.GPSLatitude"));
    QVERIFY(source->Exif.contains("Exif.Photo.MakerNote"));
    QVERIFY(source->Xmp.contains("Xmp.exif.GPSLatitude"));
    QVERIFY(source->Xmp.contains("Xmp.xmpMM.History"));
    QVERIFY(source->PreviewBytes > 0);
    QCOMPARE(source->Icc, icc);
    QVERIFY(Fixture::ReadFile(photo).contains(OwnerName));

    Album album = CopiesAlbum(dir.filePath("index.htm"), {photo}, 500, thumbnails);
    album.Settings.KeepShootingInfo = keep;
    const PageThumbnails::Made made = PageThumbnails::MakeFor(album);
    QVERIFY(made.Ok());
    QCOMPARE(made.Decoded, 1);
    QStringList files{made.Copies.value(photo)};
    if (thumbnails)
        files << made.Sources.value(photo);
    for (const QString& file : files) {
        QVERIFY2(!file.isEmpty(), qPrintable(file));
        const std::optional<ReadBack> read = Metadata(file);
        QVERIFY(read);
        for (const QString& key : read->Exif) {
            QVERIFY2(!key.startsWith("Exif.GPSInfo."), qPrintable(file + ": " + key));
            QVERIFY2(WebCopyMetadata::KeptKeys().contains(key) || Structural(key), qPrintable(file + ": " + key));
        }
        QVERIFY2(read->Xmp.isEmpty(), qPrintable(file + ": " + read->Xmp.join(' ')));
        QVERIFY(read->Iptc.isEmpty());
        QVERIFY(read->Comment.isEmpty());
        QCOMPARE(read->PreviewBytes, 0L);
        QCOMPARE(read->Icc, icc);
        // Nowhere in the file, in any chunk or segment a reader might not know.
        const QByteArray bytes = Fixture::ReadFile(file);
        for (const QByteArray& word : {QByteArray(OwnerName), QByteArray(Serial), QByteArray("GPS"), QByteArray("35,39"),
                                       QByteArray("QUILLCAM"), QByteArray("Some Editor")})
            QVERIFY2(!bytes.contains(word), qPrintable(file + ": " + word));
        const bool copy = file == made.Copies.value(photo);
        if (copy && keep) {
            QCOMPARE(read->Values.value("Exif.Image.Make"), QStringLiteral("Quillcam"));
            QCOMPARE(read->Values.value("Exif.Image.Model"), QStringLiteral("QX-100"));
            QCOMPARE(read->Values.value("Exif.Photo.DateTimeOriginal"), QStringLiteral("2024:05:06 07:08:09"));
            QCOMPARE(read->Values.value("Exif.Photo.ExposureTime"), QStringLiteral("1/250"));
            QCOMPARE(read->Values.value("Exif.Photo.FNumber"), QStringLiteral("28/10"));
            QCOMPARE(read->Values.value("Exif.Photo.ISOSpeedRatings"), QStringLiteral("400"));
            QCOMPARE(read->Values.value("Exif.Photo.FocalLength"), QStringLiteral("35/1"));
        } else {
            QVERIFY2(read->Exif.isEmpty(), qPrintable(file + ": " + read->Exif.join(' ')));
        }
        // The picture is whole after exiv2 wrote into it.
        QVERIFY(!QImage(file).isNull());
    }
}

void TestWebCopies::keptTagsOnly()
{
    // What is kept is chosen by name: the tags of the same groups that the list does not name
    // stay behind, and the encoded Exif holds nothing else.
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Quillcam";
    exif["Exif.Image.Software"] = "firmware 1.0";
    exif["Exif.Image.Copyright"] = OwnerName;
    exif["Exif.Photo.DateTimeOriginal"] = "2024:05:06 07:08:09";
    exif["Exif.Photo.ImageUniqueID"] = "0123456789abcdef0123456789abcdef";
    exif["Exif.Photo.UserComment"] = "charset=Ascii at home";
    exif["Exif.Photo.LensModel"] = "QL 35mm";
    exif["Exif.GPSInfo.GPSLatitude"] = Latitude;
    const QByteArray kept = WebCopyMetadata::KeptExif(exif);
    QVERIFY(!kept.isEmpty());
    Exiv2::ExifData read;
    Exiv2::ExifParser::decode(read, reinterpret_cast<const Exiv2::byte*>(kept.constData()), uint32_t(kept.size()));
    QStringList keys;
    for (const Exiv2::Exifdatum& datum : read) {
        if (!Structural(QString::fromStdString(datum.key())))
            keys << QString::fromStdString(datum.key());
    }
    keys.sort();
    QCOMPARE(keys, (QStringList{"Exif.Image.Make", "Exif.Photo.DateTimeOriginal"}));
    QVERIFY(WebCopyMetadata::KeptExif(Exiv2::ExifData()).isEmpty());
    // Nothing kept: the copy's bytes stay as the encoder wrote them.
    const QByteArray jpeg = Jpeg(Quarters(64, 48));
    QCOMPARE(WebCopyMetadata::WithExif(jpeg, QByteArray()), jpeg);
}

void TestWebCopies::folderAndNames()
{
    QTemporaryDir dir;
    const QString a = Write(dir, "one/IMG 1.jpg", Jpeg(Quarters(640, 480)));
    const QString b = Write(dir, "two/IMG 1.jpg", Jpeg(Quarters(640, 480)));
    const QString page = dir.filePath("site/index.htm");
    QVERIFY(QDir().mkpath(dir.filePath("site")));
    QCOMPARE(PageThumbnails::WebFolderFor(page), dir.filePath("site/index_web/"));
    const PageThumbnails::Made made = PageThumbnails::MakeFor(CopiesAlbum(page, {a, b}, 400, true));
    QVERIFY(made.Ok());
    QCOMPARE(made.Copies.size(), 2);
    const QString copyA = made.Copies.value(a);
    const QString copyB = made.Copies.value(b);
    // Photos of the same name from two folders: two copies, in the copies' folder, named as the
    // engine names its files, apart from the thumbnails'.
    QVERIFY(copyA != copyB);
    for (const QString& copy : {copyA, copyB}) {
        QCOMPARE(QFileInfo(copy).path() + '/', PageThumbnails::WebFolderFor(page));
        QVERIFY(QFileInfo(copy).fileName().startsWith("IMG_1-"));
        QVERIFY(Thumbnails::IsEngineFileName(QFileInfo(copy).fileName()));
    }
    QCOMPARE(Entries(PageThumbnails::WebFolderFor(page)).size(), 2);
    QCOMPARE(Entries(PageThumbnails::FolderFor(page)).size(), 2);
    QVERIFY(QFileInfo(made.Sources.value(a)).fileName() != QFileInfo(copyA).fileName());
    // The name tells the long side and whether the shooting information is kept.
    const std::optional<Thumbnails::PhotoStamp> stamp = Thumbnails::StampOf(a);
    QVERIFY(stamp);
    const QString base = Thumbnails::CopyBaseNameFor(a, 400, false, *stamp);
    QCOMPARE(QFileInfo(copyA).completeBaseName(), base);
    QVERIFY(Thumbnails::CopyBaseNameFor(a, 401, false, *stamp) != base);
    QVERIFY(Thumbnails::CopyBaseNameFor(a, 400, true, *stamp) != base);
    QVERIFY(Thumbnails::BaseNameFor(a, QSize(400, 400), *stamp) != base);
}

void TestWebCopies::upToDateAndMadeAgain()
{
    QTemporaryDir dir;
    QStringList photos;
    for (int i = 0; i < 4; ++i)
        photos << Write(dir, QStringLiteral("p%1.jpg").arg(i), Jpeg(Quarters(900 + i, 600)));
    const QString page = dir.filePath("index.htm");
    Album album = CopiesAlbum(page, photos, 500, true);
    const PageThumbnails::Made first = PageThumbnails::MakeFor(album);
    QVERIFY(first.Ok());
    QCOMPARE(first.Decoded, 4);
    const PageThumbnails::Made again = PageThumbnails::MakeFor(album);
    QVERIFY(again.Ok());
    QCOMPARE(again.Decoded, 0);
    QCOMPARE(again.Reused, 4);
    QCOMPARE(again.Copies, first.Copies);
    QCOMPARE(again.Sources, first.Sources);

    // A copy cut short is made again; the others stay.
    const QString cut = first.Copies.value(photos[1]);
    const QByteArray whole = Fixture::ReadFile(cut);
    QVERIFY(Fixture::WriteFile(cut, whole.left(whole.size() / 2)));
    const PageThumbnails::Made mended = PageThumbnails::MakeFor(album);
    QCOMPARE(mended.Decoded, 1);
    QCOMPARE(mended.Reused, 3);
    QCOMPARE(Fixture::ReadFile(cut).size(), whole.size());

    // Another long side, or the shooting information kept, names new copies; the thumbnails stay.
    album.Settings.WebCopyLongSide = 320;
    const PageThumbnails::Made smaller = PageThumbnails::MakeFor(album);
    QCOMPARE(smaller.Decoded, 4);
    QCOMPARE(smaller.Sources, first.Sources);
    for (const QString& photo : photos) {
        QVERIFY(smaller.Copies.value(photo) != first.Copies.value(photo));
        QCOMPARE(QImage(smaller.Copies.value(photo)).width(), 320);
    }
    album.Settings.KeepShootingInfo = true;
    const PageThumbnails::Made kept = PageThumbnails::MakeFor(album);
    QCOMPARE(kept.Decoded, 4);
    for (const QString& photo : photos)
        QVERIFY(kept.Copies.value(photo) != smaller.Copies.value(photo));
}

void TestWebCopies::oneDueAloneIsMadeAlone_data()
{
    QTest::addColumn<bool>("copyDue");  // the copy is due, the thumbnail up to date; or the other way
    QTest::newRow("the copy due alone") << true;
    QTest::newRow("the thumbnail due alone") << false;
}

void TestWebCopies::oneDueAloneIsMadeAlone()
{
    // The file that is up to date is not written again (the same file, its time unchanged);
    // the other is made.
    QFETCH(bool, copyDue);
    QTemporaryDir dir;
    const QString photo = Write(dir, "p.jpg", Jpeg(Quarters(900, 600)));
    const QString page = dir.filePath("index.htm");
    const PageThumbnails::Made first = PageThumbnails::MakeFor(CopiesAlbum(page, {photo}, 500, true));
    QVERIFY(first.Ok());
    const QString due = copyDue ? first.Copies.value(photo) : first.Sources.value(photo);
    const QString kept = copyDue ? first.Sources.value(photo) : first.Copies.value(photo);
    QVERIFY(QFile::remove(due));
    const QFileInfo before(kept);
    const QDateTime keptTime = before.lastModified();
    QTest::qWait(20);
    const PageThumbnails::Made made = PageThumbnails::MakeFor(CopiesAlbum(page, {photo}, 500, true));
    QVERIFY(made.Ok());
    QCOMPARE(made.Decoded, 1);
    QCOMPARE(made.Sources.value(photo), first.Sources.value(photo));
    QCOMPARE(made.Copies.value(photo), first.Copies.value(photo));
    QVERIFY(QFileInfo::exists(due));
    QCOMPARE(QFileInfo(kept).lastModified(), keptTime);
}

void TestWebCopies::bothFromOneDecode()
{
    // The photo is read and decoded once for both. The stop is asked at every read of the file
    // and through the decode: the memory it shows held is taken when the read begins and given
    // back when the decode's pictures are done; a second read and decode would take it again.
    QTemporaryDir dir;
    const QString photo = Write(dir, "p.jpg", GrainJpeg(2400, 1600, JpegOptions{}));
    QVERIFY(QDir().mkpath(dir.filePath("t")));
    QVERIFY(QDir().mkpath(dir.filePath("w")));
    const Files::OwnFolder thumbnails = Own(dir.filePath("t/"));
    const Files::OwnFolder copies = Own(dir.filePath("w/"));
    Thumbnails::Request request;
    request.ThumbnailFolder = &thumbnails;
    request.Box = QSize(300, 200);
    request.CopyFolder = &copies;
    request.LongSide = 1200;
    QList<qint64> held;
    const Thumbnails::Outcome both = Thumbnails::MakeViews(photo, request, [&held] {
        held << DecodeMemory::Shared().Held();
        return false;
    });
    QCOMPARE(both.State, Thumbnails::Outcome::Status::Made);
    QCOMPARE(QImage(both.Path).size(), QSize(300, 200));
    QCOMPARE(QImage(both.CopyPath).size(), QSize(1200, 800));
    // The memory is taken once, for the photo's bytes and the copy's pictures together, and
    // given back once: never taken again for a second read.
    QVERIFY(!held.isEmpty());
    int takes = 0;
    for (qsizetype i = 0; i < held.size(); ++i) {
        if (held[i] > 0 && (i == 0 || held[i - 1] == 0))
            ++takes;
    }
    QCOMPARE(takes, 1);
    QCOMPARE(DecodeMemory::Shared().Held(), qint64(0));

    // The thumbnail is the copy brought down.
    const QImage fromCopy =
        QImage(both.CopyPath).scaled(300, 200, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    const QImage thumbnail = QImage(both.Path).convertToFormat(QImage::Format_RGB32);
    int far = 0;
    for (int y = 0; y < 200; y += 7) {
        for (int x = 0; x < 300; x += 7)
            far += Near(thumbnail.pixel(x, y), QColor(fromCopy.pixel(x, y)), 24) ? 0 : 1;
    }
    QVERIFY2(far < 20, qPrintable(QString::number(far)));
}

void TestWebCopies::copyAsTheDecodeScaledSmoothly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("longSide");
    QTest::newRow("camera-like, across, from its half at 1.875x") << CameraJpeg(0, 2400, 1600) << 640;
    QTest::newRow("camera-like, standing, from its half at 1.2x") << CameraJpeg(1, 1600, 2400) << 1000;
    QTest::newRow("camera-like, turned by its tag") << CameraJpeg(7, 2400, 1600) << 640;
    JpegOptions gray;
    gray.Gray = true;
    QTest::newRow("grey") << GrainJpeg(2400, 1600, gray) << 640;
}

void TestWebCopies::copyAsTheDecodeScaledSmoothly()
{
    // A copy made beside a thumbnail is brought down as it is decoded; it is what the whole decode
    // at the copy's scale brought down with Qt's smooth scaling, turned and written at the copy's
    // quality, gives, up to a fraction of a level on average.
    QFETCH(QByteArray, bytes);
    QFETCH(int, longSide);
    QTemporaryDir dir;
    const QString photo = Write(dir, "photo.jpg", bytes);
    const PageThumbnails::Made made =
        PageThumbnails::MakeFor(CopiesAlbum(dir.filePath("index.htm"), {photo}, longSide, true));
    QVERIFY(made.Ok());
    QCOMPARE(made.Decoded, 1);
    const QImage copy = QImage(made.Copies.value(photo)).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!copy.isNull());

    const ThumbnailCodec::JpegHeader header = ThumbnailCodec::ReadJpegHeader(bytes);
    const QSize target = Thumbnails::FitInside(QSize(header.Width, header.Height), Thumbnails::CopyBox(longSide));
    const ThumbnailCodec::Decoded whole = ThumbnailCodec::DecodeJpegScaled(bytes, target, {}, true);
    QVERIFY(whole.Picture.size() != target);
    QImage earlier = whole.Picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (QTest::currentDataTag() == QByteArray("camera-like, turned by its tag"))
        earlier = earlier.transformed(QTransform().rotate(90));
    const QImage encoded = QImage::fromData(ThumbnailCodec::EncodeJpeg(earlier, Thumbnails::CopyQuality, {}, false))
                               .convertToFormat(QImage::Format_RGB32);
    earlier = earlier.convertToFormat(QImage::Format_RGB32);
    QCOMPARE(copy.size(), earlier.size());
    const auto meanDifference = [](const QImage& a, const QImage& b) {
        qint64 total = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            }
        }
        return double(total) / (3.0 * a.width() * a.height());
    };
    // Against what the JPEG's own coding changes of the picture, the two ways differ little:
    // Qt's scaling drops the fraction of each level where the copy's rounds it, and the coding
    // of grain turns that half level into about one.
    const double apart = meanDifference(copy, encoded);
    const double coding = meanDifference(encoded, earlier);
    QVERIFY2(apart < 1.5 && apart < coding / 2, qPrintable(QStringLiteral("%1 against %2").arg(apart).arg(coding)));
}

void TestWebCopies::removeUnused()
{
    QTemporaryDir dir;
    const QString a = Write(dir, "a.jpg", Jpeg(Quarters(900, 600)));
    const QString b = Write(dir, "b.jpg", Jpeg(Quarters(900, 600)));
    const QString page = dir.filePath("index.htm");
    const QString folder = PageThumbnails::WebFolderFor(page);
    const PageThumbnails::Made both = PageThumbnails::MakeFor(CopiesAlbum(page, {a, b}));
    QVERIFY(both.Ok());
    const QString mine = Write(dir, "index_web/notes.txt", "mine");
    const PageThumbnails::Made one = PageThumbnails::MakeFor(CopiesAlbum(page, {a}));
    QVERIFY(one.Ok());
    // A page kept from an earlier, longer run shows b's copy: it stays while that page does.
    const QString keptPage = Write(dir, "index-2.htm", "<a href=\"index_web/" + QFileInfo(both.Copies.value(b)).fileName().toLatin1() + "\">");
    QCOMPARE(PageThumbnails::RemoveUnused(page, one, {keptPage}), QStringList());
    QCOMPARE(PageThumbnails::RemoveUnused(page, one), QStringList{both.Copies.value(b)});
    QVERIFY(QFileInfo::exists(one.Copies.value(a)));
    // The option off: every copy goes, the user's own file stays, and so does the folder.
    QCOMPARE(PageThumbnails::RemoveUnused(page, PageThumbnails::Made()), QStringList{one.Copies.value(a)});
    QCOMPARE(Entries(folder), QStringList{"notes.txt"});
    QVERIFY(QFile::remove(mine));
    PageThumbnails::RemoveUnused(page, PageThumbnails::Made());
    QVERIFY(!QFileInfo::exists(folder));
}

void TestWebCopies::refusedFolder()
{
    QTemporaryDir dir;
    const QString photo = Write(dir, "a.jpg", Jpeg(Quarters(900, 600)));
    const QString theirs = Write(dir, "pics/x-0123456789abcdef.jpg", "mine");
    const QString page = dir.filePath("index.htm");
    QVERIFY(QFile::link("pics", dir.filePath("index_web")));
    const PageThumbnails::Made made = PageThumbnails::MakeFor(CopiesAlbum(page, {photo}, 400, true));
    QVERIFY(!made.Ok());
    QCOMPARE(made.FailedPath, PageThumbnails::WebFolderFor(page));
    QVERIFY2(made.WriteFailure.contains(QStringLiteral("公開用の写真のフォルダーの名前がシンボリックリンク")), qPrintable(made.WriteFailure));
    QVERIFY(made.Copies.isEmpty());
    QCOMPARE(PageThumbnails::RemoveUnused(page, PageThumbnails::Made()), QStringList());
    QCOMPARE(Entries(dir.filePath("pics")), QStringList{"x-0123456789abcdef.jpg"});
    QCOMPARE(Fixture::ReadFile(theirs), QByteArray("mine"));
}

void TestWebCopies::unreadableNamed()
{
    QTemporaryDir dir;
    const QString good = Write(dir, "good.jpg", Jpeg(Quarters(640, 480)));
    const QString broken = Write(dir, "broken.jpg", "\xFF\xD8\xFF\xE0 broken");
    const QString missing = dir.filePath("gone.jpg");
    const PageThumbnails::Made made = PageThumbnails::MakeFor(CopiesAlbum(dir.filePath("index.htm"), {good, broken, missing}));
    QVERIFY(made.Ok());
    QCOMPARE(made.Copies.keys(), QStringList{good});
    QCOMPARE(made.Unreadable, QStringList{broken});
    QCOMPARE(made.Missing, QStringList{missing});
    QVERIFY(made.UnreadableMessage().contains(QStringLiteral("公開用の写真を作らず")));
    QVERIFY(made.UnreadableMessage().contains("broken.jpg"));
    QVERIFY(made.MissingMessage().contains(QStringLiteral("公開用の写真を作れません")));
    QVERIFY(made.MissingMessage().contains("gone.jpg"));
}

void TestWebCopies::writeFailureLeavesNoFileOfThePhoto()
{
    // A folder stands at the copy's name: the copy cannot be put there, and the thumbnail made
    // from the same decode goes again; the sentence names the copy.
    QTemporaryDir dir;
    const QString photo = Write(dir, "a.jpg", Jpeg(Quarters(900, 600)));
    const QString page = dir.filePath("index.htm");
    const std::optional<Thumbnails::PhotoStamp> stamp = Thumbnails::StampOf(photo);
    QVERIFY(stamp);
    const QString blocked = PageThumbnails::WebFolderFor(page) + Thumbnails::CopyBaseNameFor(photo, 400, false, *stamp) + ".jpg";
    QVERIFY(QDir().mkpath(blocked + "/inside"));
    const PageThumbnails::Made made = PageThumbnails::MakeFor(CopiesAlbum(page, {photo}, 400, true));
    QVERIFY(!made.Ok());
    QCOMPARE(made.FailedPath, blocked);
    QVERIFY2(made.WriteFailure.startsWith(QStringLiteral("公開用の写真を書き込めませんでした")), qPrintable(made.WriteFailure));
    QCOMPARE(Entries(PageThumbnails::FolderFor(page)), QStringList());
    QCOMPARE(Entries(PageThumbnails::WebFolderFor(page)), QStringList{QFileInfo(blocked).fileName()});
}

void TestWebCopies::stopLeavesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("answers");  // how many times stop says false before it says true

    for (const char* kind : {"jpeg", "progressive", "png"}) {
        for (const int answers : {0, 2, 5, 9})
            QTest::newRow(QStringLiteral("%1 after %2").arg(kind).arg(answers).toLatin1()) << QString(kind) << answers;
    }
}

void TestWebCopies::stopLeavesNothing()
{
    QFETCH(QString, kind);
    QFETCH(int, answers);
    QTemporaryDir dir;
    const QImage picture = Quarters(1600, 1200);
    JpegOptions progressive;
    progressive.Progressive = true;
    const QByteArray bytes = kind == "jpeg" ? Jpeg(picture) : kind == "progressive" ? JpegBytes(picture, progressive) : Png(picture);
    const QString photo = Write(dir, "photo", bytes);
    QVERIFY(QDir().mkpath(dir.filePath("t")));
    QVERIFY(QDir().mkpath(dir.filePath("w")));
    const Files::OwnFolder thumbnails = Own(dir.filePath("t/"));
    const Files::OwnFolder copies = Own(dir.filePath("w/"));
    Thumbnails::Request request;
    request.ThumbnailFolder = &thumbnails;
    request.Box = QSize(120, 90);
    request.OneX = true;
    request.CopyFolder = &copies;
    request.LongSide = 800;
    int asked = 0;
    const Thumbnails::Outcome outcome = Thumbnails::MakeViews(photo, request, [&] { return asked++ >= answers; });
    if (outcome.State == Thumbnails::Outcome::Status::Made) {
        // Done before the stop was asked that often: everything is there.
        QVERIFY(QFileInfo::exists(outcome.Path) && QFileInfo::exists(outcome.Path1x) && QFileInfo::exists(outcome.CopyPath));
        QVERIFY(answers > 0);
    } else {
        QCOMPARE(outcome.State, Thumbnails::Outcome::Status::Stopped);
        QCOMPARE(Entries(dir.filePath("t")), QStringList());
        QCOMPARE(Entries(dir.filePath("w")), QStringList());
    }
    QCOMPARE(DecodeMemory::Shared().Held(), qint64(0));
}

void TestWebCopies::copyPicturesCountInTheBudget_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("pictures");  // what the decode and the copy are counted with
    // A JPEG in one scan takes no memory of its own for a thumbnail; for a copy its decoded
    // picture and the copy count. 3/8 would do (600 × 450); decoded at 4/8 (800 × 600), which
    // runs faster, and the copy 560 × 420 twice (scaled, then turned).
    QTest::newRow("JPEG in one scan") << GrainJpeg(1600, 1200, JpegOptions{})
                                      << qint64(800) * 600 * 4 + qint64(560) * 420 * 4 * 2;
    // A PNG is decoded row by row into the copy: three rows of 8 bytes a pixel, the copy's
    // pixels and three rows of its sums (4 floats a pixel), and the copy twice once made.
    QTest::newRow("PNG") << Png(Quarters(1600, 1200))
                         << qint64(1600) * 8 * 3 + qint64(560) * 420 * 4 + qint64(561) * 16 * 3
                                + qint64(560) * 420 * 4 * 2;
}

void TestWebCopies::copyPicturesCountInTheBudget()
{
    // What the copy's pictures take is asked with the photo's bytes before they are read.
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, pictures);
    QTemporaryDir dir;
    const QString photo = Write(dir, "p.photo", bytes);
    QVERIFY(QDir().mkpath(dir.filePath("w")));
    const Files::OwnFolder copies = Own(dir.filePath("w/"));
    Thumbnails::Request request;
    request.CopyFolder = &copies;
    request.LongSide = 560;
    QList<qint64> held;
    const Thumbnails::Outcome outcome = Thumbnails::MakeViews(photo, request, [&held] {
        held << DecodeMemory::Shared().Held();
        return false;
    });
    QCOMPARE(outcome.State, Thumbnails::Outcome::Status::Made);
    QCOMPARE(QImage(outcome.CopyPath).size(), QSize(560, 420));
    QVERIFY(!held.isEmpty());
    QCOMPARE(held.first(), qint64(bytes.size()) + pictures);
    QCOMPARE(DecodeMemory::Shared().Held(), qint64(0));
}

QTEST_GUILESS_MAIN(TestWebCopies)
#include "tst_webcopies.moc"
