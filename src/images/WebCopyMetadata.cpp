#include "images/WebCopyMetadata.h"

#include "images/Exiv2Setup.h"

#include <exiv2/exiv2.hpp>

#include <memory>
#include <set>
#include <string>

namespace WebCopyMetadata {

namespace {

// Taken by name, never by group: a tag that is not on the list stays behind, also one that a
// later camera or exiv2 adds to a group whose other tags are kept.
const std::set<std::string>& KeptSet()
{
    static const std::set<std::string> kept = [] {
        std::set<std::string> keys;
        for (const QString& key : KeptKeys())
            keys.insert(key.toStdString());
        return keys;
    }();
    return kept;
}

}  // namespace

const QStringList& KeptKeys()
{
    static const QStringList keys{
        // When it was taken.
        QStringLiteral("Exif.Photo.DateTimeOriginal"),
        QStringLiteral("Exif.Photo.SubSecTimeOriginal"),
        QStringLiteral("Exif.Photo.OffsetTimeOriginal"),
        // The camera.
        QStringLiteral("Exif.Image.Make"),
        QStringLiteral("Exif.Image.Model"),
        // The exposure.
        QStringLiteral("Exif.Photo.ExposureTime"),
        QStringLiteral("Exif.Photo.FNumber"),
        QStringLiteral("Exif.Photo.ExposureProgram"),
        QStringLiteral("Exif.Photo.ISOSpeedRatings"),
        QStringLiteral("Exif.Photo.SensitivityType"),
        QStringLiteral("Exif.Photo.RecommendedExposureIndex"),
        QStringLiteral("Exif.Photo.ShutterSpeedValue"),
        QStringLiteral("Exif.Photo.ApertureValue"),
        QStringLiteral("Exif.Photo.ExposureBiasValue"),
        QStringLiteral("Exif.Photo.MeteringMode"),
        QStringLiteral("Exif.Photo.Flash"),
        QStringLiteral("Exif.Photo.FocalLength"),
        QStringLiteral("Exif.Photo.FocalLengthIn35mmFilm"),
        QStringLiteral("Exif.Photo.ExposureMode"),
        QStringLiteral("Exif.Photo.WhiteBalance"),
    };
    return keys;
}

QByteArray KeptExif(const Exiv2::ExifData& exif)
{
    try {
        Exiv2::ExifData kept;
        for (const Exiv2::Exifdatum& datum : exif) {
            // A value of a type other than the tag's own (as a damaged file may give) would be
            // encoded as it came; a tag that should be a few numbers or a short text and is
            // long is left behind too.
            if (KeptSet().count(datum.key()) == 0 || datum.size() == 0 || datum.size() > 256)
                continue;
            kept.add(datum);
        }
        if (kept.empty())
            return QByteArray();
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, kept);
        return QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
    } catch (...) {
        return QByteArray();
    }
}

QByteArray KeptExifOf(const QByteArray& photo)
{
    Exiv2Setup::Prepare();
    try {
        const std::unique_ptr<Exiv2::Image> image(
            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(photo.constData()), long(photo.size()))
                .release());
        if (image == nullptr)
            return QByteArray();
        image->readMetadata();
        return KeptExif(image->exifData());
    } catch (...) {
        return QByteArray();
    }
}

QByteArray WithExif(const QByteArray& encoded, const QByteArray& keptExif)
{
    if (keptExif.isEmpty())
        return encoded;
    Exiv2Setup::Prepare();
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(keptExif.constData()),
                                  uint32_t(keptExif.size()));
        // Decoding adds nothing that was not encoded, but the list is asked once more here, where
        // the copy's metadata is made.
        for (auto it = exif.begin(); it != exif.end();)
            it = KeptSet().count(it->key()) == 0 ? exif.erase(it) : std::next(it);
        if (exif.empty())
            return encoded;
        const std::unique_ptr<Exiv2::Image> image(
            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(encoded.constData()), long(encoded.size()))
                .release());
        if (image == nullptr)
            return QByteArray();
        // Read first, so that the colour profile the encoder wrote is written again with it.
        image->readMetadata();
        image->clearXmpData();
        image->clearIptcData();
        image->clearComment();
        image->setExifData(exif);
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        if (io.open() != 0)
            return QByteArray();
        const long size = io.size();
        QByteArray written(qsizetype(size), Qt::Uninitialized);
        const long read = io.read(reinterpret_cast<Exiv2::byte*>(written.data()), size);
        io.close();
        return read == size ? written : QByteArray();
    } catch (...) {
        return QByteArray();
    }
}

}  // namespace WebCopyMetadata
