// The page's thumbnails: their sizes (aspect kept, never enlarged) and the averaging downscale,
// every orientation tag, the colour profile carried over, the kinds of photo and what each
// becomes, photos that cannot be read, names that never collide, thumbnails kept while up to
// date and made again when not (a photo replaced by an older one too), the clean-up of the
// folder, a folder that is a link or another's left alone, the photo's bytes counted in the
// decode memory before they are read, write failures and stopping.

#include "Fixture.h"
#include "GifFixture.h"
#include "PreviewFixture.h"
#include "core/OwnFolder.h"
#include "core/PageSet.h"
#include "images/DecodeMemory.h"
#include "images/PageThumbnails.h"
#include "images/Thumbnail.h"
#include "images/ThumbnailCodec.h"

#include <QColorSpace>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace PreviewFixture;

namespace {

// The box most tests ask for, the double of the 150 x 100 image size that the albums here have.
// The standard photo of 640 × 480 fits its height: 640 × 200 / 480 is 266.7, so 267 × 200 is the
// size many tests expect, and 150 × 200 when the photo stands upright.
const QSize Box(300, 200);

// What a photo is expected to turn into. AsIs means that no file is written at all and the page
// shows the photo itself, which differs from a photo that cannot be read.
enum class Becomes { Jpeg, Png, AsIs };

// Every name in a folder, hidden ones too.
QStringList Entries(const QString& folder)
{
    // Hidden names matter because a thumbnail being written has a name that starts with a dot, and
    // System lists FIFOs and links that lead nowhere. The names come sorted, so a test that
    // compares them sorts its own list first. A folder that does not exist also gives an empty
    // list, so an empty result does not prove that the folder is there.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Writes a test's file and returns its full path. The name may contain subfolders, such as
// "trip/photo.jpg", which are made first. A failure ends the whole program: QVERIFY returns
// without a value and so cannot be used in a function that returns one.
QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!Fixture::WriteFile(path, bytes))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A picture of four coloured quarters: red top left, green top right, blue bottom left, white
// bottom right.
QImage Quarters(int w, int h, QImage::Format format = QImage::Format_RGB32)
{
    // The image's memory starts out undefined, so the four rectangles must cover every pixel. For
    // an odd width the right half takes the rest: 5 columns are split into 2 and 3.
    QImage image(w, h, format);
    QPainter painter(&image);
    painter.fillRect(0, 0, w / 2, h / 2, Qt::red);
    painter.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::green);
    painter.fillRect(0, h / 2, w / 2, h - h / 2, Qt::blue);
    painter.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::white);
    // Painting has to end before the image is handed out, as the painter would otherwise still be
    // active on it while it is returned.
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

// The PNG with the ICC profile in an iCCP chunk right after its header.
QByteArray WithPngProfile(const QByteArray& png, const QByteArray& icc)
{
    // An iCCP chunk holds the profile's name, a zero byte that ends it, a zero byte for the
    // compression method (deflate) and then the zlib stream. qCompress puts four bytes with the
    // length in front of its stream, which are no part of zlib's format and are dropped by mid(4).
    QByteArray data("Photo profile");
    data.append('\0');
    data.append('\0');
    data += qCompress(icc).mid(4);
    // The first 33 bytes are the signature of 8 and the IHDR chunk of 25 (length 4, type 4, data
    // 13, CRC 4). The profile must come before the palette and the picture data, and right after
    // the header is before both.
    return png.left(33) + PngChunk("iCCP", data) + png.mid(33);
}

// The defaults give 16 × 8 = 128 cells on a page, more than the 48 photos of the largest album
// here, so a test that does not care about paging finds all its photos on the first page.
Album AlbumOf(const QString& page, const QStringList& photos, int rows = 16, int columns = 8)
{
    return PreviewFixture::ThumbnailAlbum(page, photos, rows, columns);
}

// The same album written as responsive pages, which show 1x thumbnails beside the others.
Album ResponsiveAlbumOf(const QString& page, const QStringList& photos)
{
    Album album = AlbumOf(page, photos);
    album.Settings.Style = PageStyle::Responsive;
    return album;
}

// The name a 1x thumbnail has beside the thumbnail at path.
QString OneXNameOf(const QString& path)
{
    // completeBaseName cuts at the last dot only, so a photo name that has dots of its own stays
    // whole: "a.b-0123.jpg" becomes "a.b-0123-1x.jpg".
    const QFileInfo info(path);
    return info.completeBaseName() + "-1x." + info.suffix();
}

// The folder at path (ending in '/'), made when missing, opened as the thumbnails' folder is.
Files::OwnFolder Own(const QString& folder)
{
    // cleanPath takes the trailing slash away. With it, fileName() would be empty; without it,
    // "/tmp/x/t/" is split into the parent "/tmp/x" and the name "t", the two parts Open takes.
    const QFileInfo info(QDir::cleanPath(folder));
    return Files::OwnFolder::Open(info.path(), info.fileName(), true);
}

// The name the thumbnail of the photo as it is now has, without extension.
QString NameNow(const QString& photo, QSize box)
{
    // The stamp goes into the name, so this must be called after the photo is written and its time
    // set: a later change of either gives another name. A photo whose stamp cannot be taken gives
    // an empty string.
    const std::optional<Thumbnails::PhotoStamp> stamp = Thumbnails::StampOf(photo);
    return stamp ? Thumbnails::BaseNameFor(photo, box, *stamp) : QString();
}

// A failed QVERIFY leaves only this function. The failure is recorded, but the calling test goes
// on to its next statement.
void SetModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    // ReadWrite keeps the content. WriteOnly alone would empty the file, and the photo would then
    // differ in more than its time.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// Every name in a folder with its content (a link as "-> target").
QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    // Two snapshots compared with QCOMPARE show a file added, removed, renamed or rewritten in one
    // step. A link is recorded by its target and not followed, so a change behind it does not show
    // here, while a link put in a file's place does.
    QMap<QString, QByteArray> snapshot;
    for (const QString& name : Entries(folder)) {
        const QFileInfo info(folder + '/' + name);
        snapshot.insert(name, info.isSymLink() ? "-> " + info.symLinkTarget().toUtf8() : Fixture::ReadFile(info.filePath()));
    }
    return snapshot;
}

// A picture of noise, which no encoder makes small.
QImage Noise(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // The seed is fixed, so each run makes the same picture and, with the same encoder, a file of
    // the same size. The tests that compare exact byte counts and ask for more than 300 KiB rest
    // on that.
    QRandomGenerator random(7);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = random.generate() | 0xFF000000u;
    }
    return image;
}

// The JPEG with comment segments of count × 65533 bytes right after its start: its frame
// header comes only after them.
QByteArray WithCommentsFirst(const QByteArray& jpeg, int count)
{
    // A comment segment is the marker FF FE and a length of two bytes that counts itself: FF FF is
    // 65535, which leaves 65533 bytes of text. Each segment thus takes 65537 bytes, and five of
    // them take 327,685, just over 320 KiB.
    QByteArray padding;
    for (int i = 0; i < count; ++i)
        padding += QByteArray("\xFF\xFE\xFF\xFF", 4) + QByteArray(65533, 'c');
    // The first two bytes are the start-of-image marker, which has to stay in front. The segments
    // go between it and the rest of the file, which is not changed.
    return jpeg.left(2) + padding + jpeg.mid(2);
}

// The photo's modification time set to the one stamp has, moved by shift nanoseconds.
bool SetStampTime(const QString& path, const Thumbnails::PhotoStamp& stamp, qint64 shift)
{
#ifdef Q_OS_UNIX
    // utimensat takes nanoseconds from 0 to 999,999,999 only, so a shift across a whole second is
    // carried over. A stamp with 0 nanoseconds moved by -1 becomes 999,999,999 in the second
    // before.
    qint64 ns = stamp.Nanoseconds + shift;
    qint64 s = stamp.Seconds;
    while (ns < 0) {
        ns += 1000000000;
        --s;
    }
    while (ns >= 1000000000) {
        ns -= 1000000000;
        ++s;
    }
    // The first entry is the access time, which UTIME_OMIT leaves as it is; the second is the
    // modification time.
    struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(s), long(ns)}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
#else
    Q_UNUSED(path);
    Q_UNUSED(stamp);
    return shift % 1000000 == 0;
#endif
}

// An owner other than this user for path (only root may give one away).
bool GiveAway(const QString& path)
{
#ifdef Q_OS_UNIX
    // The user is checked first, so lchown is not even tried by anyone but root. lchown changes
    // the entry itself, not what a link leads to. Callers take false as a reason to skip their
    // test, not as a failure.
    return ::geteuid() == 0 && ::lchown(QFile::encodeName(path).constData(), 54321, 54321) == 0;
#else
    Q_UNUSED(path);
    return false;
#endif
}

// A photo-like picture: gradients in every channel, edges and a few hard details; with alpha,
// transparent on its left, opaque on its right and a gradient between.
QImage Gradients(int w, int h, bool alpha)
{
    // Both loops keep every channel within a byte, as qRgba would silently cut off anything
    // higher. At 1000 × 700 red runs from 20 to 219, and green from 31 at the bottom to 250 at the
    // top, where the chequered 20 is added to 230.
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int r = 20 + (x * 200) / w;
            const int g = 230 - (y * 200) / h + (((x / 40) + (y / 40)) % 2 ? 20 : 0);
            const int b = (x + y) % 97 < 3 ? 250 : 90;
            // With a width of 1000, columns 0 to 249 are transparent, those from 751 on are
            // opaque, and the ones between take their alpha from the row: row 350 of 700 gives 350
            // × 255 / 700 = 127.
            const int a = !alpha ? 255 : x < w / 4 ? 0 : x > 3 * w / 4 ? 255 : (y * 255) / h;
            line[x] = qRgba(r, g, b, a);
        }
    }
    return image;
}

// Takes its picture by value and changes that copy, so the caller's stays as it was. The pixels
// are read as 32-bit values, so the picture must be in such a format, as those of Gradients are.
// Alpha is carried over unchanged.
QImage GreyOf(QImage image)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int v = qGray(line[x]);
            line[x] = qRgba(v, v, v, qAlpha(line[x]));
        }
    }
    return image;
}

// The largest difference of a channel between two pictures of the same size, and the mean, the
// colours taken premultiplied (the colour of a pixel all but transparent counts for little).
std::pair<int, double> Difference(const QImage& first, const QImage& second)
{
    // Premultiplied, a pixel of alpha 0 is zero in every channel, whatever colour was stored
    // behind it. Two pictures that differ only in such hidden colours count as equal.
    const QImage a = first.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = second.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int largest = 0;
    qint64 sum = 0;
    // The bounds come from the first picture alone, so the second must be at least as large. The
    // caller compares both sizes before it asks for the difference.
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // The four shifts reach blue, green, red and alpha, so a difference in transparency
            // counts as much as one in colour.
            for (const int shift : {0, 8, 16, 24}) {
                const int d = std::abs(int((p[x] >> shift) & 0xFF) - int((q[x] >> shift) & 0xFF));
                largest = std::max(largest, d);
                sum += d;
            }
        }
    }
    // The mean is taken over channels, not pixels: a single pixel off by 8 in one channel gives a
    // mean of 2. The lower bound of 1 keeps an empty picture from dividing by zero.
    return {largest, double(sum) / std::max<qint64>(1, qint64(a.width()) * a.height() * 4)};
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is no test: it fills the table for the test of the same name, which then runs once for each row.
// Tests that need files make them in a temporary folder of their own, so they do not depend on
// each other's files. The decode memory, however, is shared by the whole process.
class TestThumbnails : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt's readers say what they think of the broken files below.
        qputenv("QT_LOGGING_RULES", "qt.gui.imageio*=false");
    }

    void sizes_data();
    void sizes();
    void dctScale_data();
    void dctScale();
    void downscaleAveragesAreas_data();
    void downscaleAveragesAreas();
    void orientation_data();
    void orientation();
    void colourProfileCarriedOver_data();
    void colourProfileCarriedOver();
    void kinds_data();
    void kinds();
    void unreadable_data();
    void unreadable();
    void pngKindsAsTheirWholeDecodeMadeThem_data();
    void pngKindsAsTheirWholeDecodeMadeThem();
    void photosOfThePages_data();
    void photosOfThePages();
    void boxAndFolder();
    void optionOffOrNoBoxMakesNothing();
    void sameNameInTwoFolders();
    void upToDateThumbnailsAreKept();
    void replacedPhotoIsMadeAgain_data();
    void replacedPhotoIsMadeAgain();
    void photoChangedWhileReadIsMadeAgain();
    void photoShortenedWhileMappedIsUnreadable_data();
    void photoShortenedWhileMappedIsUnreadable();
    void changedBoxAndRemoveUnused();
    void refusedFolderIsLeftAlone_data();
    void refusedFolderIsLeftAlone();
    void missingPageFolderIsNotMade();
    void onlyOwnRegularFilesAreRemoved_data();
    void onlyOwnRegularFilesAreRemoved();
    void photoBytesAreHeldBeforeTheyAreRead_data();
    void photoBytesAreHeldBeforeTheyAreRead();
    void unreadablePhotosAreNamed();
    void writeFailure_data();
    void writeFailure();
    void stopLeavesNothing_data();
    void stopLeavesNothing();
    void cancelBeforeStart();
    void cancelWhileRunning();
    void manyPhotosPutInPlaceTogether();
    void oneXThumbnails_data();
    void oneXThumbnails();
    void oneXKeptAndMadeAgain();
    void oneXRemovedWhenNoLongerUsed();
    void classicPagesGetNoOneX();
    void oneXStopLeavesNothing_data();
    void oneXStopLeavesNothing();
    void oneXWriteFailureLeavesNeither_data();
    void oneXWriteFailureLeavesNeither();
};

void TestThumbnails::sizes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("photo");
    QTest::addColumn<QSize>("expected");  // invalid: the photo is shown as it is

    // The side that shrinks more decides: the width would allow 300 / 640 = 0.469, the height 200
    // / 480 = 0.417. The smaller factor is used for both, and 266.7 is rounded to 267.
    QTest::newRow("wide JPEG fits the height") << "jpeg" << QSize(640, 480) << QSize(267, 200);
    QTest::newRow("tall JPEG fits the height") << "jpeg" << QSize(480, 640) << QSize(150, 200);
    QTest::newRow("very wide JPEG fits the width") << "jpeg" << QSize(1200, 300) << QSize(300, 75);
    // 2 rows × 300 / 4000 is 0.15, which would round to no row at all. The result must stay at
    // least one pixel high.
    QTest::newRow("a thread of a JPEG keeps one row") << "jpeg" << QSize(4000, 2) << QSize(300, 1);
    // A JPEG that already fits needs no thumbnail, and reaching the box exactly counts as fitting.
    // The empty QSize() is invalid, which is how the test recognises these rows.
    QTest::newRow("exactly the box: as it is") << "jpeg" << QSize(300, 200) << QSize();
    QTest::newRow("small JPEG: as it is") << "jpeg" << QSize(120, 90) << QSize();
    // Unlike a JPEG, a PNG that fits still gets a file of its own, at the size it has.
    QTest::newRow("small PNG is not enlarged") << "png" << QSize(120, 90) << QSize(120, 90);
    QTest::newRow("large PNG") << "png" << QSize(900, 900) << QSize(200, 200);
    QTest::newRow("BMP") << "bmp" << QSize(640, 480) << QSize(267, 200);
}

