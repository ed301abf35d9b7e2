// The shape of a photo as a browser shows it, from its header: every Exif orientation of a
// JPEG, the Exif of a PNG where browsers apply it and where they do not, GIF, BMP stored either
// way up, icons, files cut short after their header (which only a header reader can size),
// sizes no decoder would accept, what is not a picture or not a file, how little of a file is
// read, and many photos on several threads.

#include "BrowserCheck.h"
#include "Fixture.h"
#include "GifFixture.h"
#include "PreviewFixture.h"
#include "images/PhotoShape.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace PreviewFixture;

namespace {

// Wider than tall, and not symmetric, so that a turn or a swap shows.
const QSize Photo(40, 30);

// A new QImage holds undefined pixels, so white covers all of it before the top left quarter turns
// red. The painter ends before the image is returned, as it must not outlive its use of it.
QImage Picture(QSize size = Photo)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    painter.fillRect(0, 0, size.width() / 2, size.height() / 2, Qt::red);
    painter.end();
    return image;
}

// The progressive kind has another frame marker, 0xC2 in place of 0xC0, which FrameAt looks for
// second.
QByteArray Jpeg(QSize size = Photo, bool progressive = false)
{
    JpegOptions options;
    options.Progressive = progressive;
    return JpegBytes(Picture(size), options);
}

QByteArray Png(QSize size = Photo)
{
    return Encoded(Picture(size), "png");
}

// One directory entry of 12 bytes, written by Tiff in this order. Nothing is checked, so a case
// can pair a tag with a wrong type or count.
struct Entry {
    quint16 Tag;
    quint16 Type;
    quint32 Count;
    quint32 Value;  // a SHORT in the first two bytes of the value field
};

// A TIFF structure as Exif holds it: the header, then one directory of entries at offset.
QByteArray Tiff(bool bigEndian, const QList<Entry>& entries, quint32 offset = 8)
{
    QByteArray tiff(bigEndian ? "MM" : "II");
    // Both lambdas append to tiff in the chosen byte order, so the order of the calls below is the
    // layout of the block.
    const auto put16 = [&](quint16 v) {
        QByteArray b(2, '\0');
        bigEndian ? qToBigEndian(v, b.data()) : qToLittleEndian(v, b.data());
        tiff += b;
    };
    const auto put32 = [&](quint32 v) {
        QByteArray b(4, '\0');
        bigEndian ? qToBigEndian(v, b.data()) : qToLittleEndian(v, b.data());
        tiff += b;
    };
    put16(42);
    put32(offset);
    // The header takes 8 bytes, so offset must be 8 or more. An offset of 200 puts 192 zero bytes
    // between header and directory.
    tiff += QByteArray(qsizetype(offset) - 8, '\0');
    put16(quint16(entries.size()));
    for (const Entry& e : entries) {
        put16(e.Tag);
        put16(e.Type);
        put32(e.Count);
        // A SHORT sits at the start of its four-byte field: 6 is written as 00 06 00 00 in
        // big-endian order, while a LONG of 6 is 00 00 00 06.
        if (e.Type == 3) {
            put16(quint16(e.Value));
            put16(0);
        } else {
            put32(e.Value);
        }
    }
    // The offset of the next directory, 0 for none. TwoDirectoryTiff relies on these being the
    // last four bytes.
    put32(0);
    return tiff;
}

// A TIFF structure of two directories, the first linking to the second (an Exif thumbnail's).
QByteArray TwoDirectoryTiff(const QList<Entry>& first, const QList<Entry>& second)
{
    // The second directory will begin where the first block ends, so the block's size is the link.
    // With one entry that is 8 + 2 + 12 + 4 = 26.
    QByteArray tiff = Tiff(true, first);
    qToBigEndian(quint32(tiff.size()), tiff.data() + tiff.size() - 4);
    // The second block loses its own header. Its entries can move because they hold their values
    // inline and no offsets that would have to shift.
    return tiff + Tiff(true, second).mid(8);
}

// One orientation entry: tag 0x0112, type SHORT, one value. The value is not limited to 1 to 8.
QByteArray OrientationTiff(quint16 value, bool bigEndian = true)
{
    return Tiff(bigEndian, {{0x0112, 3, 1, value}});
}

// The length field counts its own two bytes but not the marker's. A payload may have at most
// 65,533 bytes, as the sum has to fit 16 bits.
QByteArray Segment(unsigned char marker, const QByteArray& payload)
{
    QByteArray segment(2, '\0');
    segment[0] = char(0xFF);
    segment[1] = char(marker);
    QByteArray length(2, '\0');
    qToBigEndian(quint16(payload.size() + 2), length.data());
    return segment + length + payload;
}

QByteArray ExifSegment(const QByteArray& tiff)
{
    // The size is given because the identifier ends in two zero bytes, which a plain C string
    // would lose.
    return Segment(0xE1, QByteArray("Exif\0\0", 6) + tiff);
}

