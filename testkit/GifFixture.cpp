/*
 * Encodes an image as a single-frame GIF in memory: header, colour table, image descriptor, then
 * the pixels as LZW codes cut into sub-blocks. Each pixel is sent as its own palette index, so
 * nothing is compressed.
 */
#include "GifFixture.h"

#include <QList>

namespace GifFixture {

QByteArray GifBytes(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QByteArray out("GIF89a");
    auto put16 = [&out](int v) {
        out.append(char(v & 0xff));
        out.append(char((v >> 8) & 0xff));
    };
    put16(image.width());
    put16(image.height());
    out.append(char(0xF7));  // global table of 256 entries
    out.append(char(0));
    out.append(char(0));
    const QList<QRgb> table = image.colorTable();
    for (int i = 0; i < 256; ++i) {
        // The header promises 256 entries, so a shorter palette is filled up with black.
        const QRgb c = i < table.size() ? table[i] : 0;
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    out.append(char(0x2C));
    put16(0);
    put16(0);
    put16(image.width());
    put16(image.height());
    out.append(char(0));
    out.append(char(8));  // minimum code size

    QByteArray data;
    quint32 bits = 0;
    int count = 0;
    // Codes are packed lowest bit first. The clear code 256 emits byte 0 and leaves one bit set; a
    // following pixel 5 then emits 11 (5 * 2 + 1).
    auto code = [&](int c) {
        bits |= quint32(c) << count;
        count += 9;
        while (count >= 8) {
            data.append(char(bits & 0xff));
            bits >>= 8;
            count -= 8;
        }
    };
    const int clear = 256;
    const int end = 257;
    int sinceClear = 0;
    code(clear);
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            // A decoder adds entries from 258 on, one per code after the first: 254 codes fill up
            // to 510, just short of needing 10 bits.
            if (sinceClear == 254) {
                code(clear);
                sinceClear = 0;
            }
            code(line[x]);
            ++sinceClear;
        }
    }
    code(end);
    if (count > 0)
        data.append(char(bits & 0xff));
    // A sub-block's length must fit in one byte: 600 bytes go out as 255, 255 and 90.
    for (qsizetype i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    out.append(char(0));
    out.append(char(0x3B));
    return out;
}

}  // namespace GifFixture
