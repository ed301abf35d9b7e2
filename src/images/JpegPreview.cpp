#include "images/JpegPreview.h"

#include "images/ThumbnailCodec.h"

#include <QIODevice>

#include <bit>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <memory>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace {

constexpr std::size_t InputBufferSize = 64 * 1024;
constexpr JDIMENSION RowsBetweenStopChecks = 16;

// One libjpeg decompressor with its error handler and a source that reads from a QIODevice.
// Errors leave by longjmp to Run's setjmp, so no C++ object with a destructor may live in a
// frame between the two: the callbacks below hold none, and Run keeps its results in here.
struct Decoder {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr source{};
    std::jmp_buf jump{};
    QIODevice* device = nullptr;
    const PreviewStop* stop = nullptr;
    JpegPreviewResult::Status failure = JpegPreviewResult::Status::Failed;
    int scansRead = 0;
    JOCTET buffer[InputBufferSize];

    bool StopWanted() const { return stop && *stop && (*stop)(); }
};

Decoder& Of(j_common_ptr cinfo)
{
    return *static_cast<Decoder*>(cinfo->client_data);
}

[[noreturn]] void Leave(Decoder& d, JpegPreviewResult::Status status)
{
    d.failure = status;
    std::longjmp(d.jump, 1);
}

[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
    Decoder& d = Of(cinfo);
    // The memory manager refuses what is over its limit instead of allocating it.
    const int code = cinfo->err->msg_code;
    const bool overBudget = code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY;
    Leave(d, d.failure == JpegPreviewResult::Status::Stopped ? d.failure
             : overBudget                                     ? JpegPreviewResult::Status::Refused
                                                              : JpegPreviewResult::Status::Failed);
}

void NoOutput(j_common_ptr) {}

void InitSource(j_decompress_ptr) {}

void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo)
{
    Decoder& d = Of(reinterpret_cast<j_common_ptr>(cinfo));
    if (d.StopWanted())
        Leave(d, JpegPreviewResult::Status::Stopped);
    qint64 got = d.device->read(reinterpret_cast<char*>(d.buffer), qint64(InputBufferSize));
    if (got <= 0) {
        if (d.StopWanted())
            Leave(d, JpegPreviewResult::Status::Stopped);
        // A file cut short ends as if its end marker were there, as libjpeg's own sources do:
        // what was decoded is kept.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        d.buffer[0] = 0xFF;
        d.buffer[1] = JPEG_EOI;
        got = 2;
    }
    d.source.next_input_byte = d.buffer;
    d.source.bytes_in_buffer = std::size_t(got);
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr& source = *cinfo->src;
    while (std::size_t(count) > source.bytes_in_buffer) {
        count -= long(source.bytes_in_buffer);
        FillInput(cinfo);
    }
    source.next_input_byte += count;
    source.bytes_in_buffer -= std::size_t(count);
}

std::unique_ptr<Decoder> MakeDecoder(QIODevice& device, const PreviewStop* stop)
{
    auto d = std::make_unique<Decoder>();
    d->device = &device;
    d->stop = stop;
    d->cinfo.err = jpeg_std_error(&d->errors);
    d->errors.error_exit = ErrorExit;
    d->errors.output_message = NoOutput;
    d->cinfo.client_data = d.get();
    d->source.init_source = InitSource;
    d->source.fill_input_buffer = FillInput;
    d->source.skip_input_data = SkipInput;
    d->source.resync_to_restart = jpeg_resync_to_restart;
    d->source.term_source = TermSource;
    return d;
}

// Creates the decompressor and reads the header up to the first scan. Call right after setjmp.
void Start(Decoder& d, qint64 budget)
{
    jpeg_create_decompress(&d.cinfo);
    d.cinfo.src = &d.source;
    if (budget > 0)
        d.cinfo.mem->max_memory_to_use = long(budget);
    if (jpeg_read_header(&d.cinfo, TRUE) != JPEG_HEADER_OK)
        Leave(d, JpegPreviewResult::Status::Failed);
}

