/*
 * Builds pictures and image files in memory for tests, and offers checks to compare decoded pixels
 * with expected colours. The PNG builders assemble a signature, a header and further chunks
 * through PngChunk, which takes its checksum from Crc32; their pixel data comes either from real
 * rows or, for very large pictures, straight from run lengths by ZlibRuns. The JPEG builders go
 * through the row-callback form of JpegBytes, so a picture need not exist in memory, and helpers
 * then splice segments into the finished bytes or overwrite their sizes. Noise comes from
 * generators with fixed seeds, so equal arguments give equal pixels. Helpers that search for a
 * place to change and find none log a warning and return their input as it was.
 */
#include "PreviewFixture.h"

#include <QFileInfo>
#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <memory>
#include <vector>
#include <climits>
#include <cstdlib>
#include <csetjmp>
#include <cstdio>

extern "C" {
#include <jpeglib.h>
}

namespace PreviewFixture {

Album ThumbnailAlbum(const QString& page, const QStringList& photos, int rows, int columns)
{
    Album album;
    album.Settings.OutputFile = page;
    album.Settings.Rows = qint16(rows);
    album.Settings.Columns = qint16(columns);
    album.Settings.ImageWidth = 150;
    album.Settings.ImageHeight = 100;
    album.Settings.MakeThumbnails = true;
    for (const QString& photo : photos)
        album.Images.Append(ImageEntry{photo, QFileInfo(photo).fileName()});
    return album;
}


QImage Solid(int w, int h, QColor colour, QImage::Format format)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

// Black falls where x + y is even, so the top-left pixel is black and neighbours differ in both
// directions.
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

// A failed write only logs a warning; the caller then gets whatever reached the buffer, which may
// be empty. A quality of -1, the declared default, leaves the choice to Qt's writer.
QByteArray Encoded(const QImage& image, const char* format, int quality, bool progressive)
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

// The CRC-32 that PNG prescribes, worked out bit by bit with the reflected polynomial, so no table
// is needed. The register starts at all ones and is inverted at the end; empty input therefore
// gives 0.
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

// The length field counts the payload alone, while the checksum covers type and payload together,
// which is why the two are joined in body first. An empty payload, as for IEND, gives 12 bytes:
// length, type and checksum.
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

namespace {

// One row of samples (channels of bits each a pixel) packed as a PNG row holds them.
QByteArray PackedRow(const std::vector<quint16>& samples, int bits)
{
    QByteArray row;
    // 16-bit samples are stored high byte first.
    if (bits == 16) {
        for (const quint16 v : samples) {
            row.append(char(v >> 8));
            row.append(char(v & 0xFF));
        }
        return row;
    }
    if (bits == 8) {
        for (const quint16 v : samples)
            row.append(char(v));
        return row;
    }
    // Below 8 bits the first sample takes the highest bits of a byte. With 2 bits, the samples 1,
    // 2, 3 become 01 10 11 00, or 0x6C. A sample must fit in its bits, since a larger one would
    // spill into its neighbour.
    int used = 0;
    unsigned char byte = 0;
    for (const quint16 v : samples) {
        byte = static_cast<unsigned char>(byte | (v << (8 - bits - used)));
        used += bits;
        if (used == 8) {
            row.append(char(byte));
            byte = 0;
            used = 0;
        }
    }
    // A row that ends inside a byte still writes that byte, its unused low bits zero; the next row
    // starts on a fresh byte.
    if (used > 0)
        row.append(char(byte));
    return row;
}

// The row filtered with filter (0 none, 1 sub, 2 up, 3 average, 4 Paeth) against the row above
// (empty for the first of a pass), its filter byte first.
QByteArray Filtered(const QByteArray& row, const QByteArray& above, int filter, int bytesPerPixel)
{
    QByteArray out(1, char(filter));
    for (qsizetype i = 0; i < row.size(); ++i) {
        // a is the byte one pixel to the left, b the one above and c the one above a. Neighbours
        // outside the picture count as 0. All three come from unfiltered rows, as a decoder has
        // them once it has restored the earlier bytes.
        const int a = i >= bytesPerPixel ? quint8(row[i - bytesPerPixel]) : 0;
        const int b = above.isEmpty() ? 0 : quint8(above[i]);
        const int c = i >= bytesPerPixel && !above.isEmpty() ? quint8(above[i - bytesPerPixel]) : 0;
        int predicted = 0;
        switch (filter) {
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: {
            // The neighbour nearest to a + b - c wins, and ties go to a, then b, then c. A decoder
            // breaks ties in the same order, so the order of these comparisons matters. With a =
            // 10, b = 20, c = 10 the estimate is 20 and b is chosen.
            const int p = a + b - c;
            const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            break;
        }
        default: break;
        }
        // The difference is kept modulo 256: a byte of 3 predicted as 5 is stored as 254, and
        // adding 5 back gives 3 again.
        out.append(char(quint8(row[i]) - predicted));
    }
    return out;
}

}  // namespace

QByteArray PngBytes(const QImage& picture, const PngOptions& options)
{
    // Taking each channel at 16 bits first lets one right shift reach any smaller depth. At depth
    // 8 the shift is 8 and 0xFFFF becomes 0xFF; at depth 1 it is 15, so values from 0x8000 up
    // become 1.
    const QImage wide = picture.convertToFormat(QImage::Format_RGBA64);
    const int bits = options.BitDepth;
    const int type = options.ColourType;
    const int channels = type == 0 ? 1 : type == 2 ? 3 : type == 3 ? 1 : type == 4 ? 2 : 4;
    const int shift = 16 - bits;
    QImage indexed;
    if (type == 3)
        indexed = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    // Appends the samples of one pixel in the order PNG stores them. A palette picture gives its
    // colour index unshifted; the other types give grey or RGB, followed by alpha for types 4 and
    // 6.
    const auto sample = [&](int x, int y, std::vector<quint16>& out) {
        if (type == 3) {
            out.push_back(quint16(indexed.pixelIndex(x, y)));
            return;
        }
        const QRgba64 p = reinterpret_cast<const QRgba64*>(wide.constScanLine(y))[x];
        if (type == 0 || type == 4)
            out.push_back(quint16(p.red() >> shift));
        else {
            out.push_back(quint16(p.red() >> shift));
            out.push_back(quint16(p.green() >> shift));
            out.push_back(quint16(p.blue() >> shift));
        }
        if (type == 4 || type == 6)
            out.push_back(quint16(p.alpha() >> shift));
    };
    // The distance the filters look back, in whole bytes and at least 1. RGB at 8 bits gives 3;
    // grey at 1 bit would give 0, and a byte would then be predicted from itself.
    const int bytesPerPixel = std::max(1, channels * bits / 8);

    struct Pass {
        int x0, y0, dx, dy;
    };
    // The seven Adam7 passes, each given by its first pixel and its steps. Without interlacing a
    // single pass visits all pixels, so the same loop serves both layouts.
    const std::vector<Pass> passes = options.Interlaced
                                         ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                                         : std::vector<Pass>{{0, 0, 1, 1}};
    QByteArray raw;
    int rowNumber = 0;
    for (const Pass& pass : passes) {
        // A pass without columns must leave no trace, not even filter bytes, or the decoder would
        // lose its place in the rows that follow. A pass that starts below the picture adds
        // nothing by itself, because its row loop doesn't run.
        if (pass.x0 >= picture.width())
            continue;
        // Each pass is filtered as a picture of its own, so its first row has no row above it.
        QByteArray above;
        for (int y = pass.y0; y < picture.height(); y += pass.dy) {
            std::vector<quint16> samples;
            for (int x = pass.x0; x < picture.width(); x += pass.dx)
                sample(x, y, samples);
            const QByteArray row = PackedRow(samples, bits);
            // The row counter runs on across passes, so the first row of a later pass can get any
            // of the five filters, including those that look upwards.
            raw += Filtered(row, above, options.Filters ? rowNumber % 5 : 0, bytesPerPixel);
            above = row;
            ++rowNumber;
        }
    }

    // Bytes 10 and 11, the compression and filter methods, stay 0, the only values PNG defines for
    // them.
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(quint32(picture.width()), ihdr.data());
    qToBigEndian<quint32>(quint32(picture.height()), ihdr.data() + 4);
    ihdr[8] = char(bits);
    ihdr[9] = char(type);
    ihdr[12] = options.Interlaced ? 1 : 0;
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += PngChunk("IHDR", ihdr);
    // The caller's chunks come ahead of PLTE and IDAT, where chunks such as a colour profile have
    // to stand.
    for (const QByteArray& chunk : options.Chunks)
        png += chunk;
    if (type == 3) {
        QByteArray palette, alphas;
        bool anyAlpha = false;
        // As many colours as the pixels use (and the bit depth can name).
        int used = 0;
        for (int y = 0; y < indexed.height(); ++y) {
            for (int x = 0; x < indexed.width(); ++x)
                used = std::max(used, indexed.pixelIndex(x, y) + 1);
        }
        for (const QRgb colour : indexed.colorTable().mid(0, used)) {
            palette.append(char(qRed(colour)));
            palette.append(char(qGreen(colour)));
            palette.append(char(qBlue(colour)));
            alphas.append(char(qAlpha(colour)));
            anyAlpha = anyAlpha || qAlpha(colour) != 255;
        }
        png += PngChunk("PLTE", palette);
        // The alphas line up with the palette entries one to one. They are written without being
        // asked for as soon as one colour in use isn't opaque, since the transparency would
        // otherwise be lost.
        if (anyAlpha || options.TransparentColour)
            png += PngChunk("tRNS", alphas);
    } else if (options.TransparentColour && (type == 0 || type == 2)) {
        // The transparent colour is given in samples of the picture's own depth, each stored in
        // two bytes. An 8-bit red first pixel gives 00 FF 00 00 00 00. The picture needs at least
        // one pixel here.
        std::vector<quint16> first;
        sample(0, 0, first);
        QByteArray trns;
        for (const quint16 v : first) {
            trns.append(char(v >> 8));
            trns.append(char(v & 0xFF));
        }
        png += PngChunk("tRNS", trns);
    }
    // qCompress puts a 4-byte length before the zlib stream, which IDAT must not contain.
    png += PngChunk("IDAT", qCompress(raw).mid(4));
    png += PngChunk("IEND", QByteArray());
    return png;
}

QByteArray PngOrientationExif(quint16 orientation)
{
    // A big-endian TIFF header: the byte order mark, the number 42 and the offset 8 of the
    // directory, which follows at once.
    QByteArray tiff("MM\0\x2a\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);              // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);  // orientation, SHORT, one
    // The value field is 4 bytes wide and a SHORT sits in its first two, so orientation 6 is
    // stored as 00 06 00 00.
    QByteArray value(4, '\0');
    qToBigEndian<quint16>(orientation, value.data());
    tiff += value;
    tiff += QByteArray(4, '\0');                    // no next directory
    return tiff;
}

// A small PNG whose header claims width × height (RGB, 8 bits) over a few rows of data.
QByteArray PngClaiming(quint32 width, quint32 height)
{
    // Only the header depends on the arguments. The data is a fixed 64 KiB of zeros before
    // compression: at a width of 1000 a row takes 3001 bytes, so it covers 21 whole rows whatever
    // height is claimed.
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

// A zlib stream of the given runs of equal bytes, compressed about 160 to 1: fixed-code
// deflate, each run one literal followed by matches of 258 bytes at distance 1.
QByteArray ZlibRuns(const std::vector<ByteRun>& runs)
{
    QByteArray out("\x78\x01", 2);
    // Bits waiting to be written, the oldest lowest. put leaves fewer than 8 of them behind, so
    // the next code of at most 9 bits fits with ease.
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
    // The fixed code has 8 bits for the values 0 to 143 and 9 bits for 144 to 255, so white bytes
    // cost one bit more than black ones.
    auto literal = [&](unsigned char v) {
        if (v < 144)
            huffman(0x30u + v, 8);
        else
            huffman(0x190u + (v - 144u), 9);
    };
    // The two Adler-32 sums, which start at 1 and 0. They cover the uncompressed bytes, not the
    // codes written.
    quint64 a = 1, b = 0;
    put(1, 1);  // last block
    put(1, 2);  // fixed codes
    for (const ByteRun& run : runs) {
        // Adler-32 over the run at once: a grows by value per byte, b by each new a.
        const quint64 p = 65521, c = quint64(run.count), v = run.value;
        // The sum 1 + 2 + ... + c modulo p. The even one of c and c + 1 is halved before anything
        // is reduced, because halving after the reduction would give a wrong result, and
        // multiplying first could overflow for long runs.
        const quint64 triangle = c % 2 == 0 ? ((c / 2) % p) * ((c + 1) % p) % p : (c % p) * (((c + 1) / 2) % p) % p;
        // b needs the value a had before the run, so it is updated first. Three bytes of 2 from a
        // = 1, b = 0 give b = 3 + 2 * 6 = 15 and then a = 7, the same as byte by byte.
        b = (b + (c % p) * a + v * triangle) % p;
        a = (a + v * (c % p)) % p;
        qint64 left = run.count;
        // The literal gives the matches a byte to copy. A run of 600 becomes one literal, two
        // matches for 516 bytes and 83 more literals; a run of 0 writes nothing and leaves the
        // sums alone.
        if (left > 0) {
            literal(run.value);
            --left;
        }
        // A match takes 13 bits for 258 bytes, which is where the ratio of about 160 to 1 comes
        // from.
        for (; left >= 258; left -= 258) {
            huffman(0xC5, 8);  // length 258
            huffman(0, 5);     // distance 1
        }
        for (; left > 0; --left)
            literal(run.value);
    }
    huffman(0, 7);  // end of block
    // The checksum starts on a byte boundary, so the last byte is filled up with zero bits.
    if (used > 0)
        put(0, 8 - used);
    QByteArray tail(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>((b << 16) | a), tail.data());
    out.append(tail);
    return out;
}

// A complete RGB PNG of width × height, all rows present: black, or black in its first
// `blackColumns` columns and white in the rest.
QByteArray BlackPng(quint32 width, quint32 height, quint32 blackColumns)
{
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(width, ihdr.data());
    qToBigEndian<quint32>(height, ihdr.data() + 4);
    ihdr[8] = 8;  // bit depth
    ihdr[9] = 2;  // RGB: Qt decodes it scaled, row by row
    std::vector<ByteRun> runs;
    const quint32 black = std::min(width, blackColumns);
    // The filter byte for "none" is 0, just like a black sample, so an all-black picture is one
    // single run: 2 × 3 pixels are (2 * 3 + 1) * 3 = 21 zeros. With white in it, each row needs
    // two runs, and memory grows with the height but not with the width.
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
    // A segment's length counts its own two bytes but not the marker. The block has 32 bytes here,
    // so the field holds 34.
    const int length = app1.size() + 2;
    segment.append(char(length >> 8));
    segment.append(char(length & 0xff));
    segment.append(app1);
    // The first two bytes are taken to be SOI, which has to stay in front.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// The JPEG with the ICC profile in an APP2 segment right after SOI, as cameras and editors
// write it.
QByteArray WithJpegProfile(const QByteArray& jpeg, const QByteArray& icc)
{
    QByteArray segment("\xFF\xE2", 2);
    QByteArray length(2, '\0');
    // The sum is the length field itself, the 12-byte name with its closing zero, the two sequence
    // bytes and the profile. One segment has room for a profile of at most 65519 bytes.
    qToBigEndian(quint16(2 + 12 + 2 + icc.size()), length.data());
    segment += length;
    segment += QByteArray("ICC_PROFILE\0", 12);
    // Segment number 1 of 1: the profile isn't split.
    segment += QByteArray("\x01\x01", 2);
    segment += icc;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// The JPEG with the size of its frame header replaced.
QByteArray JpegClaiming(QByteArray jpeg, quint16 width, quint16 height)
{
    // Looks for the first baseline (C0) or progressive (C2) frame header. From the 0xFF on, it
    // holds 2 bytes of marker, 2 of length and 1 of precision, so height stands at 5 and width at
    // 7. The bound keeps both fields within the data.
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

// Overwrites the two size fields at the offsets where BmpBytes puts them and leaves the pixel data
// alone. The input must hold at least 26 bytes.
QByteArray BmpClaiming(QByteArray bmp, qint32 width, qint32 height)
{
    qToLittleEndian<qint32>(width, bmp.data() + 18);
    qToLittleEndian<qint32>(height, bmp.data() + 22);
    return bmp;
}

// Each channel is compared by itself and alpha is ignored. A tolerance of 0 asks for equal
// colours.
bool Near(QRgb a, QColor b, int tolerance)
{
    return qAbs(qRed(a) - b.red()) <= tolerance && qAbs(qGreen(a) - b.green()) <= tolerance
        && qAbs(qBlue(a) - b.blue()) <= tolerance;
}

// Alpha is masked off and the number padded to six digits, so an opaque 0xFF00000A reads
// "#00000a".
QString Describe(QRgb c)
{
    return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// Empty when image shows `inside` (within tolerance) in rect and `outside` everywhere else;
// otherwise the first pixel that differs.
QString CheckPicture(const QImage& image, const QRect& rect, QColor inside, int tolerance, QColor outside)
{
    // Goes row by row from the top and stops at the first mismatch. The tolerance holds only
    // inside rect; outside, the colour must match exactly. An image without pixels gives the empty
    // string too.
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


namespace {

// What the error handler needs to get back into CompressJpeg. JpegBytes stores its address in
// client_data, where JpegWriteError finds it.
struct JpegSink {
    jpeg_error_mgr errors{};
    std::jmp_buf jump{};
};

// libjpeg's own error_exit ends the process, and a replacement must not return to libjpeg. The
// jump leads back to the setjmp in CompressJpeg, which then reports failure.
[[noreturn]] void JpegWriteError(j_common_ptr cinfo)
{
    std::longjmp(static_cast<JpegSink*>(cinfo->client_data)->jump, 1);
}

// The compressing half of JpegBytes, apart so that no C++ object lives across its setjmp.
bool CompressJpeg(JpegSink& sink, jpeg_compress_struct& cinfo, int width, int height, const JpegOptions& options,
                  const JpegRow& row, unsigned char** out, unsigned long* outSize, unsigned char* line)
{
    // Reached a second time, with a value other than 0, when libjpeg hits an error. The row
    // callback runs between libjpeg calls, so no frame of it is on the stack when the jump
    // happens.
    if (setjmp(sink.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    // Clears the struct but keeps err and client_data, so what JpegBytes set beforehand still
    // holds.
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = options.Gray ? 1 : 3;
    cinfo.in_color_space = options.Gray ? JCS_GRAYSCALE : JCS_RGB;
    // Reads the input colour space, which must be set by now, and fills in the rest. Quality and
    // sampling factors come after it because it would reset them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.Quality, TRUE);
    if (!options.Gray) {
        cinfo.comp_info[0].h_samp_factor = options.LumaH;
        cinfo.comp_info[0].v_samp_factor = options.LumaV;
        for (int c = 1; c < 3; ++c)
            cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    }
    // Luma first coefficients, then each chroma component's, then the rest as libjpeg's own
    // progression does it. Static: libjpeg reads the script during compression.
    static const jpeg_scan_info separate[] = {
        {1, {0}, 0, 0, 0, 1},     {1, {1}, 0, 0, 0, 1},     {1, {2}, 0, 0, 0, 1},  {1, {0}, 1, 5, 0, 2},
        {1, {2}, 1, 63, 0, 1},    {1, {1}, 1, 63, 0, 1},    {1, {0}, 6, 63, 0, 2}, {1, {0}, 1, 63, 2, 1},
        {3, {0, 1, 2}, 0, 0, 1, 0}, {1, {2}, 1, 63, 1, 0}, {1, {1}, 1, 63, 1, 0}, {1, {0}, 1, 63, 1, 0},
    };
    // The script names components 0 to 2, so it can't serve a grey JPEG, which has one; that gets
    // libjpeg's standard progression instead.
    if (options.SeparateFirstScans && !options.Gray) {
        cinfo.scan_info = separate;
        cinfo.num_scans = int(sizeof separate / sizeof separate[0]);
    } else if (options.Progressive || options.SeparateFirstScans) {
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    JSAMPROW rows[1] = {line};
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = int(cinfo.next_scanline);
        row(y, line);
        // Converting in place works because sample x is written at or before the three bytes it is
        // read from, so nothing unread is lost. The weights add up to 1000, which keeps white at
        // 255.
        if (options.Gray) {
            // The row came as RGB: keep its luma.
            for (int x = 0; x < width; ++x)
                line[x] = (unsigned char)((299 * line[3 * x] + 587 * line[3 * x + 1] + 114 * line[3 * x + 2]) / 1000);
        }
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

QByteArray JpegBytes(int width, int height, const JpegOptions& options, const JpegRow& row)
{
    JpegSink sink;
    jpeg_compress_struct cinfo{};
    cinfo.err = jpeg_std_error(&sink.errors);
    sink.errors.error_exit = JpegWriteError;
    cinfo.client_data = &sink;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // Three bytes a pixel even for a grey JPEG, since the callback delivers RGB in either case.
    std::vector<unsigned char> line(std::size_t(width) * 3);
    QByteArray bytes;
    if (CompressJpeg(sink, cinfo, width, height, options, row, &out, &outSize, line.data()))
        bytes = QByteArray(reinterpret_cast<const char*>(out), qsizetype(outSize));
    else
        qWarning() << "cannot write a JPEG of" << width << "x" << height;
    // jpeg_mem_dest allocates the output with malloc and leaves it to the caller; the bytes have
    // been copied by now.
    std::free(out);
    return bytes;
}

QByteArray JpegBytes(const QImage& image, const JpegOptions& options)
{
    // Scan lines of this format may be padded at the end, so the callback copies exactly three
    // bytes a pixel.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    return JpegBytes(rgb.width(), rgb.height(), options, [&rgb](int y, unsigned char* line) {
        std::copy_n(rgb.constScanLine(y), std::size_t(rgb.width()) * 3, line);
    });
}

QByteArray SolidJpeg(int width, int height, QColor colour, const JpegOptions& options)
{
    const unsigned char r = (unsigned char)colour.red(), g = (unsigned char)colour.green(), b = (unsigned char)colour.blue();
    return JpegBytes(width, height, options, [width, r, g, b](int, unsigned char* line) {
        for (int x = 0; x < width; ++x) {
            line[3 * x] = r;
            line[3 * x + 1] = g;
            line[3 * x + 2] = b;
        }
    });
}

QByteArray GrainJpeg(int width, int height, const JpegOptions& options, int grain)
{
    return JpegBytes(width, height, options, [width, height, grain](int y, unsigned char* line) {
        // The generator is seeded from the row number, so a row's grain doesn't depend on the rows
        // before it.
        quint32 state = 2463534242u ^ quint32(y * 2654435761u);
        auto noise = [&state, grain] {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // A grain of 10 gives 21 possible values, from -10 to 10; a grain of 0 gives no noise.
            return int(state % quint32(2 * grain + 1)) - grain;
        };
        for (int x = 0; x < width; ++x) {
            // Red grows to the right, green downwards, and blue falls along the diagonal. The
            // clamp matters once a large grain pushes a value past a byte's range, where the cast
            // would wrap it.
            line[3 * x] = (unsigned char)std::clamp(40 + 160 * x / width + noise(), 0, 255);
            line[3 * x + 1] = (unsigned char)std::clamp(60 + 120 * y / height + noise(), 0, 255);
            line[3 * x + 2] = (unsigned char)std::clamp(200 - 150 * (x + y) / (width + height) + noise(), 0, 255);
        }
    });
}

QByteArray WithStrayByteBefore(QByteArray jpeg, unsigned char marker)
{
    // Starts behind SOI. The zero byte goes before the marker's 0xFF, so the marker itself stays
    // whole.
    for (qsizetype i = 2; i + 1 < jpeg.size(); ++i) {
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && static_cast<unsigned char>(jpeg[i + 1]) == marker) {
            jpeg.insert(i, char(0x00));
            return jpeg;
        }
    }
    qWarning() << "no marker" << Qt::hex << marker;
    return jpeg;
}

QByteArray BmpBytes(const QImage& image, bool topDown)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width(), h = rgb.height();
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in 16.
    const int stride = (w * 3 + 3) / 4 * 4;
    // A 14-byte file header and a 40-byte info header, so the pixels begin at 54. Fields not set
    // below stay 0, among them the compression, which then means plain RGB.
    QByteArray bmp(54, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    qToLittleEndian<quint32>(quint32(54 + stride * h), bmp.data() + 2);
    qToLittleEndian<quint32>(54, bmp.data() + 10);
    qToLittleEndian<quint32>(40, bmp.data() + 14);
    qToLittleEndian<qint32>(w, bmp.data() + 18);
    qToLittleEndian<qint32>(topDown ? -h : h, bmp.data() + 22);
    qToLittleEndian<quint16>(1, bmp.data() + 26);
    qToLittleEndian<quint16>(24, bmp.data() + 28);
    qToLittleEndian<quint32>(quint32(stride * h), bmp.data() + 34);
    QByteArray row(stride, '\0');
    for (int i = 0; i < h; ++i) {
        // i counts rows as stored, y as seen in the picture; the sign of the height field tells a
        // reader which order was used.
        const int y = topDown ? i : h - 1 - i;
        const uchar* in = rgb.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            row[3 * x] = char(in[3 * x + 2]);  // stored blue, green, red
            row[3 * x + 1] = char(in[3 * x + 1]);
            row[3 * x + 2] = char(in[3 * x]);
        }
        bmp.append(row);
    }
    return bmp;
}

QByteArray IconHolding(const QByteArray& png)
{
    QByteArray ico(6 + 16, '\0');
    qToLittleEndian<quint16>(1, ico.data() + 2);  // icon
    qToLittleEndian<quint16>(1, ico.data() + 4);  // one entry
    // The entry says 16 × 16 whatever size the PNG has.
    ico[6] = 16;
    ico[7] = 16;
    qToLittleEndian<quint16>(1, ico.data() + 10);   // planes
    qToLittleEndian<quint16>(32, ico.data() + 12);  // bits per pixel
    qToLittleEndian<quint32>(quint32(png.size()), ico.data() + 14);
    // The PNG starts right after the 6-byte header and the 16-byte entry.
    qToLittleEndian<quint32>(22, ico.data() + 18);
    return ico + png;
}

QByteArray PngWithChunk(const QByteArray& png, const char* type, quint32 claimedLength, bool beforePictureData)
{
    // A chunk header that claims claimedLength bytes, with a few bytes of data after it.
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(claimedLength, chunk.data());
    // type must have at least four characters. The 11 bytes of data have no checksum after them:
    // what follows is the next chunk of the PNG.
    chunk.append(type, 4);
    chunk.append("Comment\0abc", 11);
    // A chunk begins with its length, 4 bytes ahead of its name, so the insertion falls between
    // two chunks. The PNG must contain the chunk looked for.
    const qsizetype at = beforePictureData ? png.indexOf("IDAT") - 4 : png.indexOf("IEND") - 4;
    return png.left(at) + chunk + png.mid(at);
}

QByteArray CameraJpeg(int seed, int width, int height)
{
    JpegOptions options;
    options.Quality = 92;
    const int shift = seed * 37;
    // Detail at every scale down to the thumbnail's pixels, as a scene has: patches of 24 pixels
    // of their own brightness, besides the grain of single pixels.
    constexpr int Patch = 24;
    // One more than the whole patches, for the partial one at the edge: a width of 100 has 4 whole
    // patches, and pixel 99 falls into the fifth.
    const int columns = width / Patch + 1;
    // Shared because JpegRow is a std::function, which may copy its callable; the copies then use
    // one table.
    auto patches = std::make_shared<std::vector<signed char>>(size_t(columns) * (height / Patch + 1));
    quint32 patchState = 88172645u ^ quint32(seed * 40503u);
    for (signed char& patch : *patches) {
        patchState ^= patchState << 13;
        patchState ^= patchState >> 17;
        patchState ^= patchState << 5;
        // Between -30 and 30, so it fits a signed char.
        patch = (signed char)(int(patchState % 61u) - 30);
    }
    QByteArray jpeg = JpegBytes(width, height, options, [shift, patches, columns, width, height](int y, unsigned char* line) {
        quint32 state = 2463534242u ^ quint32((y + shift) * 2654435761u);
        auto noise = [&state] {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return int(state % 25u) - 12;
        };
        const signed char* row = patches->data() + size_t(y / Patch) * size_t(columns);
        for (int x = 0; x < width; ++x) {
            // Diagonal bands 700 pixels wide, added to red and taken from blue below, so they
            // change the hue as well as the brightness. The seed moves them along: seed 1 by 481
            // pixels.
            const int band = ((x + y + shift * 13) / 700) % 2 ? 25 : 0;
            const int patch = row[x / Patch];
            line[3 * x] = (unsigned char)std::clamp(30 + 170 * x / width + band + patch + noise(), 0, 255);
            line[3 * x + 1] = (unsigned char)std::clamp(50 + (130 + shift % 60) * y / height + patch + noise(), 0, 255);
            line[3 * x + 2] = (unsigned char)std::clamp(
                210 - 160 * (x + y) / (width + height) - band + patch / 2 + noise(), 0, 255);
        }
    });
    // Only the tag says that the picture is turned; the stored pixels stay width × height. Seeds
    // 7, 15 and 23 are such pictures.
    return seed % 8 == 7 ? WithOrientation(jpeg, 6) : jpeg;
}

// Linux takes a 5 written to this file as the order to reset the peak resident size. Where the
// file doesn't exist, opening it fails and the result is false.
bool ResetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

}  // namespace PreviewFixture
