// libFuzzer target for the PNG decoded row by row into smaller pictures. Each input that passes
// the chunk check (as every PNG does before the thumbnails decode it) is decoded at its own
// size and at about half of it, beside Qt's reader decoding it whole: the decoder must not
// crash or read out of bounds; it must give pictures exactly when Qt's reader gives a picture
// (interlaced PNGs aside, which it leaves to the whole decode); and its pictures must be of the
// sizes asked, grey or with alpha as Qt's, and the same pixels as Qt's picture (at its own size)
// and Qt's smooth downscale (at half) within rounding. Then a decode asked to stop after as many
// questions as the input's size says must stop with nothing, or finish as the first one did.
//
//   scripts/fuzz.sh fuzz_pngscaleddecoder 300
//
// Seeds: build-fuzz/fuzz/fuzz_pngscaleddecoder -seed_corpus=fuzz/corpus/fuzz_pngscaleddecoder
// writes small PNGs of every colour type and bit depth, with transparent colours, colour chunks,
// an orientation and interlaced (and ends); scripts/fuzz.sh starts from them.

#include "PictureFuzz.h"
#include "PreviewFixture.h"
#include "images/PngChunks.h"
#include "images/PngScaledDecoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using PictureFuzz::Pattern;
using PreviewFixture::PngBytes;
using PreviewFixture::PngChunk;
using PreviewFixture::PngOptions;

// Pictures larger than this are decoded without the comparison with Qt's reader, whose whole
// picture and downscale would take the fuzzer's time for nothing new.
constexpr qint64 ComparedPixels = 1'000'000;
// Larger ones are not decoded at all: a header of a few bytes can claim millions of rows of
// zeros that take seconds to inflate.
constexpr qint64 DecodedPixels = 16'000'000;

int WriteSeeds(const QString& folder)
{
    QDir().mkpath(folder);
    const QImage rgb = Pattern(40, 30);
    const QImage alpha = Pattern(37, 29, QImage::Format_ARGB32);
    QByteArray gamma(4, '\0');
    gamma[2] = char(0xB1);
    gamma[3] = char(0x8F);
    const QByteArray exif = PreviewFixture::PngOrientationExif(6);
    struct Seed {
        const char* name;
        const QImage& picture;
        int type;
        int bits;
        bool transparent;
        bool interlaced;
        QList<QByteArray> chunks;
    };
    const Seed seeds[] = {
        {"rgb8.png", rgb, 2, 8, false, false, {}},
        {"rgb16.png", rgb, 2, 16, false, false, {}},
        {"rgba8.png", alpha, 6, 8, false, false, {}},
        {"rgba16.png", alpha, 6, 16, false, false, {}},
        {"gray1.png", rgb, 0, 1, false, false, {}},
        {"gray4-trns.png", rgb, 0, 4, true, false, {}},
        {"gray8.png", rgb, 0, 8, false, false, {}},
        {"gray16-trns.png", rgb, 0, 16, true, false, {}},
        {"grayalpha8.png", alpha, 4, 8, false, false, {}},
        {"palette.png", rgb, 3, 8, false, false, {}},
        {"palette-trns.png", alpha, 3, 8, true, false, {}},
        {"rgb-trns.png", rgb, 2, 8, true, false, {}},
        {"srgb.png", rgb, 2, 8, false, false, {PngChunk("sRGB", QByteArray(1, '\0'))}},
        {"gamma.png", alpha, 6, 8, false, false, {PngChunk("gAMA", gamma)}},
        {"turned.png", rgb, 2, 8, false, false, {PngChunk("eXIf", exif)}},
        {"interlaced.png", alpha, 6, 8, false, true, {}},
    };
    for (const Seed& seed : seeds) {
        PngOptions options;
        options.ColourType = seed.type;
        options.BitDepth = seed.bits;
        options.TransparentColour = seed.transparent;
        options.Interlaced = seed.interlaced;
        options.Chunks = seed.chunks;
        const QByteArray bytes = PngBytes(seed.picture, options);
        QFile file(folder + QLatin1Char('/') + QLatin1String(seed.name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
    }
    std::printf("%zu seeds written to %s\n", std::size(seeds), qPrintable(folder));
    return 0;
}

// The largest difference of a channel, premultiplied.
int LargestDifference(const QImage& first, const QImage& second)
{
    const QImage a = first.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = second.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            for (const int shift : {0, 8, 16, 24})
                largest = std::max(largest, std::abs(int((p[x] >> shift) & 0xFF) - int((q[x] >> shift) & 0xFF)));
        }
    }
    return largest;
}

