// libFuzzer target for one photo's thumbnail. Each input is written to one file, whose thumbnail
// is then made into a folder of its own for a box of 32 × 32, 300 × 200 or 8 × 8 (by the
// input's size): a thumbnail that is made must be a complete JPEG or PNG that fits the box and
// the only file in the folder; anything else must leave the folder empty. A second run is
// asked to stop after as many questions as the input's size says, and must leave nothing.
//
//   scripts/fuzz.sh fuzz_thumbnail 300
//
// Seeds: build-fuzz/fuzz/fuzz_thumbnail -seed_corpus=fuzz/corpus/fuzz_thumbnail writes a dozen
// small photos of every kind that gets a thumbnail (and ends); scripts/fuzz.sh starts from them.

#include "images/Thumbnail.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QString g_photo;
QString g_folder;

QByteArray Encoded(const QImage& image, const char* format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(60);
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

// The JPEG with an Exif orientation tag after SOI.
QByteArray WithOrientation(const QByteArray& jpeg, quint16 orientation)
{
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    QByteArray entries(2 + 12 + 4, '\0');
    qToLittleEndian<quint16>(1, entries.data());
    qToLittleEndian<quint16>(0x0112, entries.data() + 2);
    qToLittleEndian<quint16>(3, entries.data() + 4);
    qToLittleEndian<quint32>(1, entries.data() + 6);
    qToLittleEndian<quint16>(orientation, entries.data() + 10);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff + entries;
    QByteArray segment("\xFF\xE1", 2);
    QByteArray length(2, '\0');
    qToBigEndian<quint16>(quint16(payload.size() + 2), length.data());
    return jpeg.left(2) + segment + length + payload + jpeg.mid(2);
}

QByteArray WithProfile(const QByteArray& jpeg, const QByteArray& icc)
{
    QByteArray length(2, '\0');
    qToBigEndian<quint16>(quint16(2 + 14 + icc.size()), length.data());
    return jpeg.left(2) + QByteArray("\xFF\xE2", 2) + length + QByteArray("ICC_PROFILE\0\x01\x01", 14) + icc +
           jpeg.mid(2);
}

int WriteSeeds(const QString& folder)
{
    QDir().mkpath(folder);
    const QImage rgb = Pattern(64, 48);
    QImage gray = rgb.convertToFormat(QImage::Format_Grayscale8);
    QImage alpha = Pattern(40, 60, QImage::Format_ARGB32);
    QImage profiled = rgb;
    profiled.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    QImage bmp = Pattern(48, 40);
    const struct {
        const char* name;
        QByteArray bytes;
    } seeds[] = {
        {"baseline.jpg", Encoded(rgb, "jpeg")},
        {"progressive.jpg", Encoded(rgb, "jpeg", true)},
        {"gray.jpg", Encoded(gray, "jpeg")},
        {"turned.jpg", WithOrientation(Encoded(rgb, "jpeg"), 6)},
        {"transposed.jpg", WithOrientation(Encoded(rgb, "jpeg"), 5)},
        {"profile.jpg", WithProfile(Encoded(rgb, "jpeg"), QColorSpace(QColorSpace::AdobeRgb).iccProfile())},
        {"alpha.png", Encoded(alpha, "png")},
        {"opaque.png", Encoded(rgb, "png")},
        {"gray.png", Encoded(gray, "png")},
        {"profile.png", Encoded(profiled, "png")},
        {"bottomup.bmp", Encoded(bmp, "bmp")},
    };
    for (const auto& seed : seeds) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(seed.name));
        if (!file.open(QIODevice::WriteOnly) || file.write(seed.bytes) != seed.bytes.size())
            return 1;
    }
    std::printf("%zu seeds written to %s\n", std::size(seeds), qPrintable(folder));
    return 0;
}

QStringList Entries()
{
    return QDir(g_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void Empty()
{
    for (const QString& name : Entries())
        QFile::remove(g_folder + name);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int qtArgc = 1;
    static char* qtArgv[] = {(*argv)[0], nullptr};
    static QGuiApplication app(qtArgc, qtArgv);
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
    g_photo = folder.filePath(QStringLiteral("photo"));
    g_folder = folder.filePath(QStringLiteral("thumbs/"));
    if (!QDir().mkpath(g_folder))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        QFile file(g_photo);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    static const QSize boxes[] = {QSize(32, 32), QSize(300, 200), QSize(8, 8)};
    const QSize box = boxes[size % 3];

    const Thumbnails::Outcome outcome = Thumbnails::Make(g_photo, g_folder, box);
    const QStringList entries = Entries();
    if (outcome.State == Thumbnails::Outcome::Status::Made) {
        if (entries.size() != 1 || g_folder + entries.first() != outcome.Path)
            std::abort();
        const QImage thumbnail(outcome.Path);
        if (thumbnail.isNull() || thumbnail.width() > box.width() || thumbnail.height() > box.height() ||
            thumbnail.size() != outcome.Size)
            std::abort();
        if (Thumbnails::UpToDate(g_photo, g_folder, box) != outcome.Path)
            std::abort();
    } else if (!entries.isEmpty() || outcome.State == Thumbnails::Outcome::Status::Stopped ||
               outcome.State == Thumbnails::Outcome::Status::WriteFailed) {
        std::abort();
    }
    Empty();

    // Stopped after 0 to 6 questions: nothing stays in the folder.
    int asked = 0;
    const int answers = int(size % 7);
    const Thumbnails::Outcome stopped = Thumbnails::Make(g_photo, g_folder, box, [&] { return asked++ >= answers; });
    if (stopped.State != Thumbnails::Outcome::Status::Made && !Entries().isEmpty())
        std::abort();
    Empty();
    return 0;
}