// Makes one thumbnail with Thumbnails::Make directly, without an album, and checks three things
// that must agree: the size reported in the outcome, the size of the file on disk and the size
// worked out by hand.
void TestThumbnails::sizes()
{
    QFETCH(QString, kind);
    QFETCH(QSize, photo);
    QFETCH(QSize, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QImage picture = Quarters(photo.width(), photo.height());
    const QByteArray bytes = kind == "jpeg" ? Jpeg(picture) : kind == "png" ? Png(picture) : BmpBytes(picture, false);
    const QString path = Write(dir, "photo." + kind, bytes);
    const QString folder = dir.filePath("thumbs/");
    QVERIFY(QDir().mkpath(folder));

    const Thumbnails::Outcome outcome = Thumbnails::Make(path, Own(folder), Box);
    if (!expected.isValid()) {
        QCOMPARE(outcome.State, Thumbnails::Outcome::Status::AsIs);
        QVERIFY(Entries(folder).isEmpty());
        return;
    }
    QCOMPARE(outcome.State, Thumbnails::Outcome::Status::Made);
    QCOMPARE(QFileInfo(outcome.Path).absolutePath(), QFileInfo(folder).absolutePath());
    // The folder holds exactly the one file that the outcome names, so no half-written file stays
    // beside it.
    QCOMPARE(Entries(folder), QStringList{QFileInfo(outcome.Path).fileName()});
    const QImage thumbnail(outcome.Path);
    QCOMPARE(thumbnail.size(), expected);
    QCOMPARE(outcome.Size, expected);
    // The quarters are still where they were: the picture was scaled, not cut.
    if (expected.height() >= 4) {
        // A thumbnail of one row has the upper and lower colours mixed, so only those at least
        // four rows high are looked at. The points lie one pixel in from two opposite corners. The
        // wide tolerance of 60 leaves room for what JPEG does to colours.
        QVERIFY(Near(thumbnail.pixel(1, 1), Qt::red, 60));
        QVERIFY(Near(thumbnail.pixel(expected.width() - 2, expected.height() - 2), Qt::white, 60));
    }
}

// A JPEG can be decoded at n eighths of its size, which costs far less than decoding it whole. The
// rows look for the smallest n that still gives at least the size asked for on both sides, since
// the later downscale must not have to enlarge.
void TestThumbnails::dctScale_data()
{
    QTest::addColumn<QSize>("photo");
    QTest::addColumn<QSize>("atLeast");
    QTest::addColumn<int>("eighths");

    // An eighth of 6000 × 4000 is 750 × 500, well above 300 × 200, so the smallest scale is
    // enough.
    QTest::newRow("camera photo for the default size") << QSize(6000, 4000) << QSize(300, 200) << 1;
    // 2392 / 8 is 299, one column less than the 300 asked for. Two eighths give 598 × 400.
    QTest::newRow("an eighth would be a pixel short") << QSize(2392, 1600) << QSize(300, 200) << 2;
    // Two eighths would give 1500 × 1000: the height is just enough, but the width is 100 short.
    // Three eighths give 2250 × 1500.
    QTest::newRow("three eighths") << QSize(6000, 4000) << QSize(1600, 1000) << 3;
    // An eighth gives 500 × 750. The width would do, but the height is below 1400, and two eighths
    // reach 1500.
    QTest::newRow("the taller side decides") << QSize(4000, 6000) << QSize(300, 1400) << 2;
    // 2401 / 8 is 300.1 and 1601 / 8 is 200.1. Rounded up they are 301 and 201, exactly what is
    // asked for. A calculation that rounds down would take two eighths here and decode four times
    // the pixels.
    QTest::newRow("rounded up as libjpeg rounds") << QSize(2401, 1601) << QSize(301, 201) << 1;
    // No scale reaches 200 from 100, so the photo is decoded at its full size, eight eighths, and
    // not enlarged.
    QTest::newRow("smaller than asked: whole") << QSize(100, 100) << QSize(200, 200) << 8;
}

void TestThumbnails::dctScale()
{
    QFETCH(QSize, photo);
    QFETCH(QSize, atLeast);
    QFETCH(int, eighths);
    // The calculation is checked on every row, and the real decode below only on photos of up to
    // four million pixels: the 2392 × 1600, the 2401 × 1601 and the 100 × 100 one. The photos of
    // 24 million pixels would only make the test slow.
    QCOMPARE(ThumbnailCodec::ScaleEighths(photo.width(), photo.height(), atLeast), eighths);

    // The decode gives at least the size asked for, and no more than that scale gives.
    if (photo.width() * photo.height() > 4'000'000)
        return;
    const ThumbnailCodec::Decoded decoded =
        ThumbnailCodec::DecodeJpegScaled(SolidJpeg(photo.width(), photo.height(), Qt::gray, JpegOptions{}), atLeast);
    QVERIFY2(!decoded.Picture.isNull(), qPrintable(decoded.Reason));
    // Adding 7 before dividing by 8 rounds up: 2401 × 1 + 7 is 2408, and 2408 / 8 is 301.
    QCOMPARE(decoded.Picture.size(),
             QSize((photo.width() * eighths + 7) / 8, (photo.height() * eighths + 7) / 8));
}

void TestThumbnails::downscaleAveragesAreas_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("PNG") << "png";
    QTest::newRow("BMP") << "bmp";
}

void TestThumbnails::downscaleAveragesAreas()
{
    // Black and white columns one pixel wide, shrunk five times: an area average gives two or
    // three fifths of white everywhere, a sampling scaler black or white columns.
    QFETCH(QString, kind);
    QTemporaryDir dir;
    // 1500 × 1000 fits the box at exactly a fifth, so each thumbnail pixel covers five whole
    // columns, two or three of them white.
    const QImage stripes = Stripes(1500, 1000, 1);
    const QString path =
        Write(dir, "stripes." + kind, kind == "png" ? Png(stripes) : BmpBytes(stripes.convertToFormat(QImage::Format_RGB32), false));
    const Thumbnails::Outcome outcome = Thumbnails::Make(path, Own(dir.path() + '/'), Box);
    QCOMPARE(outcome.State, Thumbnails::Outcome::Status::Made);
    const QImage thumbnail = QImage(outcome.Path).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(thumbnail.size(), QSize(300, 200));
    // Ten pixels at each edge are left out, and one row in seven is enough, as all rows of the
    // stripes are alike. Every column between the edges is checked, because a scaler that samples
    // could be right in some of them by chance.
    for (int y = 10; y < thumbnail.height() - 10; y += 7) {
        for (int x = 10; x < thumbnail.width() - 10; ++x) {
            // Two fifths of 255 are 102 and three fifths are 153. The limits of 80 and 175 leave
            // 22 on either side for the loss of the JPEG, while plain black and white columns at 0
            // and 255 fall far outside.
            const int v = qGray(thumbnail.pixel(x, y));
            if (v < 80 || v > 175)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3").arg(x).arg(y).arg(v)));
        }
    }
}

void TestThumbnails::orientation_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QSize>("expected");
    // The colours at the shown picture's corners: top left, top right, bottom left, bottom right.
    QTest::addColumn<QList<QColor>>("corners");

    // The letters stand for the corners of Quarters as stored: red top left, green top right, blue
    // bottom left, white bottom right. Each row lists where these four end up once the tag is
    // applied.
    const QColor r = Qt::red, g = Qt::green, b = Qt::blue, w = Qt::white;
    QTest::newRow("1 as stored") << 1 << QSize(40, 20) << QList<QColor>{r, g, b, w};
    QTest::newRow("2 mirrored") << 2 << QSize(40, 20) << QList<QColor>{g, r, w, b};
    QTest::newRow("3 half turn") << 3 << QSize(40, 20) << QList<QColor>{w, b, g, r};
    QTest::newRow("4 flipped") << 4 << QSize(40, 20) << QList<QColor>{b, w, r, g};
    QTest::newRow("5 transposed") << 5 << QSize(20, 40) << QList<QColor>{r, b, g, w};
    // Tags 5 to 8 swap the sides. The stored 160 × 80 is shown as 80 × 160, and in the box of 40 ×
    // 40 that becomes 20 × 40 where tags 1 to 4 give 40 × 20.
    QTest::newRow("6 quarter turn clockwise") << 6 << QSize(20, 40) << QList<QColor>{b, r, w, g};
    // Turned clockwise, the stored bottom left corner comes to the top left, so blue is first,
    // followed by red, white and green.
    QTest::newRow("7 transversed") << 7 << QSize(20, 40) << QList<QColor>{w, g, b, r};
    QTest::newRow("8 quarter turn anticlockwise") << 8 << QSize(20, 40) << QList<QColor>{g, w, r, b};
}

// Checks that the orientation is applied to the pixels themselves and that the box is fitted to
// the picture as shown. Fitting the stored sides instead would swap width and height in the
// expected size.
void TestThumbnails::orientation()
{
    QFETCH(int, tag);
    QFETCH(QSize, expected);
    QFETCH(QList<QColor>, corners);
    QTemporaryDir dir;
    const QString path = Write(dir, "turned.jpg", WithOrientation(Jpeg(Quarters(160, 80)), quint16(tag)));
    // The shown picture (80 × 160 when turned) fits a box of 40 × 40.
    const Thumbnails::Outcome outcome = Thumbnails::Make(path, Own(dir.path() + '/'), QSize(40, 40));
    QCOMPARE(outcome.State, Thumbnails::Outcome::Status::Made);
    const QImage thumbnail(outcome.Path);
    QCOMPARE(thumbnail.size(), expected);
    // The points lie three pixels in from each edge. For a width of 20 these are columns 3 and 16,
    // far from column 10, where two colours meet and blur.
    const int right = expected.width() - 4;
    const int bottom = expected.height() - 4;
    const QPoint at[] = {{3, 3}, {right, 3}, {3, bottom}, {right, bottom}};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(Near(thumbnail.pixel(at[i]), corners[i], 70),
                 qPrintable(QStringLiteral("corner %1 is %2").arg(i).arg(Describe(thumbnail.pixel(at[i])))));
}

void TestThumbnails::colourProfileCarriedOver_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("suffix");  // of the thumbnail

    QTest::newRow("JPEG") << "jpeg" << "jpg";
    QTest::newRow("opaque PNG") << "png" << "jpg";
    QTest::newRow("transparent PNG") << "alpha png" << "png";
    QTest::newRow("turned JPEG") << "turned jpeg" << "jpg";
}

void TestThumbnails::colourProfileCarriedOver()
{
    QFETCH(QString, kind);
    QFETCH(QString, suffix);
    QTemporaryDir dir;
    // The profile is one that differs from sRGB, so a thumbnail that lost it or was given a
    // default one would not compare equal.
    const QByteArray icc = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    QVERIFY(!icc.isEmpty());
    const QColor colour(200, 60, 30);
    // One flat colour keeps the loss of the JPEG small, so the check at the end can use a
    // tolerance of only 8.
    QImage picture = Solid(640, 480, colour, kind == "alpha png" ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (kind == "alpha png") {
        QPainter painter(&picture);
        // The Source mode writes the transparent colour into the picture. In the default mode,
        // painting something transparent over the picture would leave it as it is.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(0, 0, 320, 480, Qt::transparent);
    }
    QByteArray bytes;
    if (kind.endsWith("png"))
        bytes = WithPngProfile(Png(picture), icc);
    else if (kind == "turned jpeg")
        bytes = WithOrientation(WithJpegProfile(Jpeg(picture), icc), 6);
    else
        bytes = WithJpegProfile(Jpeg(picture), icc);
    // The fixture itself carries the profile as written.
    QCOMPARE(QImage::fromData(bytes).colorSpace(), QColorSpace(QColorSpace::AdobeRgb));

    // The name's ending says nothing about the format, so the kind has to be found from the bytes.
    // The thumbnail's ending is then checked separately against what it holds.
    const QString path = Write(dir, "profiled.photo", bytes);
    QVERIFY(QDir().mkpath(dir.path() + "/t/"));
    const Thumbnails::Outcome made = Thumbnails::Make(path, Own(dir.path() + "/t/"), Box);
    QCOMPARE(made.State, Thumbnails::Outcome::Status::Made);
    QCOMPARE(QFileInfo(made.Path).suffix(), suffix);
    const QImage thumbnail(made.Path);
    QVERIFY(!thumbnail.isNull());
    QCOMPARE(thumbnail.colorSpace(), QColorSpace(QColorSpace::AdobeRgb));
    // The equal colour space alone could come from a profile written anew. This asks for the
    // photo's own profile, byte for byte.
    QCOMPARE(thumbnail.colorSpace().iccProfile(), icc);
    // The pixels are the photo's as they were: the profile says how to show them.
    const QPoint inside(thumbnail.width() - 5, thumbnail.height() / 2);
    // The point is near the right edge at half height, which lies in the opaque half of the
    // transparent PNG too. Pixels converted to another colour space would no longer have the
    // photo's values.
    QVERIFY2(Near(thumbnail.pixel(inside), colour, 8), qPrintable(Describe(thumbnail.pixel(inside))));
}

// The rows hold pictures of the same content in many formats. What a photo becomes follows from
// its bytes and its pixels: a PNG if something in it is transparent, otherwise a JPEG, and no file
// for formats that are shown as they are.
void TestThumbnails::kinds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Becomes>("becomes");
    QTest::addColumn<bool>("gray");

    const QImage opaque = Quarters(640, 480);
    QImage transparent = Quarters(640, 480, QImage::Format_ARGB32);
    {
        QPainter painter(&transparent);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // The corner is a tenth of each side. In a thumbnail of 267 × 200 it covers about 26 × 20
        // pixels, so the pixel at (2, 2) lies well within it.
        painter.fillRect(0, 0, 64, 48, QColor(0, 0, 0, 0));
    }
    QImage grayPicture = opaque.convertToFormat(QImage::Format_Grayscale8);
    JpegOptions grayJpeg;
    grayJpeg.Gray = true;
    JpegOptions progressive;
    progressive.Progressive = true;

    // The next two rows belong together: having an alpha channel does not make a thumbnail a PNG,
    // only a pixel that is not opaque does.
    QTest::newRow("transparent PNG") << "a.png" << Png(transparent) << Becomes::Png << false;
    QTest::newRow("PNG with an alpha channel, all opaque")
        << "b.png" << Png(opaque.convertToFormat(QImage::Format_ARGB32)) << Becomes::Jpeg << false;
    QTest::newRow("grey PNG") << "c.png" << Png(grayPicture) << Becomes::Jpeg << true;
    QTest::newRow("grey JPEG") << "d.jpg" << JpegBytes(opaque, grayJpeg) << Becomes::Jpeg << true;
    // Turning must not change the pixel format: a grey photo that comes out in colour format would
    // be larger for the same picture.
    QTest::newRow("grey JPEG turned half way")
        << "d3.jpg" << WithOrientation(JpegBytes(opaque, grayJpeg), 3) << Becomes::Jpeg << true;
    QTest::newRow("progressive JPEG") << "e.jpg" << JpegBytes(opaque, progressive) << Becomes::Jpeg << false;
    QTest::newRow("BMP stored top row first") << "f.bmp" << BmpBytes(opaque, true) << Becomes::Jpeg << false;
    // The ending is wrong on purpose here and in the next row. The result has to follow the
    // content.
    QTest::newRow("PNG named as a JPEG") << "g.jpg" << Png(transparent) << Becomes::Png << false;
    QTest::newRow("JPEG named as a PNG") << "h.png" << Jpeg(opaque) << Becomes::Jpeg << false;
    // From here on the files are of no kind that gets a thumbnail. They count as shown as they
    // are, not as unreadable, so nobody is told of a broken photo.
    QTest::newRow("GIF") << "i.gif" << GifFixture::GifBytes(opaque) << Becomes::AsIs << false;
    // This icon has a whole PNG inside it, which must not be taken for a PNG file.
    QTest::newRow("icon") << "j.ico" << IconHolding(Png(opaque.scaled(64, 64))) << Becomes::AsIs << false;
    QTest::newRow("text") << "k.txt" << QByteArray("not a picture\n") << Becomes::AsIs << false;
    QTest::newRow("empty file") << "l.jpg" << QByteArray() << Becomes::AsIs << false;
}

