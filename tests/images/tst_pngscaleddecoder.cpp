// The PNG decoded row by row into smaller pictures: for every kind of PNG (bit depths, grey,
// RGB, palette, alpha, transparent colours, the colour chunks) the pictures against Qt's reader
// decoding the whole picture and Qt's smooth downscale of it, as the thumbnails were made before;
// the layout each kind becomes; damaged and cut PNGs refused with a reason; interlaced PNGs left
// to the full decode; stopping; and the memory it says it takes.

#include "PreviewFixture.h"
#include "images/PngScaledDecoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>
#include <QtTest>

using namespace PreviewFixture;

namespace {

// A picture with smooth gradients, sharp edges and single-pixel detail in every channel, and
// (with alpha) a gradient of transparency with fully transparent and fully opaque parts.
QImage Scene(int w, int h, bool alpha)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int r = (x * 255) / std::max(1, w - 1);
            const int g = ((x / 7 + y / 5) % 2) ? 230 : 20;
            const int b = (x * 31 + y * 17) % 256;
            int a = 255;
            if (alpha)
                a = x < w / 4 ? 0 : x > 3 * w / 4 ? 255 : (y * 255) / std::max(1, h - 1);
            line[x] = qRgba(r, g, b, a);
        }
    }
    return image;
}

QImage GreyScene(int w, int h, bool alpha)
{
    QImage image = Scene(w, h, alpha);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int v = (qRed(line[x]) + qGreen(line[x])) / 2;
            line[x] = qRgba(v, v, v, qAlpha(line[x]));
        }
    }
    return image;
}

// A picture of a few colours (some of them partly transparent, with alpha), for palettes.
QImage FewColours(int w, int h, bool alpha)
{
    static const QRgb colours[] = {qRgba(200, 30, 30, 255), qRgba(20, 160, 40, 255), qRgba(10, 20, 220, 255),
                                   qRgba(250, 250, 250, 255), qRgba(5, 5, 5, 255), qRgba(240, 200, 10, 128),
                                   qRgba(0, 0, 0, 0), qRgba(100, 0, 200, 40)};
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = colours[((x / 9) + (y / 6) * 3) % (alpha ? 8 : 5)];
    }
    return image;
}

// The pictures as the thumbnails were made from the whole decode: Qt's reader, then the picture
// brought to the thumbnails' working format and Qt's smooth downscale.
QImage QtReference(const QByteArray& png, QSize size)
{
    QImage image = QImage::fromData(png, "png");
    if (image.isNull())
        return image;
    const bool gray = image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16;
    if (image.hasAlphaChannel())
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    else
        image.convertTo(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    const QImage::Format format = image.format();
    image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image.convertTo(format);
    return image;
}

// The largest difference of a channel between two pictures of the same size and format.
int LargestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    const int bytes = a.width() * (a.depth() / 8);
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int i = 0; i < bytes; ++i)
            largest = std::max(largest, std::abs(int(p[i]) - int(q[i])));
    }
    return largest;
}

// The mean difference of a channel between two pictures of the same size and format.
double MeanDifference(const QImage& a, const QImage& b)
{
    qint64 sum = 0;
    const int bytes = a.width() * (a.depth() / 8);
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int i = 0; i < bytes; ++i)
            sum += std::abs(int(p[i]) - int(q[i]));
    }
    return double(sum) / (qint64(bytes) * a.height());
}

// Empty when picture is as near the reference as the two ways of averaging come: the mean of
// the channels' differences at most half a step (the rounding), the largest at most 2 steps
// where an output pixel spans two source pixels or more each way, 8 where it spans fewer (Qt
// weighs the parts of so few pixels with fewer bits); otherwise what differs.
QString Differs(const QImage& picture, const QImage& reference, QSize source)
{
    if (picture.size() != reference.size() || picture.format() != reference.format())
        return QStringLiteral("not the same size or format");
    const bool twoEachWay = source.width() >= 2 * picture.width() && source.height() >= 2 * picture.height();
    const int largest = LargestDifference(picture, reference);
    const double mean = MeanDifference(picture, reference);
    if (largest > (twoEachWay ? 2 : 8) || mean > 0.5)
        return QStringLiteral("a channel differs by %1, %2 on average").arg(largest).arg(mean);
    return QString();
}