// Where the JPEG's first marker `marker` begins.
qsizetype MarkerAt(const QByteArray& jpeg, unsigned char marker)
{
    // The search begins after the two-byte start marker and goes byte by byte, not from segment to
    // segment. A matching pair inside an earlier segment's payload would be found as well, so
    // callers pass JPEGs without one.
    for (qsizetype i = 2; i + 1 < jpeg.size(); ++i) {
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && static_cast<unsigned char>(jpeg[i + 1]) == marker)
            return i;
    }
    return -1;
}

// The JPEG's first frame header (baseline or progressive) and where it ends.
qsizetype FrameAt(const QByteArray& jpeg)
{
    // The baseline marker is searched for through the whole file before the progressive one is
    // tried. FrameEnd and WithFrameMarker use the result unchecked, so their JPEG must have one of
    // the two.
    const qsizetype baseline = MarkerAt(jpeg, 0xC0);
    return baseline >= 0 ? baseline : MarkerAt(jpeg, 0xC2);
}

qsizetype FrameEnd(const QByteArray& jpeg)
{
    const qsizetype at = FrameAt(jpeg);
    // The length after the marker counts itself but not the marker, hence the extra 2. A length of
    // 17, for three colour components, puts the end at at + 19.
    return at + 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
}

// The segment put into the JPEG right after its start, or right before its frame header.
QByteArray WithSegmentFirst(const QByteArray& jpeg, const QByteArray& segment)
{
    // The new segment comes ahead of every other one. Segments joined into one argument keep their
    // order.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray WithSegmentBeforeScan(const QByteArray& jpeg, const QByteArray& segment)
{
    // 0xDA starts the scan, so the segment lands behind the frame header. A reader that stopped as
    // soon as it knew the size would miss it.
    const qsizetype scan = MarkerAt(jpeg, 0xDA);
    return jpeg.left(scan) + segment + jpeg.mid(scan);
}

// Works on a copy and changes only the marker byte. The sides in the header stay readable, so a
// refusal can only be due to the kind of frame.
QByteArray WithFrameMarker(QByteArray jpeg, unsigned char marker)
{
    jpeg[FrameAt(jpeg) + 1] = char(marker);
    return jpeg;
}

// A comment segment of 65,533 bytes, the largest a segment can be.
QByteArray LargestComment()
{
    // 65,533 + 2 = 65,535 fills the 16-bit length field; one byte more would wrap it to 0.
    return Segment(0xFE, QByteArray(65533, 'c'));
}

// The PNG with a chunk put in after IHDR, or right before IEND (after the picture data).
QByteArray WithPngChunk(const QByteArray& png, const char* type, const QByteArray& data, bool early,
                        bool goodCrc = true)
{
    // A chunk ends with its checksum, so changing the last byte spoils that and leaves type and
    // data intact.
    QByteArray chunk = PngChunk(type, data);
    if (!goodCrc)
        chunk[chunk.size() - 1] = char(chunk[chunk.size() - 1] ^ 0x5A);
    // 33 is the 8-byte signature plus the 25 bytes of IHDR: length 4, type 4, data 13, checksum 4.
    // IEND is found by its type, which its length precedes by 4 bytes. When two early chunks are
    // nested, the outer call's chunk comes first in the file, as both go in at 33.
    const qsizetype at = early ? 33 : png.indexOf("IEND") - 4;
    return png.left(at) + chunk + png.mid(at);
}

QByteArray Gif(QSize size = Photo)
{
    return GifFixture::GifBytes(Picture(size));
}

// The GIF with its logical screen set to screen.
QByteArray WithScreen(QByteArray gif, QSize screen)
{
    // The screen's sides follow the six-byte signature. The frame's own descriptor is not touched,
    // so the two can disagree.
    qToLittleEndian(quint16(screen.width()), gif.data() + 6);
    qToLittleEndian(quint16(screen.height()), gif.data() + 8);
    return gif;
}

struct IconEntry {
    int Width;  // 256 is written as 0
    int Height;
    int Bits;
};

// An icon directory (type 1) or a cursor one (type 2) of the entries, each holding the PNG.
QByteArray Icon(const QList<IconEntry>& entries, quint16 type = 1)
{
    // Every entry points to a 16 x 16 PNG whatever sides it claims. An expected size such as 48 x
    // 48 can therefore only come from the directory.
    const QByteArray png = Png(QSize(16, 16));
    QByteArray ico(6, '\0');
    qToLittleEndian<quint16>(type, ico.data() + 2);
    qToLittleEndian<quint16>(quint16(entries.size()), ico.data() + 4);
    // The pictures begin behind the 6-byte header and 16 bytes for each entry. Three entries put
    // the first picture at 6 + 48 = 54 and each next one png.size() further.
    const quint32 first = quint32(6 + 16 * entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QByteArray e(16, '\0');
        // The side has one byte only: 256 & 0xFF is 0.
        e[0] = char(entries[i].Width & 0xFF);
        e[1] = char(entries[i].Height & 0xFF);
        qToLittleEndian<quint16>(1, e.data() + 4);
        qToLittleEndian<quint16>(quint16(entries[i].Bits), e.data() + 6);
        qToLittleEndian<quint32>(quint32(png.size()), e.data() + 8);
        qToLittleEndian<quint32>(first + quint32(i * png.size()), e.data() + 12);
        ico += e;
    }
    for (qsizetype i = 0; i < entries.size(); ++i)
        ico += png;
    return ico;
}

// A QBuffer that counts the bytes read from it.
class CountingBuffer : public QBuffer {
public:
    using QBuffer::QBuffer;
    qint64 Read = 0;

protected:
    // Counts what is handed out, so seeking over a segment costs nothing while reading the same
    // bytes twice counts twice. A failed read returns -1 and must not lower the sum.
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = QBuffer::readData(data, maxSize);
        Read += std::max<qint64>(n, 0);
        return n;
    }
};