void TestThumbnails::kinds()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(Becomes, becomes);
    QFETCH(bool, gray);
    QTemporaryDir dir;
    const QString path = Write(dir, name, bytes);
    const QString folder = dir.filePath("t/");
    QVERIFY(QDir().mkpath(folder));
    const Thumbnails::Outcome outcome = Thumbnails::Make(path, Own(folder), Box);
    if (becomes == Becomes::AsIs) {
        QCOMPARE(outcome.State, Thumbnails::Outcome::Status::AsIs);
        QVERIFY(Entries(folder).isEmpty());
        return;
    }
    QCOMPARE(outcome.State, Thumbnails::Outcome::Status::Made);
    QCOMPARE(Entries(folder).size(), 1);
    const QByteArray written = Fixture::ReadFile(outcome.Path);
    const bool png = becomes == Becomes::Png;
    QCOMPARE(QFileInfo(outcome.Path).suffix(), png ? QString("png") : QString("jpg"));
    // The ending and the content are checked on their own, because a PNG under the name of a JPEG
    // would open in many viewers and go unnoticed.
    QCOMPARE(Thumbnails::KindOf(written), png ? Thumbnails::Kind::Png : Thumbnails::Kind::Jpeg);
    const QImage thumbnail = QImage::fromData(written);
    QCOMPARE(thumbnail.size(), QSize(267, 200));
    QCOMPARE(thumbnail.isGrayscale(), gray);
    if (png) {
        // The transparent corner is still transparent, the rest opaque.
        QCOMPARE(qAlpha(thumbnail.pixel(2, 2)), 0);
        // A point far from the corner, to show that the transparency did not spread over the
        // picture.
        QCOMPARE(qAlpha(thumbnail.pixel(200, 150)), 255);
    }
    if (!gray)
        QVERIFY(Near(thumbnail.pixel(250, 180), Qt::white, 40) && Near(thumbnail.pixel(250, 20), Qt::green, 70));
}

void TestThumbnails::unreadable_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QImage picture = Quarters(640, 480);
    const QByteArray jpeg = Jpeg(picture);
    const QByteArray png = Png(picture);
    const QByteArray bmp = BmpBytes(picture, false);
    QByteArray twelveBits = jpeg;
    // In a JPEG frame header the marker FF C0 is followed by two bytes of length and then by the
    // precision, so the precision is the fifth byte, at offset 4.
    twelveBits[jpeg.indexOf("\xFF\xC0") + 4] = 12;  // the frame's sample precision

    // These rows begin as files of a known kind do, and that sets them apart from the text and the
    // empty file in kinds_data. Three bytes are enough for a file to count as a JPEG, so it is
    // reported as unreadable and not shown as it is.
    QTest::newRow("JPEG start only") << QByteArray("\xFF\xD8\xFF", 3);
    QTest::newRow("JPEG cut in its header") << jpeg.left(200);
    // The header is whole and gives a proper size, so the failure shows only while the pixels are
    // decoded. A decoder that fills the rest with grey must not pass for a success.
    QTest::newRow("JPEG cut in its picture") << jpeg.left(jpeg.size() * 2 / 5);
    QTest::newRow("JPEG of 12-bit samples") << twelveBits;
    QTest::newRow("JPEG of no size") << JpegClaiming(jpeg, 0, 0);
    // A few kilobytes that claim more than four thousand million pixels. This has to be refused
    // from the header, before memory of that size is asked for.
    QTest::newRow("JPEG claiming 65,000 × 65,000") << JpegClaiming(jpeg, 65000, 65000);
    QTest::newRow("PNG signature only") << png.left(8);
    QTest::newRow("PNG cut in its picture") << png.left(png.size() / 2);
    // The length 0x7FFFFFF0 is 2,147,483,632, just below the largest that PNG allows. The claim is
    // formally valid, but the file does not hold that many bytes.
    QTest::newRow("PNG chunk claiming 2 GB") << PngWithChunk(png, "tEXt", 0x7FFFFFF0);
    QTest::newRow("PNG claiming 30,000 × 30,000") << PngClaiming(30000, 30000);
    const QByteArray pngRows = PngBytes(picture, PngOptions{});
    // The type is found by its name, and the chunk starts four bytes earlier with its length.
    const qsizetype idat = pngRows.indexOf("IDAT") - 4;
    // A chunk takes its data and 12 bytes more: length 4, type 4 and CRC 4. idatEnd is therefore
    // the offset right after the CRC of the first IDAT chunk.
    const qsizetype idatEnd = idat + 12 + qFromBigEndian<quint32>(pngRows.constData() + idat);
    QTest::newRow("PNG claiming 0 × 0") << PngClaiming(0, 0);
    // Bytes 8 to 32 are the IHDR chunk. Without it the signature is followed directly by some
    // other chunk, and no size is known.
    QTest::newRow("PNG without its header chunk") << png.left(8) + png.mid(33);
    // Cuts off the CRC and the last 26 bytes of data together with everything after them. Nearly
    // all rows can still be decoded, which must not be enough.
    QTest::newRow("PNG cut before its last rows") << pngRows.left(idatEnd - 30);
    QByteArray damaged = pngRows;
    // One bit is turned over 292 bytes into the chunk's data, while the CRC stays as it was. The
    // file keeps its length and its structure, so the checksum can tell that something is wrong
    // even if the data still unpacks.
    damaged[idat + 300] = char(damaged[idat + 300] ^ 0x10);
    QTest::newRow("PNG whose picture data fails its CRC") << damaged;
    PngOptions interlaced;
    interlaced.Interlaced = true;
    const QByteArray adam7 = PngBytes(picture, interlaced);
    QTest::newRow("interlaced PNG cut in its picture") << adam7.left(adam7.size() * 2 / 3);
    QTest::newRow("BMP header only") << bmp.left(14);
    QTest::newRow("BMP claiming 20,000 × 20,000") << BmpClaiming(bmp, 20000, 20000);
}

// A photo that cannot be read must give a state of its own, a reason that can be shown and an
// empty folder, with no thumbnail of the part that could be decoded.
void TestThumbnails::unreadable()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = Write(dir, "broken.photo", bytes);
    const QString folder = dir.filePath("t/");
    QVERIFY(QDir().mkpath(folder));
    const Thumbnails::Outcome outcome = Thumbnails::Make(path, Own(folder), Box);
    QCOMPARE(outcome.State, Thumbnails::Outcome::Status::Unreadable);
    QVERIFY(!outcome.Reason.isEmpty());
    QVERIFY(Entries(folder).isEmpty());
}

void TestThumbnails::pngKindsAsTheirWholeDecodeMadeThem_data()
{
    // Each PNG as it is, decoded row by row, and the same picture interlaced, which is decoded
    // whole by Qt's reader as every PNG was before: thumbnail, 1x thumbnail and web copy must
    // come out alike.
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<int>("colourType");
    QTest::addColumn<int>("bitDepth");
    QTest::addColumn<bool>("transparentColour");
    QTest::addColumn<QByteArray>("chunks");
    QTest::addColumn<QString>("becomes");  // the thumbnail: "jpg", "grey jpg" or "png"
    QTest::addColumn<bool>("turned");      // it comes out a quarter turned

    // All pictures are 1000 × 700, a size that divides evenly neither into the box nor into the
    // web copy. Differences in how the two ways round or weigh the edge of an area would therefore
    // show.
    const QImage opaque = Gradients(1000, 700, false);
    const QImage transparent = Gradients(1000, 700, true);
    const QImage grey = GreyOf(opaque);
    const QImage greyAlpha = GreyOf(transparent);
    QImage fewColours = Gradients(1000, 700, true);
    // Cells of 50 × 35 pixels take turns with three colours: an opaque red, a fully transparent
    // one and a blue of alpha 128. A palette can hold them exactly, and they cover both ends and
    // the middle of the alpha range.
    for (int y = 0; y < fewColours.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(fewColours.scanLine(y));
        for (int x = 0; x < fewColours.width(); ++x)
            line[x] = (x / 50 + y / 35) % 3 == 0 ? qRgba(200, 40, 40, 255) : (x / 50 + y / 35) % 3 == 1 ? qRgba(0, 0, 0, 0) : qRgba(30, 90, 200, 128);
    }
    const QByteArray icc = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    // The chunk's data is built as in WithPngProfile, but without the chunk around it, since
    // PngBytes is given whole chunks made by PngChunk.
    QByteArray iccData("Photo profile");
    iccData.append('\0');
    iccData.append('\0');
    iccData += qCompress(icc).mid(4);
    QByteArray gamma(4, '\0');
    // PNG stores gamma times 100,000 in four bytes, highest byte first, so 55555 stands for
    // 0.55555.
    qToBigEndian(quint32(55555), gamma.data());

    // The colour types are those of the PNG format: 0 is grey, 2 is RGB, 3 is a palette, 4 is grey
    // with alpha and 6 is RGB with alpha. A row needs no alpha channel to become a PNG: a single
    // colour marked as transparent is enough.
    QTest::newRow("RGB, 8 bits") << opaque << 2 << 8 << false << QByteArray() << "jpg" << false;
    QTest::newRow("RGB, 16 bits") << opaque << 2 << 16 << false << QByteArray() << "jpg" << false;
    QTest::newRow("RGBA, 8 bits") << transparent << 6 << 8 << false << QByteArray() << "png" << false;
    QTest::newRow("RGBA, 16 bits") << transparent << 6 << 16 << false << QByteArray() << "png" << false;
    // The alpha channel is there, but no pixel uses it, so both ways must look at the pixels
    // before they choose the format. When decoding row by row, that is known for certain only
    // after the last row.
    QTest::newRow("RGBA, every pixel opaque") << opaque << 6 << 8 << false << QByteArray() << "jpg" << false;
    QTest::newRow("grey, 8 bits") << grey << 0 << 8 << false << QByteArray() << "grey jpg" << false;
    QTest::newRow("grey, 16 bits") << grey << 0 << 16 << false << QByteArray() << "grey jpg" << false;
    // Unlike grey of 8 and 16 bits, this one is expected as a JPEG that is not in grey format. The
    // row-by-row way has to follow the whole decode in this too.
    QTest::newRow("grey, 2 bits") << grey << 0 << 2 << false << QByteArray() << "jpg" << false;
    QTest::newRow("grey with a transparent grey") << grey << 0 << 8 << true << QByteArray() << "png" << false;
    QTest::newRow("grey and alpha, 8 bits") << greyAlpha << 4 << 8 << false << QByteArray() << "png" << false;
    QTest::newRow("grey and alpha, 16 bits") << greyAlpha << 4 << 16 << false << QByteArray() << "png" << false;
    QTest::newRow("palette") << Gradients(1000, 700, false).convertToFormat(QImage::Format_RGB32) << 3 << 8 << false
                             << QByteArray() << "jpg" << false;
    QTest::newRow("palette with transparent colours (tRNS)") << fewColours << 3 << 8 << false << QByteArray() << "png"
                                                              << false;
    QTest::newRow("RGB with a colour profile (iCCP)") << opaque << 2 << 8 << false << PngChunk("iCCP", iccData)
                                                      << "jpg" << false;
    QTest::newRow("RGBA with a colour profile (iCCP)") << transparent << 6 << 8 << false << PngChunk("iCCP", iccData)
                                                       << "png" << false;
    QTest::newRow("sRGB chunk") << opaque << 2 << 8 << false << PngChunk("sRGB", QByteArray(1, '\0')) << "jpg" << false;
    QTest::newRow("gAMA chunk") << transparent << 6 << 8 << false << PngChunk("gAMA", gamma) << "png" << false;
    // Orientation 6 is a quarter turn, so the thumbnail comes out as 140 × 200 where it would
    // otherwise be 286 × 200.
    QTest::newRow("turned a quarter by its Exif") << opaque << 2 << 8 << false
                                                  << PngChunk("eXIf", PngOrientationExif(6)) << "jpg" << true;
    QTest::newRow("mirrored and turned, with alpha") << transparent << 6 << 8 << false
                                                     << PngChunk("eXIf", PngOrientationExif(7)) << "png" << true;
}

