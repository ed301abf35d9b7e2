// The preview: placement of the drawn rectangle, what VIEW shows after real previews of small
// generated pictures, the routing of PNG files by name, the PNG header read, the files that
// cannot be shown, JPEGs in several scans decoded only as far as needed, hostile files that
// must cost little, and decodes that stop once superseded.

#include "Fixture.h"
#include "GifFixture.h"
#include "PreviewFixture.h"
#include "images/JpegPreview.h"
#include "images/Preview.h"
#include "ui/widgets/PreviewBox.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <climits>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

using namespace PreviewFixture;

namespace {

// Generated pictures and deliberately malformed files are written to a temporary folder, run
// through the preview, and judged by what ends up in the box. Table functions describe the rows; a
// test turns its row into a file, calls ShowPreview on a surface and a box, then compares the
// box's image with an expected rectangle, colour and background. Tests of files that may fail show
// a red picture first, because a failed load can leave either a cleared box or the picture from
// before. Others call the placement, header, frame and decode functions directly, to check
// numbers, scans read, memory and stopping. The folder is the state the helpers share, and it
// exists only while a row runs.
enum class Shows { Blank, Previous, PreviousOrPartial };
// What a hostile file leaves: the box cleared, the previous picture, or a picture of the size
// the file claims, whatever it shows.
enum class Leaves { Blank, Previous, ClaimedSize };

// The first `cut` bytes of jpeg, with its last scan repeated `times` times more before EOI.
QByteArray WithLastScanRepeated(const QByteArray& jpeg, int times)
{
    // 0xFF 0xDA starts a scan and 0xFF 0xD9 ends the picture. Inside a scan's coded data an 0xFF
    // byte is followed by a stuffed zero or a restart marker, so neither search can stop in the
    // middle of that data.
    const qsizetype lastScan = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype end = jpeg.lastIndexOf(QByteArray("\xFF\xD9", 2));
    if (lastScan < 0 || end < lastScan)
        qWarning() << "no scans";
    // The piece runs from the scan's own marker up to the end marker, without it, so copies can be
    // laid one after another and each still reads as a scan.
    const QByteArray scan = jpeg.mid(lastScan, end - lastScan);
    // This part already holds the last scan once, so the result has `times` scans more than the
    // input: the row of 250 scans adds 240 to those the encoder wrote.
    QByteArray out = jpeg.left(end);
    for (int i = 0; i < times; ++i)
        out.append(scan);
    // The end marker goes back after the copies; with it in front of them a decoder would stop
    // there and never meet the added scans.
    out.append(jpeg.mid(end));
    return out;
}

// A device over bytes that tells how far into them a decoder read.
class ReadExtent : public QBuffer {
public:
    // QBuffer keeps a pointer to the array it is given, not a copy, so it is pointed at the
    // member, which lives as long as the device. The caller's array may go away earlier.
    explicit ReadExtent(const QByteArray& bytes) : m_bytes(bytes) { setBuffer(&m_bytes); }
    qint64 Furthest() const { return m_furthest; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 got = QBuffer::readData(data, maxSize);
        // QIODevice moves the position on only after readData returns, so pos() is still where
        // this read began: 500 bytes got at position 1000 reach 1500. A failed read gives -1 and
        // counts as 0 bytes. Taking the maximum keeps the furthest point when a decoder seeks back
        // and reads again.
        m_furthest = std::max(m_furthest, pos() + std::max<qint64>(got, 0));
        return got;
    }

private:
    QByteArray m_bytes;
    qint64 m_furthest = 0;
};

// A stop question that says true from its `from`-th asking on (never for 0), and counts.
struct CountingStop {
    // Held by shared pointer so that each copy of the question, wherever the decode keeps it,
    // counts into the one number the test reads afterwards. It is atomic so that askings from
    // another thread would be counted as well.
    std::shared_ptr<std::atomic<int>> asked = std::make_shared<std::atomic<int>>(0);
    int from = 0;
    PreviewStop Question() const
    {
        // The count goes up before `from` is looked at, so a question that never stops still
        // counts its askings; the stopping test depends on that to learn how many there are. With
        // from = 3 the first two askings say false, the third and later ones true.
        return [asked = asked, from = from] { return ++*asked >= from && from > 0; };
    }
};

}  // namespace

// Declared ahead of the class because MakeFile names it, and MakeFile in turn has to be complete
// before the metatype declarations, which stand in front of the class.
class TestPreview;
// Makes the file of a bad-file case in the test's folder and gives its path.
using MakeFile = std::function<QString(TestPreview*, QTemporaryDir&)>;

// These types travel through the test tables as columns, which QtTest stores and fetches by
// metatype.
Q_DECLARE_METATYPE(PreviewRect)
Q_DECLARE_METATYPE(Shows)
Q_DECLARE_METATYPE(Leaves)
Q_DECLARE_METATYPE(MakeFile)

class TestPreview : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void placement_data();
    void placement();

    void shownPicture_data();
    void shownPicture();
    void finePatternsAverage_data();
    void finePatternsAverage();
    void beyondTheAllocationLimit_data();
    void beyondTheAllocationLimit();
    void orientationTag_data();
    void orientationTag();

    void routingByName_data();
    void routingByName();
    void pngHeaderSize();
    void failedLoadShowsBlankSurfaceAtStart();
    void pngWiderThanSixteenBits();

    void badFiles_data();
    void badFiles();
    void progressiveJpegClaimingHugeSize();
    void hostileFiles_data();
    void hostileFiles();

    void multiScanBeyondTheAllocationLimit_data();
    void multiScanBeyondTheAllocationLimit();
    void firstScansOnly_data();
    void firstScansOnly();
    void frameAsTheDecoderReadsIt();
    void bmpEitherWayUp_data();
    void bmpEitherWayUp();
    void stopsWhenSuperseded_data();
    void stopsWhenSuperseded();

    void keepsPictureAcrossRepaints();

private:
    QString Write(const QString& name, const QByteArray& bytes);
    QString WriteImage(const QString& name, const QImage& image, const char* format, int quality = -1);
    // Shows a red 40 × 30 picture first, so that its return can be told from a blank box.
    void ShowPrevious(PreviewSurface& surface, PreviewBox& view);

    // Null outside a running row: init() fills it and cleanup() empties it. A _data function runs
    // before either, so it must not call Write() itself; it can only hand over something that
    // will.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Differs from the green, blue and black of the pictures tried after it, so a previous picture
// that was kept cannot pass for a new one.
static const QColor PreviousColour(220, 20, 20);
// Centred with whole-number halves: (97 - 40) / 2 = 28 and (97 - 30) / 2 = 33. It holds for a box
// left at its default size, so a test that resizes the box cannot compare against it.
static const QRect PreviousRect(28, 33, 40, 30);  // 40 × 30 unscaled in the 97-pixel box

// QtTest calls this before each row of a table, not once per test function, so every row starts
// with an empty folder and rows may use the same file names.
void TestPreview::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestPreview::cleanup()
{
    // Deleting the object removes the folder and the files in it.
    m_dir.reset();
    // A box without a parent is a top-level widget, so this fails the row if one outlives its
    // test, for instance one created with new and not given a parent.
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

// A failure to write is only warned about and the path is returned all the same; the test then
// fails on what the preview shows. Empty bytes are written without a warning, as 0 written equals
// a size of 0. The file is flushed and closed when the QFile goes out of scope, so the path can be
// read as soon as this returns.
QString TestPreview::Write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qWarning() << "cannot write" << path;
    return path;
}