QByteArray IccChunk(const QByteArray& icc)
{
    QByteArray data("Photo profile");
    data.append('\0');
    data.append('\0');
    data += qCompress(icc).mid(4);
    return PngChunk("iCCP", data);
}

QByteArray GammaChunk(quint32 gamma)
{
    QByteArray data(4, '\0');
    qToBigEndian(gamma, data.data());
    return PngChunk("gAMA", data);
}

QByteArray ChrmChunk()
{
    // Adobe RGB's white point and primaries, times 100,000.
    const quint32 values[] = {31270, 32900, 64000, 33000, 21000, 71000, 15000, 6000};
    QByteArray data(32, '\0');
    for (int i = 0; i < 8; ++i)
        qToBigEndian(values[i], data.data() + 4 * i);
    return PngChunk("cHRM", data);
}

PngOptions Options(int type, int bits, bool transparentColour = false, QList<QByteArray> chunks = {})
{
    PngOptions options;
    options.ColourType = type;
    options.BitDepth = bits;
    options.TransparentColour = transparentColour;
    options.Chunks = std::move(chunks);
    return options;
}

// The PNG's chunks as they are, with the CRC of the chunk at offset recomputed after data was
// changed in it.
QByteArray WithCrcFixed(QByteArray png, qsizetype offset)
{
    const quint32 length = qFromBigEndian<quint32>(png.constData() + offset);
    const QByteArray body = png.mid(offset + 4, qsizetype(length) + 4);
    qToBigEndian(Crc32(body), png.data() + offset + 8 + length);
    return png;
}

qsizetype ChunkAt(const QByteArray& png, const char* type)
{
    return png.indexOf(type) - 4;
}

}  // namespace

class TestPngScaledDecoder : public QObject {
    Q_OBJECT

private slots:
    void picturesMatchTheWholeDecodeScaled_data();
    void picturesMatchTheWholeDecodeScaled();
    void severalPicturesFromOneDecode();
    void damagedPngsAreRefusedWithAReason_data();
    void damagedPngsAreRefusedWithAReason();
    void interlacedPngsAreLeftToTheWholeDecode();
    void stopEndsTheDecode();
    void memoryNeedCountsRowsAndPicturesNotTheWholePicture();
};