// Makes the views of the same picture twice, once from a plain and once from an interlaced PNG,
// and compares the results file by file. The interlaced one serves as the measure, so no expected
// pixels have to be stored.
void TestThumbnails::pngKindsAsTheirWholeDecodeMadeThem()
{
    QFETCH(QImage, picture);
    QFETCH(int, colourType);
    QFETCH(int, bitDepth);
    QFETCH(bool, transparentColour);
    QFETCH(QByteArray, chunks);
    QFETCH(QString, becomes);
    QFETCH(bool, turned);
    PngOptions options;
    options.ColourType = colourType;
    options.BitDepth = bitDepth;
    options.TransparentColour = transparentColour;
    if (!chunks.isEmpty())
        options.Chunks = {chunks};
    const QByteArray rows = PngBytes(picture, options);
    options.Interlaced = true;
    const QByteArray whole = PngBytes(picture, options);
    // Both files must hold the same picture to begin with. Without this check, a difference from
    // the fixture's encoder would look like one between the two ways of decoding.
    QCOMPARE(QImage::fromData(rows, "png"), QImage::fromData(whole, "png"));

    // With a web copy (the thumbnail brought down from it) and without (straight from the rows).
    for (const int longSide : {640, 0}) {
        QTemporaryDir dir;
        std::vector<Thumbnails::Outcome> made;
        // The order matters: made[0] is later read as the result of the row-by-row way and made[1]
        // as that of the whole decode. The number of results so far also gives each photo its own
        // name and folders, photo0 and photo1.
        for (const QByteArray& png : {rows, whole}) {
            const QString name = QStringLiteral("photo%1").arg(made.size());
            const QString photo = Write(dir, name + ".png", png);
            QVERIFY(QDir().mkpath(dir.filePath(name + "-t")));
            QVERIFY(QDir().mkpath(dir.filePath(name + "-w")));
            const Files::OwnFolder thumbnails = Own(dir.filePath(name + "-t/"));
            const Files::OwnFolder copies = Own(dir.filePath(name + "-w/"));
            Thumbnails::Request request;
            // The request holds only the addresses of the folders, so both have to live until
            // MakeViews has returned.
            request.ThumbnailFolder = &thumbnails;
            request.Box = Box;
            request.OneX = true;
            // Without a long side there is no copy folder either, and the thumbnail is made
            // straight from the decoded rows.
            request.CopyFolder = longSide > 0 ? &copies : nullptr;
            request.LongSide = longSide;
            made.push_back(Thumbnails::MakeViews(photo, request));
            QCOMPARE(made.back().State, Thumbnails::Outcome::Status::Made);
        }
        // References into the vector are fine here because nothing is added to it any more.
        // Another push_back could move its elements.
        const Thumbnails::Outcome& fromRows = made[0];
        const Thumbnails::Outcome& fromWhole = made[1];
        // 1000 × 200 / 700 is 285.7, so 286 wide. Turned, the picture is 700 × 1000, and 700 × 200
        // / 1000 gives 140.
        const QSize expected = turned ? QSize(140, 200) : QSize(286, 200);
        QCOMPARE(fromRows.Size, expected);
        QCOMPARE(fromWhole.Size, expected);
        QCOMPARE(fromRows.Size1x, fromWhole.Size1x);
        QCOMPARE(fromRows.CopySize, fromWhole.CopySize);
        // A path for the copy is given exactly when a copy was asked for.
        QCOMPARE(fromRows.CopyPath.isEmpty(), longSide == 0);

        QList<std::pair<QString, QString>> files = {{fromRows.Path, fromWhole.Path}, {fromRows.Path1x, fromWhole.Path1x}};
        if (longSide > 0)
            files.append({fromRows.CopyPath, fromWhole.CopyPath});
        for (const auto& [mine, theirs] : files) {
            const QString what = QStringLiteral("%1 (copy %2)").arg(QFileInfo(mine).fileName()).arg(longSide);
            const QString suffix = becomes == "png" ? "png" : "jpg";
            QCOMPARE(QFileInfo(mine).suffix(), suffix);
            QCOMPARE(QFileInfo(theirs).suffix(), suffix);
            const QImage a(mine);
            const QImage b(theirs);
            QVERIFY2(!a.isNull() && !b.isNull(), qPrintable(what));
            QCOMPARE(a.size(), b.size());
            // Compares the stored format and not only the colours: a grey picture saved as a
            // colour JPEG would look the same and still be wrong.
            QCOMPARE(a.format(), b.format());
            QCOMPARE(a.format() == QImage::Format_Grayscale8, becomes == "grey jpg");
            QCOMPARE(a.hasAlphaChannel(), becomes == "png");
            // The photo's profile, or the one Qt's reader made of its colour chunks, on both.
            QCOMPARE(a.colorSpace().iccProfile(), b.colorSpace().iccProfile());
            // Only chunks that speak of colour give the thumbnail a profile. The rows with an eXIf
            // chunk carry nothing but the orientation and must come out without one.
            QCOMPARE(a.colorSpace().isValid(), !chunks.isEmpty() && !chunks.contains("eXIf"));
            // Lossless files all but equal; a JPEG of pictures all but equal within what its
            // encoding makes of a step or two.
            const auto [largest, mean] = Difference(a, b);
            const bool lossless = becomes == "png";
            QVERIFY2(largest <= (lossless ? 8 : 24) && mean <= (lossless ? 0.5 : 1.5),
                     qPrintable(QStringLiteral("%1: largest difference %2, mean %3").arg(what).arg(largest).arg(mean)));
        }
    }
}

void TestThumbnails::photosOfThePages_data()
{
    QTest::addColumn<bool>("split");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("expected");  // indices into the list of ten images below

    // Images 3 and 8 are the same photo; image 5 does not exist.
    QTest::newRow("one page of 2 × 2") << false << 2 << QList<int>{0, 1, 2, 3};
    // Of the ten images, number 5 is left out because its file does not exist and number 8 because
    // it is number 3 again. That leaves eight, in the order in which they first appear.
    QTest::newRow("pages of 2 × 2") << true << 2 << QList<int>{0, 1, 2, 3, 4, 6, 7, 9};
    // 8 rows of 2 columns are 16 cells for ten images. The end of the list has to be respected,
    // and the result is the same as with split pages.
    QTest::newRow("one page larger than the list") << false << 8 << QList<int>{0, 1, 2, 3, 4, 6, 7, 9};
    // With no rows a page holds nothing, so no photo is needed, and the pages must not be counted
    // by dividing by zero cells.
    QTest::newRow("a grid of no cells") << true << 0 << QList<int>{};
}

void TestThumbnails::photosOfThePages()
{
    QFETCH(bool, split);
    QFETCH(int, rows);
    QFETCH(QList<int>, expected);
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 10; ++i)
        paths << dir.filePath(QStringLiteral("p%1.jpg").arg(i));
    // Path 8 now names the file of path 3. In the loop below that file is simply written twice,
    // and no p8.jpg exists.
    paths[8] = paths[3];
    for (int i = 0; i < 10; ++i) {
        // One letter is enough as content: the list is put together from which files exist, and no
        // photo is opened as a picture for it.
        if (i != 5)
            Write(dir, QFileInfo(paths[i]).fileName(), "x");
    }
    Album album = AlbumOf(dir.filePath("index.htm"), paths, rows, 2);
    album.Settings.SplitIntoPages = split;
    QStringList wanted;
    for (const int i : expected)
        wanted << paths[i];
    QCOMPARE(PageThumbnails::PhotosOf(album), wanted);
}

// The box is twice the album's image size on each side, and a side of zero or less gives an empty
// box, which means no thumbnails. The folder's name is made from the page's name without its
// ending and ends in a slash, so file names can be appended directly.
void TestThumbnails::boxAndFolder()
{
    AlbumSettings s;
    s.ImageWidth = 150;
    s.ImageHeight = 100;
    QCOMPARE(PageThumbnails::BoxFor(s), QSize(300, 200));
    s.ImageWidth = 0;
    QVERIFY(PageThumbnails::BoxFor(s).isEmpty());
    s.ImageWidth = -150;
    QVERIFY(PageThumbnails::BoxFor(s).isEmpty());
    s.ImageWidth = 32767;
    s.ImageHeight = 1;
    // The doubled width passes the range of a signed 16-bit number, so the calculation must not be
    // done in one.
    QCOMPARE(PageThumbnails::BoxFor(s), QSize(65534, 2));

    QCOMPARE(PageThumbnails::FolderFor("/album/index.htm"), QString("/album/index_thumbs/"));
    QCOMPARE(PageThumbnails::FolderFor("/album/index"), QString("/album/index_thumbs/"));
}

void TestThumbnails::optionOffOrNoBoxMakesNothing()
{
    QTemporaryDir dir;
    const QString photo = Write(dir, "big.jpg", Jpeg(Quarters(640, 480)));
    Album album = AlbumOf(dir.filePath("index.htm"), {photo});
    // The three variants each take away one condition: the option itself, a box with an area, and
    // a page to put the folder beside. Each changes a copy, so the album stays complete for the
    // next.
    for (int variant = 0; variant < 3; ++variant) {
        Album a = album;
        if (variant == 0)
            a.Settings.MakeThumbnails = false;
        else if (variant == 1)
            a.Settings.ImageHeight = 0;
        else
            a.Settings.OutputFile.clear();
        PageSet::Progress progress;
        const PageThumbnails::Made made = PageThumbnails::MakeFor(a, &progress);
        QVERIFY(made.Ok());
        QVERIFY(made.Sources.isEmpty());
        QCOMPARE(made.Decoded, 0);
        // No work is announced either, so a progress display has nothing to wait for. The result
        // counts as a success, as nothing was asked for.
        QCOMPARE(progress.Total.load(), 0);
        QVERIFY(!QFileInfo::exists(dir.filePath("index_thumbs")));
    }
}

void TestThumbnails::sameNameInTwoFolders()
{
    QTemporaryDir dir;
    const QString a = Write(dir, "trip/photo.jpg", Jpeg(Quarters(640, 480)));
    const QString b = Write(dir, "home/photo.jpg", Jpeg(Quarters(480, 640)));
    // The first photo is listed twice and must be decoded and counted once. The two files share
    // only their name, and their shapes differ, so a mix-up would show in the sizes.
    const Album album = AlbumOf(dir.filePath("index.htm"), {a, b, a});
    PageSet::Progress progress;
    const PageThumbnails::Made made = PageThumbnails::MakeFor(album, &progress, 2);
    QVERIFY(made.Ok());
    QCOMPARE(made.Decoded, 2);
    QCOMPARE(progress.Total.load(), 2);
    QCOMPARE(progress.Done.load(), 2);
    QCOMPARE(made.Sources.size(), 2);
    const QString ta = made.Sources.value(a);
    const QString tb = made.Sources.value(b);
    // The name of the photo alone would be "photo" for both, and the second thumbnail would
    // replace the first. What follows "photo-" in the file name has to tell them apart.
    QVERIFY(ta != tb);
    QCOMPARE(QFileInfo(ta).absolutePath(), QDir(dir.filePath("index_thumbs")).absolutePath());
    QVERIFY(QFileInfo(ta).fileName().startsWith("photo-"));
    QCOMPARE(QImage(ta).size(), QSize(267, 200));
    QCOMPARE(QImage(tb).size(), QSize(150, 200));
    QCOMPARE(Entries(dir.filePath("index_thumbs")).size(), 2);
}

void TestThumbnails::upToDateThumbnailsAreKept()
{
    QTemporaryDir dir;
    QStringList photos;
    photos << Write(dir, "a.jpg", Jpeg(Quarters(640, 480)));
    photos << Write(dir, "b.png", Png(Quarters(640, 480)));
    photos << Write(dir, "c.bmp", BmpBytes(Quarters(640, 480), false));
    photos << Write(dir, "d.gif", GifFixture::GifBytes(Quarters(64, 48)));
    photos << Write(dir, "e.jpg", Jpeg(Quarters(100, 80)));  // fits: shown as it is
    const Album album = AlbumOf(dir.filePath("index.htm"), photos);

    const PageThumbnails::Made first = PageThumbnails::MakeFor(album);
    QVERIFY(first.Ok());
    // Three photos get a thumbnail. The GIF and the small JPEG count as shown as they are and do
    // not appear in Sources.
    QCOMPARE(first.Decoded, 3);
    QCOMPARE(first.Reused, 0);
    QCOMPARE(first.AsIs, 2);
    QCOMPARE(first.Sources.size(), 3);

    const PageThumbnails::Made second = PageThumbnails::MakeFor(album);
    QCOMPARE(second.Decoded, 0);
    QCOMPARE(second.Reused, 3);
    QCOMPARE(second.Sources, first.Sources);

    // A photo changed after its thumbnail was made: its new content gets a thumbnail of its own.
    const QString changed = photos[1];
    // The content stays the same and only the time moves on. The time is part of what the
    // thumbnail is tied to, so this is enough for a new one.
    SetModified(changed, QFileInfo(first.Sources.value(changed)).lastModified().addSecs(10));
    // A thumbnail cut short, as a crash could leave it: made again under its name.
    const QString torn = first.Sources.value(photos[0]);
    // The file keeps its right name and its proper beginning, so a check for the name alone would
    // accept it. Only a look at how it ends shows that it is not whole.
    QVERIFY(Fixture::WriteFile(torn, Fixture::ReadFile(torn).left(500)));

    const PageThumbnails::Made third = PageThumbnails::MakeFor(album);
    // The changed photo and the one with the torn thumbnail are decoded, and the BMP's thumbnail
    // is reused. The changed photo gets a new name with its new stamp, while the torn thumbnail is
    // replaced under the old name, because its photo is still the same.
    QCOMPARE(third.Decoded, 2);
    QCOMPARE(third.Reused, 1);
    QCOMPARE(third.Sources.size(), 3);
    QVERIFY(third.Sources.value(changed) != first.Sources.value(changed));
    QCOMPARE(QImage(third.Sources.value(changed)).size(), QSize(267, 200));
    QCOMPARE(third.Sources.value(photos[0]), torn);
    QCOMPARE(third.Sources.value(photos[2]), first.Sources.value(photos[2]));
    QCOMPARE(QImage(torn).size(), QSize(267, 200));
    // One more run finds everything up to date, which shows that what was just made again is
    // accepted as valid.
    QCOMPARE(PageThumbnails::MakeFor(album).Decoded, 0);
}

void TestThumbnails::replacedPhotoIsMadeAgain_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("madeAgain");

    QTest::newRow("replaced by another picture dated before the thumbnail") << "older picture" << true;
    QTest::newRow("same size, time moved back a nanosecond") << "nanosecond" << true;
    QTest::newRow("same bytes written again, time put back") << "same" << false;
    QTest::newRow("dated in the future: kept at the next Create") << "future" << false;
}

