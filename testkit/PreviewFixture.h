#pragma once
// Pictures and files for the preview tests, and for the benchmarks and fuzz seeds that need the
// same, made by the tests themselves: solid and patterned pictures, PNGs built chunk by chunk
// (with headers and lengths that lie), JPEGs written with libjpeg at any chromatic subsampling
// and in progressive mode, JPEGs with an orientation or a colour profile, BMPs stored either
// way up, icons holding PNGs, and a look at the process's memory.

#include "Fixture.h"

#include "core/AlbumModel.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <climits>
#include <functional>
#include <vector>

namespace PreviewFixture {

// An album whose page at page shows photos on a grid of rows x columns at 150 x 100, with
// thumbnails on.
Album ThumbnailAlbum(const QString& page, const QStringList& photos, int rows = 16, int columns = 8);


QImage Solid(int w, int h, QColor colour, QImage::Format format = QImage::Format_RGB32);
QImage Checkerboard(int w, int h);
// Vertical stripes, black and white, each `width` pixels wide.
QImage Stripes(int w, int h, int width);

// The picture encoded by Qt's writer.
QByteArray Encoded(const QImage& image, const char* format, int quality = -1, bool progressive = false);

quint32 Crc32(const QByteArray& bytes);
QByteArray PngChunk(const char* type, const QByteArray& payload);
// A small PNG whose header claims width × height (RGB, 8 bits) over a few rows of data.
QByteArray PngClaiming(quint32 width, quint32 height);

struct ByteRun {
    unsigned char value;
    qint64 count;
};
// A zlib stream of the given runs of equal bytes, compressed about 160 to 1.
QByteArray ZlibRuns(const std::vector<ByteRun>& runs);
// A complete RGB PNG of width × height, all rows present: black, or black in its first
// `blackColumns` columns and white in the rest.
QByteArray BlackPng(quint32 width, quint32 height, quint32 blackColumns = UINT32_MAX);
// The PNG with a chunk of type inserted before its picture data (or before its end), whose
// length field claims claimedLength bytes while a dozen follow.
QByteArray PngWithChunk(const QByteArray& png, const char* type, quint32 claimedLength, bool beforePictureData = true);

// A PNG of any kind the format has, written chunk by chunk from picture (any format; taken as
// 16-bit RGBA, not premultiplied): grey samples are its red channel, palette PNGs get the
// picture's colours (Qt's own 256-colour reduction), samples of fewer than 16 bits the high
// bits. With TransparentColour, a grey or RGB PNG gets a tRNS chunk naming the colour of its
// first pixel, and a palette PNG the alpha of its colours (always, for a picture with alpha).
// Chunks (complete chunks, PngChunk) go right after the header; Filters cycles through the five
// row filters instead of none.
struct PngOptions {
    int ColourType = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    int BitDepth = 8;    // 1, 2, 4, 8 or 16, as the colour type allows
    bool Interlaced = false;
    bool TransparentColour = false;
    bool Filters = true;
    QList<QByteArray> Chunks;
};
QByteArray PngBytes(const QImage& picture, const PngOptions& options);
// The Exif of a PNG (an eXIf chunk's data): a big-endian TIFF block of one orientation tag.
QByteArray PngOrientationExif(quint16 orientation);

// The JPEG with an Exif block whose orientation tag is `orientation`, right after SOI.
QByteArray WithOrientation(const QByteArray& jpeg, quint16 orientation);
// The JPEG with the ICC profile in an APP2 segment right after SOI, as cameras and editors
// write it.
QByteArray WithJpegProfile(const QByteArray& jpeg, const QByteArray& icc);
// The JPEG with the size of its frame header replaced.
QByteArray JpegClaiming(QByteArray jpeg, quint16 width, quint16 height);
// The JPEG with one stray byte before the first marker `marker` (0xC2, say) after SOI.
QByteArray WithStrayByteBefore(QByteArray jpeg, unsigned char marker);

// JPEGs written with libjpeg. Luma sampling 2 × 2 is 4:2:0, 2 × 1 is 4:2:2, 1 × 1 is 4:4:4.
struct JpegOptions {
    int Quality = 90;
    bool Progressive = false;
    int LumaH = 2;
    int LumaV = 2;
    bool Gray = false;
    // Progressive, with the first coefficients of each component in a scan of its own (as
    // some encoders write them) instead of one scan for all.
    bool SeparateFirstScans = false;
};
// Fills one row of RGB bytes (3 per pixel) for row y.
using JpegRow = std::function<void(int y, unsigned char* rgb)>;
QByteArray JpegBytes(int width, int height, const JpegOptions& options, const JpegRow& row);
QByteArray JpegBytes(const QImage& image, const JpegOptions& options);
// One colour all over, written row by row: any size without a picture in memory.
QByteArray SolidJpeg(int width, int height, QColor colour, const JpegOptions& options);
// Gradients with sensor-like grain of ±grain on every channel, like a camera photo.
QByteArray GrainJpeg(int width, int height, const JpegOptions& options, int grain = 10);

QByteArray BmpClaiming(QByteArray bmp, qint32 width, qint32 height);
// A 24-bit BMP of the picture, stored bottom row first, or top row first with a negative height.
QByteArray BmpBytes(const QImage& image, bool topDown);
// An icon file of one entry holding png.
QByteArray IconHolding(const QByteArray& png);

bool Near(QRgb a, QColor b, int tolerance);
QString Describe(QRgb c);
// Empty when image shows `inside` (within tolerance) in rect and `outside` everywhere else;
// otherwise the first pixel that differs.
QString CheckPicture(const QImage& image, const QRect& rect, QColor inside, int tolerance, QColor outside);

// A camera's photo as the picture benchmarks use it: a width × height JPEG, 4:2:0 at quality 92,
// gradients with patches of detail and sensor-like grain on every channel, so that it weighs
// what a camera's weighs and its smaller copies what a scene's weigh; one seed in eight carries
// an orientation tag of a quarter turn. Seeds give different pictures.
QByteArray CameraJpeg(int seed, int width, int height);

// Sets the process's peak resident size back to what it holds now (Linux); false where it
// cannot.
bool ResetPeakResident();
// The process's resident size in KiB now, beside its peak (Fixture::PeakResidentKiB).
using Fixture::ResidentKiB;

}  // namespace PreviewFixture