// Picks the writer by the format string. GIF comes from the fixture, as Qt reads that format but
// does not write it; the two progressive names are matched whole; a name starting with "libjpeg"
// is taken apart word by word; anything else goes to Encoded as a plain format name. A new special
// name has to be handled before that last line.
QString TestPreview::WriteImage(const QString& name, const QImage& image, const char* format, int quality)
{
    if (QByteArray(format) == "gif")
        return Write(name, GifFixture::GifBytes(image));
    const QByteArray kind(format);
    if (kind == "progressive jpeg")
        return Write(name, Encoded(image, "jpeg", quality, true));
    if (kind == "progressive jpeg with a stray byte")
        return Write(name, WithStrayByteBefore(Encoded(image, "jpeg", quality, true), 0xC2));
    // Written by libjpeg: "libjpeg [progressive] 4:4:4 | 4:2:2 | 4:2:0 | gray | separate".
    if (kind.startsWith("libjpeg")) {
        JpegOptions options;
        // The default quality of -1 means the caller named none, and becomes 90 here.
        options.Quality = quality > 0 ? quality : 90;
        options.Progressive = kind.contains("progressive");
        // Luma sampling relative to chroma: 4:4:4 gives 1 × 1, 4:2:2 gives 2 × 1 and 4:2:0 gives 2
        // × 2. A name without a ratio, as in the grey row, gets 2 × 1.
        options.LumaH = kind.contains("4:4:4") ? 1 : 2;
        options.LumaV = kind.contains("4:2:0") ? 2 : 1;
        options.Gray = kind.contains("gray");
        options.SeparateFirstScans = kind.contains("separate");
        return Write(name, JpegBytes(image, options));
    }
    return Write(name, Encoded(image, format, quality));
}

// Leaves the surface at 40 × 30 with the red picture in the box, the state that a restored picture
// is compared with later. BMP loses nothing, so the colour must match exactly. The check here
// makes sure the starting state is real before a test draws conclusions from it.
void TestPreview::ShowPrevious(PreviewSurface& surface, PreviewBox& view)
{
    const QString path = WriteImage(QStringLiteral("previous.bmp"), Solid(40, 30, PreviousColour), "bmp");
    ShowPreview(surface, view, ImageEntry{path, QString()});
    const QString mismatch = CheckPicture(view.Image(), PreviousRect, PreviousColour, 0, view.BackgroundColor());
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestPreview::placement_data()
{
    // pw and ph are the picture's sides, vw and vh the box's. In the expected results the longer
    // side of a scaled picture takes the box's side as it is, and the other is multiplied by a
    // 32-bit ratio and cut to a whole number.
    QTest::addColumn<int>("pw");
    QTest::addColumn<int>("ph");
    QTest::addColumn<int>("vw");
    QTest::addColumn<int>("vh");
    QTest::addColumn<PreviewRect>("expected");

    QTest::newRow("smaller than the box: unscaled") << 40 << 30 << 90 << 90 << PreviewRect{25, 30, 40, 30};
    QTest::newRow("as wide as the box: ratio 1") << 90 << 30 << 90 << 90 << PreviewRect{0, 30, 90, 30};
    QTest::newRow("as high as the box: ratio 1") << 30 << 90 << 90 << 90 << PreviewRect{30, 0, 30, 90};
    QTest::newRow("one pixel under the box: unscaled") << 89 << 89 << 90 << 90 << PreviewRect{0, 0, 89, 89};
    // 90 / 160 = 0.5625 and 120 × 0.5625 = 67.5, cut to 67; the rest is halved the same way, (90 -
    // 67) / 2 = 11.
    QTest::newRow("landscape 4:3") << 160 << 120 << 90 << 90 << PreviewRect{0, 11, 90, 67};
    QTest::newRow("portrait 3:4") << 120 << 160 << 90 << 90 << PreviewRect{11, 0, 67, 90};
    // 90 / 200 held in 32 bits is just under 0.45, so 100 times it is 44.999999 and is cut to 44,
    // not 45. The width stays 90 because it comes from the box, and y = (90 - 44) / 2 = 23.
    QTest::newRow("2:1, the 32-bit ratio loses a pixel") << 200 << 100 << 90 << 90 << PreviewRect{0, 23, 90, 44};
    QTest::newRow("1:2, the 32-bit ratio loses a pixel") << 100 << 200 << 90 << 90 << PreviewRect{23, 0, 44, 90};
    // Equal sides take the height from the box and compute the width. 90 / 300 in 32 bits lies
    // just above 0.3, so the width is still 90; compare the 65535 row, where the ratio lies just
    // below and a column is lost.
    QTest::newRow("square: height branch") << 300 << 300 << 90 << 90 << PreviewRect{0, 0, 90, 90};
    QTest::newRow("camera photo in the real box") << 6000 << 4000 << 97 << 97 << PreviewRect{0, 16, 97, 64};
    QTest::newRow("largest PNG header size: 97 / 65535 in 32 bits loses a pixel")
        << 65535 << 65535 << 97 << 97 << PreviewRect{0, 0, 96, 97};
    // 97 / 5000 × 1 is 0.0194, cut to a height of 0, so such a picture has a place, y = 97 / 2 =
    // 48, but no area.
    QTest::newRow("a line one pixel high") << 5000 << 1 << 97 << 97 << PreviewRect{0, 48, 97, 0};
    QTest::newRow("no size at all") << 0 << 0 << 97 << 97 << PreviewRect{48, 48, 0, 0};
    QTest::newRow("no width, taller than the box") << 0 << 200 << 97 << 97 << PreviewRect{48, 0, 0, 97};
    // The height is over the box, so the picture is scaled, but by its longer side, the width: 200
    // / 100 = 2 enlarges it to 200 × 198. Centring that in 50 rows gives y = (50 - 198) / 2 = -74,
    // which must stay negative.
    QTest::newRow("box wider than high: centred above with a negative offset")
        << 100 << 99 << 200 << 50 << PreviewRect{0, -74, 200, 198};
    // Sides below zero count as no size; nothing overflows, whatever the arguments.
    QTest::newRow("negative picture sides: no size") << -40 << -30 << 97 << 97 << PreviewRect{48, 48, 0, 0};
    // The box counts as 0 × 0, so the picture is not smaller than it and is scaled down to
    // nothing, at the origin.
    QTest::newRow("negative box sides: no box") << 40 << 30 << -90 << -90 << PreviewRect{0, 0, 0, 0};
    QTest::newRow("most negative picture in the largest box")
        << INT_MIN << INT_MIN << INT_MAX << INT_MAX << PreviewRect{INT_MAX / 2, INT_MAX / 2, 0, 0};
    QTest::newRow("widest picture, most negative box width")
        << INT_MAX << 1 << INT_MIN << 97 << PreviewRect{0, 48, 0, 0};
    QTest::newRow("tallest picture, most negative box height")
        << 1 << INT_MAX << 97 << INT_MIN << PreviewRect{48, 0, 0, 0};
    // The ratio is 1, so both sides must come through whole at the top of the int range; the one
    // row left over halves to y = 0.
    QTest::newRow("largest picture in the largest box")
        << INT_MAX << INT_MAX - 1 << INT_MAX << INT_MAX << PreviewRect{0, 0, INT_MAX, INT_MAX - 1};
}

void TestPreview::placement()
{
    QFETCH(int, pw);
    QFETCH(int, ph);
    QFETCH(int, vw);
    QFETCH(int, vh);
    QFETCH(PreviewRect, expected);
    const PreviewRect got = PreviewPlacement(pw, ph, vw, vh);
    // The size is compared before the position because the position is computed from it: when both
    // are wrong, the size is reported as the cause.
    QCOMPARE(got.w, expected.w);
    QCOMPARE(got.h, expected.h);
    QCOMPARE(got.x, expected.x);
    QCOMPARE(got.y, expected.y);
}

void TestPreview::shownPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("side");  // inner side of VIEW
    QTest::addColumn<QRect>("drawn");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("tolerance");

    const QColor red(220, 20, 20), blue(20, 40, 200), green(30, 180, 60), yellow(230, 210, 40);
    QTest::newRow("png smaller than the box")
        << "a.png" << Solid(40, 30, red) << QByteArray("png") << 97 << QRect(28, 33, 40, 30) << red << 0;
    // 97 / 160 × 120 = 72.75, cut to 72, and y = (97 - 72) / 2 = 12. JPEG loses a little colour
    // even in a plain picture, so its rows allow a difference; the lossless formats must match
    // exactly.
    QTest::newRow("jpeg landscape")
        << "b.jpg" << Solid(160, 120, blue) << QByteArray("jpeg") << 97 << QRect(0, 12, 97, 72) << blue << 10;
    // An eighth of this one is 50 × 38, smaller than the 97 × 72 it is drawn at, so unlike the
    // 1600 × 1200 rows it cannot be shown from an eighth.
    QTest::newRow("progressive jpeg") << "p.jpg" << Solid(400, 300, yellow) << QByteArray("progressive jpeg") << 97
                                      << QRect(0, 12, 97, 72) << yellow << 10;
    // 1600 × 1200 is drawn at less than an eighth of its size: read from its first scan.
    QTest::newRow("progressive jpeg read from its first scan") << "q.jpg" << Solid(1600, 1200, blue)
        << QByteArray("progressive jpeg") << 97 << QRect(0, 12, 97, 72) << blue << 10;
    QTest::newRow("progressive jpeg with a stray byte before its frame") << "s.jpg" << Solid(400, 300, green)
        << QByteArray("progressive jpeg with a stray byte") << 97 << QRect(0, 12, 97, 72) << green << 10;
    QTest::newRow("progressive jpeg at 4:4:4") << "r.jpg" << Solid(1600, 1200, red)
        << QByteArray("libjpeg progressive 4:4:4") << 97 << QRect(0, 12, 97, 72) << red << 10;
    QTest::newRow("progressive jpeg at 4:2:2") << "u.jpg" << Solid(400, 300, yellow)
        << QByteArray("libjpeg progressive 4:2:2") << 97 << QRect(0, 12, 97, 72) << yellow << 10;
    QTest::newRow("progressive grayscale jpeg") << "v.jpg" << Solid(1200, 1600, QColor(90, 90, 90))
        << QByteArray("libjpeg progressive gray") << 97 << QRect(12, 0, 72, 97) << QColor(90, 90, 90) << 6;
    QTest::newRow("progressive jpeg, first coefficients in a scan per component") << "w.jpg"
        << Solid(1600, 1200, green) << QByteArray("libjpeg separate 4:2:0") << 97 << QRect(0, 12, 97, 72) << green
        << 10;
    QTest::newRow("gif portrait")
        << "c.gif" << Solid(120, 160, green) << QByteArray("gif") << 97 << QRect(12, 0, 72, 97) << green << 0;
    QTest::newRow("bmp 3:2")
        << "d.bmp" << Solid(300, 200, yellow) << QByteArray("bmp") << 97 << QRect(0, 16, 97, 64) << yellow << 0;
    QTest::newRow("icon")
        << "e.ico" << Solid(64, 64, blue) << QByteArray("ico") << 97 << QRect(16, 16, 64, 64) << blue << 0;
    QTest::newRow("square png larger than the box")
        << "f.PNG" << Solid(500, 500, green) << QByteArray("png") << 97 << QRect(0, 0, 97, 97) << green << 0;
    QTest::newRow("2:1 png in a 90 box loses a pixel")
        << "g.png" << Solid(200, 100, red) << QByteArray("png") << 90 << QRect(0, 23, 90, 44) << red << 0;
    QTest::newRow("jpeg in a 90 box: 1:2 loses a pixel")
        << "h.jpeg" << Solid(100, 200, blue) << QByteArray("jpeg") << 90 << QRect(23, 0, 44, 90) << blue << 10;

    // A picture's transparent parts show the work surface's own face colour, not the box's.
    const QColor face = QApplication::palette().color(QPalette::Button);
    QTest::newRow("transparent png shows the surface's face colour")
        << "t.png" << Solid(60, 50, Qt::transparent, QImage::Format_ARGB32) << QByteArray("png") << 97
        << QRect(18, 23, 60, 50) << face << 0;
}

