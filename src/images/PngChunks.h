#pragma once
// A walk over the chunk headers of a PNG before it is given to the decoder. libpng allocates
// what a chunk's length field claims before it reads the chunk, and Qt's reader lets it go on
// past libpng's own limit: a file of a few dozen bytes can claim a text chunk of 2 GB. The walk
// reads eight bytes per chunk and nothing of their data.

#include "images/PreviewStop.h"

#include <QtGlobal>

class QIODevice;

enum class PngChunkCheck {
    Fits,     // every chunk lies within the file and within the limits below
    Refused,  // a chunk claims more than the file holds, or more than the limits allow
    Stopped,  // stop said true during the walk
};

// The most that one chunk other than picture data (IDAT) may hold: libpng's own default limit
// for a chunk it keeps in memory. Text, colour profiles and the like stay far below it.
inline constexpr qint64 PngAncillaryChunkMax = 8'000'000;
// The most that all chunks other than picture data may hold together.
inline constexpr qint64 PngAncillaryTotalMax = 32 * 1024 * 1024;

// Checks the chunks of the PNG stream whose signature starts at byte begin of device and that
// ends at byte end (the end of the file, or of the icon entry that holds it): each chunk's data
// must lie within the stream, and the limits above hold. Stops at IEND; a stream that ends
// without one between two chunks fits (the decoder sees a short file). The signature itself is
// not checked.
PngChunkCheck CheckPngChunks(QIODevice& device, qint64 begin, qint64 end, const PreviewStop& stop = {});

// Checks every PNG that an icon or cursor file (ICO, CUR) holds, as CheckPngChunks does, each
// within its entry (or up to the end of the file). Fits for a file that holds no PNG.
PngChunkCheck CheckIconPngChunks(QIODevice& device, const PreviewStop& stop = {});
