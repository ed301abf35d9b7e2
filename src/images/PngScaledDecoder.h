#pragma once
// A PNG decoded straight into the smaller pictures made of it: libpng hands over one row at a
// time and each row is averaged into every picture asked for as it comes, so the photo at its
// full size never exists in memory. The pictures are area averages (every pixel of the photo
// counts by how much of it an output pixel covers), as Qt's smooth downscale of the whole
// decoded picture gives them, with transparent pixels averaged premultiplied.
//
// What the rows become follows what Qt's PNG reader and the thumbnails make of the same file:
// grey of 8 or 16 bits without a transparent colour stays grey (Grayscale8), a PNG with an alpha
// channel or a transparent colour (tRNS) gives ARGB32_Premultiplied, everything else (palette,
// grey of 1, 2 or 4 bits, RGB) RGB32; 16-bit samples are rounded to 8 bits. Each picture carries
// the colour space Qt's reader would give the photo (from its iCCP, sRGB, gAMA and cHRM chunks).
//
// Interlaced PNGs (Adam7) are not decoded here: their rows come in seven passes over the whole
// picture, so that no row is whole before the last one; the caller decodes them in full.

#include "images/PreviewStop.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

namespace PngScaledDecoder {

// The PNG's header chunk (IHDR), read from the bytes without libpng.
struct Header {
    bool Read = false;      // the file starts with the signature and a header chunk of 13 bytes
    int Width = 0;
    int Height = 0;
    int BitDepth = 0;
    int ColourType = 0;     // as the PNG stores it: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    bool Interlaced = false;
};
Header ReadHeader(const QByteArray& png);

// What Decode takes of memory for a PNG of that header making pictures of those sizes: libpng's
// rows (the current and the previous one, and the one handed over, at 8 bytes a pixel at most),
// and for each picture its pixels (4 bytes each) and its sums (three rows of 4 floats a pixel).
// The zlib window and libpng's own state, a few dozen KiB, are left out.
qint64 MemoryNeed(const Header& header, const QList<QSize>& sizes);

struct Decoded {
    QList<QImage> Pictures;  // one for each size asked, in that order; empty on failure
    bool Stopped = false;
    QString Reason;          // why there are no pictures: libpng's message, or ours
};

// Decodes the PNG in bytes (whose chunks have been checked: CheckPngChunks) into pictures of
// sizes, each no larger than the PNG in either direction. An interlaced PNG, a PNG whose data
// ends or is damaged before its last row, or one whose header says more than the picture limit
// gives no pictures and a reason. stop is asked every few rows.
Decoded Decode(const QByteArray& png, const QList<QSize>& sizes, const PreviewStop& stop = {});

}  // namespace PngScaledDecoder