void TestPreview::shownPicture()
{
    QFETCH(QString, name);
    QFETCH(QImage, picture);
    QFETCH(QByteArray, format);
    QFETCH(int, side);
    QFETCH(QRect, drawn);
    QFETCH(QColor, colour);
    QFETCH(int, tolerance);

    const QString path = WriteImage(name, picture, format.constData(), 95);
    PreviewSurface surface;
    PreviewBox view;
    view.resize(side, side);
    // The expected rectangles are worked out for the inner side, so this guards against a frame
    // taking pixels from the size given to resize().
    QCOMPARE(view.InnerWidth(), side);

    ShowPreview(surface, view, ImageEntry{path, QStringLiteral("comment")});

    // The surface reports the picture's natural size, even where the pixels it keeps are already
    // reduced; placement is worked out from this size.
    QCOMPARE(surface.Width, picture.width());
    QCOMPARE(surface.Height, picture.height());
    const QString mismatch = CheckPicture(view.Image(), drawn, colour, tolerance, view.BackgroundColor());
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestPreview::finePatternsAverage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QByteArray>("format");

    QTest::newRow("png checkerboard of single pixels") << "check.png" << Checkerboard(800, 600) << QByteArray("png");
    QTest::newRow("gif checkerboard of single pixels") << "check.gif" << Checkerboard(800, 600) << QByteArray("gif");
    QTest::newRow("bmp checkerboard of single pixels") << "check.bmp" << Checkerboard(800, 600) << QByteArray("bmp");
    // Stripes of eight pixels survive the decoder's 1/8 scaling as single-pixel stripes, so
    // what follows it must average them too.
    QTest::newRow("jpeg stripes of eight pixels") << "stripes.jpg" << Stripes(1600, 1200, 8) << QByteArray("jpeg");
}

void TestPreview::finePatternsAverage()
{
    QFETCH(QString, name);
    QFETCH(QImage, picture);
    QFETCH(QByteArray, format);

    const QString path = WriteImage(name, picture, format.constData(), 95);
    PreviewSurface surface;
    PreviewBox view;
    ShowPreview(surface, view, ImageEntry{path, QString()});

    // 4:3 in the 97-pixel box: 97 × 72 at y = 12. An aliased reduction leaves black and white
    // pixels; an averaged one leaves grey throughout.
    const QRect drawn(0, 12, 97, 72);
    // Checked apart from the pixels, so that a changed placement is not mistaken for bad
    // averaging.
    QCOMPARE(PreviewPlacement(surface.Width, surface.Height, 97, 97), (PreviewRect{0, 12, 97, 72}));
    // Accepts channels from 80 to 176, far from both 0 and 255. The width is needed for the
    // stripes: after the 1/8 decode 200 columns become 97, so an output pixel covers about 2.06
    // stripes and its mean moves around mid-grey instead of resting on it.
    const QString mismatch = CheckPicture(view.Image(), drawn, QColor(128, 128, 128), 48, view.BackgroundColor());
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestPreview::beyondTheAllocationLimit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");

    // 6,000 × 6,000 in 32-bit pixels is over the reader's 128 MB limit for a full decode.
    QTest::newRow("jpeg of 36 megapixels") << "big.jpg" << QByteArray("jpeg");
    // 6,000 × 6,000 × 4 bytes is 144,000,000, and 128 MiB is 134,217,728, so a whole 32-bit decode
    // does not fit.
    QTest::newRow("png of 36 megapixels") << "big.png" << QByteArray("png");
}

