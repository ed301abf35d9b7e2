// libFuzzer target for the preview loader. Each input is written to one file, which is then
// previewed twice through the decode that the preview controller runs on its worker: under a
// name ending in .png (the PNG loader) and under another name (the picture loader, which tells
// GIF, JPEG, BMP and ICO by their content); each outcome is applied to a work surface and a
// preview box. A third decode is asked to stop after as many reads as the input's first byte
// says, for the paths that give up midway.
//
//   scripts/fuzz.sh fuzz_preview 600
//
// Seeds: build-fuzz/fuzz/fuzz_preview -seed_corpus=fuzz/corpus/fuzz_preview writes a dozen
// small pictures of every kind the loaders take (and ends); scripts/fuzz.sh starts from them.

#include "PictureFuzz.h"
#include "PreviewFixture.h"
#include "images/Preview.h"
#include "ui/widgets/PreviewBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using PictureFuzz::Pattern;
using PreviewFixture::Encoded;

QString g_pngPath;    // the input, named as a PNG
QString g_otherPath;  // the same file under a name the PNG loader does not take

constexpr int Quality = 75;

int WriteSeeds(const QString& folder)
{
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")))
        return 1;
    // The smallest GIF: one white pixel.
    static const char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00,\x00\x00\x00\x00\x01\x00"
                              "\x01\x00\x00\x02\x02\x44\x01\x00;";
    const struct {
        const char* name;
        QByteArray bytes;
    } seeds[] = {
        {"rgb.png", Encoded(Pattern(8, 6), "png", Quality)},
        {"alpha.png", Encoded(Pattern(8, 8, QImage::Format_ARGB32), "png", Quality)},
        {"palette.png", Encoded(Pattern(8, 8).convertToFormat(QImage::Format_Indexed8), "png", Quality)},
        {"gray.png", Encoded(Pattern(8, 8).convertToFormat(QImage::Format_Grayscale8), "png", Quality)},
        {"baseline.jpg", Encoded(Pattern(16, 16), "jpeg", Quality)},
        {"progressive.jpg", Encoded(Pattern(24, 16), "jpeg", Quality, true)},
        {"gray.jpg", Encoded(Pattern(16, 16).convertToFormat(QImage::Format_Grayscale8), "jpeg", Quality, true)},
        // Turned a quarter.
        {"turned.jpg", PreviewFixture::WithOrientation(Encoded(Pattern(16, 8), "jpeg", Quality), 6)},
        {"bottomup.bmp", Encoded(Pattern(4, 3), "bmp", Quality)},
        {"topdown.bmp", PreviewFixture::BmpBytes(Pattern(4, 3), true)},
        {"pixel.gif", QByteArray(gif, sizeof gif - 1)},
        {"icon.ico", Encoded(Pattern(16, 16, QImage::Format_ARGB32), "ico", Quality)},
        {"png.ico", PreviewFixture::IconHolding(Encoded(Pattern(16, 16, QImage::Format_ARGB32), "png", Quality))},
    };
    for (const auto& seed : seeds) {
        QFile file(dir.filePath(QString::fromLatin1(seed.name)));
        if (seed.bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(seed.bytes) != seed.bytes.size()) {
            std::fprintf(stderr, "cannot write seed %s\n", seed.name);
            return 1;
        }
    }
    std::fprintf(stderr, "%zu seeds in %s\n", std::size(seeds), qPrintable(folder));
    return 0;
}

void Preview(const QString& path, const PreviewStop& stop = {})
{
    static PreviewBox view;  // made once: a widget per run would only cost time
    PreviewSurface surface;
    const PreviewRequest request{path, QSize(view.InnerWidth(), view.InnerHeight()), surface.BlankColor};
    ApplyPreviewOutcome(surface, view, DecodePreview(request, stop));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    PictureFuzz::Start<QApplication>(*argc, *argv, WriteSeeds);

    static QTemporaryDir folder;
    if (!folder.isValid())
        std::abort();
    g_pngPath = folder.filePath(QStringLiteral("input.png"));
    g_otherPath = folder.filePath(QStringLiteral("input.picture"));
    QFile(g_pngPath).open(QIODevice::WriteOnly);
    if (!QFile::link(g_pngPath, g_otherPath))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        QFile file(g_pngPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    Preview(g_pngPath);
    Preview(g_otherPath);

    // Stopped after as many questions as the first byte says (1 to 16).
    if (size > 0) {
        auto asked = std::make_shared<int>(0);
        const int from = 1 + data[0] % 16;
        Preview(data[0] & 0x80 ? g_pngPath : g_otherPath, [asked, from] { return ++*asked >= from; });
    }
    return 0;
}
