#include "images/PngScaledDecoder.h"

#include "images/Preview.h"

#include <QColorSpace>
#include <QSysInfo>
#include <QtEndian>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include <png.h>
#include <zlib.h>

namespace PngScaledDecoder {

namespace {

constexpr int RowsBetweenStopChecks = 16;
constexpr qsizetype SignatureBytes = 8;
constexpr qsizetype HeaderEnd = SignatureBytes + 8 + 13 + 4;  // signature, IHDR with its CRC

constexpr bool LittleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;

enum class Layout { Gray, Rgb, Alpha };

// What the rows become, as Qt's reader and the thumbnails' conversions make them (see the
// header): grey only for 8 and 16 bits without a transparent colour.
Layout LayoutOf(int colourType, int bitDepth, bool transparentColour)
{
    if ((colourType & PNG_COLOR_MASK_ALPHA) || transparentColour)
        return Layout::Alpha;
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth >= 8)
        return Layout::Gray;
    return Layout::Rgb;
}

// One picture being made: the rows of the PNG averaged into it as they come. Every pixel of the
// PNG spans outWidth units across and every output pixel inWidth units: an output pixel takes a
// part of the first and of the last pixel it overlaps and the whole of those between (summed as
// integers), each weighed by its share of the output pixel. Downwards a row of the PNG falls
// into one output row or is split between two (never more: nothing is enlarged).
class Scaler {
public:
    Scaler(int inWidth, int inHeight, QSize size, int channels, QImage::Format format)
        : m_inHeight(inHeight), m_outHeight(size.height()), m_channels(channels), m_picture(size, format)
    {
        const int outWidth = size.width();
        m_columns.resize(size_t(outWidth));
        m_whole = float(double(outWidth) / inWidth);
        for (int x = 0; x < outWidth; ++x) {
            const qint64 begin = qint64(x) * inWidth;  // in units
            const qint64 end = begin + inWidth;
            Column& c = m_columns[size_t(x)];
            c.First = int(begin / outWidth);
            c.Last = int((end - 1) / outWidth);
            const qint64 firstEnd = std::min(end, qint64(c.First + 1) * outWidth);
            c.FirstWeight = float(double(firstEnd - begin) / inWidth);
            c.LastWeight = c.Last > c.First ? float(double(end - qint64(c.Last) * outWidth) / inWidth) : 0.0f;
        }
        const size_t sums = size_t(outWidth) * size_t(channels);
        m_row.assign(sums, 0.0f);
        m_now.assign(sums, 0.0f);
        m_next.assign(sums, 0.0f);
    }

    bool Allocated() const { return !m_picture.isNull(); }

    // Adds the next row of the PNG (channels bytes a pixel).
    void Add(const unsigned char* row)
    {
        if (m_channels == 4)
            Across<4>(row);
        else
            Across<1>(row);

        const qint64 begin = qint64(m_inRow) * m_outHeight;
        const qint64 end = begin + m_outHeight;
        const qint64 border = qint64(m_outRow + 1) * m_inHeight;
        const float first = float(double(std::min(end, border) - begin) / m_inHeight);
        const float second = float(double(std::max<qint64>(0, end - border)) / m_inHeight);
        const size_t width = m_now.size();
        for (size_t i = 0; i < width; ++i)
            m_now[i] += m_row[i] * first;
        if (second > 0) {
            for (size_t i = 0; i < width; ++i)
                m_next[i] += m_row[i] * second;
        }
        ++m_inRow;
        if (end >= border && m_outRow < m_outHeight) {
            Emit();
            m_now.swap(m_next);
            std::fill(m_next.begin(), m_next.end(), 0.0f);
            ++m_outRow;
        }
    }

    QImage Take() { return std::move(m_picture); }

private:
    struct Column {
        int First = 0;  // the first and the last pixel of the PNG the output pixel overlaps
        int Last = 0;
        float FirstWeight = 0;  // their shares of the output pixel (the last's 0 when it is the first)
        float LastWeight = 0;
    };