void TestPreview::beyondTheAllocationLimit()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);

    const QColor teal(20, 160, 160);
    QString path;
    {
        // Three bytes a pixel make this 108,000,000 bytes; the inner scope frees them before the
        // preview runs.
        const QImage picture = Solid(6000, 6000, teal, QImage::Format_RGB888);
        path = WriteImage(name, picture, format.constData(), 90);
    }
    PreviewSurface surface;
    PreviewBox view;
    ShowPreview(surface, view, ImageEntry{path, QString()});

    QCOMPARE(surface.Width, 6000);
    QCOMPARE(surface.Height, 6000);
    // Kept at the size it is drawn, not at its natural size.
    QVERIFY(surface.Picture.width() <= 97 && surface.Picture.height() <= 97);
    // Square, so the height branch: 97 / 6000 held in 32 bits lies just under its true value,
    // and 6000 times it is 96.9999991, drawn 96 wide.
    const QString mismatch = CheckPicture(view.Image(), QRect(0, 0, 96, 97), teal, 10, view.BackgroundColor());
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestPreview::orientationTag_data()
{
    QTest::addColumn<int>("storedWidth");
    QTest::addColumn<int>("storedHeight");
    QTest::addColumn<QRect>("drawn");

    QTest::addColumn<bool>("progressive");

    // The drawn rectangle belongs to the turned picture: 40 × 20 shows as 20 × 40, at x = (97 -
    // 20) / 2 = 38 and y = (97 - 40) / 2 = 28. For 800 × 400 the turned 400 × 800 is 48.5 wide,
    // cut to 48, at x = 24.
    QTest::newRow("small portrait photo, unscaled") << 40 << 20 << QRect(38, 28, 20, 40) << false;
    QTest::newRow("portrait photo, scaled while decoding") << 800 << 400 << QRect(24, 0, 48, 97) << false;
    QTest::newRow("progressive portrait photo, read from its first scan")
        << 1600 << 800 << QRect(24, 0, 48, 97) << true;
}

void TestPreview::orientationTag()
{
    QFETCH(int, storedWidth);
    QFETCH(int, storedHeight);
    QFETCH(QRect, drawn);
    QFETCH(bool, progressive);

    // Stored lying on its side, left half red and right half blue; orientation 6 turns it a
    // quarter clockwise for display: red on top, blue below.
    const QColor red(220, 20, 20), blue(20, 40, 200);
    QImage stored = Solid(storedWidth, storedHeight, blue);
    // The temporary painter ends with this statement, so the image is no longer being painted when
    // it is encoded below.
    QPainter(&stored).fillRect(0, 0, storedWidth / 2, storedHeight, red);
    const QString path =
        Write(QStringLiteral("photo.jpg"), WithOrientation(Encoded(stored, "jpeg", 95, progressive), 6));

    PreviewSurface surface;
    PreviewBox view;
    ShowPreview(surface, view, ImageEntry{path, QString()});

    // Width and height change places: the surface has to report the picture as it is displayed, or
    // it would be placed as a landscape one.
    QCOMPARE(surface.Width, storedHeight);
    QCOMPARE(surface.Height, storedWidth);
    const QImage& shown = view.Image();
    const int seam = 3;  // JPEG blurs the border between the halves
    // For the 48 × 97 rectangle half the height is 48, so red is checked in rows 0 to 44 and blue
    // in rows 51 to 96. Rows 45 to 50 match none of the branches below and are left unchecked, as
    // the colours run into each other there.
    const QRect top(drawn.x(), drawn.y(), drawn.width(), drawn.height() / 2 - seam);
    const QRect bottom(drawn.x(), drawn.y() + drawn.height() / 2 + seam, drawn.width(),
                       drawn.height() - drawn.height() / 2 - seam);
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb pixel = shown.pixel(x, y);
            if (top.contains(x, y))
                QVERIFY2(Near(pixel, red, 24), qPrintable(QStringLiteral("(%1,%2) not red").arg(x).arg(y)));
            else if (bottom.contains(x, y))
                QVERIFY2(Near(pixel, blue, 24), qPrintable(QStringLiteral("(%1,%2) not blue").arg(x).arg(y)));
            else if (!drawn.contains(x, y))
                QVERIFY2(pixel == view.BackgroundColor().rgb(),
                         qPrintable(QStringLiteral("(%1,%2) outside is drawn").arg(x).arg(y)));
        }
    }
}

void TestPreview::routingByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("isPngName");
    QTest::addColumn<bool>("shown");  // false: what the loader it went to does on failure

    QTest::newRow(".png") << "p.png" << QByteArray("png") << true << true;
    QTest::newRow(".Png") << "p.Png" << QByteArray("png") << true << true;
    QTest::newRow(".PNG") << "p.PNG" << QByteArray("png") << true << true;
    // The picture loader does not take PNG content: the previous picture comes back.
    QTest::newRow("png named .gif goes to the picture loader") << "p.gif" << QByteArray("png") << false << false;
    QTest::newRow("png named .png.bak goes to the picture loader") << "p.png.bak" << QByteArray("png") << false << false;
    // The PNG loader tests the signature: the box is cleared.
    QTest::newRow("gif named .png") << "g.png" << QByteArray("gif") << true << false;
    // A name that is not a PNG name goes to the picture loader, which looks at the content and not
    // at the suffix, so a wrong suffix does no harm here.
    QTest::newRow("jpeg named .bmp is told by its content") << "j.bmp" << QByteArray("jpeg") << false << true;
}

void TestPreview::routingByName()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(bool, isPngName);
    QFETCH(bool, shown);

    // Asked about the bare name before any file exists: the routing rests on the name alone.
    QCOMPARE(IsPngPath(name), isPngName);
    const QColor green(30, 180, 60);
    const QString path = WriteImage(name, Solid(50, 20, green), format.constData(), 95);
    PreviewSurface surface;
    PreviewBox view;
    ShowPrevious(surface, view);
    ShowPreview(surface, view, ImageEntry{path, QString()});

    const QColor window = view.BackgroundColor();
    QString mismatch;
    // The two failures look different, and that tells which loader had the file: the PNG loader
    // clears the box, so the whole of it must be background, while the picture loader brings the
    // red picture back. The 50 × 20 picture itself lands at (97 - 50) / 2 = 23 and (97 - 20) / 2 =
    // 38.
    if (shown)
        mismatch = CheckPicture(view.Image(), QRect(23, 38, 50, 20), green, 10, window);
    else if (isPngName)
        mismatch = CheckPicture(view.Image(), QRect(), window, 0, window);
    else
        mismatch = CheckPicture(view.Image(), PreviousRect, PreviousColour, 0, window);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestPreview::pngHeaderSize()
{
    const QString path = WriteImage(QStringLiteral("size.png"), Solid(300, 200, Qt::gray), "png");
    const PngHeaderSize header = ReadPngHeaderSize(path);
    QVERIFY(header.Opened);
    QVERIFY(header.Signature);
    QCOMPARE(header.Width, 300);
    QCOMPARE(header.Height, 200);

    PreviewSurface surface;
    QVERIFY(LoadPngPreview(surface, ImageEntry{path, QString()}, QSize(97, 97)));
    QCOMPARE(surface.Width, 300);
    QCOMPARE(surface.Height, 200);

    // Only the lower halves of the header's 32-bit width and height are read.
    const QString wide = Write(QStringLiteral("wide.png"), PngClaiming(0x00010000u + 300u, 0x00020000u + 200u));
    // 0x00010000 + 300 has 300 in its lower 16 bits and 0x00020000 + 200 has 200, so the upper
    // halves vanish without an error.
    const PngHeaderSize lower = ReadPngHeaderSize(wide);
    QVERIFY(lower.Signature);
    QCOMPARE(lower.Width, 300);
    QCOMPARE(lower.Height, 200);

    // A file shorter than the header reads as zeros beyond its end.
    const QString cut = Write(QStringLiteral("cut.png"), PngClaiming(300, 200).left(20));
    // The signature takes 8 bytes and the chunk's length and type 4 each, so the width fills bytes
    // 16 to 19 and the height would start at byte 20. Cutting at 20 leaves the width whole and the
    // height missing entirely.
    const PngHeaderSize shortHeader = ReadPngHeaderSize(cut);
    QVERIFY(shortHeader.Signature);
    QCOMPARE(shortHeader.Width, 300);
    QCOMPARE(shortHeader.Height, 0);
}

