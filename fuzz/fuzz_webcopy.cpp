// libFuzzer target for a photo's web copy and what it carries of the photo's metadata. Each
// input is written to one file, whose thumbnail and web copy (the shooting information kept) are
// made from one decode into folders of their own, for a long side of 64 or 320 (by the input's
// size): a copy that is made must be a complete picture within the long side, and what exiv2
// reads back of it holds no tag but those a copy keeps (no location, no XMP, no IPTC, no
// comment, no preview); anything else must leave both folders empty. The input's own Exif, as
// exiv2 parses it, is also written into a small JPEG as a copy's is, and must read back the
// same way.
//
//   scripts/fuzz.sh fuzz_webcopy 300
//
// Seeds: build-fuzz/fuzz/fuzz_webcopy -seed_corpus=fuzz/corpus/fuzz_webcopy writes photos with a
// camera's metadata (Exif with GPS, a maker note and a preview; XMP with GPS and history) in a
// JPEG and a PNG, and plain ones, and ends; scripts/fuzz.sh starts from them.

#include "PictureFuzz.h"
#include "PreviewFixture.h"
#include "core/OwnFolder.h"
#include "images/Thumbnail.h"
#include "images/WebCopyMetadata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using PictureFuzz::Pattern;
using PreviewFixture::Encoded;

QString g_photo;
Files::OwnFolder g_thumbnails;
Files::OwnFolder g_copies;

// The photo at path with a camera's metadata written into it by exiv2.
bool WithCameraMetadata(const QString& path)
{
    try {
        const std::unique_ptr<Exiv2::Image> image(Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString()).release());
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        exif["Exif.Image.Make"] = "Quillcam";
        exif["Exif.Image.Model"] = "QX-100";
        exif["Exif.Image.Orientation"] = uint16_t(6);
        exif["Exif.Photo.DateTimeOriginal"] = "2024:05:06 07:08:09";
        exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
        exif["Exif.Photo.BodySerialNumber"] = "SN-1";
        exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
        exif["Exif.GPSInfo.GPSLatitude"] = "35/1 39/1 2980/100";
        Exiv2::DataValue maker(Exiv2::undefined);
        const std::string note = "maker note";
        maker.read(reinterpret_cast<const Exiv2::byte*>(note.data()), long(note.size()));
        exif.add(Exiv2::ExifKey("Exif.Photo.MakerNote"), &maker);
        const QByteArray preview = Encoded(Pattern(16, 12), "jpeg", 50);
        Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(preview.constData()), long(preview.size()));
        Exiv2::XmpData& xmp = image->xmpData();
        xmp["Xmp.exif.GPSLatitude"] = "35,39.4967N";
        Exiv2::XmpTextValue history;
        history.setXmpArrayType(Exiv2::XmpValue::xaSeq);
        xmp.add(Exiv2::XmpKey("Xmp.xmpMM.History"), &history);
        xmp["Xmp.xmpMM.History[1]/stEvt:action"] = "saved";
        image->writeMetadata();
        return true;
    } catch (...) {
        return false;
    }
}

int WriteSeeds(const QString& folder)
{
    QDir().mkpath(folder);
    const QImage rgb = Pattern(96, 64);
    const struct {
        const char* name;
        QByteArray bytes;
        bool camera;
    } seeds[] = {
        {"camera.jpg", Encoded(rgb, "jpeg", 60), true},
        {"camera.png", Encoded(rgb, "png"), true},
        {"alpha.png", Encoded(Pattern(40, 60, QImage::Format_ARGB32), "png"), false},
        {"plain.jpg", Encoded(rgb, "jpeg", 60), false},
        {"progressive.jpg", Encoded(rgb, "jpeg", 60, true), false},
        {"plain.bmp", Encoded(rgb, "bmp"), false},
    };
    for (const auto& seed : seeds) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(seed.name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(seed.bytes) != seed.bytes.size())
            return 1;
        file.close();
        if (seed.camera && !WithCameraMetadata(path))
            return 1;
    }
    std::printf("%zu seeds written to %s\n", std::size(seeds), qPrintable(folder));
    return 0;
}