    template <int Channels>
    void Across(const unsigned char* row)
    {
        float* out = m_row.data();
        for (const Column& c : m_columns) {
            const unsigned char* first = row + size_t(c.First) * Channels;
            const unsigned char* last = row + size_t(c.Last) * Channels;
            // Sums kept in registers, one a channel.
            quint32 s0 = 0, s1 = 0, s2 = 0, s3 = 0;
            for (const unsigned char* p = first + Channels; p < last; p += Channels) {
                s0 += p[0];
                if constexpr (Channels == 4) {
                    s1 += p[1];
                    s2 += p[2];
                    s3 += p[3];
                }
            }
            const quint32 between[4] = {s0, s1, s2, s3};
            for (int k = 0; k < Channels; ++k)
                out[k] = first[k] * c.FirstWeight + float(between[k]) * m_whole + last[k] * c.LastWeight;
            out += Channels;
        }
    }

    void Emit()
    {
        unsigned char* line = m_picture.scanLine(m_outRow);
        const size_t values = size_t(m_picture.width()) * size_t(m_channels);
        for (size_t i = 0; i < values; ++i)
            line[i] = static_cast<unsigned char>(std::clamp(int(m_now[i] + 0.5f), 0, 255));
        if (m_picture.format() == QImage::Format_RGB32) {
            auto* pixels = reinterpret_cast<QRgb*>(line);
            for (int x = 0; x < m_picture.width(); ++x)
                pixels[x] |= 0xff000000u;
        }
    }