void TestPreview::failedLoadShowsBlankSurfaceAtStart()
{
    // Before any picture the work surface is blank at its design size, 137 × 161 pixels, so a
    // picture that cannot be loaded shows that blank area, scaled: 82 × 97 at x = 7.
    PreviewSurface surface;
    PreviewBox view;
    QCOMPARE(surface.Width, 137);
    QCOMPARE(surface.Height, 161);
    // No picture is shown beforehand, as this is about the first load. The missing file has a JPEG
    // name, so the picture loader falls back to what the surface held, which is the blank area,
    // while a missing PNG clears the box.
    ShowPreview(surface, view, ImageEntry{m_dir->filePath(QStringLiteral("missing.jpg")), QString()});
    const QString mismatch =
        CheckPicture(view.Image(), QRect(7, 0, 82, 97), surface.BlankColor, 0, view.BackgroundColor());
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestPreview::pngWiderThanSixteenBits()
{
    // 65,836 × 200, black in its first 300 columns and white beyond, reads as 300 × 200 from
    // the header's lower halves: the surface is sized 300 × 200 and holds the top-left
    // 300 × 200 of the picture, all black, drawn as 300 × 200 is.
    const QString path = Write(QStringLiteral("wide.png"), BlackPng(65536 + 300, 200, 300));
    PreviewSurface surface;
    PreviewBox view;
    ShowPreview(surface, view, ImageEntry{path, QString()});
    QCOMPARE(surface.Width, 300);
    QCOMPARE(surface.Height, 200);
    // With no tolerance a single white column mixed in would show, so this also rules out scaling
    // the full 65,836 columns into the surface.
    const QString mismatch =
        CheckPicture(view.Image(), QRect(0, 16, 97, 64), Qt::black, 0, view.BackgroundColor());
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestPreview::progressiveJpegClaimingHugeSize()
{
    // A progressive JPEG keeps the coefficients of the whole picture while it decodes: 14,000 ×
    // 14,000 would be about 600 MB, asked for by a file of a few hundred bytes.
    const QString path = Write(QStringLiteral("bomb.jpg"),
                               JpegClaiming(Encoded(Solid(64, 64, Qt::blue), "jpeg", 90, true), 14000, 14000));
    PreviewSurface surface;
    PreviewBox view;
    ShowPrevious(surface, view);
    // Read after the red picture was shown, so its cost is not counted. It is the highest memory
    // use of the process so far, hence the difference below is how far this preview pushed that
    // mark up.
    const qint64 before = Fixture::PeakResidentKiB();
    if (before < 0)
        QSKIP("no /proc/self/status to read the peak memory from");
    ShowPreview(surface, view, ImageEntry{path, QString()});
    const qint64 grown = Fixture::PeakResidentKiB() - before;
    QVERIFY2(grown < 64 * 1024, qPrintable(QStringLiteral("peak memory grew by %1 MiB").arg(grown / 1024)));
    const QString mismatch = CheckPicture(view.Image(), PreviousRect, PreviousColour, 0, view.BackgroundColor());
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestPreview::badFiles_data()
{
    using Make = MakeFile;
    QTest::addColumn<Make>("make");
    QTest::addColumn<Shows>("shows");

    // The bytes come from a function, not an array, so a row builds its data when it runs. That
    // also delays Write() until init() has made the folder, which does not exist yet while the
    // table is filled.
    auto file = [](const QString& name, std::function<QByteArray()> bytes) {
        return Make([name, bytes](TestPreview* self, QTemporaryDir&) { return self->Write(name, bytes()); });
    };
    auto folder = [](const QString& name) {
        return Make([name](TestPreview*, QTemporaryDir& dir) {
            QDir(dir.path()).mkdir(name);
            return dir.filePath(name);
        });
    };
    auto missing = [](const QString& name) {
        return Make([name](TestPreview*, QTemporaryDir& dir) { return dir.filePath(name); });
    };
    // The rows capture this by value because they run after this function has returned. QImage
    // shares its pixels between copies, so each capture is cheap.
    const QImage blue = Solid(160, 120, QColor(20, 40, 200));

    // Throughout this table the file's name settles what a failure leaves: names ending in .png
    // clear the box, others bring the previous picture back.
    QTest::newRow("missing png") << missing("none.png") << Shows::Blank;
    QTest::newRow("missing jpeg") << missing("none.jpg") << Shows::Previous;
    QTest::newRow("empty path") << missing("") << Shows::Previous;
    QTest::newRow("0-byte png") << file("empty.png", [] { return QByteArray(); }) << Shows::Blank;
    QTest::newRow("0-byte gif") << file("empty.gif", [] { return QByteArray(); }) << Shows::Previous;
    // The signature is right but no header chunk follows, so passing the signature test must not
    // count as a picture.
    QTest::newRow("png cut short after the signature")
        << file("cut.png", [] { return QByteArray("\x89PNG\r\n\x1a\n", 8); }) << Shows::Blank;
    QTest::newRow("png cut short in its data")
        << file("half.png", [blue] { const QByteArray b = Encoded(blue, "png"); return b.left(b.size() / 2); })
        << Shows::Blank;
    QTest::newRow("jpeg cut short in its data")
        << file("half.jpg", [blue] { const QByteArray b = Encoded(blue, "jpeg", 90); return b.left(b.size() / 2); })
        << Shows::PreviousOrPartial;
    QTest::newRow("gif named .png") << file("gif.png", [blue] { return GifFixture::GifBytes(blue); }) << Shows::Blank;
    QTest::newRow("png named .gif") << file("png.gif", [blue] { return Encoded(blue, "png"); }) << Shows::Previous;
    QTest::newRow("text named .jpg") << file("notes.jpg", [] { return QByteArray("not a picture\n"); })
                                     << Shows::Previous;
    QTest::newRow("folder named x.png") << folder("x.png") << Shows::Blank;
    QTest::newRow("folder named x.jpg, which cannot be read") << folder("x.jpg") << Shows::Previous;
    QTest::newRow("png header claiming 65535 x 65535")
        << file("huge.png", [] { return PngClaiming(65535, 65535); }) << Shows::Blank;
    // Complete and valid, 14,200 × 14,200 black pixels in about 3.8 MB: just over the limit.
    QTest::newRow("complete png of 201.6 megapixels")
        << file("over.png", [] { return BlackPng(14200, 14200); }) << Shows::Blank;
    // Both sides are over a million pixels, yet their lower 16 bits read 300 and 200. The small
    // size from the header read must not let the file past the size check.
    QTest::newRow("png header whose full size is huge, lower halves small")
        << file("wide.png", [] { return PngClaiming(0x00100000u + 300u, 0x00100000u + 200u); }) << Shows::Blank;
    QTest::newRow("jpeg header claiming 60000 x 60000")
        << file("huge.jpg", [blue] { return JpegClaiming(Encoded(blue, "jpeg", 90), 60000, 60000); })
        << Shows::Previous;
    QTest::newRow("bmp header claiming 60000 x 60000")
        << file("huge.bmp", [blue] { return BmpClaiming(Encoded(blue, "bmp"), 60000, 60000); }) << Shows::Previous;
}

void TestPreview::badFiles()
{
    using Make = MakeFile;
    QFETCH(Make, make);
    QFETCH(Shows, shows);

    const QString path = make(this, *m_dir);
    PreviewSurface surface;
    PreviewBox view;
    ShowPrevious(surface, view);

    QElapsedTimer timer;
    // Started after the file was made and the red picture shown, so the time is the preview's
    // alone. The limit also means the complete 201.6 megapixel PNG has to be turned down by its
    // size, not after decoding it.
    timer.start();
    ShowPreview(surface, view, ImageEntry{path, QString()});
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(elapsed < 2000, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));

    const QColor window = view.BackgroundColor();
    const QImage& shown = view.Image();
    switch (shows) {
    case Shows::Blank: {
        const QString mismatch = CheckPicture(shown, QRect(), window, 0, window);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        break;
    }
    case Shows::Previous: {
        const QString mismatch = CheckPicture(shown, PreviousRect, PreviousColour, 0, window);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        // The surface must come back along with the pixels: with the failed file's size left in
        // it, the red picture would be placed wrongly on the next drawing.
        QCOMPARE(surface.Width, 40);
        QCOMPARE(surface.Height, 30);
        break;
    }
    case Shows::PreviousOrPartial: {
        // Either not loaded (the previous picture again), or loaded as far as it decodes: the
        // picture's rectangle, 97 × 72, with its top rows in the picture's colour.
        const QString previous = CheckPicture(shown, PreviousRect, PreviousColour, 0, window);
        // An empty text means the red picture is back, which is accepted without further checks;
        // otherwise the load has to be a real partial one.
        if (!previous.isEmpty()) {
            QCOMPARE(surface.Width, 160);
            QCOMPARE(surface.Height, 120);
            // The first 24 rows hold 12 rows of background and then rows 12 to 23 of the picture.
            // Half the data is enough for those, while the lower rows depend on how the decoder
            // fills what it did not get.
            const QString top = CheckPicture(shown.copy(0, 0, 97, 24), QRect(0, 12, 97, 12),
                                             QColor(20, 40, 200), 12, window);
            QVERIFY2(top.isEmpty(), qPrintable(top));
        }
        break;
    }
    }
}

void TestPreview::hostileFiles_data()
{
    using Make = MakeFile;
    QTest::addColumn<Make>("make");
    QTest::addColumn<Leaves>("leaves");
    QTest::addColumn<int>("maxMiB");  // peak memory the preview may add

    auto file = [](const QString& name, std::function<QByteArray()> bytes) {
        return Make([name, bytes](TestPreview* self, QTemporaryDir&) { return self->Write(name, bytes()); });
    };
    const QByteArray smallPng = Encoded(Solid(40, 30, QColor(20, 40, 200)), "png");
    // 2,147,483,632, just under the largest chunk length PNG allows, so the length field itself is
    // valid and cannot be the reason for refusing the file.
    constexpr quint32 TwoGB = 0x7FFFFFF0u;

    // A multi-scan frame of 14,000 × 14,000 needs 588 MB of coefficients; one stray byte
    // before it made a look at the bytes miss it, where the decoder itself reads on.
    QTest::newRow("stray byte before a progressive frame claiming 14000 x 14000")
        << file("stray.jpg", [] {
               return WithStrayByteBefore(
                   JpegClaiming(Encoded(Solid(64, 64, Qt::blue), "jpeg", 90, true), 14000, 14000), 0xC2);
           })
        << Leaves::Previous << 64;
    // Over the scan limit: each scan is a pass over the whole frame.
    QTest::newRow("progressive jpeg of 250 scans")
        << file("scans.jpg", [] { return WithLastScanRepeated(Encoded(Solid(64, 64, Qt::blue), "jpeg", 90, true), 240); })
        << Leaves::Previous << 64;
    // A baseline frame needs no coefficient buffer: what decodes of it is shown, off the
    // interface thread in the program.
    QTest::newRow("1 KB baseline jpeg claiming 14000 x 14000")
        << file("tiny.jpg", [] { return JpegClaiming(Encoded(Solid(64, 64, Qt::blue), "jpeg", 90), 14000, 14000); })
        << Leaves::ClaimedSize << 64;

    // libpng allocates what a chunk claims before reading it.
    for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "abCd"}) {
        // The lambda keeps the pointer `type` after the loop has ended, which works because it
        // points to a string literal.
        QTest::addRow("png %s chunk claiming 2 GB", type)
            << file("claim.png", [smallPng, type] { return PngWithChunk(smallPng, type, TwoGB); }) << Leaves::Blank
            << 64;
    }
    QTest::newRow("png text chunk after the picture data claiming 2 GB")
        << file("after.png", [smallPng] { return PngWithChunk(smallPng, "tEXt", TwoGB, false); }) << Leaves::Blank
        << 64;
    QTest::newRow("png text chunk over libpng's own limit of 8,000,000 bytes")
        << file("text.png", [smallPng] {
               // The explicit length of 8 keeps the zero byte that parts the keyword from the
               // text; without it the literal would end after "Comment".
               QByteArray text("Comment\0", 8);
               text.append(QByteArray(8'000'001, 'x'));
               // A chunk starts with its 4-byte length ahead of its type, so the new chunk goes in
               // 4 bytes before the name, between two whole chunks.
               const qsizetype at = smallPng.indexOf("IDAT") - 4;
               return smallPng.left(at) + PngChunk("tEXt", text) + smallPng.mid(at);
           })
        << Leaves::Blank << 64;
    // The icon reader hands an entry's PNG to the same decoder.
    QTest::newRow("icon holding a png with a chunk claiming 2 GB")
        << file("claim.ico", [smallPng] { return IconHolding(PngWithChunk(smallPng, "tEXt", TwoGB)); })
        << Leaves::Previous << 64;

    // Stored top row first, 16,000 × 13,000 at one bit per pixel in 26 MB is over the size limit;
    // the reader gives its height as negative. Qt's own allocation limit is lifted for this row,
    // so that only the preview's check stands in the way.
    QTest::newRow("top-down bmp claiming 16000 x 13000, over the size limit")
        << file("topdown.bmp", [] {
               // Only the header claims the large size; the pixels stay those of a 64 × 64
               // picture. 16,000 × 13,000 is 208 million pixels but at one bit each just
               // 26,000,000 bytes, so a check that counts bytes would let it pass. A check that
               // multiplies the sides must also cope with the minus sign.
               QImage mono(64, 64, QImage::Format_Mono);
               mono.fill(1);
               QByteArray bmp = Encoded(mono, "bmp");
               return BmpClaiming(bmp, 16000, -13000);
           })
        << Leaves::Previous << 64;
}

