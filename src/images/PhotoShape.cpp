#include "images/PhotoShape.h"

#include "core/Parallel.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace PhotoShape {

namespace {

// What one read of the file takes: the headers of nearly every photo up to their frame, and
// the whole of a small one. Skipping a larger block (an Exif thumbnail, a colour profile)
// moves the window with one more read.
constexpr qint64 WindowBytes = 16 * 1024;
// An eXIf chunk is read whole for its checksum; one larger than this holds no photo's Exif
// and is passed over.
constexpr quint32 MaxPngExifBytes = 1024 * 1024;

// The device seen through a window of it: At gives count bytes at an offset, reading anew only
// when they lie outside what the window holds. Never holds more than WindowBytes (or count).
class Source {
public:
    explicit Source(QIODevice& device) : m_device(device) {}

    // count (at most WindowBytes) bytes at offset, valid until the next call; null when the
    // device ends before them.
    const uchar* At(qint64 offset, qint64 count)
    {
        if (offset < 0 || count < 0 || count > WindowBytes)
            return nullptr;
        if (offset >= m_start && offset + count <= m_start + m_held)
            return Data() + (offset - m_start);
        if (m_end >= 0 && offset + count > m_end)
            return nullptr;
        if (m_window.isEmpty())
            m_window.resize(WindowBytes);
        m_start = offset;
        m_held = 0;
        if (!m_device.seek(offset)) {
            m_end = offset;
            return nullptr;
        }
        while (m_held < WindowBytes) {
            const qint64 n = m_device.read(m_window.data() + m_held, WindowBytes - m_held);
            if (n <= 0) {
                m_end = m_start + m_held;
                break;
            }
            m_held += n;
        }
        return m_held >= count ? Data() : nullptr;
    }

private:
    const uchar* Data() const { return reinterpret_cast<const uchar*>(m_window.constData()); }

