// The preview: placement of the drawn rectangle, what VIEW shows after real previews of small
// generated pictures, the routing of PNG files by name, the PNG header read, and the files that
// cannot be shown.

#include "Fixture.h"
#include "GifFixture.h"
#include "images/Preview.h"
#include "images/PreviewBox.h"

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
#include <functional>
#include <vector>

namespace {

QImage Solid(int w, int h, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

QImage Checkerboard(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = ((x + y) % 2) ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    return image;
}

// Vertical stripes, black and white, each `width` pixels wide.
QImage Stripes(int w, int h, int width)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = ((x / width) % 2) ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    return image;
}

QByteArray Encoded(const QImage& image, const char* format, int quality = -1, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        qWarning() << "cannot encode" << format << writer.errorString();
    return bytes;
}

quint32 Crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        crc ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

QByteArray PngChunk(const char* type, const QByteArray& payload)
{
    QByteArray body(type);
    body.append(payload);
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(payload.size()), chunk.data());
    chunk.append(body);
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(Crc32(body), crc.data());
    chunk.append(crc);
    return chunk;
}

// A small PNG whose header claims width × height (RGB, 8 bits) over a few rows of data.
QByteArray PngClaiming(quint32 width, quint32 height)
{
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(width, ihdr.data());
    qToBigEndian<quint32>(height, ihdr.data() + 4);
    ihdr[8] = 8;  // bit depth
    ihdr[9] = 2;  // RGB
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.append(PngChunk("IHDR", ihdr));
    // qCompress puts a 4-byte length before the zlib stream.
    png.append(PngChunk("IDAT", qCompress(QByteArray(64 * 1024, '\0')).mid(4)));
    png.append(PngChunk("IEND", QByteArray()));
    return png;
}

struct ByteRun {
    unsigned char value;
    qint64 count;
};

// A zlib stream of the given runs of equal bytes, compressed about 160 to 1: fixed-code
// deflate, each run one literal followed by matches of 258 bytes at distance 1.
QByteArray ZlibRuns(const std::vector<ByteRun>& runs)
{
    QByteArray out("\x78\x01", 2);
    quint64 bits = 0;
    int used = 0;
    auto put = [&](quint32 value, int length) {  // LSB first
        bits |= quint64(value) << used;
        used += length;
        while (used >= 8) {
            out.append(char(bits & 0xff));
            bits >>= 8;
            used -= 8;
        }
    };
    auto huffman = [&](quint32 code, int length) {  // Huffman codes go most significant bit first
        quint32 reversed = 0;
        for (int i = 0; i < length; ++i)
            reversed |= ((code >> i) & 1u) << (length - 1 - i);
        put(reversed, length);
    };
    auto literal = [&](unsigned char v) {
        if (v < 144)
            huffman(0x30u + v, 8);
        else
            huffman(0x190u + (v - 144u), 9);
    };
    quint64 a = 1, b = 0;
    put(1, 1);  // last block
    put(1, 2);  // fixed codes
    for (const ByteRun& run : runs) {
        // Adler-32 over the run at once: a grows by value per byte, b by each new a.
        const quint64 p = 65521, c = quint64(run.count), v = run.value;
        const quint64 triangle = c % 2 == 0 ? ((c / 2) % p) * ((c + 1) % p) % p : (c % p) * (((c + 1) / 2) % p) % p;
        b = (b + (c % p) * a + v * triangle) % p;
        a = (a + v * (c % p)) % p;
        qint64 left = run.count;
        if (left > 0) {
            literal(run.value);
            --left;
        }
        for (; left >= 258; left -= 258) {
            huffman(0xC5, 8);  // length 258
            huffman(0, 5);     // distance 1
        }
        for (; left > 0; --left)
            literal(run.value);
    }
    huffman(0, 7);  // end of block
    if (used > 0)
        put(0, 8 - used);
    QByteArray tail(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>((b << 16) | a), tail.data());
    out.append(tail);
    return out;
}

// A complete RGB PNG of width × height, all rows present: black, or black in its first
// `blackColumns` columns and white in the rest.
QByteArray BlackPng(quint32 width, quint32 height, quint32 blackColumns = UINT32_MAX)
{
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(width, ihdr.data());
    qToBigEndian<quint32>(height, ihdr.data() + 4);
    ihdr[8] = 8;  // bit depth
    ihdr[9] = 2;  // RGB: Qt decodes it scaled, row by row
    std::vector<ByteRun> runs;
    const quint32 black = std::min(width, blackColumns);
    if (black == width) {
        runs.push_back({0, (qint64(width) * 3 + 1) * height});
    } else {
        for (quint32 row = 0; row < height; ++row) {
            runs.push_back({0, 1 + qint64(black) * 3});  // filter byte, then the black part
            runs.push_back({255, qint64(width - black) * 3});
        }
    }
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.append(PngChunk("IHDR", ihdr));
    png.append(PngChunk("IDAT", ZlibRuns(runs)));
    png.append(PngChunk("IEND", QByteArray()));
    return png;
}

