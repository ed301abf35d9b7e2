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

#include "images/Preview.h"
#include "images/PreviewBox.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

QString g_pngPath;    // the input, named as a PNG
QString g_otherPath;  // the same file under a name the PNG loader does not take

QByteArray Encoded(const QImage& image, const char* format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(75);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

QImage Pattern(int w, int h, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(0, 0, w / 2, h, QColor(200, 40, 30, 255));
    painter.fillRect(w / 2, 0, w - w / 2, h / 2, QColor(20, 60, 210, 160));
    painter.end();
    return image;
}

// The JPEG with an Exif orientation tag (6: a quarter turn) after SOI.
QByteArray WithOrientation(const QByteArray& jpeg)
{
    static const char exif[] = "\xFF\xE1\x00\x22"
                               "Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0";
    return jpeg.left(2) + QByteArray(exif, sizeof exif - 1) + jpeg.mid(2);
}

// A 24-bit BMP stored top row first (negative height).
QByteArray TopDownBmp(int w, int h)
{
    const int stride = (w * 3 + 3) / 4 * 4;
    QByteArray bmp(54, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    qToLittleEndian<quint32>(quint32(54 + stride * h), bmp.data() + 2);
    qToLittleEndian<quint32>(54, bmp.data() + 10);
    qToLittleEndian<quint32>(40, bmp.data() + 14);
    qToLittleEndian<qint32>(w, bmp.data() + 18);
    qToLittleEndian<qint32>(-h, bmp.data() + 22);
    qToLittleEndian<quint16>(1, bmp.data() + 26);
    qToLittleEndian<quint16>(24, bmp.data() + 28);
    for (int y = 0; y < h; ++y)
        bmp.append(QByteArray(stride, char(y * 40)));
    return bmp;
}

// An icon file whose one entry is a PNG.
QByteArray IconHoldingPng(const QByteArray& png)
{
    QByteArray ico(22, '\0');
    qToLittleEndian<quint16>(1, ico.data() + 2);
    qToLittleEndian<quint16>(1, ico.data() + 4);
    ico[6] = 8;
    ico[7] = 8;
    qToLittleEndian<quint16>(1, ico.data() + 10);
    qToLittleEndian<quint16>(32, ico.data() + 12);
    qToLittleEndian<quint32>(quint32(png.size()), ico.data() + 14);
    qToLittleEndian<quint32>(22, ico.data() + 18);
    return ico + png;
}

int WriteSeeds(const QString& folder)
{
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")))
        return 1;
    // The smallest GIF: one white pixel.
    static const char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00,\x00\x00\x00\x00\x01\x00"
                              "\x01\x00\x00\x02\x02\x44\x01\x00;";
    const QByteArray smallPng = Encoded(Pattern(8, 8, QImage::Format_ARGB32), "png");
    const struct {
        const char* name;
        QByteArray bytes;
    } seeds[] = {
        {"rgb.png", Encoded(Pattern(8, 6), "png")},
        {"alpha.png", smallPng},
        {"palette.png", Encoded(Pattern(8, 8).convertToFormat(QImage::Format_Indexed8), "png")},
        {"gray.png", Encoded(Pattern(8, 8).convertToFormat(QImage::Format_Grayscale8), "png")},
        {"baseline.jpg", Encoded(Pattern(16, 16), "jpeg")},
        {"progressive.jpg", Encoded(Pattern(24, 16), "jpeg", true)},
        {"gray.jpg", Encoded(Pattern(16, 16).convertToFormat(QImage::Format_Grayscale8), "jpeg", true)},
        {"turned.jpg", WithOrientation(Encoded(Pattern(16, 8), "jpeg"))},
        {"bottomup.bmp", Encoded(Pattern(4, 3), "bmp")},
        {"topdown.bmp", TopDownBmp(4, 3)},
        {"pixel.gif", QByteArray(gif, sizeof gif - 1)},
        {"icon.ico", Encoded(Pattern(16, 16, QImage::Format_ARGB32), "ico")},
        {"png.ico", IconHoldingPng(smallPng)},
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps references to argc and argv for the application's life.
    static int qtArgc = 1;
    static char* qtArgv[] = {(*argv)[0], nullptr};
    static QApplication app(qtArgc, qtArgv);
    // Qt's readers say what they think of bad files on every run; the fuzzer's output is enough.
    qputenv("QT_LOGGING_RULES", "qt.gui.imageio*=false");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    for (int i = 1; i < *argc; ++i) {
        const char* flag = "-seed_corpus=";
        if (std::strncmp((*argv)[i], flag, std::strlen(flag)) == 0)
            std::exit(WriteSeeds(QString::fromLocal8Bit((*argv)[i] + std::strlen(flag))));
    }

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