void TestPngScaledDecoder::picturesMatchTheWholeDecodeScaled_data()
{
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("format");  // QImage::Format the pictures come in
    QTest::addColumn<QByteArray>("reference");  // the same picture as Qt's reader reads it right, or empty: png

    const int gray = QImage::Format_Grayscale8;
    const int rgb = QImage::Format_RGB32;
    const int alpha = QImage::Format_ARGB32_Premultiplied;
    const QSize size(300, 200);
    const QImage scene = Scene(997, 661, false);
    const QImage transparent = Scene(997, 661, true);
    const QImage grey = GreyScene(997, 661, false);
    const QImage greyAlpha = GreyScene(997, 661, true);
    const QSize fitted(300, 199);

    QTest::newRow("RGB, 8 bits") << PngBytes(scene, Options(2, 8)) << fitted << rgb << QByteArray();
    QTest::newRow("RGB, 16 bits") << PngBytes(scene, Options(2, 16)) << fitted << rgb << QByteArray();
    QTest::newRow("RGBA, 8 bits") << PngBytes(transparent, Options(6, 8)) << fitted << alpha << QByteArray();
    QTest::newRow("RGBA, 16 bits") << PngBytes(transparent, Options(6, 16)) << fitted << alpha << QByteArray();
    QTest::newRow("RGB with a transparent colour") << PngBytes(scene, Options(2, 8, true)) << fitted << alpha << QByteArray();
    // Qt 6.4's reader mixes up the channels of a 16-bit RGB PNG with a transparent colour: the
    // rows are right against the same picture of 8 bits.
    QTest::newRow("RGB, 16 bits, with a transparent colour")
        << PngBytes(scene, Options(2, 16, true)) << fitted << alpha << PngBytes(scene, Options(2, 8, true));
    QTest::newRow("grey, 8 bits") << PngBytes(grey, Options(0, 8)) << fitted << gray << QByteArray();
    QTest::newRow("grey, 16 bits") << PngBytes(grey, Options(0, 16)) << fitted << gray << QByteArray();
    QTest::newRow("grey, 1 bit") << PngBytes(grey, Options(0, 1)) << fitted << rgb << QByteArray();
    QTest::newRow("grey, 2 bits") << PngBytes(grey, Options(0, 2)) << fitted << rgb << QByteArray();
    QTest::newRow("grey, 4 bits") << PngBytes(grey, Options(0, 4)) << fitted << rgb << QByteArray();
    QTest::newRow("grey, 8 bits, with a transparent grey") << PngBytes(grey, Options(0, 8, true)) << fitted << alpha << QByteArray();
    QTest::newRow("grey, 16 bits, with a transparent grey") << PngBytes(grey, Options(0, 16, true)) << fitted << alpha << QByteArray();
    QTest::newRow("grey, 4 bits, with a transparent grey") << PngBytes(grey, Options(0, 4, true)) << fitted << alpha << QByteArray();
    QTest::newRow("grey and alpha, 8 bits") << PngBytes(greyAlpha, Options(4, 8)) << fitted << alpha << QByteArray();
    QTest::newRow("grey and alpha, 16 bits") << PngBytes(greyAlpha, Options(4, 16)) << fitted << alpha << QByteArray();
    QTest::newRow("palette") << PngBytes(FewColours(997, 661, false), Options(3, 8)) << fitted << rgb << QByteArray();
    QTest::newRow("palette of 4 bits") << PngBytes(FewColours(997, 661, false), Options(3, 4)) << fitted << rgb << QByteArray();
    QTest::newRow("palette with transparent colours (tRNS)")
        << PngBytes(FewColours(997, 661, true), Options(3, 8)) << fitted << alpha << QByteArray();
    QTest::newRow("unfiltered rows") << [&] {
        PngOptions options = Options(2, 8);
        options.Filters = false;
        return PngBytes(scene, options);
    }() << fitted << rgb << QByteArray();
    QTest::newRow("the PNG's own size: nothing averaged") << PngBytes(Scene(300, 200, true), Options(6, 8)) << size
                                                           << alpha << QByteArray();
    QTest::newRow("down by a whole factor") << PngBytes(Scene(1200, 800, false), Options(2, 8)) << size << rgb << QByteArray();
    QTest::newRow("one row") << PngBytes(Scene(1000, 1, false), Options(2, 8)) << QSize(300, 1) << rgb << QByteArray();
    QTest::newRow("one column") << PngBytes(Scene(1, 1000, true), Options(6, 8)) << QSize(1, 300) << alpha << QByteArray();
    QTest::newRow("tall, to a few pixels") << PngBytes(Scene(37, 2001, false), Options(2, 8)) << QSize(3, 170) << rgb << QByteArray();
    QTest::newRow("with a colour profile (iCCP)")
        << PngBytes(scene, Options(2, 8, false, {IccChunk(QColorSpace(QColorSpace::AdobeRgb).iccProfile())})) << fitted
        << rgb << QByteArray();
    QTest::newRow("sRGB chunk") << PngBytes(scene, Options(2, 8, false, {PngChunk("sRGB", QByteArray(1, '\0'))}))
                                << fitted << rgb << QByteArray();
    QTest::newRow("gAMA chunk") << PngBytes(scene, Options(2, 8, false, {GammaChunk(55555)})) << fitted << rgb << QByteArray();
    QTest::newRow("gAMA and cHRM chunks") << PngBytes(scene, Options(2, 8, false, {GammaChunk(45455), ChrmChunk()}))
                                          << fitted << rgb << QByteArray();
    QTest::newRow("grey with an RGB profile, which Qt's reader drops")
        << PngBytes(grey, Options(0, 8, false, {IccChunk(QColorSpace(QColorSpace::SRgb).iccProfile())})) << fitted
        << gray << QByteArray();
}

