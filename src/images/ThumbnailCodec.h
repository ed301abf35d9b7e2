#pragma once
// The JPEG and PNG work of the page's thumbnails that Qt's readers and writers cannot do: a
// JPEG in one scan decoded with libjpeg's DCT scaling straight into a QImage at any of the eight
// reduced sizes M/8, a JPEG written with its colour profile as it came from the photo, and a
// PNG given the photo's profile as it is (Qt would only write a profile it can parse).

#include "images/PreviewStop.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace ThumbnailCodec {

// The frame of a JPEG as libjpeg reads it (up to the first scan).
struct JpegHeader {
    bool Read = false;
    int Width = 0;
    int Height = 0;
    int Components = 0;
    bool MultiScan = false;  // progressive, or components in scans of their own
    bool Plain = false;      // YCbCr, RGB or grey: the colour spaces the scaled decode writes directly
    QString Reason;          // libjpeg's message when the header could not be read
};
JpegHeader ReadJpegHeader(const QByteArray& jpeg);

// The smallest M of M/8 (1 to 8) at which libjpeg gives width × height as at least atLeast in
// both directions; 8 when even the whole size is smaller.
int ScaleEighths(int width, int height, QSize atLeast);
// The same, taken up from 3/8 to 4/8: libjpeg-turbo's reduced inverse DCTs of 2/8 and 4/8 (and
// the whole one) run in SIMD, the one of 3/8 in plain C, so that 4/8 decodes faster for all its
// larger picture. For pictures brought down afterwards anyway (the web copies).
int QuickScaleEighths(int width, int height, QSize atLeast);

// A decoded picture of this many bytes would be over the allocation limit of Qt's image readers
// (when one is set): it is refused as Qt's own readers refuse it.
bool OverAllocationLimit(qint64 bytes);

struct Decoded {
    QImage Picture;   // RGB32 or Grayscale8, as stored (no orientation applied)
    bool Stopped = false;
    QString Reason;   // why there is no picture
};
// Decodes a JPEG in one scan (Plain, not MultiScan) at scale M/8 = ScaleEighths(atLeast), or
// with quick QuickScaleEighths(atLeast).
// A file cut short gives no picture. stop is asked every
// few rows. The output over Qt's allocation limit is refused before anything is decoded.
// With reduceTo, a picture in colour that AreaReducer can bring from that scale to reduceTo is
// brought down row by row as it is decoded and given at reduceTo: the decode's whole picture is
// never held. Any other picture is given at the decode's scale, as without it.
Decoded DecodeJpegScaled(const QByteArray& jpeg, QSize atLeast, const PreviewStop& stop = {}, bool quick = false,
                         QSize reduceTo = QSize());

// The picture (RGB32 or Grayscale8) as a baseline JPEG of quality, 4:2:0, with optimised
// Huffman tables (or, without optimise, the standard ones: the encode takes less than half the
// time for a file about 1.5 % larger) and, when icc is not empty, icc as its colour profile.
// Empty on failure.
QByteArray EncodeJpeg(const QImage& picture, int quality, const QByteArray& icc, bool optimise = true);

// The picture as a PNG, with icc (when not empty) as its colour profile in an iCCP chunk.
QByteArray EncodePng(QImage picture, const QByteArray& icc);

// The colour space an ICC profile's header names: "RGB ", "GRAY", "CMYK"...; empty when the
// bytes are too short to be a profile.
QByteArray IccColourSpace(const QByteArray& icc);

// The file ends as every JPEG (FF D9) or every PNG (its IEND chunk) ends: a thumbnail whose
// writing was cut short does not.
bool EndsComplete(const QByteArray& tail, bool png);

}  // namespace ThumbnailCodec