void TestThumbnails::replacedPhotoIsMadeAgain()
{
    // A BMP of the same size in pixels has the same size in bytes: only the time tells the
    // nanosecond row's photos apart.
    QFETCH(QString, change);
    QFETCH(bool, madeAgain);
    QTemporaryDir dir;
    const QByteArray original = BmpBytes(Quarters(640, 480), false);
    const QString photo = Write(dir, "photo.bmp", original);
    // The photo is dated a day ahead of its thumbnail from the start. If the thumbnail had to be
    // newer than the photo, it would be made again at every run until that day has come.
    if (change == "future")
        SetModified(photo, QDateTime::currentDateTime().addDays(1));
    const Album album = AlbumOf(dir.filePath("index.htm"), {photo});
    const PageThumbnails::Made first = PageThumbnails::MakeFor(album);
    QCOMPARE(first.Decoded, 1);
    const QString before = first.Sources.value(photo);
    // Taken before the photo is overwritten, because two of the changes below put the file's time
    // back relative to it.
    const std::optional<Thumbnails::PhotoStamp> stamp = Thumbnails::StampOf(photo);
    QVERIFY(stamp);

    QSize expected(267, 200);
    QColor topLeft = Qt::red;
    if (change == "older picture") {
        QVERIFY(Fixture::WriteFile(photo, BmpBytes(Solid(480, 640, Qt::blue), false)));
        // The new picture is dated an hour before the thumbnail, as happens when an old photo is
        // copied over another with its date kept. A rule that only asks whether the thumbnail is
        // newer would keep the wrong picture.
        SetModified(photo, QFileInfo(before).lastModified().addSecs(-3600));
        expected = QSize(150, 200);
        topLeft = Qt::blue;
    } else if (change == "nanosecond") {
        const QByteArray blue = BmpBytes(Solid(640, 480, Qt::blue), false);
        // The sizes must be equal, or the photo could be told apart by its length and the row
        // would not test the time at all.
        QCOMPARE(blue.size(), original.size());
        QVERIFY(Fixture::WriteFile(photo, blue));
        if (!SetStampTime(photo, *stamp, -1))
            QSKIP("file times to the nanosecond cannot be set here");
        topLeft = Qt::blue;
    } else if (change == "same") {
        QVERIFY(Fixture::WriteFile(photo, original));
        QVERIFY(SetStampTime(photo, *stamp, 0));
    }

    const PageThumbnails::Made second = PageThumbnails::MakeFor(album);
    QVERIFY(second.Ok());
    QCOMPARE(second.Decoded, madeAgain ? 1 : 0);
    QCOMPARE(second.Reused, madeAgain ? 0 : 1);
    const QString after = second.Sources.value(photo);
    QCOMPARE(after != before, madeAgain);
    const QImage thumbnail(after);
    QCOMPARE(thumbnail.size(), expected);
    QVERIFY2(Near(thumbnail.pixel(2, 2), topLeft, 60), qPrintable(Describe(thumbnail.pixel(2, 2))));
    // The thumbnail of the photo's earlier content goes with the clean-up.
    QCOMPARE(PageThumbnails::RemoveUnused(album.Settings.OutputFile, second),
             madeAgain ? QStringList{before} : QStringList());
}

// The name of a thumbnail has to belong to the photo that was really read. If the stamp were taken
// after the read, the old picture would be filed under the new photo's name and kept from then on.
void TestThumbnails::photoChangedWhileReadIsMadeAgain()
{
    // The photo is replaced (by a file dated an hour back) while its first bytes are read: the
    // thumbnail made of the bytes read is not taken for the new photo's.
    QTemporaryDir dir;
    const QByteArray bytes = GrainJpeg(1600, 1200, JpegOptions{});
    // The file has to be longer than the part read at first, or the stop function would not be
    // called while there is still something to read.
    QVERIFY(bytes.size() > 300 * 1024);
    const QString photo = Write(dir, "photo.jpg", bytes);
    const QString folder = dir.filePath("t/");
    const Files::OwnFolder own = Own(folder);
    QVERIFY(own.IsOpen());
    bool replaced = false;
    // The function meant for stopping is used as a hook into the middle of the read. It acts on
    // its first call only and always answers false, so the work goes on to its end.
    const auto replace = [&] {
        if (!replaced) {
            replaced = true;
            const QString next = dir.filePath("next.jpg");
            Fixture::WriteFile(next, Jpeg(Quarters(480, 640)));
            QFile file(next);
            if (file.open(QIODevice::ReadWrite))
                file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
            // Closed before the file is renamed, as some systems refuse to move an open file.
            file.close();
            // QFile::rename does not replace an existing file, so the old photo has to be removed
            // first. The reader keeps the file it has open.
            QFile::remove(photo);
            QFile::rename(next, photo);
        }
        return false;
    };
    const Thumbnails::Outcome during = Thumbnails::Make(photo, own, Box, replace);
    QVERIFY(replaced);
    QCOMPARE(during.State, Thumbnails::Outcome::Status::Made);
    // This is the size for the old photo of 1600 × 1200. The one that took its place is upright
    // and would give 150 × 200.
    QCOMPARE(during.Size, QSize(267, 200));
    // An empty result means that nothing in the folder fits the photo as it is now, although a
    // thumbnail was just written for this path.
    QCOMPARE(Thumbnails::UpToDate(photo, own, Box), QString());

    const Thumbnails::Outcome next = Thumbnails::Make(photo, own, Box);
    QCOMPARE(next.State, Thumbnails::Outcome::Status::Made);
    QVERIFY(next.Path != during.Path);
    QCOMPARE(next.Size, QSize(150, 200));
    QCOMPARE(Thumbnails::UpToDate(photo, own, Box), next.Path);
}

void TestThumbnails::photoShortenedWhileMappedIsUnreadable_data()
{
    QTest::addColumn<int>("atStop");       // the stop's call at which the photo is shortened
    QTest::addColumn<double>("keptPart");  // the part of the file that stays

    // The first question comes before the file is mapped, the fifth while the decoder is already
    // at work. In the second case, touching a page past the new end raises a signal on Unix, which
    // would end the program if nobody handled it.
    QTest::newRow("emptied before it is mapped") << 1 << 0.0;
    QTest::newRow("halved before it is mapped") << 1 << 0.5;
    QTest::newRow("emptied while it is decoded") << 5 << 0.0;
    QTest::newRow("halved while it is decoded") << 5 << 0.5;
}

void TestThumbnails::photoShortenedWhileMappedIsUnreadable()
{
#ifdef Q_OS_UNIX
    // A camera's photo is mapped, not read: another program that makes it shorter meanwhile takes
    // away pages the decoder still reads. That must neither end the program nor give a thumbnail
    // of the zeros read in their place.
    QFETCH(int, atStop);
    QFETCH(double, keptPart);
    QTemporaryDir dir;
    const QByteArray bytes = CameraJpeg(3, 3000, 2000);
    QVERIFY2(bytes.size() > 1024 * 1024, "the photo is to be large enough to be mapped");
    const QString photo = Write(dir, "photo.jpg", bytes);
    const QString folder = dir.filePath("t/");
    const Files::OwnFolder own = Own(folder);
    QVERIFY(own.IsOpen());
    // The calls are counted so that the file is cut at one exact moment and only once, as the
    // count equals atStop a single time.
    int calls = 0;
    bool shortened = false;
    const auto shorten = [&] {
        if (++calls == atStop)
            shortened = ::truncate(QFile::encodeName(photo).constData(), off_t(bytes.size() * keptPart)) == 0;
        return false;
    };
    const Thumbnails::Outcome outcome = Thumbnails::Make(photo, own, Box, shorten);
    // Without this check, a run that asks too few questions or a truncate that fails would leave
    // the photo whole, and the test would not show why.
    QVERIFY(shortened);
    QCOMPARE(outcome.State, Thumbnails::Outcome::Status::Unreadable);
    QVERIFY2(outcome.Reason.contains("shorter"), qPrintable(outcome.Reason));
    // The part decoded before the file was cut is thrown away, and no unfinished file stays
    // either.
    QCOMPARE(Entries(folder), QStringList());

    // The photo whole again: its thumbnail is made as any other.
    QVERIFY(Fixture::WriteFile(photo, bytes));
    const Thumbnails::Outcome again = Thumbnails::Make(photo, own, Box);
    QCOMPARE(again.State, Thumbnails::Outcome::Status::Made);
    // 3000 × 2000 has the same proportions as the box and fills it exactly. That this works also
    // shows that the failed attempt left nothing behind that gets in the way.
    QCOMPARE(again.Size, QSize(300, 200));
    QCOMPARE(QImage(again.Path).size(), QSize(300, 200));
#else
    QSKIP("a file that is mapped cannot be made shorter on this system");
#endif
}

void TestThumbnails::changedBoxAndRemoveUnused()
{
    QTemporaryDir dir;
    const QString page = dir.filePath("index.htm");
    const QString a = Write(dir, "a.jpg", Jpeg(Quarters(640, 480)));
    const QString b = Write(dir, "b.png", Png(Quarters(640, 480)));
    Album album = AlbumOf(page, {a, b});
    const PageThumbnails::Made before = PageThumbnails::MakeFor(album);
    QCOMPARE(before.Decoded, 2);
    const QString folder = PageThumbnails::FolderFor(page);

    // The user's own files in the folder, one in a subfolder with a thumbnail's name, one beside
    // the page with a thumbnail's name, and what an interrupted write left.
    const QString oldName = QFileInfo(before.Sources.value(a)).fileName();
    // These must all survive. The first two have no part of 16 hexadecimal digits, and in the
    // third one digit is a capital F, which thumbnail names never have. The last two have a right
    // name in the wrong folder, so the clean-up may not go into subfolders or up to the page's
    // folder.
    const QStringList kept = {Write(dir, "index_thumbs/notes.txt", "mine"),
                              Write(dir, "index_thumbs/my-photo.jpg", Jpeg(Quarters(8, 8))),
                              Write(dir, "index_thumbs/x-0123456789abcdeF.jpg", "mine"),
                              Write(dir, "index_thumbs/sub/" + oldName, "mine"),
                              Write(dir, oldName, "mine")};
    // The name of a thumbnail with a dot in front and eight digits and ".part" behind is what a
    // file has while it is being written. After a crash nobody would ever finish it, so the
    // clean-up takes it too.
    const QString leftover = Write(dir, "index_thumbs/." + oldName + ".0badf00d.part", "partial");

    // The box becomes 240 × 200, in which the width decides: 640 × 480 turns into 240 × 180. The
    // box is part of the name, so both photos get new files beside the old ones.
    album.Settings.ImageWidth = 120;
    const PageThumbnails::Made after = PageThumbnails::MakeFor(album);
    QVERIFY(after.Ok());
    QCOMPARE(after.Decoded, 2);
    QCOMPARE(QImage(after.Sources.value(a)).size(), QSize(240, 180));
    for (const QString& photo : {a, b})
        QVERIFY(after.Sources.value(photo) != before.Sources.value(photo));

    // RemoveUnused goes by the result of the latest run: what that run names stays, and other
    // files with a thumbnail's name go. It must therefore come after MakeFor.
    QStringList removed = PageThumbnails::RemoveUnused(page, after);
    removed.sort();
    QStringList expected = {before.Sources.value(a), before.Sources.value(b), leftover};
    expected.sort();
    QCOMPARE(removed, expected);
    for (const QString& path : kept + QStringList(after.Sources.values()))
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    QCOMPARE(Entries(folder).size(), 3 + 1 + 2);  // the user's three files, sub/, two thumbnails

    // Thumbnails off: all of them go, the user's files stay and so does the folder.
    album.Settings.MakeThumbnails = false;
    // With the option off, MakeFor gives a result that names no thumbnail, so the two that are
    // left count as unused. The folder stays only because the user's files are still in it.
    QCOMPARE(PageThumbnails::RemoveUnused(page, PageThumbnails::MakeFor(album)).size(), 2);
    for (const QString& path : kept)
        QVERIFY(QFileInfo::exists(path));

    // A folder that holds nothing else is removed with its last thumbnail.
    QTemporaryDir other;
    const QString page2 = other.filePath("album.html");
    Album only = AlbumOf(page2, {a});
    const PageThumbnails::Made made = PageThumbnails::MakeFor(only);
    QCOMPARE(made.Sources.size(), 1);
    // The album loses its only image while the option stays on. This reaches the same clean-up by
    // another way, and the photo itself, which lies in a different folder, is not touched.
    only.Images.Clear();
    QCOMPARE(PageThumbnails::RemoveUnused(page2, PageThumbnails::MakeFor(only)).size(), 1);
    QVERIFY(!QFileInfo::exists(other.filePath("album_thumbs")));
    QVERIFY(QFileInfo::exists(a));
}

void TestThumbnails::refusedFolderIsLeftAlone_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<bool>("thumbnails");
    QTest::addColumn<QString>("told");  // what the sentence says of the folder

    // Parts of the Japanese sentences shown to the user: the first says "symbolic link", the
    // second "does not belong to this user".
    const QString link = QStringLiteral("シンボリックリンク");
    const QString other = QStringLiteral("このユーザーのものではない");
    QTest::newRow("a link to the user's pictures") << "link" << true << link;
    // With thumbnails off nothing needs the folder, so there is nothing to complain about. The
    // clean-up still runs and has to keep away from the link.
    QTest::newRow("a link to the user's pictures, thumbnails off") << "link" << false << QString();
    QTest::newRow("a link that leads nowhere") << "dangling" << true << link;
    QTest::newRow("another user's folder") << "other user" << true << other;
    QTest::newRow("another user's folder, thumbnails off") << "other user" << false << QString();
}

void TestThumbnails::refusedFolderIsLeftAlone()
{
    // The user's files there have the names of thumbnails and of thumbnails being written: a
    // clean-up that went through would take them, a Create would write beside them.
    QFETCH(QString, obstacle);
    QFETCH(bool, thumbnails);
    QFETCH(QString, told);
    QTemporaryDir dir;
    const QString photo = Write(dir, "photos/a.jpg", Jpeg(Quarters(640, 480)));
    QVERIFY(QDir().mkpath(dir.filePath("site")));
    const QString page = dir.filePath("site/index.htm");
    const QString folder = PageThumbnails::FolderFor(page);
    // target is where the user's files really are: behind the link, or in the thumbnails' folder
    // itself when that belongs to somebody else.
    QString target = dir.filePath("pics");
    if (obstacle == "other user")
        target = dir.filePath("site/index_thumbs");
    if (obstacle != "dangling") {
        Write(dir, QFileInfo(target).fileName() == "pics" ? "pics/x-0123456789abcdef.jpg" : "site/index_thumbs/x-0123456789abcdef.jpg",
              Jpeg(Quarters(8, 8)));
        Fixture::WriteFile(target + "/.x-0123456789abcdef.jpg.0badf00d.part", "mine");
    }
    if (obstacle == "link" || obstacle == "dangling") {
        // The link's target is relative to the folder the link lies in. From site/ the path
        // ../pics leads to the pics folder beside it.
        QVERIFY(QFile::link(obstacle == "link" ? "../pics" : "../nowhere", dir.filePath("site/index_thumbs")));
    } else {
        if (!GiveAway(target))
            QSKIP("only root can make a folder of another user");
        for (const QString& name : Entries(target))
            QVERIFY(GiveAway(target + '/' + name));
    }
    // Taken once everything is in place, so later differences can only come from MakeFor and
    // RemoveUnused. For the link that leads nowhere the snapshot is empty both before and after.
    const QMap<QString, QByteArray> before = Snapshot(target);

    Album album = AlbumOf(page, {photo});
    album.Settings.MakeThumbnails = thumbnails;
    const PageThumbnails::Made made = PageThumbnails::MakeFor(album);
    if (thumbnails) {
        QVERIFY(!made.Ok());
        QCOMPARE(made.FailedPath, folder);
        QVERIFY2(made.WriteFailure.contains(told), qPrintable(made.WriteFailure));
        QVERIFY(made.WriteFailure.contains(QDir::toNativeSeparators(folder)));
        QVERIFY(made.Sources.isEmpty());
    } else {
        QVERIFY(made.Ok());
    }
    // Called even after a failed run, as the clean-up has to check the folder for itself and
    // cannot rely on MakeFor having refused it.
    QCOMPARE(PageThumbnails::RemoveUnused(page, made), QStringList());
    QCOMPARE(Snapshot(target), before);
    // The slash at the end has to go, because with it the system would look at the folder behind
    // the link and not at the link. The link itself must still be there.
    QVERIFY(QFileInfo(folder.chopped(1)).isSymLink() || obstacle == "other user");
    // Making a folder through such a link could create the folder it points to, outside the site.
    if (obstacle == "dangling")
        QVERIFY(!QFileInfo::exists(dir.filePath("nowhere")));
}