void TestPngScaledDecoder::picturesMatchTheWholeDecodeScaled()
{
    QFETCH(QByteArray, png);
    QFETCH(QSize, size);
    QFETCH(int, format);
    QFETCH(QByteArray, reference);
    const QByteArray right = reference.isEmpty() ? png : reference;
    const QImage expected = QtReference(right, size);
    QVERIFY(!expected.isNull());
    QCOMPARE(int(expected.format()), format);  // the row says what Qt's reader makes of the kind

    const PngScaledDecoder::Decoded decoded = PngScaledDecoder::Decode(png, {size});
    QVERIFY2(decoded.Reason.isEmpty(), qPrintable(decoded.Reason));
    QCOMPARE(decoded.Pictures.size(), 1);
    const QImage& picture = decoded.Pictures.first();
    QCOMPARE(picture.size(), size);
    QCOMPARE(int(picture.format()), format);
    // Area averages both: the same values, as far as rounding goes.
    const QImage whole = QImage::fromData(png, "png");
    const QString differs = Differs(picture, expected, whole.size());
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
    // The colour space as Qt's reader gives it, profile bytes and all.
    QCOMPARE(picture.colorSpace().isValid(), whole.colorSpace().isValid());
    QCOMPARE(picture.colorSpace().iccProfile(), whole.colorSpace().iccProfile());
    QVERIFY(picture.colorSpace() == whole.colorSpace());
}

void TestPngScaledDecoder::severalPicturesFromOneDecode()
{
    const QImage scene = Scene(1601, 1203, true);
    const QByteArray png = PngBytes(scene, Options(6, 8));
    const QList<QSize> sizes = {QSize(1600, 1202), QSize(1200, 900), QSize(700, 526), QSize(300, 225), QSize(1, 1)};
    const PngScaledDecoder::Decoded decoded = PngScaledDecoder::Decode(png, sizes);
    QCOMPARE(decoded.Pictures.size(), sizes.size());
    for (int i = 0; i < sizes.size() - 1; ++i) {
        const QString differs = Differs(decoded.Pictures[i], QtReference(png, sizes[i]), scene.size());
        QVERIFY2(differs.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(sizes[i].width()).arg(differs)));
    }
    // One pixel for all: the mean of every premultiplied pixel (Qt's fixed-point weights lose
    // too much over so many to compare with).
    double sums[4] = {};
    const QImage premultiplied = scene.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < scene.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
        for (int x = 0; x < scene.width(); ++x) {
            sums[0] += qRed(line[x]);
            sums[1] += qGreen(line[x]);
            sums[2] += qBlue(line[x]);
            sums[3] += qAlpha(line[x]);
        }
    }
    const QRgb one = reinterpret_cast<const QRgb*>(decoded.Pictures.last().constScanLine(0))[0];
    const int got[4] = {qRed(one), qGreen(one), qBlue(one), qAlpha(one)};
    const double count = double(scene.width()) * scene.height();
    for (int k = 0; k < 4; ++k)
        QVERIFY2(std::abs(got[k] - sums[k] / count) <= 0.51, qPrintable(QStringLiteral("channel %1: %2 for %3").arg(k).arg(got[k]).arg(sums[k] / count)));
}

void TestPngScaledDecoder::damagedPngsAreRefusedWithAReason_data()
{
    QTest::addColumn<QByteArray>("png");
    const QByteArray png = PngBytes(Scene(400, 300, false), Options(2, 8));
    const qsizetype idat = ChunkAt(png, "IDAT");
    const qint64 idatLength = qFromBigEndian<quint32>(png.constData() + idat);

    QTest::newRow("cut in the header") << png.left(20);
    QTest::newRow("cut after the header") << png.left(33);
    QTest::newRow("cut in the picture data") << png.left(idat + 8 + idatLength / 2);
    QTest::newRow("cut before the last row's data") << png.left(idat + 8 + idatLength - 40);
    QTest::newRow("cut before the end chunk") << png.left(idat + 12 + idatLength);
    QByteArray badCrc = png;
    badCrc[idat + 8 + 100] = char(badCrc[idat + 8 + 100] ^ 0x40);
    QTest::newRow("picture data that fails its CRC") << badCrc;
    QByteArray badData = png;
    for (int i = 0; i < 64; ++i)
        badData[idat + 8 + 200 + i] = char(0xFF);
    QTest::newRow("picture data that is no zlib stream") << WithCrcFixed(badData, idat);
    QByteArray badHeader = png;
    badHeader[16 + 8] = 3;  // no PNG has 3 bits per sample
    QTest::newRow("a bit depth the format does not have") << WithCrcFixed(badHeader, 8);
    QByteArray noWidth = png;
    qToBigEndian(quint32(0), noWidth.data() + 16);
    QTest::newRow("a width of 0") << WithCrcFixed(noWidth, 8);
    QTest::newRow("a palette PNG without a palette")
        << PngBytes(FewColours(40, 30, false), Options(3, 8)).replace("PLTE", "pLTe");
    QTest::newRow("not a PNG") << QByteArray("GIF89a and then some more bytes of something else");
}