// The JPEG with an Exif block whose orientation tag is `orientation`, right after SOI.
QByteArray WithOrientation(const QByteArray& jpeg, quint16 orientation)
{
    QByteArray app1;
    app1.append("Exif\0\0", 6);
    app1.append("MM\0\x2a\0\0\0\x08", 8);
    app1.append("\0\x01", 2);                  // one entry
    app1.append("\x01\x12\0\x03\0\0\0\x01", 8);  // orientation, SHORT, count 1
    app1.append(char(orientation >> 8));
    app1.append(char(orientation & 0xff));
    app1.append("\0\0", 2);
    app1.append("\0\0\0\0", 4);  // no next IFD
    QByteArray segment("\xFF\xE1", 2);
    const int length = app1.size() + 2;
    segment.append(char(length >> 8));
    segment.append(char(length & 0xff));
    segment.append(app1);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// The JPEG with the size of its frame header replaced.
QByteArray JpegClaiming(QByteArray jpeg, quint16 width, quint16 height)
{
    for (qsizetype i = 2; i + 9 < jpeg.size(); ++i) {
        const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            qToBigEndian<quint16>(height, jpeg.data() + i + 5);
            qToBigEndian<quint16>(width, jpeg.data() + i + 7);
            return jpeg;
        }
    }
    qWarning() << "no frame header";
    return jpeg;
}

QByteArray BmpClaiming(QByteArray bmp, qint32 width, qint32 height)
{
    qToLittleEndian<qint32>(width, bmp.data() + 18);
    qToLittleEndian<qint32>(height, bmp.data() + 22);
    return bmp;
}

bool Near(QRgb a, QColor b, int tolerance)
{
    return qAbs(qRed(a) - b.red()) <= tolerance && qAbs(qGreen(a) - b.green()) <= tolerance
        && qAbs(qBlue(a) - b.blue()) <= tolerance;
}

QString Describe(QRgb c)
{
    return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// Empty when image shows `inside` (within tolerance) in rect and `outside` everywhere else;
// otherwise the first pixel that differs.
QString CheckPicture(const QImage& image, const QRect& rect, QColor inside, int tolerance, QColor outside)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const bool in = rect.contains(x, y);
            if (in ? !Near(pixel, inside, tolerance) : !Near(pixel, outside, 0)) {
                return QStringLiteral("pixel (%1, %2) %3 is %4, expected %5")
                    .arg(x)
                    .arg(y)
                    .arg(in ? "inside" : "outside")
                    .arg(Describe(pixel), Describe((in ? inside : outside).rgb()));
            }
        }
    }
    return QString();
}

enum class Shows { Blank, Previous, PreviousOrPartial };

}  // namespace

class TestPreview;
// Makes the file of a bad-file case in the test's folder and gives its path.
using MakeFile = std::function<QString(TestPreview*, QTemporaryDir&)>;

Q_DECLARE_METATYPE(PreviewRect)
Q_DECLARE_METATYPE(Shows)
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

    void keepsPictureAcrossRepaints();

private:
    QString Write(const QString& name, const QByteArray& bytes);
    QString WriteImage(const QString& name, const QImage& image, const char* format, int quality = -1);
    // Shows a red 40 × 30 picture first, so that its return can be told from a blank box.
    void ShowPrevious(PreviewSurface& surface, PreviewBox& view);

    std::unique_ptr<QTemporaryDir> m_dir;
};

static const QColor PreviousColour(220, 20, 20);
static const QRect PreviousRect(28, 33, 40, 30);  // 40 × 30 unscaled in the 97-pixel box

void TestPreview::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestPreview::cleanup()
{
    m_dir.reset();
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

QString TestPreview::Write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qWarning() << "cannot write" << path;
    return path;
}

QString TestPreview::WriteImage(const QString& name, const QImage& image, const char* format, int quality)
{
    if (QByteArray(format) == "gif")
        return Write(name, GifFixture::GifBytes(image));
    if (QByteArray(format) == "progressive jpeg")
        return Write(name, Encoded(image, "jpeg", quality, true));
    return Write(name, Encoded(image, format, quality));
}