// Each case: the row's name, the file's name, its bytes, the shape expected (invalid: not read
// as a picture), whether Qt decodes the whole file, turned as it reads the orientation, to that
// shape, and whether a browser shows the picture (at that shape, when one is expected).
struct Case {
    QString Row;
    // Names repeat between cases. shownSize writes and checks one at a time, while the browser
    // page adds an index to keep them apart.
    QString Name;
    QByteArray Bytes;
    QSize Expected;
    // False when Qt cannot decode the file and also when it arrives at another shape. shownSize
    // then leaves out the comparison with Qt.
    bool QtAgrees;
    // Counts only beside a valid Expected: the browser page skips a case without a shape even when
    // this is true.
    bool Browser = true;
};

// Both shownSize and the browser page take their files from this list, so a new case is checked in
// both unless its flags say otherwise.
QList<Case> Cases()
{
    QList<Case> cases;

    // 30 x 40. Most orientation cases use a value from 5 to 8 where the tag must be read, so that
    // a tag missed by mistake shows as 40 x 30.
    const QSize turned = Photo.transposed();
    const QByteArray jpeg = Jpeg();
    // Every orientation: 1 to 4 keep the sides, 5 to 8 (the ones that turn by 90°) swap them.
    for (int o = 1; o <= 8; ++o) {
        cases.append({QString::asprintf("jpeg orientation %d", o), "photo.jpg", WithOrientation(jpeg, quint16(o)),
                      (o >= 5 ? turned : Photo), true});
    }
    cases.append({"jpeg without exif", "photo.jpg", jpeg, Photo, true});
    cases.append({"jpeg exif little-endian", "photo.jpg",
                  WithSegmentFirst(jpeg, ExifSegment(OrientationTiff(6, false))), turned, true});
    cases.append(
        {"jpeg orientation behind other entries", "photo.jpg",
         WithSegmentFirst(jpeg, ExifSegment(Tiff(true, {{0x0100, 4, 1, 40}, {0x0101, 4, 1, 30}, {0x0112, 3, 1, 8}}))),
         turned, true});
    // A reader that expected the directory right after the header would find zeros there, which
    // read as a directory of no entries.
    cases.append({"jpeg exif directory further into its block", "photo.jpg",
                  WithSegmentFirst(jpeg, ExifSegment(Tiff(false, {{0x0112, 3, 1, 5}}, 200))), turned, true});
    cases.append({"jpeg exif between frame header and scan", "photo.jpg",
                  WithSegmentBeforeScan(jpeg, ExifSegment(OrientationTiff(6))), turned, true});
    cases.append({"jpeg orientation 9 is no orientation", "photo.jpg", WithOrientation(jpeg, 9), Photo, true});
    cases.append({"jpeg orientation 0 is no orientation", "photo.jpg", WithOrientation(jpeg, 0), Photo, true});
    // Type 4 is a LONG. The 6 would turn the picture if it were accepted.
    cases.append({"jpeg orientation not a SHORT is not read", "photo.jpg",
                  WithSegmentFirst(jpeg, ExifSegment(Tiff(true, {{0x0112, 4, 1, 6}}))), Photo, true});
    // The first 10 bytes are the header and the entry count. The directory promises one entry, but
    // the block ends before it.
    cases.append({"jpeg exif directory past its block", "photo.jpg",
                  WithSegmentFirst(jpeg, ExifSegment(Tiff(true, {{0x0112, 3, 1, 6}}).left(10))), Photo, true});
    // XMP uses the same marker as Exif, and only the identifier at the start of the payload tells
    // them apart. An orientation of 6 follows it to show if the identifier was ignored.
    cases.append(
        {"jpeg xmp block is not exif", "photo.jpg",
         WithSegmentFirst(jpeg, Segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + OrientationTiff(6))),
         Photo, true});
    // Browsers read the first Exif block only, and its first directory only; they pass over an
    // orientation entry of the wrong type, where Qt gives up.
    cases.append({"jpeg second exif block is not read", "photo.jpg",
                  WithSegmentFirst(
                      jpeg, ExifSegment(Tiff(true, {{0x010F, 2, 4, 0x41424300}})) + ExifSegment(OrientationTiff(6))),
                  Photo, true});
    // This block has the Exif identifier but XX where the byte order belongs. It still counts as
    // the first block, so the good one behind it is not used.
    cases.append({"jpeg first exif block no tiff, second not read", "photo.jpg",
                  WithSegmentFirst(jpeg, Segment(0xE1, QByteArray("Exif\0\0XX\0\x2a\0\0\0\x08", 14)) +
                                             ExifSegment(OrientationTiff(6))),
                  Photo, true});
    // The first directory has no orientation and links to a second that says 6. The link must not
    // be followed.
    cases.append(
        {"jpeg orientation in the thumbnail's directory is not read", "photo.jpg",
         WithSegmentFirst(jpeg, ExifSegment(TwoDirectoryTiff({{0x010F, 2, 4, 0x41424300}}, {{0x0112, 3, 1, 6}}))),
         Photo, false});
    // The two entries tell which was used: 3 would keep the sides, 6 swaps them. The swapped shape
    // means that the first, a LONG, was skipped and the search went on.
    cases.append({"jpeg orientation of the wrong type passed over", "photo.jpg",
                  WithSegmentFirst(jpeg, ExifSegment(Tiff(true, {{0x0112, 4, 1, 3}, {0x0112, 3, 1, 6}}))), turned,
                  false});
    cases.append({"jpeg orientation of two values is not read", "photo.jpg",
                  WithSegmentFirst(jpeg, ExifSegment(Tiff(true, {{0x0112, 3, 2, 6}}))), Photo, true});
    // Bytes 4 to 7 of the block hold the directory's offset. An offset of 0 would point back at
    // the header itself.
    cases.append({"jpeg directory offset 0 is no directory", "photo.jpg",
                  WithSegmentFirst(
                      jpeg, ExifSegment(Tiff(true, {{0x0112, 3, 1, 6}}, 8).replace(4, 4, QByteArray("\0\0\0\0", 4)))),
                  Photo, true});
    // 3 keeps the sides and 6 swaps them, so the unswapped shape shows that the first block
    // decided.
    cases.append({"jpeg first orientation wins", "photo.jpg",
                  WithSegmentFirst(jpeg, ExifSegment(OrientationTiff(3)) + ExifSegment(OrientationTiff(6))), Photo,
                  true});
    cases.append({"jpeg progressive, turned", "photo.jpg", WithOrientation(Jpeg(Photo, true), 6), turned, true});
    cases.append(
        {"jpeg stray byte before its frame header", "photo.jpg", WithStrayByteBefore(jpeg, 0xC0), Photo, true});
    // Three comments of 65,537 bytes with their markers make 196,611 bytes, just over 192 KiB.
    // Both the orientation and the size lie beyond them, so a reader of a fixed first part of the
    // file would find neither.
    cases.append({"jpeg frame header behind 192 KiB of comments, exif after them", "photo.jpg",
                  WithSegmentFirst(
                      jpeg, LargestComment() + LargestComment() + LargestComment() + ExifSegment(OrientationTiff(6))),
                  turned, true});
    // A length counts its own two bytes, so 1 is impossible. The broken block is passed over and
    // the real Exif behind it still turns the picture.
    cases.append({"jpeg exif block of a length below its own", "photo.jpg",
                  WithSegmentFirst(WithOrientation(jpeg, 6), QByteArray("\xFF\xE1\0\x01", 4)), turned, true});
    cases.append(
        {"jpeg comment of length 0", "photo.jpg", WithSegmentFirst(jpeg, QByteArray("\xFF\xFE\0\0", 4)), Photo, true});
    // The same impossible length as in the comment above, but in a quantization table, which
    // decoding needs: here the file is no picture.
    cases.append({"jpeg table of length 0", "photo.jpg", WithSegmentFirst(jpeg, QByteArray("\xFF\xDB\0\0", 4)), QSize(),
                  false, false});
    cases.append({"jpeg named as a png is read as a jpeg", "photo.png", WithOrientation(jpeg, 6), turned, true});
    // Only a reader of the header sizes these: there is no picture to decode.
    const QByteArray turnedJpeg = WithOrientation(jpeg, 6);
    // Size and orientation both lie before the cut, so the header alone gives the turned shape.
    cases.append({"jpeg cut right after its frame header", "cut.jpg", turnedJpeg.left(FrameEnd(turnedJpeg)), turned,
                  false, false});
    // Six bytes are the marker, the length, the precision and only the first byte of the height.
    cases.append(
        {"jpeg cut inside its frame header", "cut.jpg", turnedJpeg.left(FrameAt(turnedJpeg) + 6), QSize(), false});
    cases.append({"jpeg cut before its frame header", "cut.jpg", turnedJpeg.left(FrameAt(turnedJpeg)), QSize(), false});
    cases.append({"jpeg claiming 65,000 x 60,000 pixels", "huge.jpg", JpegClaiming(jpeg, 65000, 60000),
                  QSize(65000, 60000), false, false});
    // QSize(40, 0) would count as valid in Qt, so the reader itself has to refuse a side of 0.
    cases.append({"jpeg claiming no height", "empty.jpg", JpegClaiming(jpeg, 40, 0), QSize(), false});
    cases.append({"jpeg lossless frame is not decoded", "lossless.jpg", WithFrameMarker(jpeg, 0xC3), QSize(), false});
    // The frame header is cut out and all around it joined, so the scan comes before any size is
    // known.
    cases.append({"jpeg scan before any frame header", "noframe.jpg",
                  jpeg.left(FrameAt(jpeg)) + jpeg.mid(FrameEnd(jpeg)), QSize(), false});
    // The frame header is complete, as in the file cut right behind it, which does get a size. An
    // end marker in place of the cut says that no picture follows, and that makes the difference.
    cases.append({"jpeg that ends before its scan", "eoi.jpg", jpeg.left(FrameEnd(jpeg)) + "\xFF\xD9", QSize(), false});

    const QByteArray png = Png();
    cases.append({"png", "photo.png", png, Photo, true});
    // Browsers apply a PNG's Exif orientation when it comes before the picture data.
    cases.append({"png exif before the picture data", "photo.png", WithPngChunk(png, "eXIf", OrientationTiff(6), true),
                  turned, false});
    cases.append({"png exif little-endian", "photo.png", WithPngChunk(png, "eXIf", OrientationTiff(8, false), true),
                  turned, false});
    cases.append({"png exif after the picture data", "photo.png", WithPngChunk(png, "eXIf", OrientationTiff(6), false),
                  Photo, true});
    // A spoiled checksum makes the chunk count as absent, so its 6 does not turn the picture.
    cases.append({"png exif with a bad checksum", "photo.png",
                  WithPngChunk(png, "eXIf", OrientationTiff(6), true, false), Photo, true});
    // The outer call's chunk stands first in the file: the spoiled 3, then the intact 6. The
    // spoiled one must not use up the place of the first Exif.
    cases.append(
        {"png exif after one with a bad checksum", "photo.png",
         WithPngChunk(WithPngChunk(png, "eXIf", OrientationTiff(6), true), "eXIf", OrientationTiff(3), true, false),
         turned, false});
    // In the file the 3 comes before the 6, because the outer call inserts in front. The sides
    // stay as they are since 3 does not swap them.
    cases.append({"png first exif wins", "photo.png",
                  WithPngChunk(WithPngChunk(png, "eXIf", OrientationTiff(6), true), "eXIf", OrientationTiff(3), true),
                  Photo, true});
    cases.append({"png cut right after IHDR", "cut.png", png.left(33), Photo, false, false});
    // The sides are complete at byte 24, but the checksum runs from 29 to 33 and only its first
    // byte is left. A size that cannot be checked is not given.
    cases.append({"png cut inside IHDR", "cut.png", png.left(30), QSize(), false});
    // Height takes bytes 20 to 23, highest first, so flipping the lowest bit of byte 20 turns 30
    // into 16,777,246. Only the checksum shows that this is wrong.
    QByteArray badHeader = png;
    badHeader[20] = char(badHeader[20] ^ 1);  // the height, which the checksum covers
    cases.append({"png IHDR with a bad checksum", "bad.png", badHeader, QSize(), false});
    cases.append({"png claiming 100,000 x 80,000 pixels", "huge.png", PngClaiming(100000, 80000), QSize(100000, 80000),
                  false, false});

    const QByteArray gif = Gif();
    cases.append({"gif", "photo.gif", gif, Photo, true});
    // In the cases with a changed screen, each side expected is the larger of the screen's and the
    // frame's. A 20 x 10 screen with a 40 x 30 frame gives 40 x 30, and 60 x 10 with the same
    // frame gives 60 x 30.
    cases.append({"gif first frame past its screen", "photo.gif", WithScreen(gif, QSize(20, 10)), Photo, false});
    cases.append(
        {"gif screen larger than its frame", "photo.gif", WithScreen(gif, QSize(60, 50)), QSize(60, 50), true});
    {
        QByteArray g87 = WithScreen(gif, QSize(60, 50));
        g87[4] = '7';
        cases.append({"gif87a screen larger than its frame", "photo.gif", g87, QSize(60, 50), true});
    }
    cases.append({"gif of no screen", "photo.gif", WithScreen(gif, QSize(0, 0)), Photo, true});
    cases.append({"gif screen wider, frame taller", "photo.gif", WithScreen(gif, QSize(60, 10)), QSize(60, 30), false});
    // The header and screen descriptor take 13 bytes, the table of 256 colours 3 x 256 = 768.
    // Without a frame the screen alone gives the shape.
    cases.append({"gif cut before its first frame", "cut.gif", gif.left(13 + 768), Photo, false, false});
    // The same bytes with a trailer behind them: the file now says that it has no frame, so there
    // is no picture.
    cases.append({"gif trailer before any frame", "empty.gif", gif.left(13 + 768) + ";", QSize(), false});

    cases.append({"bmp bottom-up", "photo.bmp", BmpBytes(Picture(), false), Photo, true});
    cases.append({"bmp top-down has a negative height", "photo.bmp", BmpBytes(Picture(), true), Photo, true});
    // 54 bytes are the file header of 14 and the info header of 40, with no pixels. Qt has nothing
    // to decode, while the browser still reports the size.
    cases.append({"bmp cut after its headers", "cut.bmp", BmpBytes(Picture(), true).left(54), Photo, false});
    cases.append({"bmp of no width", "bad.bmp", BmpClaiming(BmpBytes(Picture(), false), 0, 30), QSize(), false});

    // A browser shows an icon's largest picture.
    cases.append(
        {"ico largest entry", "icon.ico", Icon({{16, 16, 32}, {48, 48, 32}, {32, 32, 32}}), QSize(48, 48), false});
    // The entry of 256 is stored as 0 and must win over 32; compared as stored, it would lose.
    cases.append({"ico 0 means 256", "icon.ico", Icon({{32, 32, 32}, {256, 256, 32}}), QSize(256, 256), false});
    // The one icon whose claimed sides match the PNG inside it, so Qt's decoded picture agrees.
    cases.append({"ico one entry", "icon.ico", Icon({{16, 16, 32}}), QSize(16, 16), true});
    cases.append({"cur", "pointer.cur", Icon({{32, 48, 32}}, 2), QSize(32, 48), false});
    cases.append({"ico without entries", "empty.ico", Icon({}), QSize(), false});

    cases.append({"text", "notes.jpg", QByteArray("just some words, no picture at all"), QSize(), false});
    cases.append({"empty file", "empty.jpg", QByteArray(), QSize(), false});
    cases.append({"one byte", "one.jpg", QByteArray("\xFF"), QSize(), false});
    cases.append({"jpeg start alone", "start.jpg", QByteArray("\xFF\xD8\xFF"), QSize(), false});
    return cases;
}

}  // namespace