    QIODevice& m_device;
    QByteArray m_window;
    qint64 m_start = 0;
    qint64 m_held = 0;
    qint64 m_end = -1;  // where the device ends, once a read has met it
};

quint16 Be16(const uchar* p)
{
    return quint16((p[0] << 8) | p[1]);
}

quint32 Be32(const uchar* p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint16 Le16(const uchar* p)
{
    return quint16(p[0] | (p[1] << 8));
}

quint32 Le32(const uchar* p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

quint16 U16(const uchar* p, bool bigEndian)
{
    return bigEndian ? Be16(p) : Le16(p);
}

quint32 U32(const uchar* p, bool bigEndian)
{
    return bigEndian ? Be32(p) : Le32(p);
}

// The orientation entry of the first directory of the TIFF structure (Exif) of size bytes at
// start, as browsers read it: the first entry of tag 0x0112 that is one SHORT (an entry of that
// tag of another type is passed over); a value outside 1 to 8 counts as 1. Nothing when the
// structure is no TIFF or that directory has no such entry; the later directories (the Exif
// thumbnail's) are not looked at.
std::optional<int> TiffOrientation(Source& in, qint64 start, qint64 size)
{
    if (size < 8)
        return std::nullopt;
    const uchar* head = in.At(start, 8);
    if (head == nullptr)
        return std::nullopt;
    bool big = false;
    if (head[0] == 'M' && head[1] == 'M')
        big = true;
    else if (!(head[0] == 'I' && head[1] == 'I'))
        return std::nullopt;
    if (U16(head + 2, big) != 42)
        return std::nullopt;
    const qint64 directory = U32(head + 4, big);
    if (directory + 2 > size)
        return std::nullopt;
    const uchar* countBytes = in.At(start + directory, 2);
    if (countBytes == nullptr)
        return std::nullopt;
    const int entries = U16(countBytes, big);
    for (int i = 0; i < entries; ++i) {
        const qint64 entry = directory + 2 + 12 * qint64(i);
        if (entry + 12 > size)
            break;
        const uchar* e = in.At(start + entry, 12);
        if (e == nullptr)
            break;
        if (U16(e, big) == 0x0112 && U16(e + 2, big) == 3 && U32(e + 4, big) == 1) {
            const int value = U16(e + 8, big);
            return value >= 1 && value <= 8 ? value : 1;
        }
    }
    return std::nullopt;
}

// ---- JPEG ----

bool IsSupportedFrame(int marker)
{
    // Baseline, extended, progressive, and the arithmetic-coded sequential and progressive
    // frames: what libjpeg decodes. Lossless and hierarchical frames it refuses.
    return marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA;
}

bool IsRefusedFrame(int marker)
{
    return marker == 0xC3 || (marker >= 0xC5 && marker <= 0xC8) || (marker >= 0xCB && marker <= 0xCF && marker != 0xCC);
}

// The frame header's size after its length word, checked as libjpeg checks it before the first
// scan: 8-bit samples, sides of 1 to 65,500, 1 to 10 components sampled 1 to 4 times.
std::optional<QSize> FrameSize(Source& in, qint64 at, int length)
{
    if (length < 8)
        return std::nullopt;
    const uchar* f = in.At(at, 6);
    if (f == nullptr)
        return std::nullopt;
    const int precision = f[0];
    const int height = Be16(f + 1);
    const int width = Be16(f + 3);
    const int components = f[5];
    if (precision != 8 || width <= 0 || height <= 0 || width > 65500 || height > 65500 || components <= 0 ||
        components > 10 || length - 8 != 3 * components)
        return std::nullopt;
    const uchar* c = in.At(at + 6, 3 * components);
    if (c == nullptr)
        return std::nullopt;
    for (int i = 0; i < components; ++i) {
        const int h = c[3 * i + 1] >> 4;
        const int v = c[3 * i + 1] & 0x0F;
        if (h < 1 || h > 4 || v < 1 || v > 4)
            return std::nullopt;
    }
    return QSize(width, height);
}

std::optional<Header> ReadJpeg(Source& in)
{
    std::optional<QSize> size;
    bool exifSeen = false;
    int orientation = 1;
    const auto ended = [&]() -> std::optional<Header> {
        // A file cut short after its frame header still says its size.
        if (!size)
            return std::nullopt;
        return Header{*size, orientation};
    };
    qint64 pos = 2;  // after SOI
    for (;;) {
        // The next marker: bytes before an FF, fill bytes FF, and FF 00 are passed over.
        int marker = 0;
        while (marker == 0) {
            const uchar* b = in.At(pos++, 1);
            if (b == nullptr)
                return ended();
            if (*b != 0xFF)
                continue;
            do {
                b = in.At(pos++, 1);
                if (b == nullptr)
                    return ended();
            } while (*b == 0xFF);
            marker = *b;
        }
        if (marker == 0xDA)  // the first scan: the header is complete
            return size ? ended() : std::nullopt;
        if (marker == 0xD9 || marker == 0xD8)  // the end before any scan, or a second start
            return std::nullopt;
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)  // no length
            continue;
        if (IsRefusedFrame(marker))
            return std::nullopt;
        const bool known = IsSupportedFrame(marker) || marker == 0xC4 || marker == 0xCC || marker == 0xDB ||
                           marker == 0xDC || marker == 0xDD || (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
        if (!known)
            return std::nullopt;
        const uchar* l = in.At(pos, 2);
        if (l == nullptr)
            return ended();
        const int length = Be16(l);
        if (length < 2) {
            // libjpeg takes an application block, a comment or a line count of a length below
            // its own two bytes as empty; the tables and the frame header it refuses.
            if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE || marker == 0xDC) {
                pos += 2;
                continue;
            }
            return std::nullopt;
        }
        if (IsSupportedFrame(marker)) {
            if (size)  // a second frame
                return std::nullopt;
            size = FrameSize(in, pos + 2, length);
            if (!size)
                return std::nullopt;
        } else if (marker == 0xE1 && !exifSeen && length >= 2 + 6) {
            // Only the first Exif block is read, whatever it holds.
            const uchar* id = in.At(pos + 2, 6);
            if (id != nullptr && std::memcmp(id, "Exif\0\0", 6) == 0) {
                exifSeen = true;
                orientation = TiffOrientation(in, pos + 8, length - 8).value_or(1);
            }
        }
        pos += length;
    }
}

// ---- PNG ----

constexpr std::array<quint32, 256> CrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

quint32 CrcUpdate(quint32 crc, const uchar* p, qint64 n)
{
    static constexpr std::array<quint32, 256> table = CrcTable();
    for (qint64 i = 0; i < n; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// The checksum of count bytes at offset, read a window at a time.
std::optional<quint32> CrcOf(Source& in, qint64 offset, qint64 count)
{
    quint32 crc = 0xFFFFFFFFu;
    while (count > 0) {
        const qint64 n = std::min(count, WindowBytes);
        const uchar* p = in.At(offset, n);
        if (p == nullptr)
            return std::nullopt;
        crc = CrcUpdate(crc, p, n);
        offset += n;
        count -= n;
    }
    return crc ^ 0xFFFFFFFFu;
}

bool ValidPngDepth(int colourType, int depth)
{
    switch (colourType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
    }
}

bool IsChunkType(const uchar* t)
{
    for (int i = 0; i < 4; ++i) {
        if (!((t[i] >= 'A' && t[i] <= 'Z') || (t[i] >= 'a' && t[i] <= 'z')))
            return false;
    }
    return true;
}

std::optional<Header> ReadPng(Source& in)
{
    // The IHDR chunk comes first, whole and with its checksum, as libpng requires.
    const uchar* ihdr = in.At(8, 25);
    if (ihdr == nullptr || Be32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0 ||
        CrcUpdate(0xFFFFFFFFu, ihdr + 4, 17) != (Be32(ihdr + 21) ^ 0xFFFFFFFFu))
        return std::nullopt;
    const quint32 width = Be32(ihdr + 8);
    const quint32 height = Be32(ihdr + 12);
    if (width == 0 || height == 0 || width > quint32(INT_MAX) || height > quint32(INT_MAX) ||
        !ValidPngDepth(ihdr[17], ihdr[16]) || ihdr[18] != 0 || ihdr[19] != 0 || ihdr[20] > 1)
        return std::nullopt;
    Header header{QSize(int(width), int(height)), 1};

    // The chunks before the picture data, for the first eXIf that libpng takes (its checksum
    // holding, its byte order one of the two): browsers apply its orientation.
    bool exifTaken = false;
    qint64 pos = 8 + 25;
    for (;;) {
        const uchar* c = in.At(pos, 8);
        if (c == nullptr)
            return header;  // cut short before the picture data
        const quint32 length = Be32(c);
        if (length > quint32(INT_MAX) || !IsChunkType(c + 4))
            return std::nullopt;
        if (std::memcmp(c + 4, "IDAT", 4) == 0)
            return header;
        if (std::memcmp(c + 4, "IEND", 4) == 0 || std::memcmp(c + 4, "IHDR", 4) == 0)
            return std::nullopt;
        if (!exifTaken && std::memcmp(c + 4, "eXIf", 4) == 0 && length >= 2 && length <= MaxPngExifBytes) {
            const uchar* order = in.At(pos + 8, 2);
            const std::optional<quint32> crc = CrcOf(in, pos + 4, 4 + qint64(length));
            const uchar* stored = in.At(pos + 8 + length, 4);
            if (order != nullptr && (order[0] == 'M' || order[0] == 'I') && order[1] == order[0] && crc && stored &&
                *crc == Be32(stored)) {
                exifTaken = true;
                header.Orientation = TiffOrientation(in, pos + 8, length).value_or(1);
            }
        }
        pos += 12 + qint64(length);
    }
}

// ---- GIF ----

std::optional<Header> ReadGif(Source& in)
{
    const uchar* screen = in.At(6, 7);
    if (screen == nullptr)
        return std::nullopt;
    const int screenWidth = Le16(screen);
    const int screenHeight = Le16(screen + 2);
    const auto onlyScreen = [&]() -> std::optional<Header> {
        if (screenWidth == 0 || screenHeight == 0)
            return std::nullopt;
        return Header{QSize(screenWidth, screenHeight), 1};
    };
    qint64 pos = 13;
    if (screen[4] & 0x80)
        pos += 3LL << ((screen[4] & 0x07) + 1);
    for (;;) {
        const uchar* block = in.At(pos, 1);
        if (block == nullptr)
            return onlyScreen();  // cut short before the first frame
        if (*block == 0x2C) {
            // The first frame: the picture is the logical screen, grown to the frame's bounds
            // where the frame goes past it.
            const uchar* d = in.At(pos + 1, 8);
            if (d == nullptr)
                return onlyScreen();
            const int width = std::max(screenWidth, Le16(d) + Le16(d + 4));
            const int height = std::max(screenHeight, Le16(d + 2) + Le16(d + 6));
            if (width == 0 || height == 0)
                return std::nullopt;
            return Header{QSize(width, height), 1};
        }
        if (*block != 0x21)  // the trailer before any frame, or no block at all
            return std::nullopt;
        pos += 2;  // the introducer and the label, then the data blocks up to an empty one
        for (;;) {
            const uchar* n = in.At(pos, 1);
            if (n == nullptr)
                return onlyScreen();
            pos += 1 + *n;
            if (*n == 0)
                break;
        }
    }
}

// ---- BMP ----

std::optional<Header> ReadBmp(Source& in)
{
    const uchar* h = in.At(14, 4);
    if (h == nullptr)
        return std::nullopt;
    const quint32 headerSize = Le32(h);
    qint64 width = 0;
    qint64 height = 0;
    int planes = 0;
    int bits = 0;
    quint32 compression = 0;
    if (headerSize == 12) {
        const uchar* core = in.At(18, 8);
        if (core == nullptr)
            return std::nullopt;
        width = Le16(core);
        height = Le16(core + 2);
        planes = Le16(core + 4);
        bits = Le16(core + 6);
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124 ||
               (headerSize >= 16 && headerSize <= 64 && headerSize % 4 == 0)) {
        const uchar* info = in.At(18, headerSize >= 20 ? 16 : 12);
        if (info == nullptr)
            return std::nullopt;
        width = qint32(Le32(info));
        height = qint32(Le32(info + 4));
        planes = Le16(info + 8);
        bits = Le16(info + 10);
        compression = headerSize >= 20 ? Le32(info + 12) : 0;
    } else {
        return std::nullopt;
    }
    // Stored bottom row first, or top row first with a negative height.
    height = std::abs(height);
    if (width <= 0 || height <= 0 || height > INT_MAX || planes != 1 ||
        !(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32) || compression > 3)
        return std::nullopt;
    return Header{QSize(int(width), int(height)), 1};
}

// ---- ICO, CUR ----

std::optional<Header> ReadIcon(Source& in)
{
    const uchar* head = in.At(4, 2);
    if (head == nullptr)
        return std::nullopt;
    const int count = Le16(head);
    if (count == 0)
        return std::nullopt;
    // The largest entry, and of those the deepest, is the one shown.
    QSize best;
    int bestBits = -1;
    for (int i = 0; i < count; ++i) {
        const uchar* e = in.At(6 + 16 * qint64(i), 16);
        if (e == nullptr)
            return std::nullopt;
        const QSize size(e[0] == 0 ? 256 : e[0], e[1] == 0 ? 256 : e[1]);
        const int bits = Le16(e + 6);
        const qint64 area = qint64(size.width()) * size.height();
        const qint64 bestArea = best.isValid() ? qint64(best.width()) * best.height() : -1;
        if (area > bestArea || (area == bestArea && bits > bestBits)) {
            best = size;
            bestBits = bits;
        }
    }
    return Header{best, 1};
}

// The file at path opened for reading when it is a regular file: a FIFO or a device at the
// path is not opened in a way that would wait.
bool OpenPhoto(const QString& path, QFile& file)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    return file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle);
#else
    if (!QFileInfo(path).isFile())
        return false;
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
#endif
}

}  // namespace

QSize Header::Shown() const
{
    return Orientation >= 5 ? Stored.transposed() : Stored;
}

std::optional<Header> ReadHeader(QIODevice& device)
{
    if (!device.isOpen() || device.isSequential())
        return std::nullopt;
    Source in(device);
    const uchar* two = in.At(0, 2);
    if (two == nullptr)
        return std::nullopt;
    const uchar* three = in.At(0, 3);
    if (three != nullptr && three[0] == 0xFF && three[1] == 0xD8 && three[2] == 0xFF)
        return ReadJpeg(in);
    const uchar* eight = in.At(0, 8);
    if (eight != nullptr && std::memcmp(eight, "\x89PNG\r\n\x1A\n", 8) == 0)
        return ReadPng(in);
    const uchar* six = in.At(0, 6);
    if (six != nullptr && (std::memcmp(six, "GIF87a", 6) == 0 || std::memcmp(six, "GIF89a", 6) == 0))
        return ReadGif(in);
    const uchar* four = in.At(0, 4);
    if (four != nullptr && four[0] == 0 && four[1] == 0 && (four[2] == 1 || four[2] == 2) && four[3] == 0)
        return ReadIcon(in);
    two = in.At(0, 2);
    if (two[0] == 'B' && two[1] == 'M')
        return ReadBmp(in);
    return std::nullopt;
}

QSize ShownSize(const QString& path)
{
    QFile file;
    if (!OpenPhoto(path, file))
        return QSize();
    const std::optional<Header> header = ReadHeader(file);
    return header ? header->Shown() : QSize();
}

QHash<QString, QSize> ShownSizes(const QStringList& paths, int threads)
{
    QStringList distinct = paths;
    distinct.removeDuplicates();
    std::vector<QSize> sizes(size_t(distinct.size()));
    const int workers = threads > 0 ? threads : std::max(1, QThread::idealThreadCount());
    std::atomic<qsizetype> next{0};
    Parallel::RunOnThreads(workers, distinct.size(), [&] {
        for (qsizetype i = next++; i < distinct.size(); i = next++)
            sizes[size_t(i)] = ShownSize(distinct.at(i));
    });
    QHash<QString, QSize> shapes;
    shapes.reserve(distinct.size());
    for (qsizetype i = 0; i < distinct.size(); ++i) {
        if (sizes[size_t(i)].isValid())
            shapes.insert(distinct.at(i), sizes[size_t(i)]);
    }
    return shapes;
}

}  // namespace PhotoShape