// The coefficient buffer that libjpeg's coefficient controller requests for a multi-scan
// picture: each component's blocks, rounded up to whole sampling units.
qint64 CoefficientBytes(const jpeg_decompress_struct& cinfo)
{
    qint64 bytes = 0;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& k = cinfo.comp_info[c];
        const qint64 wide = (qint64(k.width_in_blocks) + k.h_samp_factor - 1) / k.h_samp_factor * k.h_samp_factor;
        const qint64 high = (qint64(k.height_in_blocks) + k.v_samp_factor - 1) / k.v_samp_factor * k.v_samp_factor;
        bytes += wide * high * qint64(sizeof(JBLOCK));
    }
    return bytes;
}

void ReadFrame(Decoder& d, JpegFrame& frame)
{
    if (setjmp(d.jump)) {
        jpeg_destroy_decompress(&d.cinfo);
        return;
    }
    Start(d, 0);
    frame.Read = true;
    frame.Width = int(d.cinfo.image_width);
    frame.Height = int(d.cinfo.image_height);
    frame.Components = d.cinfo.num_components;
    frame.MultiScan = jpeg_has_multiple_scans(&d.cinfo);
    frame.CoefficientBytes = frame.MultiScan ? CoefficientBytes(d.cinfo) : 0;
    jpeg_destroy_decompress(&d.cinfo);
}

// Which components the scan now being read carries, and whether it carries their first
// coefficient.
struct ScanCover {
    bool dc = false;
    int count = 0;
    int index[MAX_COMPS_IN_SCAN] = {};
};

ScanCover CurrentScan(const jpeg_decompress_struct& cinfo)
{
    ScanCover scan;
    scan.dc = cinfo.Ss == 0;
    scan.count = cinfo.comps_in_scan;
    for (int i = 0; i < scan.count && i < MAX_COMPS_IN_SCAN; ++i)
        scan.index[i] = cinfo.cur_comp_info[i]->component_index;
    return scan;
}

// The smallest of 1/8, 2/8, 4/8 and 8/8 at which the picture is at least atLeast: the smallest
// M/8 that is, rounded up to a power of two (a larger scale never gives a smaller picture).
int ScaleEighths(const jpeg_decompress_struct& cinfo, QSize atLeast)
{
    if (atLeast.isEmpty())
        return 8;
    const int eighths = ThumbnailCodec::ScaleEighths(int(cinfo.image_width), int(cinfo.image_height), atLeast);
    return int(std::bit_ceil(unsigned(eighths)));
}