void TestPreview::hostileFiles()
{
    using Make = MakeFile;
    QFETCH(Make, make);
    QFETCH(Leaves, leaves);
    QFETCH(int, maxMiB);

    const QString path = make(this, *m_dir);
    PreviewSurface surface;
    PreviewBox view;
    ShowPrevious(surface, view);

    const int limit = QImageReader::allocationLimit();
    // Tied to the row by the start of its name, so renaming the row also needs a change here. The
    // limit is one setting for the whole process, and 0 means none.
    if (QByteArray(QTest::currentDataTag()).startsWith("top-down bmp"))
        QImageReader::setAllocationLimit(0);
    if (!ResetPeakResident())
        QSKIP("the peak memory cannot be measured here");
    // With the peak mark reset, the baseline is what the process holds now, and the difference
    // below is the most the preview held on top of it at any moment.
    const qint64 before = ResidentKiB();
    ShowPreview(surface, view, ImageEntry{path, QString()});
    const qint64 grown = Fixture::PeakResidentKiB() - before;
    // Put back ahead of the checks, because a failing check returns from the function at once and
    // later tests rely on the usual limit.
    QImageReader::setAllocationLimit(limit);
    QVERIFY2(grown < qint64(maxMiB) * 1024, qPrintable(QStringLiteral("peak memory grew by %1 MiB").arg(grown / 1024)));

    const QColor window = view.BackgroundColor();
    switch (leaves) {
    case Leaves::Blank: {
        const QString mismatch = CheckPicture(view.Image(), QRect(), window, 0, window);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        break;
    }
    case Leaves::Previous: {
        const QString mismatch = CheckPicture(view.Image(), PreviousRect, PreviousColour, 0, window);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QCOMPARE(surface.Width, 40);
        QCOMPARE(surface.Height, 30);
        break;
    }
    // The file has data for 64 × 64 pixels at most, so what the picture shows is left open; the
    // claimed size has to be reported and the pixels kept no larger than the box.
    case Leaves::ClaimedSize:
        QCOMPARE(surface.Width, 14000);
        QCOMPARE(surface.Height, 14000);
        QVERIFY(surface.Picture.width() <= 97 && surface.Picture.height() <= 97);
        break;
    }
}

