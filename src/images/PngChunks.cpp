/*
 * Walks a PNG from chunk header to chunk header by the length fields alone, and refuses it at the
 * first length that overruns the stream or the limits. The icon check runs the same walk on each
 * directory entry that starts with the PNG signature and passes on the first result other than
 * Fits. A failed read ends in Fits or skips the entry. Both move the device's position without
 * restoring it, so a caller must seek before reading on.
 */
#include "images/PngChunks.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::array<char, 8> Signature = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
constexpr qint64 ChunkLengthMax = 0x7FFFFFFF;  // a PNG chunk's length has 31 bits
constexpr int StopCheckEvery = 64;             // chunks between two questions to stop

// Reads exactly n bytes at pos; false at the end of the device or on an error.
bool ReadAt(QIODevice& device, qint64 pos, char* out, qint64 n)
{
    return device.seek(pos) && device.read(out, n) == n;
}

}  // namespace

PngChunkCheck CheckPngChunks(QIODevice& device, qint64 begin, qint64 end, const PreviewStop& stop)
{
    qint64 pos = begin + qint64(Signature.size());
    qint64 ancillary = 0;
    for (int chunk = 1;; ++chunk) {
        if (chunk % StopCheckEvery == 0 && stop && stop())
            return PngChunkCheck::Stopped;
        char header[8];
        // The length check leaves out the CRC, so pos can pass end by up to 4; the signed
        // difference then goes negative and ends the walk here.
        if (end - pos < qint64(sizeof header) || !ReadAt(device, pos, header, sizeof header))
            return PngChunkCheck::Fits;
        const qint64 length = qFromBigEndian<quint32>(header);
        if (length > ChunkLengthMax || length > end - pos - qint64(sizeof header))
            return PngChunkCheck::Refused;
        const bool pictureData = std::memcmp(header + 4, "IDAT", 4) == 0;
        if (!pictureData) {
            // Four chunks of 7,000,000 bytes pass; a fifth makes 35,000,000, over the total of
            // 33,554,432.
            ancillary += length;
            if (length > PngAncillaryChunkMax || ancillary > PngAncillaryTotalMax)
                return PngChunkCheck::Refused;
        }
        if (std::memcmp(header + 4, "IEND", 4) == 0)
            return PngChunkCheck::Fits;
        pos += qint64(sizeof header) + length + 4;  // header, data, CRC
    }
}

PngChunkCheck CheckIconPngChunks(QIODevice& device, const PreviewStop& stop)
{
    const qint64 fileSize = device.size();
    char directory[6];
    if (!ReadAt(device, 0, directory, sizeof directory))
        return PngChunkCheck::Fits;
    const int count = qFromLittleEndian<quint16>(directory + 4);
    for (int i = 0; i < count; ++i) {
        // The inner walk counts its chunks anew for each entry, so many short PNGs would never ask
        // there.
        if (i % StopCheckEvery == StopCheckEvery - 1 && stop && stop())
            return PngChunkCheck::Stopped;
        char entry[16];
        if (!ReadAt(device, 6 + 16 * qint64(i), entry, sizeof entry))
            break;
        const qint64 bytes = qFromLittleEndian<quint32>(entry + 8);
        const qint64 offset = qFromLittleEndian<quint32>(entry + 12);
        char magic[8];
        // An offset below fileSize keeps the length passed on below positive.
        if (offset >= fileSize || !ReadAt(device, offset, magic, sizeof magic)
            || std::memcmp(magic, Signature.data(), Signature.size()) != 0)
            continue;
        // The icon reader reads an entry's PNG whole, as far as the entry claims and the file goes.
        const PngChunkCheck check = CheckPngChunks(device, offset, offset + std::min(bytes, fileSize - offset), stop);
        if (check != PngChunkCheck::Fits)
            return check;
    }
    return PngChunkCheck::Fits;
}