    const int m_inHeight;
    const int m_outHeight;
    const int m_channels;
    QImage m_picture;
    std::vector<Column> m_columns;
    float m_whole = 0;  // the share of the output pixel of one whole pixel of the PNG
    std::vector<float> m_row;
    std::vector<float> m_now;
    std::vector<float> m_next;
    int m_inRow = 0;
    int m_outRow = 0;
};

// libpng leaves its errors by longjmp to the setjmp in Run; no object with a destructor lives
// in the frames between the two, everything is kept in here.
struct State {
    std::jmp_buf jump{};
    char message[200] = {};
    const QByteArray* png = nullptr;
    qsizetype position = 0;
    bool atEnd = false;  // reading what follows the picture data
    png_structp reader = nullptr;
    png_infop info = nullptr;
    std::vector<std::unique_ptr<Scaler>> scalers;
    std::vector<unsigned char> row;
    Decoded out;
};

[[noreturn]] void OnError(png_structp reader, png_const_charp message)
{
    auto* state = static_cast<State*>(png_get_error_ptr(reader));
    std::strncpy(state->message, message ? message : "libpng failed", sizeof state->message - 1);
    std::longjmp(state->jump, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp reader, png_bytep data, size_t length)
{
    auto* state = static_cast<State*>(png_get_io_ptr(reader));
    const qsizetype left = state->png->size() - state->position;
    // Some writers leave out the CRC of the end chunk; Qt's reader reads those files, and so
    // does this.
    if (state->atEnd && left < 4 && length == 4) {
        static const unsigned char endCrc[4] = {0xae, 0x42, 0x60, 0x82};
        std::memcpy(data, endCrc, 4);
        state->position = state->png->size();
        return;
    }
    if (qsizetype(length) > left)
        png_error(reader, "the file ends before its picture does");
    std::memcpy(data, state->png->constData() + state->position, length);
    state->position += qsizetype(length);
}

void Run(State& s, const QList<QSize>& sizes, const PreviewStop& stop)
{
    if (setjmp(s.jump)) {
        s.out.Pictures.clear();
        s.out.Reason = QString::fromLatin1(s.message);
        return;
    }
    png_structp reader = s.reader;
    png_infop info = s.info;
    png_set_read_fn(reader, &s, OnRead);
#if defined(PNG_SET_OPTION_SUPPORTED) && defined(PNG_MAXIMUM_INFLATE_WINDOW)
    // As Qt's reader: files written with a zlib window smaller than their header says decode.
    png_set_option(reader, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
#endif
    png_read_info(reader, info);
    const int width = int(png_get_image_width(reader, info));
    const int height = int(png_get_image_height(reader, info));
    const int colourType = png_get_color_type(reader, info);
    const int bitDepth = png_get_bit_depth(reader, info);
    if (png_get_interlace_type(reader, info) != PNG_INTERLACE_NONE) {
        s.out.Reason = QStringLiteral("an interlaced PNG is decoded in full");
        return;
    }
    if (ClaimsTooManyPixels(width, height)) {
        s.out.Reason = QStringLiteral("the picture has more than %1 pixels").arg(PreviewMaxPixels);
        return;
    }
    const bool transparentColour = png_get_valid(reader, info, PNG_INFO_tRNS) != 0;
    const Layout layout = LayoutOf(colourType, bitDepth, transparentColour);

    png_set_expand(reader);  // palette to RGB, grey below 8 bits to 8, a transparent colour to alpha
    if (bitDepth == 16)
        png_set_scale_16(reader);
    if (layout != Layout::Gray && !(colourType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(reader);
    if (layout != Layout::Gray) {
        // The bytes of a QImage pixel (0xAARRGGBB as a word) in memory.
        if (LittleEndian)
            png_set_bgr(reader);
        if (layout == Layout::Rgb)
            png_set_filler(reader, 0xff, LittleEndian ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
        else if (!LittleEndian)
            png_set_swap_alpha(reader);
    }
    png_read_update_info(reader, info);
    const int channels = layout == Layout::Gray ? 1 : 4;
    if (png_get_rowbytes(reader, info) != size_t(width) * size_t(channels)) {
        s.out.Reason = QStringLiteral("the PNG's rows are not in the layout asked for");
        return;
    }

    const QImage::Format format = layout == Layout::Gray    ? QImage::Format_Grayscale8
                                  : layout == Layout::Alpha ? QImage::Format_ARGB32_Premultiplied
                                                            : QImage::Format_RGB32;
    for (const QSize size : sizes) {
        if (size.isEmpty() || size.width() > width || size.height() > height) {
            s.out.Reason = QStringLiteral("a picture larger than the PNG was asked for");
            return;
        }
        s.scalers.push_back(std::make_unique<Scaler>(width, height, size, channels, format));
        if (!s.scalers.back()->Allocated()) {
            s.out.Reason = QStringLiteral("not enough memory for the picture");
            return;
        }
    }
    s.row.resize(size_t(width) * size_t(channels));
    for (int y = 0; y < height; ++y) {
        if (y % RowsBetweenStopChecks == 0 && stop && stop()) {
            s.out.Stopped = true;
            s.out.Reason = QStringLiteral("stopped");
            return;
        }
        png_read_row(reader, s.row.data(), nullptr);
        if (layout == Layout::Alpha) {
            auto* pixels = reinterpret_cast<QRgb*>(s.row.data());
            for (int x = 0; x < width; ++x)
                pixels[x] = qPremultiply(pixels[x]);
        }
        for (const auto& scaler : s.scalers)
            scaler->Add(s.row.data());
    }
    // What follows the picture data is read as Qt's reader reads it: a file cut short in its
    // last chunks fails as it fails there.
    s.atEnd = true;
    png_read_end(reader, nullptr);
    for (const auto& scaler : s.scalers)
        s.out.Pictures.append(scaler->Take());
}

struct ChunkAt {
    qsizetype Offset = 0;
    qsizetype Bytes = 0;  // length, type, data and CRC
    QByteArray Type;
};

// The chunks before the first picture data chunk, up to where the bytes end.
std::vector<ChunkAt> ChunksBeforePictureData(const QByteArray& png)
{
    std::vector<ChunkAt> chunks;
    qsizetype pos = SignatureBytes;
    while (png.size() - pos >= 12) {
        const qint64 length = qFromBigEndian<quint32>(png.constData() + pos);
        const QByteArray type = png.mid(pos + 4, 4);
        if (type == "IDAT" || type == "IEND" || length > png.size() - pos - 12)
            break;
        chunks.push_back({pos, qsizetype(length) + 12, type});
        pos += qsizetype(length) + 12;
    }
    return chunks;
}

QByteArray Chunk(const char* type, const QByteArray& data)
{
    QByteArray typed = QByteArray(type, 4) + data;
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    chunk += typed;
    QByteArray crc(4, '\0');
    qToBigEndian(quint32(::crc32(0, reinterpret_cast<const unsigned char*>(typed.constData()), uInt(typed.size()))),
                 crc.data());
    return chunk + crc;
}

// The colour space Qt's reader gives the PNG: Qt's own reader run over a PNG of one pixel that
// has the photo's header, palette and colour chunks, so that what it makes of iCCP, sRGB, gAMA
// and cHRM (and of a profile it cannot parse) is exactly what it made of the photo.
QColorSpace QtColourSpace(const QByteArray& png, const Header& header)
{
    static const QList<QByteArray> colourChunks = {"iCCP", "sRGB", "gAMA", "cHRM"};
    const std::vector<ChunkAt> chunks = ChunksBeforePictureData(png);
    const bool any = std::any_of(chunks.begin(), chunks.end(),
                                 [](const ChunkAt& c) { return colourChunks.contains(c.Type); });
    if (!any)
        return QColorSpace();
    QByteArray ihdr(13, '\0');
    qToBigEndian(quint32(1), ihdr.data());
    qToBigEndian(quint32(1), ihdr.data() + 4);
    ihdr[8] = char(header.BitDepth);
    ihdr[9] = char(header.ColourType);
    QByteArray one = png.left(SignatureBytes) + Chunk("IHDR", ihdr);
    for (const ChunkAt& c : chunks) {
        if (c.Type == "PLTE" || c.Type == "tRNS" || colourChunks.contains(c.Type))
            one += png.mid(c.Offset, c.Bytes);
    }
    const int channels = header.ColourType == 2 ? 3 : header.ColourType == 4 ? 2 : header.ColourType == 6 ? 4 : 1;
    const QByteArray pixel(1 + (channels * header.BitDepth + 7) / 8, '\0');  // filter byte, then one pixel
    one += Chunk("IDAT", qCompress(pixel).mid(4));
    one += Chunk("IEND", QByteArray());
    return QImage::fromData(one, "png").colorSpace();
}

}  // namespace

Header ReadHeader(const QByteArray& png)
{
    Header header;
    static const QByteArray signature("\x89PNG\r\n\x1A\n", 8);
    if (png.size() < HeaderEnd || !png.startsWith(signature) || qFromBigEndian<quint32>(png.constData() + 8) != 13
        || png.mid(12, 4) != "IHDR")
        return header;
    const char* data = png.constData() + 16;
    header.Read = true;
    header.Width = int(std::min<quint32>(qFromBigEndian<quint32>(data), 0x7FFFFFFF));
    header.Height = int(std::min<quint32>(qFromBigEndian<quint32>(data + 4), 0x7FFFFFFF));
    header.BitDepth = quint8(data[8]);
    header.ColourType = quint8(data[9]);
    header.Interlaced = data[12] != 0;
    return header;
}

qint64 MemoryNeed(const Header& header, const QList<QSize>& sizes)
{
    if (!header.Read || header.Width <= 0 || header.Height <= 0)
        return 0;
    qint64 need = qint64(header.Width) * 8 * 3;
    for (const QSize size : sizes) {
        if (!size.isEmpty())
            need += qint64(size.width()) * size.height() * 4 + qint64(size.width() + 1) * 4 * 4 * 3;
    }
    return need;
}

Decoded Decode(const QByteArray& png, const QList<QSize>& sizes, const PreviewStop& stop)
{
    const Header header = ReadHeader(png);
    if (!header.Read) {
        Decoded failed;
        failed.Reason = QStringLiteral("not a PNG");
        return failed;
    }
    const auto s = std::make_unique<State>();
    s->png = &png;
    s->reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, s.get(), OnError, OnWarning);
    if (s->reader)
        s->info = png_create_info_struct(s->reader);
    if (!s->reader || !s->info) {
        png_destroy_read_struct(s->reader ? &s->reader : nullptr, nullptr, nullptr);
        Decoded failed;
        failed.Reason = QStringLiteral("not enough memory for the PNG decoder");
        return failed;
    }
    Run(*s, sizes, stop);
    png_destroy_read_struct(&s->reader, &s->info, nullptr);
    if (!s->out.Pictures.isEmpty()) {
        const QColorSpace space = QtColourSpace(png, header);
        if (space.isValid()) {
            for (QImage& picture : s->out.Pictures)
                picture.setColorSpace(space);
        }
    }
    return std::move(s->out);
}

}  // namespace PngScaledDecoder