class TestPhotoShape : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt's readers say what they think of the broken files below.
        qputenv("QT_LOGGING_RULES", "qt.gui.imageio*=false");
        // When this fails, Qt Test runs none of the test functions, all of which use the folder.
        QVERIFY(m_dir.isValid());
    }

    void shownSize_data();
    void shownSize();
    void aBrowserShowsTheseShapes();
    void readHeaderGivesStoredAndOrientation_data();
    void readHeaderGivesStoredAndOrientation();
    void readsOnlyTheHeader_data();
    void readsOnlyTheHeader();
    void notAPictureFile();
    void shownSizesOfManyPhotos();

private:
    // Creates the folders in name too, as in many/1.jpg. A failure ends the whole run, because
    // QVERIFY would return without a value and so cannot be used in a function that returns a
    // path.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!Fixture::WriteFile(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Shared by all tests and deleted with the test object. Names must not clash between them:
    // notAPictureFile counts on missing.jpg never being written.
    QTemporaryDir m_dir;
};

void TestPhotoShape::shownSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<bool>("qtAgrees");
    for (const Case& c : Cases())
        QTest::newRow(qPrintable(c.Row)) << c.Name << c.Bytes << c.Expected << c.QtAgrees;
}

void TestPhotoShape::shownSize()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, expected);
    QFETCH(bool, qtAgrees);

    // Each case is read twice, by path and from memory, and both ways must agree.
    const QString path = Write(name, bytes);
    QCOMPARE(PhotoShape::ShownSize(path), expected);

    // The same from the bytes in memory.
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const std::optional<PhotoShape::Header> header = PhotoShape::ReadHeader(buffer);
    // A header must come back exactly when a shape is expected; a header of an invalid size would
    // fail here.
    QCOMPARE(header.has_value(), expected.isValid());
    if (header)
        QCOMPARE(header->Shown(), expected);

    if (qtAgrees) {
        // The shape is the one Qt gives the decoded picture turned as Qt reads its orientation.
        QImageReader reader(path);
        // Without this, read() returns the picture as stored, and a turned photo would come out as
        // 40 x 30.
        reader.setAutoTransform(true);
        const QImage decoded = reader.read();
        QVERIFY2(!decoded.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(decoded.size(), expected);
    }
}

