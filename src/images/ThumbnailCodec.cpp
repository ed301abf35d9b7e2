/*
 * Turns JPEG bytes into pictures and pictures into JPEG or PNG bytes, all in memory, with libjpeg
 * for JPEG and Qt for PNG. Each public JPEG function puts a state struct on the heap, has Prepare
 * tie its error trap to libjpeg, and passes it to an inner function that calls setjmp and does the
 * work; results are taken from the state once that has returned. A decode picks a reduced scale,
 * then writes rows straight into a picture or feeds them to an AreaReducer. The remaining
 * functions build PNG chunks, choose scales and check sizes, profiles and file ends.
 */
#include "images/ThumbnailCodec.h"

#include "images/AreaReducer.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QSysInfo>
#include <QtEndian>

#include <array>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace ThumbnailCodec {

namespace {

constexpr JDIMENSION RowsBetweenStopChecks = 16;

// libjpeg's pixel layout that is QImage::Format_RGB32 in memory: 0xffRRGGBB as a 32-bit word.
constexpr J_COLOR_SPACE Rgb32Space =
    QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// Errors leave by longjmp to the setjmp of the function that runs libjpeg; no object with a
// destructor lives in a frame between the two, and the results are kept in here.
struct ErrorTrap {
    // libjpeg keeps a pointer to this member, so the trap has to stay at its address for as long
    // as the cinfo is used.
    jpeg_error_mgr errors{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
    bool truncated = false;  // the data ended before the picture did
};

// libjpeg requires that its error handler does not return, and its default one ends the process.
// The message is formatted before the jump because the setjmp branch reads it from the trap.
[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
    auto* trap = static_cast<ErrorTrap*>(cinfo->client_data);
    (*cinfo->err->format_message)(cinfo, trap->message);
    std::longjmp(trap->jump, 1);
}

// Replaces libjpeg's default, which prints messages to stderr.
void NoOutput(j_common_ptr) {}

// Negative levels are warnings, the others trace messages. When the data runs out, libjpeg only
// warns and fills in the missing part, so the decode goes on to its normal end; the flag is how
// Decode learns of it afterwards. Other warnings are ignored.
void EmitMessage(j_common_ptr cinfo, int level)
{
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        static_cast<ErrorTrap*>(cinfo->client_data)->truncated = true;
}

// Has to run before jpeg_create_decompress or jpeg_create_compress, since creating can itself fail
// through the handler. Both clear the struct but keep err and client_data.
void Prepare(ErrorTrap& trap, jpeg_common_struct& common)
{
    common.err = jpeg_std_error(&trap.errors);
    trap.errors.error_exit = ErrorExit;
    trap.errors.output_message = NoOutput;
    trap.errors.emit_message = EmitMessage;
    common.client_data = &trap;
}

// Whatever a decode allocates is owned here and not by locals of Decode: a longjmp skips
// destructors, while this state is destroyed normally by the function that made it.
struct DecodeState {
    ErrorTrap trap;
    jpeg_decompress_struct cinfo{};
    Decoded out;
    std::unique_ptr<JSAMPROW[]> rows;
    // With a picture brought down as it is decoded: the rows of one read, and what sums them.
    std::vector<uchar> batch;
    std::optional<AreaReducer> reducer;
};

// Leaves out CMYK and YCCK among others, which libjpeg does not convert to RGB itself.
bool IsPlain(J_COLOR_SPACE space)
{
    return space == JCS_YCbCr || space == JCS_RGB || space == JCS_GRAYSCALE;
}

void ReadHeader(DecodeState& s, const QByteArray& jpeg, JpegHeader& header)
{
    // setjmp gives 0 on the first pass; a libjpeg error comes back here with 1. The cinfo starts
    // zeroed, so destroying it works even if the error came during creation.
    if (setjmp(s.trap.jump)) {
        header.Read = false;
        header.Reason = QString::fromLatin1(s.trap.message);
        jpeg_destroy_decompress(&s.cinfo);
        return;
    }
    jpeg_create_decompress(&s.cinfo);
    jpeg_mem_src(&s.cinfo, reinterpret_cast<const unsigned char*>(jpeg.constData()), jpeg.size());
    jpeg_read_header(&s.cinfo, TRUE);
    header.Read = true;
    header.Width = int(s.cinfo.image_width);
    header.Height = int(s.cinfo.image_height);
    header.Components = s.cinfo.num_components;
    // Can be asked only once jpeg_read_header has run. It is true for a progressive JPEG and for
    // one whose components come in separate scans.
    header.MultiScan = jpeg_has_multiple_scans(&s.cinfo);
    header.Plain = IsPlain(s.cinfo.jpeg_color_space);
    jpeg_destroy_decompress(&s.cinfo);
}

// Success is a picture with no reason; a failure or a stop leaves a null picture and a Reason. The
// picture has size reduceTo only when the reducer is used, and the decoded size otherwise, so the
// caller has to look at its size.
void Decode(DecodeState& s, const QByteArray& jpeg, QSize atLeast, const PreviewStop& stop, bool quick, QSize reduceTo)
{
    jpeg_decompress_struct& cinfo = s.cinfo;
    if (setjmp(s.trap.jump)) {
        s.out.Picture = QImage();
        if (s.out.Reason.isEmpty())
            s.out.Reason = QString::fromLatin1(s.trap.message);
        jpeg_destroy_decompress(&cinfo);
        return;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.constData()), jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    // libjpeg has to hold the coefficients of the whole picture for several scans, whereas one
    // scan can be decoded row by row in little memory.
    if (jpeg_has_multiple_scans(&cinfo) || !IsPlain(cinfo.jpeg_color_space)) {
        s.out.Reason = QStringLiteral("not a JPEG in one scan of YCbCr, RGB or grey");
        jpeg_destroy_decompress(&cinfo);
        return;
    }
    const bool gray = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    cinfo.out_color_space = gray ? JCS_GRAYSCALE : Rgb32Space;
    cinfo.scale_num = unsigned(quick ? QuickScaleEighths(int(cinfo.image_width), int(cinfo.image_height), atLeast)
                                     : ScaleEighths(int(cinfo.image_width), int(cinfo.image_height), atLeast));
    cinfo.scale_denom = 8;
    jpeg_calc_output_dimensions(&cinfo);
    // Asked after the output size is known and before anything of that size is allocated. The
    // limit applies to the decoded size also when the rows are to be reduced.
    if (OverAllocationLimit(qint64(cinfo.output_width) * cinfo.output_height * (gray ? 1 : 4))) {
        s.out.Reason = QStringLiteral("the picture is too large");
        jpeg_destroy_decompress(&cinfo);
        return;
    }
    const QSize decoded(int(cinfo.output_width), int(cinfo.output_height));
    // Grey pictures are not reduced here, as the batch rows are laid out at four bytes a pixel.
    const bool reduce = !gray && !reduceTo.isEmpty() && decoded != reduceTo && AreaReducer::Serves(decoded, reduceTo);
    if (reduce)
        s.reducer.emplace(decoded, reduceTo);
    else
        s.out.Picture = QImage(decoded, gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (reduce ? s.reducer->IsNull() : s.out.Picture.isNull()) {
        s.out.Reason = QStringLiteral("not enough memory for the picture");
        jpeg_destroy_decompress(&cinfo);
        return;
    }
    jpeg_start_decompress(&cinfo);
    // The number of rows libjpeg prefers to give per call, known once decompression has started.
    const int batch = std::max(1, cinfo.rec_outbuf_height);
    s.rows.reset(new JSAMPROW[size_t(batch)]);
    const size_t rowBytes = size_t(cinfo.output_width) * 4;
    if (reduce) {
        s.batch.resize(rowBytes * size_t(batch));
        for (int i = 0; i < batch; ++i)
            s.rows[size_t(i)] = s.batch.data() + rowBytes * size_t(i);
    }
    // Starting at 0 makes the first check come before any row is decoded. With batches of 2 rows,
    // stop is asked at rows 0, 16, 32 and so on.
    JDIMENSION nextCheck = 0;
    while (cinfo.output_scanline < cinfo.output_height) {
        if (cinfo.output_scanline >= nextCheck) {
            nextCheck = cinfo.output_scanline + RowsBetweenStopChecks;
            if (stop && stop()) {
                s.out.Stopped = true;
                s.out.Reason = QStringLiteral("stopped");
                s.out.Picture = QImage();
                jpeg_destroy_decompress(&cinfo);
                return;
            }
        }
        const int y = int(cinfo.output_scanline);
        // Keeps the last read within the picture: with 101 rows and batches of 2, the read at row
        // 100 asks for 1.
        const int count = std::min(batch, int(cinfo.output_height) - y);
        if (!reduce) {
            for (int i = 0; i < count; ++i)
                s.rows[size_t(i)] = s.out.Picture.scanLine(y + i);
        }
        // May give fewer rows than asked. Only those read go to the reducer, and the next turn
        // starts from output_scanline, which libjpeg has moved on by the same number.
        const JDIMENSION read = jpeg_read_scanlines(&cinfo, s.rows.get(), JDIMENSION(count));
        if (read == 0)
            break;
        if (reduce) {
            for (JDIMENSION i = 0; i < read; ++i)
                s.reducer->AddRow(s.rows[i]);
        }
    }
    if (reduce) {
        s.out.Picture = s.reducer->Take();
        if (s.out.Picture.isNull())
            s.out.Reason = QStringLiteral("the file ends before its picture does");
    }
    // A file cut short would show grey where its picture is missing: it counts as unreadable.
    if (s.trap.truncated) {
        s.out.Picture = QImage();
        s.out.Reason = QStringLiteral("the file ends before its picture does");
    }
    // jpeg_finish_decompress would read on to the end marker and raise an error if rows were still
    // due; abort drops the rest unread.
    jpeg_abort_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

struct EncodeState {
    ErrorTrap trap;
    jpeg_compress_struct cinfo{};
    // Allocated by libjpeg, which stores the final address and length in jpeg_finish_compress; the
    // two are read as a result only when ok is set.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool ok = false;
};

void Encode(EncodeState& s, const QImage& picture, int quality, const QByteArray& icc, bool optimise)
{
    jpeg_compress_struct& cinfo = s.cinfo;
    if (setjmp(s.trap.jump)) {
        s.ok = false;
        jpeg_destroy_compress(&cinfo);
        return;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &s.buffer, &s.size);
    const bool gray = picture.format() == QImage::Format_Grayscale8;
    cinfo.image_width = JDIMENSION(picture.width());
    cinfo.image_height = JDIMENSION(picture.height());
    cinfo.input_components = gray ? 1 : 4;
    cinfo.in_color_space = gray ? JCS_GRAYSCALE : Rgb32Space;
    // Derives its settings from in_color_space, so the input fields come first; it also resets
    // quality and coding options, so those are set after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Fits the Huffman tables to this picture in an extra pass: a smaller file for more time and
    // memory.
    cinfo.optimize_coding = optimise ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    // The profile's markers belong between jpeg_start_compress and the first row; libjpeg refuses
    // them at any other point.
    if (!icc.isEmpty())
        jpeg_write_icc_profile(&cinfo, reinterpret_cast<const JOCTET*>(icc.constData()), unsigned(icc.size()));
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg takes rows as non-const pointers but only reads them.
        JSAMPROW row = const_cast<JSAMPROW>(picture.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    s.ok = true;
}

// The checksum PNG puts at the end of each chunk. The table holds the effect of eight shifts for
// each byte value, so the loop takes a byte per step; it is built once, on the first call.
quint32 Crc32(const QByteArray& bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char b : bytes)
        c = table[(c ^ quint8(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The length counts data alone, while the checksum covers type and data. A chunk is thus 12 bytes
// longer than its data.
QByteArray Chunk(const char* type, const QByteArray& data)
{
    QByteArray typed(type, 4);
    typed += data;
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    chunk += typed;
    QByteArray crc(4, '\0');
    qToBigEndian(Crc32(typed), crc.data());
    return chunk + crc;
}

}  // namespace

JpegHeader ReadJpegHeader(const QByteArray& jpeg)
{
    JpegHeader header;
    const auto s = std::make_unique<DecodeState>();
    Prepare(s->trap, *reinterpret_cast<jpeg_common_struct*>(&s->cinfo));
    ReadHeader(*s, jpeg, header);
    return header;
}

// Rounds up as libjpeg does, so that the sizes compared are those it will give. For 6000 × 4000
// and at least 800 × 600, 1/8 gives 750 × 500, too small, and 2/8 gives 1500 × 1000, so the result
// is 2. A picture smaller than atLeast gets 8, its full size; an empty atLeast gets 1.
int ScaleEighths(int width, int height, QSize atLeast)
{
    for (int m = 1; m < 8; ++m) {
        const qint64 w = (qint64(width) * m + 7) / 8;
        const qint64 h = (qint64(height) * m + 7) / 8;
        if (w >= atLeast.width() && h >= atLeast.height())
            return m;
    }
    return 8;
}

// Going from 3 to 4 keeps the picture at least as large as asked: 4000 × 3000 for 1400 × 1000 is
// decoded at 2000 × 1500 instead of 1500 × 1125.
int QuickScaleEighths(int width, int height, QSize atLeast)
{
    const int eighths = ScaleEighths(width, height, atLeast);
    return eighths == 3 ? 4 : eighths;
}

// A limit of 0 means none in Qt. Exactly the limit still passes: with 256 MB, 8192 × 8192 pixels
// of 4 bytes are allowed.
bool OverAllocationLimit(qint64 bytes)
{
    const int megabytes = QImageReader::allocationLimit();
    return megabytes > 0 && bytes > qint64(megabytes) * 1024 * 1024;
}

Decoded DecodeJpegScaled(const QByteArray& jpeg, QSize atLeast, const PreviewStop& stop, bool quick, QSize reduceTo)
{
    const auto s = std::make_unique<DecodeState>();
    Prepare(s->trap, *reinterpret_cast<jpeg_common_struct*>(&s->cinfo));
    Decode(*s, jpeg, atLeast, stop, quick, reduceTo);
    return std::move(s->out);
}

QByteArray EncodeJpeg(const QImage& picture, int quality, const QByteArray& icc, bool optimise)
{
    // Encode reads each row as four bytes or one byte a pixel, so other formats have to be
    // converted by the caller first; they give empty bytes here.
    if (picture.isNull() || (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_Grayscale8))
        return QByteArray();
    const auto s = std::make_unique<EncodeState>();
    Prepare(s->trap, *reinterpret_cast<jpeg_common_struct*>(&s->cinfo));
    Encode(*s, picture, quality, icc, optimise);
    QByteArray bytes;
    if (s->ok && s->buffer)
        bytes = QByteArray(reinterpret_cast<const char*>(s->buffer), qsizetype(s->size));
    std::free(s->buffer);
    return bytes;
}

// Takes the picture by value, so clearing its colour space leaves the caller's unchanged. Empty
// bytes mean that Qt could not write it.
QByteArray EncodePng(QImage picture, const QByteArray& icc)
{
    // Qt writes a profile only for a colour space it can parse; the photo's own goes in below.
    picture.setColorSpace(QColorSpace());
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(picture))
            return QByteArray();
    }
    // Signature (8) and the header chunk (4 + 4 + 13 + 4): the profile comes right after it.
    constexpr qsizetype AfterHeader = 33;
    if (icc.isEmpty() || png.size() < AfterHeader)
        return png;
    QByteArray data("ICC Profile");
    data.append('\0');  // end of the name
    data.append('\0');  // compression method: zlib
    data += qCompress(icc).mid(4);  // qCompress puts the length first; the chunk holds the stream
    // PNG wants the profile before the palette and the pixel data, which directly after the header
    // chunk always satisfies.
    return png.left(AfterHeader) + Chunk("iCCP", data) + png.mid(AfterHeader);
}

// The four-letter signature in the profile's 128-byte header, padded with a space where shorter,
// as in "RGB "; comparisons have to include the space. Empty when the header is not whole.
QByteArray IccColourSpace(const QByteArray& icc)
{
    if (icc.size() < 128)
        return QByteArray();
    return icc.mid(16, 4);
}

bool EndsComplete(const QByteArray& tail, bool png)
{
    // The whole closing chunk: length 0, "IEND" and its checksum, as Chunk would build it with no
    // data. The tail passed in therefore needs at least 12 bytes for a PNG and 2 for a JPEG, and
    // bytes after the end make the file count as incomplete.
    static const QByteArray pngEnd = QByteArray::fromHex("0000000049454e44ae426082");
    static const QByteArray jpegEnd = QByteArray::fromHex("ffd9");
    return tail.endsWith(png ? pngEnd : jpegEnd);
}

}  // namespace ThumbnailCodec