bool IsGrey(const QImage& image)
{
    return image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    PictureFuzz::Start<QGuiApplication>(*argc, *argv, WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray png(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QBuffer buffer;
        buffer.setData(png);
        buffer.open(QIODevice::ReadOnly);
        if (CheckPngChunks(buffer, 0, png.size()) != PngChunkCheck::Fits)
            return 0;
    }
    const PngScaledDecoder::Header header = PngScaledDecoder::ReadHeader(png);
    const qint64 pixels = qint64(header.Width) * header.Height;
    if (header.Read && pixels > DecodedPixels)
        return 0;
    QList<QSize> sizes;
    if (header.Read && pixels > 0)
        sizes = {QSize(header.Width, header.Height), QSize((header.Width + 1) / 2, (header.Height + 1) / 2)};
    else
        sizes = {QSize(1, 1)};

    const PngScaledDecoder::Decoded decoded = PngScaledDecoder::Decode(png, sizes);
    const bool made = !decoded.Pictures.isEmpty();
    if (decoded.Stopped || made == !decoded.Reason.isEmpty())
        std::abort();
    if (made) {
        if (!header.Read || header.Interlaced || decoded.Pictures.size() != sizes.size())
            std::abort();
        for (int i = 0; i < sizes.size(); ++i) {
            const QImage& picture = decoded.Pictures[i];
            if (picture.size() != sizes[i])
                std::abort();
            const QImage::Format format = picture.format();
            if (format != QImage::Format_Grayscale8 && format != QImage::Format_RGB32
                && format != QImage::Format_ARGB32_Premultiplied)
                std::abort();
        }
    }

    if (pixels <= ComparedPixels && !header.Interlaced) {
        const QImage whole = QImage::fromData(png, "png");
        // Qt's reader gives a picture exactly when the rows do.
        if (whole.isNull() == made)
            std::abort();
        // Qt 6.4's reader mixes up the channels of 16-bit RGB with a transparent colour.
        const bool qtMisreads = header.BitDepth == 16 && header.ColourType == 2 && png.contains("tRNS");
        if (made && !qtMisreads) {
            if (IsGrey(decoded.Pictures[0]) != IsGrey(whole) || (whole.hasAlphaChannel() && !decoded.Pictures[0].hasAlphaChannel()))
                std::abort();
            if (decoded.Pictures[0].colorSpace() != whole.colorSpace())
                std::abort();
            if (LargestDifference(decoded.Pictures[0], whole) > 1)
                std::abort();
            QImage reference = whole;
            if (reference.hasAlphaChannel())
                reference.convertTo(QImage::Format_ARGB32_Premultiplied);
            else
                reference.convertTo(IsGrey(reference) ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
            reference = reference.scaled(sizes[1], Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (LargestDifference(decoded.Pictures[1], reference) > 8)
                std::abort();
        }
    }

    // Stopped after 0 to 4 questions: nothing, or, when the decode asked fewer, what it gave.
    int asked = 0;
    const int answers = int(size % 5);
    const PngScaledDecoder::Decoded stopped = PngScaledDecoder::Decode(png, sizes, [&] { return asked++ >= answers; });
    if (stopped.Stopped) {
        if (!stopped.Pictures.isEmpty())
            std::abort();
    } else if (stopped.Pictures.size() != decoded.Pictures.size()) {
        std::abort();
    }
    return 0;
}