std::unique_ptr<QTemporaryDir> WorkingFolder()
{
    const QString memory = QStringLiteral("/dev/shm");
    if (QFileInfo(memory).isDir()) {
        auto folder = std::make_unique<QTemporaryDir>(memory + QStringLiteral("/fuzz_webcopy-XXXXXX"));
        if (folder->isValid())
            return folder;
    }
    return std::make_unique<QTemporaryDir>();
}

QStringList Entries(const Files::OwnFolder& folder)
{
    return QDir(folder.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void Empty(const Files::OwnFolder& folder)
{
    for (const QString& name : Entries(folder))
        QFile::remove(folder.Path() + name);
}

// What exiv2 reads of a copy holds nothing but the tags a copy keeps.
bool CarriesOnlyKept(const QByteArray& bytes)
{
    try {
        const std::unique_ptr<Exiv2::Image> image(
            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.constData()), long(bytes.size())).release());
        if (!image)
            return false;
        image->readMetadata();
        for (const Exiv2::Exifdatum& datum : image->exifData()) {
            const QString key = QString::fromStdString(datum.key());
            if (!WebCopyMetadata::KeptKeys().contains(key) && key != QLatin1String("Exif.Image.ExifTag"))
                return false;
        }
        Exiv2::ExifThumbC thumb(image->exifData());
        return image->xmpData().empty() && image->iptcData().empty() && image->comment().empty() && thumb.copy().size_ == 0;
    } catch (...) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    PictureFuzz::Start<QGuiApplication>(*argc, *argv, WriteSeeds);
    static const std::unique_ptr<QTemporaryDir> working = WorkingFolder();
    if (!working->isValid())
        std::abort();
    g_photo = working->filePath(QStringLiteral("photo"));
    g_thumbnails = Files::OwnFolder::Open(working->path(), QStringLiteral("thumbs"), true);
    g_copies = Files::OwnFolder::Open(working->path(), QStringLiteral("web"), true);
    if (!g_thumbnails.IsOpen() || !g_copies.IsOpen())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile file(g_photo);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(input);
    }
    Thumbnails::Request request;
    request.ThumbnailFolder = &g_thumbnails;
    request.Box = QSize(24, 16);
    request.CopyFolder = &g_copies;
    request.LongSide = size % 2 ? 64 : 320;
    request.KeepShootingInfo = true;
    const Thumbnails::Outcome outcome = Thumbnails::MakeViews(g_photo, request);
    const bool made = outcome.State == Thumbnails::Outcome::Status::Made || outcome.State == Thumbnails::Outcome::Status::AsIs;
    if (made && !outcome.CopyPath.isEmpty()) {
        const QByteArray copy = [&] {
            QFile file(outcome.CopyPath);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        const QImage picture = QImage::fromData(copy);
        if (picture.isNull() || picture.size() != outcome.CopySize || picture.width() > request.LongSide ||
            picture.height() > request.LongSide || !CarriesOnlyKept(copy))
            std::abort();
        if (Thumbnails::CopyUpToDate(g_photo, g_copies, request.LongSide, true) != outcome.CopyPath)
            std::abort();
    } else if (!made && (!Entries(g_thumbnails).isEmpty() || !Entries(g_copies).isEmpty())) {
        std::abort();
    }
    Empty(g_thumbnails);
    Empty(g_copies);

    // The input's Exif as exiv2 parses it, written as a copy's: only the kept tags come along.
    const QByteArray small = Encoded(Pattern(8, 8), "jpeg", 50);
    const QByteArray written = WebCopyMetadata::WithExif(small, WebCopyMetadata::KeptExifOf(input));
    if (!written.isEmpty() && !CarriesOnlyKept(written))
        std::abort();
    return 0;
}
