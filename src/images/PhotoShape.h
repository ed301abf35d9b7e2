#pragma once
// The shape of a photo as a browser shows it, read from the picture's header alone: a page can
// give every photo its real width and height (no layout shift) without decoding anything.
//
// The kind of picture is told by its first bytes, as a browser tells it, not by the file's
// name. What is read:
//   - JPEG: the markers up to the first scan, as libjpeg walks them (stray bytes between
//     markers skipped); the frame header gives the size, the first Exif block (APP1), and in
//     it the first directory alone, the orientation. A file that ends after its frame header
//     still has its size.
//   - PNG: the IHDR chunk (its checksum must hold), then the chunks before the first IDAT for
//     an eXIf chunk, whose orientation browsers apply when it comes before the picture data.
//   - GIF: the logical screen, grown to the bounds of the first frame where that goes past it.
//   - BMP: the information header (a picture stored top row first has a negative height).
//   - ICO and CUR: the largest picture the directory lists, the one a browser shows.
// Only JPEG and PNG carry an orientation; the others are shown as stored.
//
// Never more than a few small reads: the reader holds a window of the file and moves it past
// what it skips, and it allocates nothing from a size that the file claims.

#include <QHash>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

namespace PhotoShape {

// The photo's size in pixels as a browser shows it: its stored size with the Exif orientation
// applied (the four orientations that turn by 90° swap width and height), read from the file's
// header only, never a full decode; an invalid QSize when the file cannot be read as a picture.
QSize ShownSize(const QString& path);

// The same for many photos, on up to threads threads (0: every core); unreadable photos are
// left out of the result.
QHash<QString, QSize> ShownSizes(const QStringList& paths, int threads = 0);

// What a picture's header says.
struct Header {
    QSize Stored;         // as the pixels are stored
    int Orientation = 1;  // the Exif orientation, 1 to 8, that a browser applies
    // Stored, turned as Orientation says.
    QSize Shown() const;
};

// The header of the picture that device (open for reading, not sequential) holds from
// position 0; nothing when it is no picture that a browser shows.
std::optional<Header> ReadHeader(QIODevice& device);

}  // namespace PhotoShape
