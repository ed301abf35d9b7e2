/*
 * Walks a JPEG's marker segments up to the first scan header. A frame header on the way gives the
 * size, the sampling of each component and whether the picture is progressive; the scan header
 * then decides between 0 and a sum over those components. A file that ends early or breaks the
 * marker structure gives 0 too.
 */
#include "images/JpegScanBuffer.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <vector>

qint64 JpegScanBufferBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    auto byte = [&file]() -> int {
        char c = 0;
        return file.getChar(&c) ? static_cast<unsigned char>(c) : -1;
    };
    if (byte() != 0xFF || byte() != 0xD8)
        return 0;

    struct Component {
        int h = 1;
        int v = 1;
    };
    std::vector<Component> components;
    bool progressive = false;
    qint64 width = 0;
    qint64 height = 0;
    for (;;) {
        int c = byte();
        if (c != 0xFF)
            return 0;
        // Extra 0xFF fill bytes may stand before a marker's code.
        while (c == 0xFF)
            c = byte();
        if (c < 0)
            return 0;
        const int marker = c;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;  // no length
        const int hi = byte();
        const int lo = byte();
        if (hi < 0 || lo < 0 || hi * 256 + lo < 2)
            return 0;
        // The stored length counts its own two bytes. The next position is fixed before a branch
        // reads on, so the seek below doesn't depend on how much was read.
        const int length = hi * 256 + lo - 2;
        const qint64 next = file.pos() + length;
        // C4, C8 and CC lie in this range but start no frame; C4 holds Huffman tables.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            const QByteArray f = file.read(length);
            if (f.size() < 6)
                return 0;
            const auto at = [&f](int i) { return static_cast<unsigned char>(f[i]); };
            height = at(1) * 256 + at(2);
            width = at(3) * 256 + at(4);
            const int count = at(5);
            if (f.size() < 6 + 3 * count)
                return 0;
            components.clear();
            for (int i = 0; i < count; ++i) {
                const int sampling = at(6 + 3 * i + 1);
                // 0x21 gives h = 2, v = 1; a 0 is raised to 1 so that the component still counts.
                components.push_back({std::max(1, sampling >> 4), std::max(1, sampling & 15)});
            }
            progressive = (marker & 0x03) == 0x02;  // C2, C6, CA, CE
        } else if (marker == 0xDA) {
            const int scanComponents = byte();
            if (components.empty() || scanComponents < 0)
                return 0;
            if (!progressive && scanComponents >= static_cast<int>(components.size()))
                return 0;
            int hMax = 1, vMax = 1;
            for (const Component& k : components) {
                hMax = std::max(hMax, k.h);
                vMax = std::max(vMax, k.v);
            }
            qint64 bytes = 0;
            for (const Component& k : components) {
                // Rounded up to whole blocks: width 1000 with hMax 2 gives 1007 / 8 = 125 for h =
                // 2 and 507 / 8 = 63 for h = 1.
                const qint64 blocksWide = (width * k.h / hMax + 7) / 8;
                const qint64 blocksHigh = (height * k.v / vMax + 7) / 8;
                bytes += blocksWide * blocksHigh * 64 * 2;
            }
            return bytes;
        } else if (marker == 0xD9) {
            return 0;
        }
        if (!file.seek(next))
            return 0;
    }
}
