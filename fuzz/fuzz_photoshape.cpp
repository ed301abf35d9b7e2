// libFuzzer target for the photo shapes read from headers. Each input is read from memory and,
// written to a file, through the path: both must give the same shape, and a header read must
// be a size of at least 1 × 1 with an orientation of 1 to 8. Qt's readers then decode the
// input in full (within a small allocation limit): a JPEG, PNG, BMP (of an information header
// size that there is) or GIF that they decode must have had its header read, to the size Qt
// decodes (a GIF's at least that size: the first frame may grow its screen); and the
// orientation read from a JPEG with one Exif block and one orientation entry must be the one
// Qt reads from it.
//
//   scripts/fuzz.sh fuzz_photoshape 300
//
// Seeds: build-fuzz/fuzz/fuzz_photoshape -seed_corpus=fuzz/corpus/fuzz_photoshape writes small
// pictures of every kind with their headers in the forms the reader knows (and ends);
// scripts/fuzz.sh starts from them.

#include "GifFixture.h"
#include "PictureFuzz.h"
#include "PreviewFixture.h"
#include "images/PhotoShape.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using PictureFuzz::Pattern;
using PreviewFixture::Encoded;
using PreviewFixture::WithOrientation;

QString g_path;

QByteArray PngWithExif(const QByteArray& png, quint16 orientation)
{
    QByteArray tiff("MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 18);
    tiff.append(char(orientation >> 8));
    tiff.append(char(orientation & 0xFF));
    tiff.append("\0\0\0\0\0\0", 6);
    return png.left(33) + PreviewFixture::PngChunk("eXIf", tiff) + png.mid(33);
}

QByteArray TwoEntryIcon()
{
    const QByteArray png = Encoded(Pattern(16, 16, QImage::Format_ARGB32), "png");
    QByteArray ico(6 + 32, '\0');
    qToLittleEndian<quint16>(1, ico.data() + 2);
    qToLittleEndian<quint16>(2, ico.data() + 4);
    for (int i = 0; i < 2; ++i) {
        char* e = ico.data() + 6 + 16 * i;
        e[0] = e[1] = char(i == 0 ? 16 : 32);
        qToLittleEndian<quint16>(32, e + 6);
        qToLittleEndian<quint32>(quint32(png.size()), e + 8);
        qToLittleEndian<quint32>(quint32(38 + i * png.size()), e + 12);
    }
    return ico + png + png;
}

int WriteSeeds(const QString& folder)
{
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")))
        return 1;
    const QByteArray jpeg = Encoded(Pattern(24, 16), "jpeg", 60);
    const qsizetype scan = jpeg.indexOf("\xFF\xDA");
    const struct {
        const char* name;
        QByteArray bytes;
    } seeds[] = {
        {"plain.jpg", jpeg},
        {"turned.jpg", WithOrientation(jpeg, 6)},
        {"transposed.jpg", WithOrientation(jpeg, 5)},
        {"progressive.jpg", WithOrientation(Encoded(Pattern(24, 16), "jpeg", 60, true), 8)},
        {"exif-before-scan.jpg",
         jpeg.left(scan) + WithOrientation(QByteArray("\xFF\xD8", 2), 7).mid(2) + jpeg.mid(scan)},
        {"stray-byte.jpg", PreviewFixture::WithStrayByteBefore(jpeg, 0xC0)},
        {"header-only.jpg", WithOrientation(jpeg, 6).left(WithOrientation(jpeg, 6).indexOf("\xFF\xC4"))},
        {"plain.png", Encoded(Pattern(12, 20), "png")},
        {"exif.png", PngWithExif(Encoded(Pattern(12, 20), "png"), 6)},
        {"frame.gif", GifFixture::GifBytes(Pattern(10, 6))},
        {"bottomup.bmp", Encoded(Pattern(5, 3), "bmp")},
        {"topdown.bmp", PreviewFixture::BmpBytes(Pattern(5, 3), true)},
        {"two.ico", TwoEntryIcon()},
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

// The folder the inputs are written to: memory where there is /dev/shm.
std::unique_ptr<QTemporaryDir> WorkingFolder()
{
    const QString memory = QStringLiteral("/dev/shm");
    if (QFileInfo(memory).isDir()) {
        auto folder = std::make_unique<QTemporaryDir>(memory + QStringLiteral("/fuzz_photoshape-XXXXXX"));
        if (folder->isValid())
            return folder;
    }
    return std::make_unique<QTemporaryDir>();
}

int OrientationOf(QImageIOHandler::Transformations t)
{
    switch (int(t)) {
    case QImageIOHandler::TransformationMirror: return 2;
    case QImageIOHandler::TransformationRotate180: return 3;
    case QImageIOHandler::TransformationFlip: return 4;
    case QImageIOHandler::TransformationFlipAndRotate90: return 5;
    case QImageIOHandler::TransformationRotate90: return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90: return 7;
    case QImageIOHandler::TransformationRotate270: return 8;
    default: return 1;
    }
}

[[noreturn]] void Fail(const char* what, const std::optional<PhotoShape::Header>& header, QSize qt = QSize(),
                       int qtOrientation = 0)
{
    std::fprintf(stderr, "%s: header %s %dx%d orientation %d; Qt %dx%d orientation %d\n", what,
                 header ? "read" : "not read", header ? header->Stored.width() : 0,
                 header ? header->Stored.height() : 0, header ? header->Orientation : 0, qt.width(), qt.height(),
                 qtOrientation);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    PictureFuzz::Start<QGuiApplication>(*argc, *argv, WriteSeeds);
    // Qt decodes what a header claims up to this many megabytes, which keeps every run short.
    QImageReader::setAllocationLimit(16);
    static const std::unique_ptr<QTemporaryDir> folder = WorkingFolder();
    if (!folder->isValid())
        std::abort();
    g_path = folder->filePath(QStringLiteral("input"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const std::optional<PhotoShape::Header> header = PhotoShape::ReadHeader(buffer);
    if (header && (header->Stored.width() < 1 || header->Stored.height() < 1 || header->Orientation < 1 ||
                   header->Orientation > 8))
        Fail("a header out of range", header);

    {
        QFile file(g_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            std::abort();
    }
    if (PhotoShape::ShownSize(g_path) != (header ? header->Shown() : QSize()))
        Fail("the file's shape is not the bytes' shape", header);

    const bool jpeg = bytes.startsWith("\xFF\xD8\xFF");
    const bool png = bytes.startsWith("\x89PNG\r\n\x1A\n");
    const bool gif = bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a");
    // Qt reads a BMP of any information header size but the OS/2 one as a Windows header;
    // browsers, and the reader, take the sizes that there are. Those are compared.
    const quint32 bmpHeader = bytes.size() >= 18 ? qFromLittleEndian<quint32>(bytes.constData() + 14) : 0;
    const bool bmp = bytes.startsWith("BM") &&
                     (bmpHeader == 12 || bmpHeader == 40 || bmpHeader == 52 || bmpHeader == 56 || bmpHeader == 108 ||
                      bmpHeader == 124 || (bmpHeader >= 16 && bmpHeader <= 64 && bmpHeader % 4 == 0));
    if (!jpeg && !png && !gif && !bmp)
        return 0;
    QBuffer decodeBuffer(&bytes);
    decodeBuffer.open(QIODevice::ReadOnly);
    QImageReader reader(&decodeBuffer, jpeg ? "jpeg" : png ? "png" : gif ? "gif" : "bmp");
    reader.setAutoTransform(false);
    const int qtOrientation = OrientationOf(reader.transformation());
    decodeBuffer.seek(0);
    QImageReader decoder(&decodeBuffer, jpeg ? "jpeg" : png ? "png" : gif ? "gif" : "bmp");
    decoder.setAutoTransform(false);
    const QImage decoded = decoder.read();
    if (decoded.isNull())
        return 0;
    if (!header)
        Fail("Qt decodes a picture whose header was not read", header, decoded.size(), qtOrientation);
    const QSize stored = header->Stored;
    if (gif ? (stored.width() < decoded.width() || stored.height() < decoded.height()) : stored != decoded.size())
        Fail("the header's size is not the decoded size", header, decoded.size(), qtOrientation);
    // Qt reads an orientation from the Exif thumbnail's directory too, where browsers do not;
    // an orientation read from the first directory is the one Qt reads.
    if (jpeg && header->Orientation != 1 && bytes.count(QByteArray("Exif\0\0", 6)) == 1 &&
        bytes.count(QByteArray("\x01\x12", 2)) + bytes.count(QByteArray("\x12\x01", 2)) == 1 &&
        header->Orientation != qtOrientation)
        Fail("the orientation is not Qt's", header, decoded.size(), qtOrientation);
    return 0;
}