void TestPreview::multiScanBeyondTheAllocationLimit_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("lumaH");
    QTest::addColumn<int>("lumaV");
    QTest::addColumn<QRect>("drawn");

    // Both need 144 MB of coefficients, over the reader's 128 MiB allocation limit.
    QTest::newRow("progressive 8000 x 6000 at 4:2:0") << 8000 << 6000 << 2 << 2 << QRect(0, 12, 97, 72);
    // 24 million pixels with three full components are 72 million coefficients of 2 bytes. The row
    // above comes to the same sum: 48 million luma and, at a quarter each, 24 million chroma.
    QTest::newRow("progressive 6000 x 4000 at 4:4:4") << 6000 << 4000 << 1 << 1 << QRect(0, 16, 97, 64);
}

void TestPreview::multiScanBeyondTheAllocationLimit()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, lumaH);
    QFETCH(int, lumaV);
    QFETCH(QRect, drawn);

    const QColor teal(20, 160, 160);
    JpegOptions options;
    options.Progressive = true;
    options.LumaH = lumaH;
    options.LumaV = lumaV;
    const QString path = Write(QStringLiteral("big.jpg"), SolidJpeg(width, height, teal, options));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const JpegFrame frame = ReadJpegFrame(file);
        QVERIFY(frame.MultiScan);
        // These two checks pin the rows between the limits: too large for Qt's own allocation
        // limit, which is given in MiB, but within the preview's coefficient budget. A picture
        // shown below therefore proves that the budget is what counts.
        QVERIFY(frame.CoefficientBytes > qint64(QImageReader::allocationLimit()) * 1024 * 1024);
        QVERIFY(frame.CoefficientBytes <= JpegCoefficientBudget);
    }

    PreviewSurface surface;
    PreviewBox view;
    if (!ResetPeakResident())
        QSKIP("the peak memory cannot be measured here");
    const qint64 before = ResidentKiB();
    ShowPreview(surface, view, ImageEntry{path, QString()});
    const qint64 grown = Fixture::PeakResidentKiB() - before;

    QCOMPARE(surface.Width, width);
    QCOMPARE(surface.Height, height);
    QVERIFY(surface.Picture.width() <= 97 && surface.Picture.height() <= 97);
    const QString mismatch = CheckPicture(view.Image(), drawn, teal, 10, view.BackgroundColor());
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // The coefficients, and little besides: no input may make a preview take 300 MB.
    QVERIFY2(grown < 300'000'000 / 1024, qPrintable(QStringLiteral("peak memory grew by %1 MiB").arg(grown / 1024)));
}

void TestPreview::firstScansOnly_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("scans");  // scans read; 0: every scan of the file

    QTest::newRow("an eighth is enough: the first scan") << 2400 << 1600 << "4:2:0" << 1;
    QTest::newRow("an eighth is enough, 4:4:4") << 2400 << 1600 << "4:4:4" << 1;
    QTest::newRow("an eighth is enough, grayscale") << 2400 << 1600 << "gray" << 1;
    // With each component's first coefficients in a scan of its own, the picture has its colours
    // only after the third.
    QTest::newRow("first coefficients in a scan per component: three scans") << 2400 << 1600 << "separate" << 3;
    // An eighth is 75 × 50, under the 97 × 64 wanted, while 2400 × 1600 leaves 300 × 200. At any
    // larger scale the first coefficients alone are not enough, so the file is read through.
    QTest::newRow("an eighth is too small: every scan") << 600 << 400 << "4:2:0" << 0;
}

void TestPreview::firstScansOnly()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, kind);
    QFETCH(int, scans);

    JpegOptions options;
    options.Progressive = true;
    options.LumaH = kind == QLatin1String("4:4:4") ? 1 : 2;
    options.LumaV = options.LumaH;
    options.Gray = kind == QLatin1String("gray");
    options.SeparateFirstScans = kind == QLatin1String("separate");
    const QByteArray jpeg = GrainJpeg(width, height, options);
    // Counted from the start-of-scan markers in the bytes, so the test does not fix how many scans
    // the encoder happens to write.
    const int scansInFile = int(jpeg.count(QByteArray("\xFF\xDA", 2)));

    // The box of 97 × 97: the picture is drawn 97 × 64.
    const QSize atLeast(97, 64);
    ReadExtent device(jpeg);
    QVERIFY(device.open(QIODevice::ReadOnly));
    const JpegPreviewResult result = DecodeJpegPreview(device, atLeast, JpegCoefficientBudget);
    QCOMPARE(result.State, JpegPreviewResult::Status::Decoded);
    // The decoder may give more pixels than asked for but not fewer, as enlarging afterwards would
    // blur the picture.
    QVERIFY(result.Picture.width() >= atLeast.width() && result.Picture.height() >= atLeast.height());
    if (scans > 0) {
        QCOMPARE(result.ScansRead, scans);
        // The rest of the file is left unread: the grain sits in the later scans.
        QVERIFY2(device.Furthest() < jpeg.size() / 2,
                 qPrintable(QStringLiteral("read %1 of %2 bytes").arg(device.Furthest()).arg(jpeg.size())));
    } else {
        QCOMPARE(result.ScansRead, scansInFile);
        QCOMPARE(device.Furthest(), qint64(jpeg.size()));
    }

    // What the early scans give is the picture: Qt's reader, decoding every scan at the same
    // reduced size, gives the same within the rounding of the first coefficients.
    QBuffer whole;
    whole.setData(jpeg);
    QImageReader reader(&whole, "jpeg");
    // Asking Qt for the very size the early decode chose makes the pictures comparable pixel by
    // pixel, with no second scaling in between.
    reader.setScaledSize(result.Picture.size());
    const QImage full = reader.read().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(full.size(), result.Picture.size());
    const QImage early = result.Picture.convertToFormat(QImage::Format_RGB32);
    qint64 difference = 0;
    for (int y = 0; y < full.height(); ++y) {
        for (int x = 0; x < full.width(); ++x) {
            const QRgb a = full.pixel(x, y), b = early.pixel(x, y);
            difference += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
        }
    }
    // The sum runs over three channels a pixel, hence the 3.0; the result is the mean step per
    // channel on the scale of 0 to 255.
    const double mean = double(difference) / (3.0 * full.width() * full.height());
    QVERIFY2(mean < 3.0, qPrintable(QStringLiteral("mean difference %1").arg(mean)));
}