void TestPhotoShape::aBrowserShowsTheseShapes()
{
    // Every picture that a browser shows, on one page without sizes of its own: the natural
    // size the browser gives each is the shape read from its header.
    QUILLORY_REQUIRE_BROWSER_TOOLS();
    const QString folder = m_dir.filePath("browser/");
    QVERIFY(QDir().mkpath(folder));
    QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>shapes</title></head><body>\n");
    QHash<QString, Case> byFile;
    int index = 0;
    for (const Case& c : Cases()) {
        if (!c.Expected.isValid() || !c.Browser)
            continue;
        // The index keeps apart the many cases named photo.jpg. The name is also the image's
        // source on the page and the key in byFile, by which the report is matched to its case.
        const QString file = QStringLiteral("%1-%2").arg(index++).arg(c.Name);
        QVERIFY(Fixture::WriteFile(folder + file, c.Bytes));
        byFile.insert(file, c);
        html += QStringLiteral("<img src=\"%1\" alt=\"\">\n").arg(file);
    }
    html += QStringLiteral("</body></html>\n");
    QVERIFY(Fixture::WriteFile(folder + "index.html", html.toUtf8()));

    BrowserCheck::Browser browser(m_dir.path());
    const BrowserCheck::PageReport page =
        browser.Load(folder + "index.html", BrowserCheck::Viewport::Desktop(1280, 800));
    QVERIFY2(page.Error.isEmpty(), qPrintable(page.Error));
    // Guards the loop below, which looks only at the images reported: one missing from the report
    // would otherwise go unnoticed.
    QCOMPARE(page.Images.size(), byFile.size());
    QStringList differ;
    for (const BrowserCheck::Image& image : page.Images) {
        const Case c = byFile.value(image.Source);
        const QSize shape = PhotoShape::ShownSize(folder + image.Source);
        // Compares the browser with the reader and the reader with the table, so a wrong
        // expectation shows even where the other two agree. Differences are collected to list all
        // of them in one failure.
        if (image.Natural != shape || shape != c.Expected) {
            differ << QStringLiteral("%1: %2 x %3 read, %4 x %5 shown")
                          .arg(c.Row)
                          .arg(shape.width())
                          .arg(shape.height())
                          .arg(image.Natural.width())
                          .arg(image.Natural.height());
        }
    }
    // The browser is closed before the differences are judged, as a failing QVERIFY leaves the
    // function at once.
    QVERIFY(browser.Close());
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join(u'\n')));
}