// The thumbnails' folder may be made, but not the page's folder above it. If that is gone, for
// instance because of a mistyped path, the failure names the page's folder, as that is where the
// user has to look.
void TestThumbnails::missingPageFolderIsNotMade()
{
    QTemporaryDir dir;
    const QString photo = Write(dir, "a.jpg", Jpeg(Quarters(640, 480)));
    const QString page = dir.filePath("gone/index.htm");
    const PageThumbnails::Made made = PageThumbnails::MakeFor(AlbumOf(page, {photo}));
    QVERIFY(!made.Ok());
    QCOMPARE(made.FailedPath, dir.filePath("gone/"));
    QVERIFY(made.WriteFailure.contains(QDir::toNativeSeparators(dir.filePath("gone/"))));
    QVERIFY(!QFileInfo::exists(dir.filePath("gone")));
    QCOMPARE(PageThumbnails::RemoveUnused(page, made), QStringList());
}

void TestThumbnails::onlyOwnRegularFilesAreRemoved_data()
{
    QTest::addColumn<QString>("obstacle");  // what stands at a thumbnail's name in the folder
    QTest::newRow("a link to a picture outside") << "link";
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("another user's file") << "other user";
    QTest::newRow("a folder") << "folder";
}

void TestThumbnails::onlyOwnRegularFilesAreRemoved()
{
    QFETCH(QString, obstacle);
    QTemporaryDir dir;
    const QString page = dir.filePath("index.htm");
    const QString folder = PageThumbnails::FolderFor(page);
    // This one is a plain file of the user's own with a thumbnail's name and must be removed. It
    // proves that the clean-up really ran and did not simply leave everything alone.
    const QString stale = Write(dir, "index_thumbs/old-0123456789abcdef.jpg", Jpeg(Quarters(8, 8)));
    const QString outside = Write(dir, "mine.jpg", Jpeg(Quarters(8, 8)));
    // The name has the same form as the stale file's, so it is the type or the owner of what
    // stands there that has to save it, not its name.
    const QString name = folder + "x-0123456789abcdef.jpg";
    if (obstacle == "link") {
        QVERIFY(QFile::link(outside, name));
    } else if (obstacle == "fifo") {
#ifdef Q_OS_UNIX
        // Opening a FIFO to read waits until someone writes to it. A clean-up that opens files
        // before it checks their type would hang here.
        QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
#else
        QSKIP("no FIFOs here");
#endif
    } else if (obstacle == "other user") {
        Write(dir, "index_thumbs/x-0123456789abcdef.jpg", "theirs");
        if (!GiveAway(name))
            QSKIP("only root can make a file of another user");
    } else {
        QVERIFY(QDir().mkpath(name));
    }

    // Thumbnails off: every file of a thumbnail's name is unused.
    QCOMPARE(PageThumbnails::RemoveUnused(page, PageThumbnails::Made()), QStringList{stale});
    QCOMPARE(Entries(folder), QStringList{QFileInfo(name).fileName()});
    // The picture behind the link still begins with the JPEG marker, so it was neither removed nor
    // emptied through the link.
    QVERIFY(Fixture::ReadFile(outside).startsWith("\xFF\xD8"));
}

void TestThumbnails::photoBytesAreHeldBeforeTheyAreRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("decode");      // what the decode itself is counted with
    QTest::addColumn<bool>("headerFirst");   // the picture's header lies in the first 256 KiB

    JpegOptions progressive;
    progressive.Progressive = true;
    // A progressive JPEG spreads each pixel over several scans, so the decoder has to keep all
    // coefficients in memory until the last one. The tests count that memory in the same budget as
    // the file's bytes.
    const QByteArray multiScan = GrainJpeg(1600, 1200, progressive);
    // Decoded row by row into the thumbnail of 280 × 200: three rows of 8 bytes a pixel, the
    // thumbnail's pixels and three rows of its sums (4 floats a pixel), and the thumbnail twice
    // more once made (finished, then turned).
    const qint64 rows = qint64(700) * 8 * 3 + qint64(280) * 200 * 4 + qint64(281) * 16 * 3 + qint64(280) * 200 * 4 * 2;
    // 700 × 500 fits the box as 280 × 200. The sum is 16,800 + 224,000 + 13,488 + 448,000 =
    // 702,288 bytes, a quarter of the 2,800,000 that the whole picture takes in the next row.
    QTest::newRow("PNG: its bytes and its rows at once") << Png(Noise(700, 500)) << rows << true;
    PngOptions interlaced;
    interlaced.Interlaced = true;
    QTest::newRow("interlaced PNG: its bytes and its whole picture at once")
        << PngBytes(Noise(700, 500), interlaced) << qint64(700) * 500 * 8 << true;
    // Three components with two bytes for each coefficient make 1600 × 1200 × 3 × 2 = 11,520,000
    // bytes.
    QTest::newRow("JPEG in several scans: its bytes and the coefficients at once")
        << multiScan << qint64(1600) * 1200 * 3 * 2 << true;
    // One scan can be decoded as it is read, with nothing but a few rows in memory, so only the
    // file's bytes are counted.
    QTest::newRow("JPEG in one scan: its bytes") << GrainJpeg(1600, 1200, JpegOptions{}) << qint64(0) << true;
    // The first 256 KiB hold nothing but comments, so the photo's size is still unknown when the
    // rest is about to be read. Only the file's bytes can be counted then, and the coefficients
    // follow once the header is found.
    QTest::newRow("JPEG whose header comes after 320 KiB of comments: the coefficients after the read")
        << WithCommentsFirst(multiScan, 5) << qint64(1600) * 1200 * 3 * 2 << false;
}

void TestThumbnails::photoBytesAreHeldBeforeTheyAreRead()
{
    // stop is asked before each read of the photo's file beyond its first bytes and through
    // the decode: what the shared budget holds then is what the read and the decode count.
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, decode);
    QFETCH(bool, headerFirst);
    // Shorter files would fit into the first read, and the stop function would not be asked before
    // a further one.
    QVERIFY(bytes.size() > 300 * 1024);
    QTemporaryDir dir;
    const QString path = Write(dir, "photo", bytes);
    // The budget belongs to the whole process, so the exact numbers below hold only if the tests
    // before this one gave all of theirs back.
    QCOMPARE(DecodeMemory::Shared().Held(), qint64(0));
    // Each question whether to stop is used to note how much is held at that moment. The list is
    // thus a record over the time of the read and the decode.
    QList<qint64> held;
    const Thumbnails::Outcome outcome = Thumbnails::Make(path, Own(dir.filePath("t/")), Box, [&held] {
        held << DecodeMemory::Shared().Held();
        return false;
    });
    QCOMPARE(outcome.State, Thumbnails::Outcome::Status::Made);
    QVERIFY(!held.isEmpty());
    const qint64 size = bytes.size();
    // The first entry is from before the rest of the file is read. By then the whole file must
    // already be counted, and the decode as well where the header is known. Asking for both at
    // once keeps several photos from each holding one part while they wait for the other.
    QCOMPARE(held.first(), size + (headerFirst ? decode : 0));
    // The largest amount must be neither less nor more than the file and the decode together, so
    // nothing is counted twice.
    QCOMPARE(*std::max_element(held.begin(), held.end()), size + decode);
    QCOMPARE(DecodeMemory::Shared().Held(), qint64(0));
}

void TestThumbnails::unreadablePhotosAreNamed()
{
    QTemporaryDir dir;
    QStringList photos;
    photos << Write(dir, "good.jpg", Jpeg(Quarters(640, 480)));
    // The numbers are padded to two digits. Otherwise "broken2" would also be found within
    // "broken20", and the checks of which names are in the message would mean little.
    for (int i = 0; i < 23; ++i)
        photos << Write(dir, QStringLiteral("broken%1.jpg").arg(i, 2, 10, QLatin1Char('0')), "\xFF\xD8\xFF\xE0 broken");
    const PageThumbnails::Made made = PageThumbnails::MakeFor(AlbumOf(dir.filePath("index.htm"), photos));
    QVERIFY(made.Ok());
    QCOMPARE(made.Decoded, 1);
    // The broken photos are reported in the order of the album, without the good one, and one
    // broken photo does not keep the others from getting their thumbnails.
    QCOMPARE(made.Unreadable, photos.mid(1));
    QCOMPARE(made.UnreadableReasons.size(), 23);
    QCOMPARE(made.Sources.keys(), QStringList{photos[0]});
    const QString message = made.UnreadableMessage();
    QVERIFY(message.contains("broken00.jpg"));
    // The message names the first twenty, 00 to 19, and counts the rest: of 23 photos 3 are left,
    // which the Japanese text gives as "3 more".
    QVERIFY(message.contains("broken19.jpg"));
    QVERIFY(!message.contains("broken20.jpg"));
    QVERIFY(message.contains(QStringLiteral("ほか 3 件")));
    QVERIFY(!message.contains("good.jpg"));
    // Only file names are shown, not the folder they lie in.
    QVERIFY(!message.contains(dir.path()));

    PageThumbnails::Made none;
    QVERIFY(none.UnreadableMessage().isEmpty());
    // When writing failed, that failure is what the user has to hear about, so the message on
    // unreadable photos stays empty even though the list is filled.
    PageThumbnails::Made failed = made;
    failed.WriteFailure = "x";
    QVERIFY(failed.UnreadableMessage().isEmpty());
}

void TestThumbnails::writeFailure_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("a file where the folder goes") << "folder";
    QTest::newRow("a folder where a thumbnail goes") << "thumbnail";
    QTest::newRow("a folder that may not be written") << "read-only";
}

void TestThumbnails::writeFailure()
{
    QFETCH(QString, obstacle);
    QTemporaryDir dir;
    const QString page = dir.filePath("index.htm");
    const QString photo = Write(dir, "a.jpg", Jpeg(Quarters(640, 480)));
    const QString folder = PageThumbnails::FolderFor(page);
    const Album album = AlbumOf(page, {photo});
    QString failedPath;
    if (obstacle == "folder") {
        Write(dir, "index_thumbs", "in the way");
        failedPath = folder;
    } else if (obstacle == "thumbnail") {
        // The obstacle has to stand at the very name the thumbnail will get, so the name is worked
        // out beforehand from the photo as it lies on disk. The ending is jpg because an opaque
        // photo becomes a JPEG.
        failedPath = folder + NameNow(photo, PageThumbnails::BoxFor(album.Settings)) + ".jpg";
        QVERIFY(QDir().mkpath(failedPath));
    } else {
        failedPath = folder + NameNow(photo, PageThumbnails::BoxFor(album.Settings)) + ".jpg";
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Some users, such as root, may write in spite of the permissions. A trial file finds that
        // out, and the permissions are put back before the test is skipped so that the temporary
        // folder can be removed.
        QFile probe(folder + "probe");
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QSKIP("this user may write into a read-only folder");
        }
    }
    const PageThumbnails::Made made = PageThumbnails::MakeFor(album);
    QVERIFY(!made.Ok());
    // A failure and a cancelled run both make Ok() false, so callers need to be able to tell them
    // apart.
    QVERIFY(!made.Cancelled);
    QCOMPARE(made.FailedPath, failedPath);
    QVERIFY(made.WriteFailure.contains(QDir::toNativeSeparators(failedPath)));
    QVERIFY(made.Sources.isEmpty());
    if (obstacle == "thumbnail") {
        // The system's reason is named, and nothing but the obstacle is in the folder.
        QVERIFY(made.WriteFailure.contains("directory", Qt::CaseInsensitive));
        // The thumbnail was written under another name first and could not be moved into place.
        // That unfinished file must be gone again.
        QCOMPARE(Entries(folder), QStringList{QFileInfo(failedPath).fileName()});
    }
    if (obstacle == "read-only") {
        QVERIFY(made.WriteFailure.contains("permission", Qt::CaseInsensitive));
        // Restored before the check, as the temporary folder can be emptied at the end only if
        // files in it may be removed.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(Entries(folder).isEmpty());
    }
}

void TestThumbnails::stopLeavesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("answers");  // how many times stop says false before it says true

    // The four kinds go through different decoders, and each has to ask often enough. With five
    // answers of false, the sixth question must still come before the thumbnail is finished.
    for (const char* kind : {"jpeg", "progressive", "png", "bmp"}) {
        for (const int answers : {0, 1, 2, 5}) {
            QTest::newRow(QStringLiteral("%1 after %2").arg(kind).arg(answers).toLatin1()) << QString(kind) << answers;
        }
    }
}

void TestThumbnails::stopLeavesNothing()
{
    QFETCH(QString, kind);
    QFETCH(int, answers);
    QTemporaryDir dir;
    const QImage picture = Quarters(1600, 1200);
    JpegOptions progressive;
    progressive.Progressive = true;
    const QByteArray bytes = kind == "jpeg"          ? Jpeg(picture)
                             : kind == "progressive" ? JpegBytes(picture, progressive)
                             : kind == "png"         ? Png(picture)
                                                     : BmpBytes(picture, false);
    const QString path = Write(dir, "photo", bytes);
    const QString folder = dir.filePath("t/");
    QVERIFY(QDir().mkpath(folder));
    int asked = 0;
    // asked counts the questions. With answers = 2 the function says false, false and then true,
    // and it goes on saying true if it is asked again.
    const Thumbnails::Outcome outcome =
        Thumbnails::Make(path, Own(folder), QSize(120, 90), [&] { return asked++ >= answers; });
    // If the work asked too few questions it would reach its end, and the state would be Made. The
    // check thus also shows that stopping is looked at often enough.
    QCOMPARE(outcome.State, Thumbnails::Outcome::Status::Stopped);
    QVERIFY(Entries(folder).isEmpty());
}