void TestPreview::frameAsTheDecoderReadsIt()
{
    // 6000 × 4000 at 4:2:0: 750 × 500 luma blocks and 375 × 250 of each chroma component, of
    // 128 bytes each.
    JpegOptions options;
    options.Progressive = true;
    QBuffer progressive;
    progressive.setData(JpegClaiming(SolidJpeg(64, 64, Qt::blue, options), 6000, 4000));
    QVERIFY(progressive.open(QIODevice::ReadOnly));
    const JpegFrame frame = ReadJpegFrame(progressive);
    QVERIFY(frame.Read);
    QCOMPARE(frame.Width, 6000);
    QCOMPARE(frame.Height, 4000);
    QCOMPARE(frame.Components, 3);
    QVERIFY(frame.MultiScan);
    // 375,000 + 187,500 blocks of 128 bytes are 72,000,000 bytes; a block is 64 coefficients of 2
    // bytes. The sum holds for luma sampled 2 × 2, which these options leave at its default.
    QCOMPARE(frame.CoefficientBytes, qint64(750 * 500 + 2 * 375 * 250) * 128);

    // A stray byte before the frame does not hide it.
    QBuffer stray;
    stray.setData(WithStrayByteBefore(progressive.data(), 0xC2));
    QVERIFY(stray.open(QIODevice::ReadOnly));
    const JpegFrame strayFrame = ReadJpegFrame(stray);
    QVERIFY(strayFrame.Read);
    QVERIFY(strayFrame.MultiScan);
    QCOMPARE(strayFrame.CoefficientBytes, frame.CoefficientBytes);

    // One scan: no whole-picture buffer.
    QBuffer baseline;
    baseline.setData(Encoded(Solid(64, 48, Qt::red), "jpeg", 90));
    QVERIFY(baseline.open(QIODevice::ReadOnly));
    const JpegFrame single = ReadJpegFrame(baseline);
    QVERIFY(single.Read);
    QVERIFY(!single.MultiScan);
    QCOMPARE(single.CoefficientBytes, qint64(0));

    // Over budget: refused by the memory manager, before the buffer is allocated.
    QVERIFY(progressive.seek(0));
    // Half the need, 36,000,000 bytes against 72,000,000, so the refusal can come from the budget
    // passed in and from nothing else in a frame that reads well.
    const JpegPreviewResult refused = DecodeJpegPreview(progressive, QSize(97, 64), frame.CoefficientBytes / 2);
    QCOMPARE(refused.State, JpegPreviewResult::Status::Refused);

    QBuffer text;
    text.setData("not a picture");
    QVERIFY(text.open(QIODevice::ReadOnly));
    QVERIFY(!ReadJpegFrame(text).Read);
}

void TestPreview::bmpEitherWayUp_data()
{
    QTest::addColumn<bool>("topDown");
    QTest::newRow("stored bottom row first") << false;
    QTest::newRow("stored top row first, negative height") << true;
}

void TestPreview::bmpEitherWayUp()
{
    QFETCH(bool, topDown);

    // Red above, blue below; 600 × 400 is drawn 97 × 64 at y = 16.
    const QColor red(220, 20, 20), blue(20, 40, 200);
    QImage picture = Solid(600, 400, blue);
    QPainter(&picture).fillRect(0, 0, 600, 200, red);
    const QString path = Write(QStringLiteral("way.bmp"), BmpBytes(picture, topDown));

    PreviewSurface surface;
    PreviewBox view;
    ShowPreview(surface, view, ImageEntry{path, QString()});
    QCOMPARE(surface.Width, 600);
    QCOMPARE(surface.Height, 400);
    // Kept at the size it is drawn.
    QVERIFY(surface.Picture.width() <= 97 && surface.Picture.height() <= 97);
    const QImage& shown = view.Image();
    // The picture covers rows 16 to 79, with the colours meeting at row 48. Rows 16 to 46 must be
    // red and 49 to 79 blue; the two between are skipped because scaling mixes them. A picture
    // read the wrong way up has the colours exchanged and fails both checks.
    const QString top = CheckPicture(shown.copy(0, 16, 97, 31), QRect(0, 0, 97, 31), red, 8, Qt::black);
    QVERIFY2(top.isEmpty(), qPrintable(top));
    const QString bottom = CheckPicture(shown.copy(0, 49, 97, 31), QRect(0, 0, 97, 31), blue, 8, Qt::black);
    QVERIFY2(bottom.isEmpty(), qPrintable(bottom));
}

void TestPreview::stopsWhenSuperseded_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");

    JpegOptions progressive;
    progressive.Progressive = true;
    const QByteArray grain = GrainJpeg(1200, 900, JpegOptions());
    QImage photo;
    // Decoded once so that the other formats are made from the same grain; a plain picture would
    // compress to so little that there would be few reads to stop at.
    photo.loadFromData(grain);
    QTest::newRow("png") << "s.png" << Encoded(photo, "png");
    QTest::newRow("baseline jpeg") << "s.jpg" << grain;
    QTest::newRow("progressive jpeg read from its first scan") << "p.jpg" << GrainJpeg(2400, 1600, progressive);
    QTest::newRow("progressive jpeg read to its end") << "q.jpg" << GrainJpeg(600, 400, progressive);
    QTest::newRow("gif") << "s.gif" << GifFixture::GifBytes(photo.convertToFormat(QImage::Format_Indexed8));
    QTest::newRow("bmp") << "s.bmp" << Encoded(photo, "bmp");
    // Brought to 256 × 256 first, the largest an icon entry can be.
    QTest::newRow("icon") << "s.ico" << Encoded(photo.scaled(256, 256), "ico");
}

void TestPreview::stopsWhenSuperseded()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = Write(name, bytes);
    const PreviewRequest request{path, QSize(97, 97), QColor(Qt::lightGray)};

    // Unstopped, the decode asks as it reads, and shows the picture.
    CountingStop never;
    QCOMPARE(DecodePreview(request, never.Question()).Outcome, PreviewOutcome::Result::Loaded);
    // The number of questions in an undisturbed decode; the loop below takes its stopping points
    // from it, which relies on a second decode of the same file asking as often.
    const int asked = *never.asked;
    // At least 3 also keeps asked / 2 from becoming 0, which CountingStop takes to mean never
    // stop.
    QVERIFY2(asked >= 3, qPrintable(QStringLiteral("asked %1 times").arg(asked)));

    // Superseded before it starts, halfway, or at its last question: nothing to apply.
    for (const int from : {1, asked / 2, asked}) {
        // The last value is the strictest: by then the decode is as good as finished, and its
        // result must still be dropped.
        CountingStop stop;
        stop.from = from;
        const PreviewOutcome outcome = DecodePreview(request, stop.Question());
        QVERIFY2(outcome.Outcome == PreviewOutcome::Result::Stopped,
                 qPrintable(QStringLiteral("not stopped from question %1 of %2").arg(from).arg(asked)));
        QVERIFY(!outcome.Surface);
    }
}

void TestPreview::keepsPictureAcrossRepaints()
{
    const QColor red(220, 20, 20);
    const QString path = WriteImage(QStringLiteral("keep.png"), Solid(40, 30, red), "png");
    QWidget window;
    // Owned by the window, which deletes it when the test returns, so cleanup() finds no widget
    // left.
    auto* view = new PreviewBox(&window);
    view->move(240, 16);
    PreviewSurface surface;
    ShowPreview(surface, *view, ImageEntry{path, QString()});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Hiding and showing again makes the box paint from what it keeps, with no new ShowPreview;
    // the second round shows that painting did not use the picture up.
    for (int round = 0; round < 2; ++round) {
        view->hide();
        view->show();
        view->repaint();
        // grab() has the widget paint itself afresh, so this checks the paint code and not just
        // the image that view.Image() returns in the other tests.
        const QImage onScreen = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(onScreen.size(), QSize(97, 97));
        const QString mismatch = CheckPicture(onScreen, QRect(28, 33, 40, 30), red, 0, view->BackgroundColor());
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
    // Clear() blanks it, on screen as well.
    view->Clear();
    view->repaint();
    const QImage cleared = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The empty rectangle means the whole box must be background, so the black given as the
    // picture's colour applies to no pixel.
    const QString mismatch = CheckPicture(cleared, QRect(), Qt::black, 0, view->BackgroundColor());
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// Widgets need a QApplication, which this main creates; the guiless one would not do here.
QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