void TestPhotoShape::readHeaderGivesStoredAndOrientation_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<int>("orientation");

    // 64 x 16 leaves no doubt about a swap: a turned picture is 16 x 64.
    const QByteArray jpeg = Jpeg(QSize(64, 16));
    QTest::newRow("jpeg mirrored") << WithOrientation(jpeg, 2) << QSize(64, 16) << 2;
    QTest::newRow("jpeg turned") << WithOrientation(jpeg, 7) << QSize(64, 16) << 7;
    // A value outside 1 to 8 is reported as 1, not passed on as it stands.
    QTest::newRow("jpeg invalid value") << WithOrientation(jpeg, 200) << QSize(64, 16) << 1;
    QTest::newRow("png turned") << WithPngChunk(Png(QSize(64, 16)), "eXIf", OrientationTiff(5), true) << QSize(64, 16)
                                << 5;
    QTest::newRow("png exif without orientation")
        << WithPngChunk(Png(QSize(64, 16)), "eXIf", Tiff(true, {{0x010F, 2, 4, 0x41424300}}), true) << QSize(64, 16)
        << 1;
    QTest::newRow("gif has none") << Gif(QSize(64, 16)) << QSize(64, 16) << 1;
}

void TestPhotoShape::readHeaderGivesStoredAndOrientation()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, stored);
    QFETCH(int, orientation);

    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const std::optional<PhotoShape::Header> header = PhotoShape::ReadHeader(buffer);
    QVERIFY(header.has_value());
    QCOMPARE(header->Stored, stored);
    QCOMPARE(header->Orientation, orientation);
    // Stored keeps the sides as the file has them; Shown() swaps them for 5 to 8. With orientation
    // 7, Stored is 64 x 16 and Shown() is 16 x 64.
    QCOMPARE(header->Shown(), orientation >= 5 ? stored.transposed() : stored);
}