void TestPngScaledDecoder::damagedPngsAreRefusedWithAReason()
{
    QFETCH(QByteArray, png);
    const PngScaledDecoder::Decoded decoded = PngScaledDecoder::Decode(png, {QSize(1, 1)});
    QVERIFY(decoded.Pictures.isEmpty());
    QVERIFY(!decoded.Stopped);
    QVERIFY(!decoded.Reason.isEmpty());
    // Qt's reader refuses them too: what it could not read before is still not read.
    QVERIFY(QImage::fromData(png, "png").isNull());
}

void TestPngScaledDecoder::interlacedPngsAreLeftToTheWholeDecode()
{
    PngOptions options = Options(6, 8);
    options.Interlaced = true;
    const QByteArray png = PngBytes(Scene(99, 61, true), options);
    const PngScaledDecoder::Header header = PngScaledDecoder::ReadHeader(png);
    QVERIFY(header.Read);
    QVERIFY(header.Interlaced);
    QCOMPARE(header.Width, 99);
    QCOMPARE(header.Height, 61);
    QCOMPARE(header.ColourType, 6);
    const PngScaledDecoder::Decoded decoded = PngScaledDecoder::Decode(png, {QSize(30, 18)});
    QVERIFY(decoded.Pictures.isEmpty());
    QVERIFY(!decoded.Reason.isEmpty());
    // The file itself is sound: Qt's reader decodes it whole, to what the rows of the same
    // picture not interlaced give.
    const QByteArray plain = PngBytes(Scene(99, 61, true), Options(6, 8));
    QCOMPARE(QImage::fromData(png, "png"), QImage::fromData(plain, "png"));
}

void TestPngScaledDecoder::stopEndsTheDecode()
{
    const QByteArray png = PngBytes(Scene(200, 320, false), Options(2, 8));
    int asked = 0;
    const PngScaledDecoder::Decoded whole = PngScaledDecoder::Decode(png, {QSize(50, 80)}, [&asked] {
        ++asked;
        return false;
    });
    QCOMPARE(whole.Pictures.size(), 1);
    QCOMPARE(asked, 320 / 16);  // every 16 rows
    for (const int after : {1, 2, asked}) {
        int questions = 0;
        const PngScaledDecoder::Decoded stopped = PngScaledDecoder::Decode(png, {QSize(50, 80)}, [&] {
            return ++questions >= after;
        });
        QVERIFY(stopped.Stopped);
        QVERIFY(stopped.Pictures.isEmpty());
        QCOMPARE(questions, after);
    }
}

void TestPngScaledDecoder::memoryNeedCountsRowsAndPicturesNotTheWholePicture()
{
    const QByteArray png = PngClaiming(4000, 3000);
    const PngScaledDecoder::Header header = PngScaledDecoder::ReadHeader(png);
    QVERIFY(header.Read);
    QVERIFY(!header.Interlaced);
    // Three rows of 8 bytes a pixel; each picture's pixels and three rows of its sums.
    const qint64 rows = qint64(4000) * 8 * 3;
    QCOMPARE(PngScaledDecoder::MemoryNeed(header, {}), rows);
    QCOMPARE(PngScaledDecoder::MemoryNeed(header, {QSize(1600, 1200)}), rows + 1600 * 1200 * 4 + 1601 * 16 * 3);
    QCOMPARE(PngScaledDecoder::MemoryNeed(header, {QSize(1600, 1200), QSize(300, 225), QSize()}),
             rows + 1600 * 1200 * 4 + 1601 * 16 * 3 + 300 * 225 * 4 + 301 * 16 * 3);
    QVERIFY(PngScaledDecoder::MemoryNeed(header, {QSize(1600, 1200)}) < qint64(4000) * 3000 * 4 / 5);
    QCOMPARE(PngScaledDecoder::MemoryNeed(PngScaledDecoder::ReadHeader("\x89PNG\r\n\x1a\n"), {QSize(10, 10)}), 0);
}

QTEST_GUILESS_MAIN(TestPngScaledDecoder)
#include "tst_pngscaleddecoder.moc"
