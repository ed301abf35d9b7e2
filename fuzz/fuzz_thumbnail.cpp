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

#include "PictureFuzz.h"
#include "PreviewFixture.h"
#include "core/OwnFolder.h"
#include "images/Thumbnail.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using PictureFuzz::Pattern;
using PreviewFixture::Encoded;
using PreviewFixture::WithOrientation;

QString g_photo;
QString g_folder;
Files::OwnFolder g_own;

constexpr int Quality = 60;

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
        {"baseline.jpg", Encoded(rgb, "jpeg", Quality)},
        {"progressive.jpg", Encoded(rgb, "jpeg", Quality, true)},
        {"gray.jpg", Encoded(gray, "jpeg", Quality)},
        {"turned.jpg", WithOrientation(Encoded(rgb, "jpeg", Quality), 6)},
        {"transposed.jpg", WithOrientation(Encoded(rgb, "jpeg", Quality), 5)},
        {"profile.jpg", PreviewFixture::WithJpegProfile(Encoded(rgb, "jpeg", Quality),
                                                        QColorSpace(QColorSpace::AdobeRgb).iccProfile())},
        {"alpha.png", Encoded(alpha, "png", Quality)},
        {"opaque.png", Encoded(rgb, "png", Quality)},
        {"gray.png", Encoded(gray, "png", Quality)},
        {"profile.png", Encoded(profiled, "png", Quality)},
        {"bottomup.bmp", Encoded(bmp, "bmp", Quality)},
    };
    for (const auto& seed : seeds) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(seed.name));
        if (!file.open(QIODevice::WriteOnly) || file.write(seed.bytes) != seed.bytes.size())
            return 1;
    }
    std::printf("%zu seeds written to %s\n", std::size(seeds), qPrintable(folder));
    return 0;
}

// The folder the inputs and thumbnails are written to. Each thumbnail is synced before it is
// put in place: on /dev/shm (a tmpfs) that costs nothing, on a disk it would bound the runs per
// second; the temporary folder where there is no /dev/shm.
std::unique_ptr<QTemporaryDir> WorkingFolder()
{
    const QString memory = QStringLiteral("/dev/shm");
    if (QFileInfo(memory).isDir()) {
        auto folder = std::make_unique<QTemporaryDir>(memory + QStringLiteral("/fuzz_thumbnail-XXXXXX"));
        if (folder->isValid())
            return folder;
    }
    return std::make_unique<QTemporaryDir>();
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
    PictureFuzz::Start<QGuiApplication>(*argc, *argv, WriteSeeds);

    static const std::unique_ptr<QTemporaryDir> working = WorkingFolder();
    const QTemporaryDir& folder = *working;
    if (!folder.isValid())
        std::abort();
    g_photo = folder.filePath(QStringLiteral("photo"));
    g_own = Files::OwnFolder::Open(folder.path(), QStringLiteral("thumbs"), true);
    g_folder = g_own.Path();
    if (!g_own.IsOpen())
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

    const Thumbnails::Outcome outcome = Thumbnails::Make(g_photo, g_own, box);
    const QStringList entries = Entries();
    if (outcome.State == Thumbnails::Outcome::Status::Made) {
        if (entries.size() != 1 || g_folder + entries.first() != outcome.Path)
            std::abort();
        const QImage thumbnail(outcome.Path);
        if (thumbnail.isNull() || thumbnail.width() > box.width() || thumbnail.height() > box.height() ||
            thumbnail.size() != outcome.Size)
            std::abort();
        if (Thumbnails::UpToDate(g_photo, g_own, box) != outcome.Path)
            std::abort();
    } else if (!entries.isEmpty() || outcome.State == Thumbnails::Outcome::Status::Stopped ||
               outcome.State == Thumbnails::Outcome::Status::WriteFailed) {
        std::abort();
    }
    Empty();

    // Stopped after 0 to 6 questions: nothing stays in the folder.
    int asked = 0;
    const int answers = int(size % 7);
    const Thumbnails::Outcome stopped = Thumbnails::Make(g_photo, g_own, box, [&] { return asked++ >= answers; });
    if (stopped.State != Thumbnails::Outcome::Status::Made && !Entries().isEmpty())
        std::abort();
    Empty();
    return 0;
}