void TestPhotoShape::readsOnlyTheHeader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("expected");

    // Pictures of several megabytes whose headers come first: what is read stays small.
    const QByteArray junk(8 * 1024 * 1024, 'x');
    const QByteArray jpeg = WithOrientation(Jpeg(), 6);
    const qsizetype scan = MarkerAt(jpeg, 0xDA);
    // The real scan is replaced by an empty scan header and 8 MiB of junk, 64 times what may be
    // read. The tables and the frame header before it stay intact.
    QTest::newRow("jpeg") << jpeg.left(scan) + Segment(0xDA, QByteArray(10, '\0')) + junk << Photo.transposed();
    // A camera's Exif block with its own thumbnail fills most of a segment.
    QTest::newRow("jpeg camera exif with a thumbnail")
        << WithSegmentFirst(jpeg.left(scan), ExifSegment(OrientationTiff(8) + QByteArray(60000, 't'))) +
               Segment(0xDA, QByteArray(10, '\0')) + junk
        << Photo.transposed();
    // The reader has to look past IHDR for an orientation, yet must not read through the picture
    // data to find one.
    QTest::newRow("png") << Png().left(33) + PngChunk("IDAT", junk) << Photo;
    // Cut ten bytes behind the colour table, the length of an image descriptor, so the frame's
    // sides are there but its data is junk.
    QTest::newRow("gif") << Gif().left(13 + 768 + 10) + junk << Photo;
    QTest::newRow("bmp") << BmpBytes(Picture(), false).left(54) + junk << Photo;
}