void TestPreview::ShowPrevious(PreviewSurface& surface, PreviewBox& view)
{
    const QString path = WriteImage(QStringLiteral("previous.bmp"), Solid(40, 30, PreviousColour), "bmp");
    ShowPreview(surface, view, ImageEntry{path, QString()});
    const QString mismatch = CheckPicture(view.Image(), PreviousRect, PreviousColour, 0, view.BackgroundColor());
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestPreview::placement_data()
{
    QTest::addColumn<int>("pw");
    QTest::addColumn<int>("ph");
    QTest::addColumn<int>("vw");
    QTest::addColumn<int>("vh");
    QTest::addColumn<PreviewRect>("expected");

    QTest::newRow("smaller than the box: unscaled") << 40 << 30 << 90 << 90 << PreviewRect{25, 30, 40, 30};
    QTest::newRow("as wide as the box: ratio 1") << 90 << 30 << 90 << 90 << PreviewRect{0, 30, 90, 30};
    QTest::newRow("as high as the box: ratio 1") << 30 << 90 << 90 << 90 << PreviewRect{30, 0, 30, 90};
    QTest::newRow("one pixel under the box: unscaled") << 89 << 89 << 90 << 90 << PreviewRect{0, 0, 89, 89};
    QTest::newRow("landscape 4:3") << 160 << 120 << 90 << 90 << PreviewRect{0, 11, 90, 67};
    QTest::newRow("portrait 3:4") << 120 << 160 << 90 << 90 << PreviewRect{11, 0, 67, 90};
    QTest::newRow("2:1, the 32-bit ratio loses a pixel") << 200 << 100 << 90 << 90 << PreviewRect{0, 23, 90, 44};
    QTest::newRow("1:2, the 32-bit ratio loses a pixel") << 100 << 200 << 90 << 90 << PreviewRect{23, 0, 44, 90};
    QTest::newRow("square: height branch") << 300 << 300 << 90 << 90 << PreviewRect{0, 0, 90, 90};
    QTest::newRow("camera photo in the real box") << 6000 << 4000 << 97 << 97 << PreviewRect{0, 16, 97, 64};
    QTest::newRow("largest PNG header size: 97 / 65535 in 32 bits loses a pixel")
        << 65535 << 65535 << 97 << 97 << PreviewRect{0, 0, 96, 97};
    QTest::newRow("a line one pixel high") << 5000 << 1 << 97 << 97 << PreviewRect{0, 48, 97, 0};
    QTest::newRow("no size at all") << 0 << 0 << 97 << 97 << PreviewRect{48, 48, 0, 0};
    QTest::newRow("no width, taller than the box") << 0 << 200 << 97 << 97 << PreviewRect{48, 0, 0, 97};
    QTest::newRow("box wider than high: centred above with a negative offset")
        << 100 << 99 << 200 << 50 << PreviewRect{0, -74, 200, 198};
}

void TestPreview::placement()
{
    QFETCH(int, pw);
    QFETCH(int, ph);
    QFETCH(int, vw);
    QFETCH(int, vh);
    QFETCH(PreviewRect, expected);
    const PreviewRect got = PreviewPlacement(pw, ph, vw, vh);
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
    QTest::newRow("jpeg landscape")
        << "b.jpg" << Solid(160, 120, blue) << QByteArray("jpeg") << 97 << QRect(0, 12, 97, 72) << blue << 10;
    QTest::newRow("progressive jpeg") << "p.jpg" << Solid(400, 300, yellow) << QByteArray("progressive jpeg") << 97
                                      << QRect(0, 12, 97, 72) << yellow << 10;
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
    QCOMPARE(view.InnerWidth(), side);

    ShowPreview(surface, view, ImageEntry{path, QStringLiteral("comment")});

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
    QCOMPARE(PreviewPlacement(surface.Width, surface.Height, 97, 97), (PreviewRect{0, 12, 97, 72}));
    const QString mismatch = CheckPicture(view.Image(), drawn, QColor(128, 128, 128), 48, view.BackgroundColor());
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestPreview::beyondTheAllocationLimit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");

    // 6,000 × 6,000 in 32-bit pixels is over the reader's 128 MB limit for a full decode.
    QTest::newRow("jpeg of 36 megapixels") << "big.jpg" << QByteArray("jpeg");
    QTest::newRow("png of 36 megapixels") << "big.png" << QByteArray("png");
}

void TestPreview::beyondTheAllocationLimit()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);

    const QColor teal(20, 160, 160);
    QString path;
    {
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

    QTest::newRow("small portrait photo, unscaled") << 40 << 20 << QRect(38, 28, 20, 40);
    QTest::newRow("portrait photo, scaled while decoding") << 800 << 400 << QRect(24, 0, 48, 97);
}