void TestThumbnails::cancelBeforeStart()
{
    QTemporaryDir dir;
    QStringList photos;
    for (int i = 0; i < 6; ++i)
        photos << Write(dir, QStringLiteral("p%1.jpg").arg(i), Jpeg(Quarters(640, 480)));
    PageSet::Progress progress;
    // Set before the run begins. The work is still counted, so Total is 6, but no photo is
    // decoded.
    progress.Cancel = true;
    const PageThumbnails::Made made = PageThumbnails::MakeFor(AlbumOf(dir.filePath("index.htm"), photos), &progress);
    QVERIFY(made.Cancelled);
    QVERIFY(!made.Ok());
    QCOMPARE(made.Decoded, 0);
    QVERIFY(made.Sources.isEmpty());
    QCOMPARE(progress.Total.load(), 6);
    QVERIFY(Entries(PageThumbnails::FolderFor(dir.filePath("index.htm"))).isEmpty());
}

void TestThumbnails::cancelWhileRunning()
{
    // Cancelled once the first photo is done, wherever the others are by then: what stays in
    // the folder is whole thumbnails, and every one the result names is there. The photos are
    // grainy, so that the rest of them take far longer than the cancel.
    QTemporaryDir dir;
    QStringList photos;
    // The same bytes are written under 48 names. Thumbnails are named after the path, so each
    // photo still gets its own.
    const QByteArray jpeg = GrainJpeg(3200, 2400, JpegOptions{});
    for (int i = 0; i < 48; ++i)
        photos << Write(dir, QStringLiteral("p%1.jpg").arg(i), jpeg);
    const Album album = AlbumOf(dir.filePath("index.htm"), photos);
    PageSet::Progress progress;
    PageThumbnails::Made made;
    // The worker writes into made, progress and nothing else of this function. made may be read
    // only after wait() has returned, whereas progress is meant to be read meanwhile.
    std::unique_ptr<QThread> worker(QThread::create([&] { made = PageThumbnails::MakeFor(album, &progress, 2); }));
    worker->start();
    // Asking whether the worker has finished keeps this loop from running forever if the run ends
    // without a single photo done. The test then goes on to its checks and fails there.
    while (progress.Done.load() < 1 && !worker->isFinished())
        QThread::yieldCurrentThread();
    progress.Cancel = true;
    QVERIFY(worker->wait());
    QVERIFY(made.Cancelled);
    QVERIFY(!made.Ok());
    const QString folder = PageThumbnails::FolderFor(album.Settings.OutputFile);
    const QStringList entries = Entries(folder);
    QVERIFY(!entries.isEmpty());
    // Equal numbers together with the check of the names below mean that the folder and the result
    // agree: no thumbnail is in the folder without being named, and none is named without being
    // there.
    QCOMPARE(entries.size(), made.Sources.size());
    for (const QString& name : entries) {
        // A name that starts with a dot would be a file still being written when the run was
        // cancelled.
        QVERIFY2(!name.startsWith('.'), qPrintable(name));
        QCOMPARE(QImage(folder + name).size(), QSize(267, 200));
    }
    for (const QString& thumbnail : made.Sources)
        QVERIFY(entries.contains(QFileInfo(thumbnail).fileName()));
}

void TestThumbnails::manyPhotosPutInPlaceTogether()
{
    // Enough photos for their files to be put on disk together (Thumbnails::Placement): each
    // photo's thumbnail, 1x thumbnail and web copy are in place, whole, under the names the next
    // Create takes as up to date, and what they replace (the other kind's file an earlier engine
    // left) is gone; nothing else is in the folders.
    QTemporaryDir dir;
    const QString page = dir.filePath("index.htm");
    QStringList photos;
    // The widths take turns between 640, 648, 656 and 664, whose thumbnails are 267, 270, 273 and
    // 277 wide. A thumbnail put under the wrong photo's name would often have the wrong size.
    for (int i = 0; i < 40; ++i)
        photos << Write(dir, QStringLiteral("photos/p%1.jpg").arg(i), Jpeg(Quarters(640 + 8 * (i % 4), 480)));
    Album album = ResponsiveAlbumOf(page, photos);
    album.Settings.MakeWebCopies = true;
    album.Settings.WebCopyLongSide = 400;
    const QString folder = PageThumbnails::FolderFor(page);
    // The right base name with the wrong ending: the photo is a JPEG and its thumbnail will be one
    // too. Both files would claim to be the thumbnail of the same photo, so the PNG has to go when
    // the JPEG takes its place.
    const QString stale = NameNow(photos.at(5), Box) + ".png";
    Write(dir, "index_thumbs/" + stale, Png(Quarters(300, 225)));

    const PageThumbnails::Made made = PageThumbnails::MakeFor(album, nullptr, 4);
    QVERIFY2(made.Ok(), qPrintable(made.WriteFailure));
    QCOMPARE(made.Decoded, 40);
    QCOMPARE(made.Sources.size(), 40);
    QCOMPARE(made.Sources1x.size(), 40);
    QCOMPARE(made.Copies.size(), 40);
    QStringList thumbnails;
    QStringList copies;
    for (const QString& photo : photos) {
        // The expected sizes are worked out from the photo on disk. Each view is fitted to the
        // photo itself and not to the next larger view, as rounding twice could be a pixel off.
        const QSize twoX = Thumbnails::FitInside(QImage(photo).size(), Box);
        QCOMPARE(QImage(made.Sources.value(photo)).size(), twoX);
        QCOMPARE(QImage(made.Sources1x.value(photo)).size(), Thumbnails::FitInside(QImage(photo).size(), Thumbnails::OneXBox(Box)));
        QCOMPARE(QImage(made.Copies.value(photo)).size(), Thumbnails::FitInside(QImage(photo).size(), QSize(400, 400)));
        thumbnails << QFileInfo(made.Sources.value(photo)).fileName() << QFileInfo(made.Sources1x.value(photo)).fileName();
        copies << QFileInfo(made.Copies.value(photo)).fileName();
    }
    thumbnails.sort();
    copies.sort();
    // The whole listing is compared, so a forgotten temporary file, the old PNG or a web copy in
    // the wrong folder would each be noticed.
    QCOMPARE(Entries(folder), thumbnails);
    QCOMPARE(Entries(PageThumbnails::WebFolderFor(page)), copies);
    QVERIFY(!thumbnails.contains(stale));

    const PageThumbnails::Made again = PageThumbnails::MakeFor(album, nullptr, 4);
    QVERIFY(again.Ok());
    QCOMPARE(again.Decoded, 0);
    // Reused counts photos, not files: 40, although 120 files were found to be up to date.
    QCOMPARE(again.Reused, 40);
    QCOMPARE(again.Sources, made.Sources);
    QCOMPARE(again.Copies, made.Copies);

    // A thumbnail cut short and a 1x thumbnail gone: those two photos are made again, the cut
    // one replaced under its name, and the rest kept.
    const QString cut = made.Sources.value(photos.at(7));
    const QByteArray whole = Fixture::ReadFile(cut);
    // Half of the file is left, so its size in pixels can still be read from its header. Only the
    // missing end shows the damage.
    QVERIFY(Fixture::WriteFile(cut, whole.left(whole.size() / 2)));
    QVERIFY(QFile::remove(made.Sources1x.value(photos.at(9))));
    const PageThumbnails::Made mended = PageThumbnails::MakeFor(album, nullptr, 4);
    QVERIFY(mended.Ok());
    QCOMPARE(mended.Decoded, 2);
    // A photo is made again as a whole if one of its views is missing or cut short. Two of 40 are
    // decoded, so 38 are left.
    QCOMPARE(mended.Reused, 38);
    QCOMPARE(mended.Sources, made.Sources);
    QCOMPARE(mended.Sources1x, made.Sources1x);
    // The end of the file is enough to tell whether it was written to the last byte, so only its
    // last twelve bytes are handed over.
    QVERIFY(ThumbnailCodec::EndsComplete(Fixture::ReadFile(cut).right(12), false));
    QCOMPARE(QImage(cut).size(), Thumbnails::FitInside(QImage(photos.at(7)).size(), Box));
    QCOMPARE(QImage(made.Sources1x.value(photos.at(9))).size(),
             Thumbnails::FitInside(QImage(photos.at(9)).size(), Thumbnails::OneXBox(Box)));
    QCOMPARE(Entries(folder), thumbnails);
}

void TestThumbnails::oneXThumbnails_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("twoX");  // invalid: the photo is shown as it is, with no thumbnail
    QTest::addColumn<QSize>("oneX");
    QTest::addColumn<bool>("png");
    QTest::addColumn<bool>("gray");

    QImage transparent = Quarters(640, 480, QImage::Format_ARGB32);
    {
        QPainter painter(&transparent);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(0, 0, 64, 48, QColor(0, 0, 0, 0));
    }
    JpegOptions grayJpeg;
    grayJpeg.Gray = true;
    // The album's image size is 150 x 100: thumbnails fit 300 x 200, 1x thumbnails 150 x 100.
    QTest::newRow("wide JPEG") << Jpeg(Quarters(640, 480)) << QSize(267, 200) << QSize(133, 100) << false << false;
    // Shown upright the photo is 480 × 640. In 300 × 200 that gives 150 × 200, and in 150 × 100 it
    // gives 75 × 100.
    QTest::newRow("JPEG turned a quarter") << WithOrientation(Jpeg(Quarters(640, 480)), 6) << QSize(150, 200)
                                           << QSize(75, 100) << false << false;
    QTest::newRow("JPEG mirrored and turned") << WithOrientation(Jpeg(Quarters(640, 480)), 7) << QSize(150, 200)
                                              << QSize(75, 100) << false << false;
    QTest::newRow("transparent PNG") << Png(transparent) << QSize(267, 200) << QSize(133, 100) << true << false;
    QTest::newRow("grey JPEG") << JpegBytes(Quarters(640, 480), grayJpeg) << QSize(267, 200) << QSize(133, 100) << false
                               << true;
    QTest::newRow("BMP") << BmpBytes(Quarters(640, 480), true) << QSize(267, 200) << QSize(133, 100) << false << false;
    // 200 × 150 lies within the larger box but not within the smaller. The thumbnail keeps the
    // photo's size, and only the 1x thumbnail is scaled down, to 133 × 100.
    QTest::newRow("PNG between the two sizes") << Png(Quarters(200, 150)) << QSize(200, 150) << QSize(133, 100) << false
                                               << false;
    // The photo fits both boxes, so both files have its own size. The test then asks for the same
    // bytes in both.
    QTest::newRow("PNG smaller than the image size") << Png(Quarters(120, 90)) << QSize(120, 90) << QSize(120, 90)
                                                     << false << false;
    // The JPEG fits the larger box and is shown itself. There is no thumbnail, so a 1x thumbnail
    // may not be made either, although the photo is larger than 150 x 100.
    QTest::newRow("JPEG within twice the image size: shown as it is")
        << Jpeg(Quarters(200, 150)) << QSize() << QSize() << false << false;
}

void TestThumbnails::oneXThumbnails()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, twoX);
    QFETCH(QSize, oneX);
    QFETCH(bool, png);
    QFETCH(bool, gray);
    QTemporaryDir dir;
    // The photo has no ending at all, so its kind has to come from its content.
    const QString photo = Write(dir, "photo", bytes);
    const QString page = dir.filePath("index.htm");
    const PageThumbnails::Made made = PageThumbnails::MakeFor(ResponsiveAlbumOf(page, {photo}));
    QVERIFY(made.Ok());
    if (!twoX.isValid()) {
        QVERIFY(made.Sources.isEmpty());
        QVERIFY(made.Sources1x.isEmpty());
        QCOMPARE(made.AsIs, 1);
        return;
    }
    QCOMPARE(made.Decoded, 1);
    const QString large = made.Sources.value(photo);
    const QString small = made.Sources1x.value(photo);
    QVERIFY(!large.isEmpty() && !small.isEmpty());
    // Named as the thumbnail is, told apart by its "-1x", in the same folder and format.
    QCOMPARE(QFileInfo(small).fileName(), OneXNameOf(large));
    QCOMPARE(QFileInfo(small).absolutePath(), QFileInfo(large).absolutePath());
    QStringList both{QFileInfo(large).fileName(), QFileInfo(small).fileName()};
    both.sort();
    QCOMPARE(Entries(PageThumbnails::FolderFor(page)), both);
    QCOMPARE(QFileInfo(small).suffix(), png ? QString("png") : QString("jpg"));
    const QByteArray smallBytes = Fixture::ReadFile(small);
    QCOMPARE(Thumbnails::KindOf(smallBytes), png ? Thumbnails::Kind::Png : Thumbnails::Kind::Jpeg);

    const QImage big(large);
    const QImage little = QImage::fromData(smallBytes);
    QCOMPARE(big.size(), twoX);
    QCOMPARE(little.size(), oneX);
    QCOMPARE(little.isGrayscale(), gray);
    if (oneX == twoX)
        QCOMPARE(smallBytes, Fixture::ReadFile(large));
    // The same picture, turned the same way: each quarter's colour where the thumbnail has it.
    for (const QPointF at : {QPointF(0.25, 0.25), QPointF(0.75, 0.25), QPointF(0.25, 0.75), QPointF(0.75, 0.75)}) {
        // The points are given as parts of the width and height, so they mark the middle of each
        // quarter in both sizes. That is far from the borders, where the two would blur
        // differently.
        const QRgb expected = big.pixel(int(at.x() * big.width()), int(at.y() * big.height()));
        const QRgb got = little.pixel(int(at.x() * little.width()), int(at.y() * little.height()));
        QVERIFY2(Near(got, QColor::fromRgba(expected), 24), qPrintable(Describe(got) + " for " + Describe(expected)));
    }
    if (png) {
        // The transparent corner stays transparent, and the averaging lets none of its black
        // into the red around it: every pixel there that shows is red, the edge's too.
        QCOMPARE(qAlpha(little.pixel(1, 1)), 0);
        // The corner of 64 × 48 becomes 64 × 133 / 640 = 13.3 columns wide, so one column is
        // partly transparent. edge counts such pixels, as without them the check of the colours
        // would not touch the case it is meant for.
        int edge = 0;
        // Stays two pixels away from the middle of the picture, where the red quarter is mixed
        // with green and blue.
        for (int y = 0; y < little.height() / 2 - 2; ++y) {
            for (int x = 0; x < little.width() / 2 - 2; ++x) {
                const QRgb p = little.pixel(x, y);
                if (qAlpha(p) == 0)
                    continue;
                edge += qAlpha(p) < 255 ? 1 : 0;
                // The hidden colour of the transparent pixels is black. If it were averaged in
                // without being weighted by alpha, the edge would turn dark red and fall below
                // 230.
                QVERIFY2(qRed(p) > 230 && qGreen(p) < 25 && qBlue(p) < 25,
                         qPrintable(QStringLiteral("(%1, %2) ").arg(x).arg(y) + Describe(p)));
            }
        }
        QVERIFY(edge > 0);
    }
}