void TestPhotoShape::readsOnlyTheHeader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, expected);

    CountingBuffer buffer(&bytes);
    // Unbuffered, so that the count is what the reader asked for and not what QIODevice fetched
    // ahead.
    QVERIFY(buffer.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    const std::optional<PhotoShape::Header> header = PhotoShape::ReadHeader(buffer);
    QVERIFY(header.has_value());
    QCOMPARE(header->Shown(), expected);
    // The limit leaves room for one whole Exif segment of up to 64 KiB, which the row with the
    // thumbnail nearly fills.
    QVERIFY2(buffer.Read <= 128 * 1024, qPrintable(QStringLiteral("%1 bytes read").arg(buffer.Read)));
}

void TestPhotoShape::notAPictureFile()
{
    QCOMPARE(PhotoShape::ShownSize(m_dir.filePath("missing.jpg")), QSize());
    QCOMPARE(PhotoShape::ShownSize(QString()), QSize());
    const QString folder = m_dir.filePath("folder.jpg");
    QVERIFY(QDir().mkpath(folder));
    // The name ends in .jpg, but a folder cannot be a photo.
    QCOMPARE(PhotoShape::ShownSize(folder), QSize());
#ifdef Q_OS_UNIX
    // A FIFO would hold an open for reading until someone writes: it is not waited for.
    const QString fifo = m_dir.filePath("fifo.jpg");
    // mkfifo returns 0 on success. No one ever writes to this FIFO, so a reader that opened it in
    // the usual way would hang here instead of failing.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QCOMPARE(PhotoShape::ShownSize(fifo), QSize());
    // Root can read a file whatever its permissions, so the check would fail for that user.
    if (::geteuid() != 0) {
        const QString locked = Write("locked.jpg", Jpeg());
        QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
        QCOMPARE(PhotoShape::ShownSize(locked), QSize());
    }
#endif
}

void TestPhotoShape::shownSizesOfManyPhotos()
{
    // Photos of many shapes and kinds, some unreadable, one listed twice.
    QStringList paths;
    QHash<QString, QSize> expected;
    for (int i = 0; i < 300; ++i) {
        // Widths run from 10 to 46 and heights from 10 to 32, with different periods, so
        // neighbouring photos differ and a mixed-up result shows.
        const QSize size(10 + i % 37, 10 + i % 23);
        QString path;
        switch (i % 5) {
        case 0:
            path = Write(QStringLiteral("many/%1.jpg").arg(i), WithOrientation(Jpeg(size), quint16(1 + i % 8)));
            // The orientation is 1 + i % 8, so a remainder of 4 or more means 5 to 8. Photo 45 is
            // stored as 18 x 32 with orientation 6 and is expected as 32 x 18.
            expected.insert(path, i % 8 >= 4 ? size.transposed() : size);
            break;
        case 1:
            path = Write(QStringLiteral("many/%1.png").arg(i), Png(size));
            expected.insert(path, size);
            break;
        case 2:
            path = Write(QStringLiteral("many/%1.gif").arg(i), Gif(size));
            expected.insert(path, size);
            break;
        case 3:
            path = Write(QStringLiteral("many/%1.bmp").arg(i), BmpBytes(Picture(size), i % 2 == 0));
            expected.insert(path, size);
            break;
        default:
            // Numbers ending in 4 hold text and those ending in 9 do not exist. Neither goes into
            // expected: such paths must be absent from the result, not present with an invalid
            // size.
            path = i % 10 == 4 ? Write(QStringLiteral("many/%1.jpg").arg(i), "no picture")
                               : m_dir.filePath(QStringLiteral("many/missing-%1.jpg").arg(i));
            break;
        }
        paths << path;
    }
    // The repeated path must not add an entry or change the one it has.
    paths << paths.first();

    // The result has to be the same for every thread count passed, including 0.
    for (const int threads : {1, 3, 0}) {
        const QHash<QString, QSize> shapes = PhotoShape::ShownSizes(paths, threads);
        QCOMPARE(shapes, expected);
    }
    // The parentheses around the hash type keep the macro from taking its comma as the start of
    // another argument.
    QCOMPARE(PhotoShape::ShownSizes({}), (QHash<QString, QSize>()));
}

QTEST_MAIN(TestPhotoShape)
#include "tst_photoshape.moc"