void TestPreview::orientationTag()
{
    QFETCH(int, storedWidth);
    QFETCH(int, storedHeight);
    QFETCH(QRect, drawn);

    // Stored lying on its side, left half red and right half blue; orientation 6 turns it a
    // quarter clockwise for display: red on top, blue below.
    const QColor red(220, 20, 20), blue(20, 40, 200);
    QImage stored = Solid(storedWidth, storedHeight, blue);
    QPainter(&stored).fillRect(0, 0, storedWidth / 2, storedHeight, red);
    const QString path = Write(QStringLiteral("photo.jpg"), WithOrientation(Encoded(stored, "jpeg", 95), 6));

    PreviewSurface surface;
    PreviewBox view;
    ShowPreview(surface, view, ImageEntry{path, QString()});

    QCOMPARE(surface.Width, storedHeight);
    QCOMPARE(surface.Height, storedWidth);
    const QImage& shown = view.Image();
    const int seam = 3;  // JPEG blurs the border between the halves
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
    QTest::newRow("jpeg named .bmp is told by its content") << "j.bmp" << QByteArray("jpeg") << false << true;
}

void TestPreview::routingByName()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(bool, isPngName);
    QFETCH(bool, shown);

    QCOMPARE(IsPngPath(name), isPngName);
    const QColor green(30, 180, 60);
    const QString path = WriteImage(name, Solid(50, 20, green), format.constData(), 95);
    PreviewSurface surface;
    PreviewBox view;
    ShowPrevious(surface, view);
    ShowPreview(surface, view, ImageEntry{path, QString()});

    const QColor window = view.BackgroundColor();
    QString mismatch;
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
    QCOMPARE(surface.AutoSize, true);  // LoadPngPreview leaves the switch to ShowPreview
    QCOMPARE(surface.Width, 300);
    QCOMPARE(surface.Height, 200);

    // Only the lower halves of the header's 32-bit width and height are read.
    const QString wide = Write(QStringLiteral("wide.png"), PngClaiming(0x00010000u + 300u, 0x00020000u + 200u));
    const PngHeaderSize lower = ReadPngHeaderSize(wide);
    QVERIFY(lower.Signature);
    QCOMPARE(lower.Width, 300);
    QCOMPARE(lower.Height, 200);

    // A file shorter than the header reads as zeros beyond its end.
    const QString cut = Write(QStringLiteral("cut.png"), PngClaiming(300, 200).left(20));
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
    const QImage blue = Solid(160, 120, QColor(20, 40, 200));

    QTest::newRow("missing png") << missing("none.png") << Shows::Blank;
    QTest::newRow("missing jpeg") << missing("none.jpg") << Shows::Previous;
    QTest::newRow("empty path") << missing("") << Shows::Previous;
    QTest::newRow("0-byte png") << file("empty.png", [] { return QByteArray(); }) << Shows::Blank;
    QTest::newRow("0-byte gif") << file("empty.gif", [] { return QByteArray(); }) << Shows::Previous;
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
        QCOMPARE(surface.Width, 40);
        QCOMPARE(surface.Height, 30);
        break;
    }
    case Shows::PreviousOrPartial: {
        // Either not loaded (the previous picture again), or loaded as far as it decodes: the
        // picture's rectangle, 97 × 72, with its top rows in the picture's colour.
        const QString previous = CheckPicture(shown, PreviousRect, PreviousColour, 0, window);
        if (!previous.isEmpty()) {
            QCOMPARE(surface.Width, 160);
            QCOMPARE(surface.Height, 120);
            const QString top = CheckPicture(shown.copy(0, 0, 97, 24), QRect(0, 12, 97, 12),
                                             QColor(20, 40, 200), 12, window);
            QVERIFY2(top.isEmpty(), qPrintable(top));
        }
        break;
    }
    }
}

void TestPreview::keepsPictureAcrossRepaints()
{
    const QColor red(220, 20, 20);
    const QString path = WriteImage(QStringLiteral("keep.png"), Solid(40, 30, red), "png");
    QWidget window;
    auto* view = new PreviewBox(&window);
    view->move(240, 16);
    PreviewSurface surface;
    ShowPreview(surface, *view, ImageEntry{path, QString()});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    for (int round = 0; round < 2; ++round) {
        view->hide();
        view->show();
        view->repaint();
        const QImage onScreen = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(onScreen.size(), QSize(97, 97));
        const QString mismatch = CheckPicture(onScreen, QRect(28, 33, 40, 30), red, 0, view->BackgroundColor());
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
    // Clear() blanks it, on screen as well.
    view->Clear();
    view->repaint();
    const QImage cleared = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString mismatch = CheckPicture(cleared, QRect(), Qt::black, 0, view->BackgroundColor());
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