// Follows one folder through a change from a classic to a responsive page, a run with nothing to
// do and a run after three kinds of damage. The same photo must give the same names and the same
// bytes throughout.
void TestThumbnails::oneXKeptAndMadeAgain()
{
    QTemporaryDir dir;
    const QString page = dir.filePath("index.htm");
    const QStringList photos = {Write(dir, "a.jpg", Jpeg(Quarters(640, 480))), Write(dir, "b.png", Png(Quarters(640, 480))),
                                Write(dir, "c.jpg", WithOrientation(Jpeg(Quarters(640, 480)), 8))};
    const Album classic = AlbumOf(page, photos);
    const Album responsive = ResponsiveAlbumOf(page, photos);

    // The classic page's thumbnails first: the responsive page takes them as they are, under
    // the same names, and adds the 1x thumbnails, for which every photo is decoded again.
    const PageThumbnails::Made before = PageThumbnails::MakeFor(classic);
    QCOMPARE(before.Decoded, 3);
    QMap<QString, QByteArray> classicBytes;
    for (const QString& photo : photos)
        classicBytes.insert(photo, Fixture::ReadFile(before.Sources.value(photo)));
    const PageThumbnails::Made first = PageThumbnails::MakeFor(responsive);
    QVERIFY(first.Ok());
    QCOMPARE(first.Decoded, 3);
    // The thumbnails are there, but a photo counts as reused only if all the views asked for are.
    // Each photo therefore counts as decoded.
    QCOMPARE(first.Reused, 0);
    QCOMPARE(first.Sources, before.Sources);
    QCOMPARE(first.Sources1x.keys(), first.Sources.keys());
    for (const QString& photo : photos)
        QCOMPARE(Fixture::ReadFile(first.Sources.value(photo)), classicBytes.value(photo));

    // Nothing changed: nothing is made.
    const QMap<QString, QByteArray> snapshot = Snapshot(PageThumbnails::FolderFor(page));
    const PageThumbnails::Made second = PageThumbnails::MakeFor(responsive);
    QCOMPARE(second.Decoded, 0);
    QCOMPARE(second.Reused, 3);
    QCOMPARE(second.Sources, first.Sources);
    QCOMPARE(second.Sources1x, first.Sources1x);
    // Comparing the whole folder shows more than the counters do: no file was added, removed or
    // written with other content.
    QCOMPARE(Snapshot(PageThumbnails::FolderFor(page)), snapshot);

    // A 1x thumbnail gone, another cut short, a photo changed: those three are made again,
    // the same bytes under the same names where the photo is the same.
    QVERIFY(QFile::remove(first.Sources1x.value(photos[0])));
    const QString torn = first.Sources1x.value(photos[1]);
    QVERIFY(Fixture::WriteFile(torn, Fixture::ReadFile(torn).left(100)));
    // The time is moved back, not forward, so a check for a newer photo would not notice the
    // change.
    SetModified(photos[2], QFileInfo(photos[2]).lastModified().addSecs(-100));
    const PageThumbnails::Made third = PageThumbnails::MakeFor(responsive);
    QCOMPARE(third.Decoded, 3);
    QCOMPARE(third.Sources1x.value(photos[0]), first.Sources1x.value(photos[0]));
    QCOMPARE(third.Sources1x.value(photos[1]), torn);
    QVERIFY(third.Sources1x.value(photos[2]) != first.Sources1x.value(photos[2]));
    QVERIFY(third.Sources.value(photos[2]) != first.Sources.value(photos[2]));
    for (const QString& photo : photos.mid(0, 2)) {
        // The snapshot is looked up by file name, so this compares the repaired 1x thumbnails with
        // what was in the folder before the damage. Equal bytes mean that the result does not
        // depend on why it was made again.
        QCOMPARE(Fixture::ReadFile(third.Sources1x.value(photo)), snapshot.value(QFileInfo(third.Sources1x.value(photo)).fileName()));
        QCOMPARE(Fixture::ReadFile(third.Sources.value(photo)), classicBytes.value(photo));
    }
    QCOMPARE(QImage(third.Sources1x.value(photos[2])).size(), QSize(75, 100));
    QCOMPARE(PageThumbnails::MakeFor(responsive).Decoded, 0);
}

void TestThumbnails::oneXRemovedWhenNoLongerUsed()
{
    QTemporaryDir dir;
    const QString page = dir.filePath("index.htm");
    const QString folder = PageThumbnails::FolderFor(page);
    const QString a = Write(dir, "a.jpg", Jpeg(Quarters(640, 480)));
    const QString b = Write(dir, "b.png", Png(Quarters(640, 480)));
    const PageThumbnails::Made both = PageThumbnails::MakeFor(ResponsiveAlbumOf(page, {a, b}));
    QCOMPARE(both.Sources1x.size(), 2);
    // Files of 1x names that no page uses, among files of names this engine never gives.
    const QString stale = Write(dir, "index_thumbs/old-0123456789abcdef-1x.jpg", Jpeg(Quarters(8, 8)));
    const QString leftover = Write(dir, "index_thumbs/.old-0123456789abcdef-1x.png.0badf00d.part", "partial");
    // Names that come close to those of 1x thumbnails: another factor, an ending no thumbnail has,
    // and the mark twice. They are the user's and have to stay in every clean-up below.
    const QStringList mine = {Write(dir, "index_thumbs/x-0123456789abcdef-2x.jpg", "mine"),
                              Write(dir, "index_thumbs/x-0123456789abcdef-1x.gif", "mine"),
                              Write(dir, "index_thumbs/x-0123456789abcdef-1x-1x.jpg", "mine")};
    QStringList removed = PageThumbnails::RemoveUnused(page, both);
    removed.sort();
    // The leftover comes first in the sorted list because the dot sorts before letters.
    QCOMPARE(removed, (QStringList{leftover, stale}));
    for (const QString& path : QStringList(both.Sources.values()) + QStringList(both.Sources1x.values()))
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));

    // The classic page uses the thumbnails and none of the 1x ones.
    const PageThumbnails::Made classic = PageThumbnails::MakeFor(AlbumOf(page, {a, b}));
    QCOMPARE(classic.Reused, 2);
    removed = PageThumbnails::RemoveUnused(page, classic);
    removed.sort();
    QStringList oneX = both.Sources1x.values();
    oneX.sort();
    // The larger thumbnails are shared by both styles and stay. Only the 1x ones have lost their
    // use.
    QCOMPARE(removed, oneX);

    // Back to the responsive page, b left out of the album: b's 1x thumbnail stays where a page
    // kept from an earlier Create still shows it (a UTF-8 page, the name right after kanji).
    const PageThumbnails::Made again = PageThumbnails::MakeFor(ResponsiveAlbumOf(page, {a, b}));
    // The 1x thumbnails were just removed, so both photos are decoded again even though their
    // larger thumbnails are still there.
    QCOMPARE(again.Decoded, 2);
    const QString kept = Write(dir, "index-2.htm",
                               QStringLiteral("<!DOCTYPE html><img alt=\"写\" srcset=\"写%1 1x\">")
                                   .arg(QFileInfo(again.Sources1x.value(b)).fileName())
                                   .toUtf8());
    const PageThumbnails::Made onlyA = PageThumbnails::MakeFor(ResponsiveAlbumOf(page, {a}));
    QCOMPARE(onlyA.Reused, 1);
    QCOMPARE(onlyA.Sources1x.keys(), QStringList{a});
    // The third argument lists pages whose text is searched for the names of thumbnails. What such
    // a page names is kept, even if the latest run has no use for it.
    removed = PageThumbnails::RemoveUnused(page, onlyA, {kept});
    // The kept page names only b's 1x thumbnail, so b's larger one is removed. Having a kept
    // companion does not save it.
    QCOMPARE(removed, QStringList{again.Sources.value(b)});
    QVERIFY(QFileInfo::exists(again.Sources1x.value(b)));
    for (const QString& path : mine)
        QVERIFY(QFileInfo::exists(path));

    // Thumbnails off: every thumbnail goes, the 1x ones too.
    removed = PageThumbnails::RemoveUnused(page, PageThumbnails::Made());
    // The three are both thumbnails of a and the 1x thumbnail of b. This time no kept page is
    // passed, so nothing protects the last one any more.
    QCOMPARE(removed.size(), 3);
    QCOMPARE(Entries(folder).size(), mine.size());
}

void TestThumbnails::classicPagesGetNoOneX()
{
    // The classic page's thumbnails are what they were: the same files, and no 1x beside them.
    QTemporaryDir dir;
    const QString page = dir.filePath("index.htm");
    const QStringList photos = {Write(dir, "a.jpg", Jpeg(Quarters(640, 480))),
                                Write(dir, "b.png", Png(Quarters(120, 90))),
                                Write(dir, "c.jpg", WithOrientation(Jpeg(Quarters(640, 480)), 6))};
    const PageThumbnails::Made made = PageThumbnails::MakeFor(AlbumOf(page, photos));
    QCOMPARE(made.Decoded, 3);
    QVERIFY(made.Sources1x.isEmpty());
    QStringList names;
    for (const QString& path : made.Sources)
        names << QFileInfo(path).fileName();
    names.sort();
    QCOMPARE(Entries(PageThumbnails::FolderFor(page)), names);
    for (const QString& photo : photos) {
        const QString folder = dir.filePath("single/");
        QVERIFY(QDir().mkpath(folder));
        // Make is called here without asking for a 1x thumbnail and with the same box as the
        // album's. Its file must match the one from MakeFor in name and in every byte, which shows
        // that the result does not depend on the way taken or on the folder.
        const Thumbnails::Outcome alone = Thumbnails::Make(photo, Own(folder), PageThumbnails::BoxFor(AlbumOf(page, {}).Settings));
        QCOMPARE(alone.State, Thumbnails::Outcome::Status::Made);
        QVERIFY(alone.Path1x.isEmpty());
        QCOMPARE(Entries(folder), QStringList{QFileInfo(alone.Path).fileName()});
        QCOMPARE(QFileInfo(alone.Path).fileName(), QFileInfo(made.Sources.value(photo)).fileName());
        QCOMPARE(Fixture::ReadFile(alone.Path), Fixture::ReadFile(made.Sources.value(photo)));
        // The folder is removed so that the next photo again starts with an empty one. Otherwise
        // the check for a single file would fail from the second photo on.
        QVERIFY(QDir(folder).removeRecursively());
    }
}

void TestThumbnails::oneXStopLeavesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("jpeg") << Jpeg(Quarters(1600, 1200));
    QTest::newRow("png") << Png(Quarters(1600, 1200));
    // 100 × 60 fits the 1x box of 150 × 100 too, so both files hold the same picture. Even then
    // two files are written, and a stop between them must take back the first.
    QTest::newRow("png whose 1x is the thumbnail itself") << Png(Quarters(100, 60));
}

void TestThumbnails::oneXStopLeavesNothing()
{
    // Stopped at each of the questions a whole run asks, the last one after the second file
    // is written, neither the thumbnail nor its 1x stays.
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = Write(dir, "photo", bytes);
    const QString folder = dir.filePath("t/");
    QVERIFY(QDir().mkpath(folder));
    int questions = 0;
    // The count starts at 0 and is raised before the comparison, so the answer is always false and
    // the run is complete. What is left in questions is how many chances to stop there are.
    const Thumbnails::Outcome whole = Thumbnails::Make(path, Own(folder), Box, [&] { return ++questions < 0; }, true);
    QCOMPARE(whole.State, Thumbnails::Outcome::Status::Made);
    QCOMPARE(Entries(folder).size(), 2);
    // The files of the complete run have to go, or the checks below would find them and take them
    // for remains of a stopped one.
    QVERIFY(QDir(folder).removeRecursively() && QDir().mkpath(folder));
    QVERIFY(questions >= 3);
    // Goes through every chance to stop, one run for each: with answers = 0 the first question is
    // answered with yes, with answers = questions - 1 the last. The runs are alike, so each
    // reaches the number of questions counted before.
    for (int answers = 0; answers < questions; ++answers) {
        int asked = 0;
        const Thumbnails::Outcome outcome =
            Thumbnails::Make(path, Own(folder), Box, [&] { return asked++ >= answers; }, true);
        QCOMPARE(outcome.State, Thumbnails::Outcome::Status::Stopped);
        QVERIFY2(Entries(folder).isEmpty(), qPrintable(QStringLiteral("after %1 answers: ").arg(answers) +
                                                      Entries(folder).join(' ')));
    }
}

void TestThumbnails::oneXWriteFailureLeavesNeither_data()
{
    QTest::addColumn<bool>("atOneX");  // the obstacle stands at the 1x name, else at the thumbnail's
    QTest::newRow("a folder where the thumbnail goes, written after its 1x") << false;
    QTest::newRow("a folder where the 1x goes") << true;
}

void TestThumbnails::oneXWriteFailureLeavesNeither()
{
    QFETCH(bool, atOneX);
    QTemporaryDir dir;
    const QString page = dir.filePath("index.htm");
    const QString photo = Write(dir, "a.jpg", Jpeg(Quarters(640, 480)));
    const Album album = ResponsiveAlbumOf(page, {photo});
    const QString base = NameNow(photo, PageThumbnails::BoxFor(album.Settings));
    // The folder stands in the place of one of the two files, while the other could be written
    // without trouble. The failure has to name this very path.
    const QString obstacle = PageThumbnails::FolderFor(page) + (atOneX ? base + "-1x.jpg" : base + ".jpg");
    QVERIFY(QDir().mkpath(obstacle));
    const PageThumbnails::Made made = PageThumbnails::MakeFor(album);
    QVERIFY(!made.Ok());
    QCOMPARE(made.FailedPath, obstacle);
    QVERIFY(made.Sources.isEmpty());
    QVERIFY(made.Sources1x.isEmpty());
    // The file that did get written is taken back, so a page never finds one of the pair without
    // the other. The obstacle itself is not touched.
    QCOMPARE(Entries(PageThumbnails::FolderFor(page)), QStringList{QFileInfo(obstacle).fileName()});
}

// Runs the tests with a QCoreApplication only, so no display is needed. Painting on a QImage works
// without one as long as no text is drawn.
QTEST_GUILESS_MAIN(TestThumbnails)
#include "tst_thumbnails.moc"