void Decode(Decoder& d, QSize atLeast, qint64 budget, JpegPreviewResult& out)
{
    if (setjmp(d.jump)) {
        jpeg_destroy_decompress(&d.cinfo);
        out.State = d.failure;
        out.ScansRead = d.scansRead;
        out.Picture = QImage();
        return;
    }
    Start(d, budget);
    jpeg_decompress_struct& cinfo = d.cinfo;

    const int eighths = ScaleEighths(cinfo, atLeast);
    cinfo.scale_num = unsigned(eighths);
    cinfo.scale_denom = 8;
    cinfo.buffered_image = TRUE;
    // Smoothing guesses the missing coefficients of early scans; at 1/8 only the first one is
    // used anyway, and at other sizes every scan is read.
    cinfo.do_block_smoothing = FALSE;
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        cinfo.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        cinfo.out_color_space = JCS_CMYK;
        break;
    default:
        cinfo.out_color_space = JCS_RGB;
        break;
    }
    jpeg_calc_output_dimensions(&cinfo);
    if (ThumbnailCodec::OverAllocationLimit(qint64(cinfo.output_width) * cinfo.output_height * 4))
        Leave(d, JpegPreviewResult::Status::Refused);

    // The coefficient buffer is requested here, and refused by the memory manager when it is over
    // budget, before any of it is allocated.
    jpeg_start_decompress(&cinfo);

    // The whole-picture coefficients at 1/8 are the first coefficient of each block alone.
    const bool firstCoefficientsSuffice = eighths == 1;
    bool covered[MAX_COMPONENTS] = {};
    ScanCover scan = CurrentScan(cinfo);
    bool reachedEnd = false;
    for (;;) {
        if (d.StopWanted())
            Leave(d, JpegPreviewResult::Status::Stopped);
        const int status = jpeg_consume_input(&cinfo);
        if (status == JPEG_SUSPENDED) {
            reachedEnd = true;  // our source never suspends; treat it as the end
            break;
        }
        if (status != JPEG_REACHED_SOS && status != JPEG_REACHED_EOI)
            continue;  // one more row of blocks of the current scan
        // The scan that was being read is complete.
        ++d.scansRead;
        if (scan.dc) {
            for (int i = 0; i < scan.count; ++i)
                covered[scan.index[i]] = true;
        }
        if (status == JPEG_REACHED_EOI) {
            reachedEnd = true;
            break;
        }
        bool all = true;
        for (int c = 0; c < cinfo.num_components; ++c)
            all = all && covered[c];
        if (firstCoefficientsSuffice && all)
            break;
        if (d.scansRead >= JpegScanLimit)
            Leave(d, JpegPreviewResult::Status::Refused);
        scan = CurrentScan(cinfo);
    }
    // Show the scans read to their end; when the next one has begun, it stays unread (asking for
    // it would make the output pass read it).
    const int lastScan = reachedEnd ? cinfo.input_scan_number : cinfo.input_scan_number - 1;
    jpeg_start_output(&cinfo, lastScan < 1 ? 1 : lastScan);

    const int width = int(cinfo.output_width);
    const bool gray = cinfo.out_color_space == JCS_GRAYSCALE;
    out.Picture = QImage(width, int(cinfo.output_height), gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (out.Picture.isNull())
        Leave(d, JpegPreviewResult::Status::Failed);
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                 cinfo.output_width * JDIMENSION(cinfo.output_components), 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        if (cinfo.output_scanline % RowsBetweenStopChecks == 0 && d.StopWanted())
            Leave(d, JpegPreviewResult::Status::Stopped);
        const int y = int(cinfo.output_scanline);
        if (jpeg_read_scanlines(&cinfo, row, 1) != 1)
            break;
        const JSAMPLE* in = row[0];
        uchar* line = out.Picture.scanLine(y);
        if (gray) {
            std::copy(in, in + width, line);
        } else if (cinfo.out_color_space == JCS_CMYK) {
            // Adobe's inverted CMYK, as Qt's reader takes it.
            auto* rgb = reinterpret_cast<QRgb*>(line);
            for (int x = 0; x < width; ++x, in += 4)
                rgb[x] = qRgb(in[0] * in[3] / 255, in[1] * in[3] / 255, in[2] * in[3] / 255);
        } else {
            auto* rgb = reinterpret_cast<QRgb*>(line);
            for (int x = 0; x < width; ++x, in += 3)
                rgb[x] = qRgb(in[0], in[1], in[2]);
        }
    }
    out.State = JpegPreviewResult::Status::Decoded;
    out.ScansRead = d.scansRead;
    // Destroyed by the caller, once the picture is on its way.
}

}  // namespace

JpegFrame ReadJpegFrame(QIODevice& device, const PreviewStop& stop)
{
    JpegFrame frame;
    const std::unique_ptr<Decoder> d = MakeDecoder(device, &stop);
    ReadFrame(*d, frame);
    return frame;
}

JpegPreviewResult DecodeJpegPreview(QIODevice& device, QSize atLeast, qint64 budget, const PreviewStop& stop)
{
    JpegPreviewResult result;
    std::unique_ptr<Decoder> d = MakeDecoder(device, &stop);
    Decode(*d, atLeast, budget, result);
    if (result.State == JpegPreviewResult::Status::Decoded) {
        // The source's device and stop question are not used by the destruction.
        d->device = nullptr;
        d->stop = nullptr;
        result.Memory = std::shared_ptr<Decoder>(d.release(), [](Decoder* done) {
            jpeg_destroy_decompress(&done->cinfo);
            delete done;
        });
    }
    return result;
}
