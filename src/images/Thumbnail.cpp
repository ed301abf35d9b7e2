#include "images/Thumbnail.h"

#include "images/DecodeMemory.h"
#include "images/Exiv2Setup.h"

#include "images/JpegPreview.h"
#include "images/PngChunks.h"
#include "images/Preview.h"
#include "images/ThumbnailCodec.h"

#include <QColorSpace>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

namespace Thumbnails {

namespace {

constexpr qint64 ReadChunk = 4 * 1024 * 1024;
constexpr int MaxNameCharacters = 40;

Outcome Failure(Outcome::Status status, const QString& reason, const QString& path = QString())
{
    Outcome outcome;
    outcome.State = status;
    outcome.Reason = reason;
    outcome.Path = path;
    return outcome;
}

Outcome Unreadable(const QString& reason)
{
    return Failure(Outcome::Status::Unreadable, reason);
}

Outcome Stopped()
{
    return Failure(Outcome::Status::Stopped, QStringLiteral("stopped"));
}

Outcome AsIs()
{
    return Failure(Outcome::Status::AsIs, QString());
}

bool StopWanted(const PreviewStop& stop)
{
    return stop && stop();
}

// The whole file, read a few megabytes at a time with stop asked between reads, and the kind
// its first bytes show; a file that is not a JPEG, PNG or BMP is not read beyond its first bytes
// (failure is then AsIs). Kind::Other when the photo was not read: failure says why.
Kind ReadPhoto(const QString& path, const PreviewStop& stop, QByteArray& bytes, Outcome& failure)
{
    if (!QFileInfo(path).isFile()) {
        failure = Unreadable(QStringLiteral("not a file"));
        return Kind::Other;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failure = Unreadable(file.errorString());
        return Kind::Other;
    }
    // Only the pictures that get a thumbnail are read further.
    bytes = file.read(16);
    const Kind kind = KindOf(bytes);
    if (kind == Kind::Other) {
        failure = AsIs();
        return Kind::Other;
    }
    const qint64 size = file.size();
    if (size > MaxPhotoBytes) {
        failure = Unreadable(QStringLiteral("the file is larger than %1 MB").arg(MaxPhotoBytes / (1024 * 1024)));
        return Kind::Other;
    }
    qint64 got = bytes.size();
    bytes.resize(qsizetype(std::max(size, got)));
    while (got < size) {
        if (StopWanted(stop)) {
            failure = Stopped();
            return Kind::Other;
        }
        const qint64 n = file.read(bytes.data() + got, std::min(ReadChunk, size - got));
        if (n < 0) {
            failure = Unreadable(file.errorString());
            return Kind::Other;
        }
        if (n == 0)
            break;  // the file became shorter while it was read
        got += n;
    }
    bytes.truncate(qsizetype(got));
    return kind;
}

struct Metadata {
    int Orientation = 1;  // the Exif values 1 to 8
    QByteArray Icc;
};

Metadata ReadMetadata(const QByteArray& bytes)
{
    Exiv2Setup::Prepare();
    Metadata metadata;
    try {
        const std::unique_ptr<Exiv2::Image> image(
            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.constData()), long(bytes.size()))
                .release());
        if (image == nullptr)
            return metadata;
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        const auto tag = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (tag != exif.end() && tag->count() > 0) {
            const long value = tag->toLong();
            if (value >= 1 && value <= 8)
                metadata.Orientation = int(value);
        }
        if (image->iccProfileDefined()) {
            const Exiv2::DataBuf* icc = image->iccProfile();
            if (icc->pData_ && icc->size_ > 0)
                metadata.Icc = QByteArray(reinterpret_cast<const char*>(icc->pData_), qsizetype(icc->size_));
        }
    } catch (...) {
        // Damaged or unknown metadata: the picture is shown as stored, without a profile.
        return Metadata();
    }
    return metadata;
}

bool Turned(int orientation)
{
    return orientation >= 5;
}

// The Exif orientation (1 to 8) as the turn and mirroring that Qt's reader gives it.
QImageIOHandler::Transformations TransformationOf(int orientation)
{
    switch (orientation) {
    case 2: return QImageIOHandler::TransformationMirror;
    case 3: return QImageIOHandler::TransformationRotate180;
    case 4: return QImageIOHandler::TransformationFlip;
    case 5: return QImageIOHandler::TransformationFlipAndRotate90;
    case 6: return QImageIOHandler::TransformationRotate90;
    case 7: return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8: return QImageIOHandler::TransformationRotate270;
    default: return QImageIOHandler::TransformationNone;
    }
}

QString TooLarge()
{
    return QStringLiteral("the picture has more than %1 pixels").arg(PreviewMaxPixels);
}

// The decoded picture and what it needs to become the thumbnail.
struct Picture {
    QImage Image;         // as stored
    QSize Target;         // the thumbnail's size, as stored (before the orientation is applied)
    DecodeMemory::Hold Memory;  // what a large decode took of the shared budget, while it lasts
};

// Takes what a large decode will need from the budget that all thumbnails share, waiting while
// the others hold it; false once stop says true.
bool TakeMemory(qint64 bytes, const PreviewStop& stop, Picture& out)
{
    std::optional<DecodeMemory::Hold> hold = DecodeMemory::Shared().Take(bytes, stop);
    if (!hold)
        return false;
    out.Memory = std::move(*hold);
    return true;
}

Outcome DecodeJpeg(const QByteArray& bytes, const Metadata& meta, QSize box, const PreviewStop& stop, Picture& out)
{
    const ThumbnailCodec::JpegHeader header = ThumbnailCodec::ReadJpegHeader(bytes);
    if (!header.Read)
        return Unreadable(header.Reason.isEmpty() ? QStringLiteral("not a JPEG") : header.Reason);
    if (ClaimsTooManyPixels(header.Width, header.Height))
        return Unreadable(TooLarge());
    const bool turned = Turned(meta.Orientation);
    const QSize stored(header.Width, header.Height);
    const QSize natural = turned ? stored.transposed() : stored;
    // A photo that fits and needs no turning is its own thumbnail.
    if (meta.Orientation == 1 && natural.width() <= box.width() && natural.height() <= box.height())
        return AsIs();
    const QSize target = FitInside(natural, box);
    out.Target = turned ? target.transposed() : target;
    if (header.Plain && !header.MultiScan) {
        ThumbnailCodec::Decoded decoded = ThumbnailCodec::DecodeJpegScaled(bytes, out.Target, stop);
        if (decoded.Stopped)
            return Stopped();
        if (decoded.Picture.isNull())
            return Unreadable(decoded.Reason);
        out.Image = std::move(decoded.Picture);
        return Failure(Outcome::Status::Made, QString());
    }
    // Several scans, or CMYK: the preview's decoder, with its budget for the coefficients
    // (two bytes a pixel of each component), which decodes at once share.
    if (!TakeMemory(qint64(header.Width) * header.Height * std::max(header.Components, 1) * 2, stop, out))
        return Stopped();
    StoppableDevice device(bytes, stop);
    device.open(QIODevice::ReadOnly);
    JpegPreviewResult result = DecodeJpegPreview(device, out.Target, JpegCoefficientBudget, stop);
    switch (result.State) {
    case JpegPreviewResult::Status::Decoded:
        out.Image = std::move(result.Picture);
        return Failure(Outcome::Status::Made, QString());
    case JpegPreviewResult::Status::Stopped:
        return Stopped();
    case JpegPreviewResult::Status::Refused:
        return Unreadable(QStringLiteral("the JPEG needs more memory or scans than allowed"));
    case JpegPreviewResult::Status::Failed:
        break;
    }
    return device.Stopped() ? Stopped() : Unreadable(QStringLiteral("the JPEG could not be decoded"));
}

Outcome DecodeWithQt(const QByteArray& bytes, const char* format, const Metadata& meta, QSize box,
                     const PreviewStop& stop, Picture& out)
{
    StoppableDevice device(bytes, stop);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, format);
    reader.setAutoTransform(false);
    QSize size = reader.size();
    if (device.Stopped())
        return Stopped();
    // A BMP stored top row first gives its height as a negative number.
    if (size.width() > 0 && size.height() < 0)
        size.setHeight(-size.height());
    if (size.isValid() && ClaimsTooManyPixels(size.width(), size.height()))
        return Unreadable(TooLarge());
    // The picture and a converted copy of it, four bytes a pixel each; a header that tells no
    // size counts as Qt's largest picture.
    const qint64 pixels = size.isValid() ? qint64(size.width()) * size.height() : 256LL * 1024 * 1024 / 4;
    if (!TakeMemory(pixels * 8, stop, out))
        return Stopped();
    QImage picture;
    const bool read = reader.read(&picture);
    if (device.Stopped())
        return Stopped();
    if (!read || picture.isNull())
        return Unreadable(reader.errorString());
    const bool turned = Turned(meta.Orientation);
    const QSize natural = turned ? picture.size().transposed() : picture.size();
    const QSize target = FitInside(natural, box);
    out.Target = turned ? target.transposed() : target;
    out.Image = std::move(picture);
    return Failure(Outcome::Status::Made, QString());
}

bool AnyTransparent(const QImage& argb32)
{
    for (int y = 0; y < argb32.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb32.constScanLine(y));
        for (int x = 0; x < argb32.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return true;
        }
    }
    return false;
}

// The decoded picture brought to the thumbnail's size and orientation, in the format it is
// written in: RGB32 or Grayscale8 for a JPEG, ARGB32 for a PNG.
QImage Finished(Picture picture, bool& png)
{
    QImage image = std::move(picture.Image);
    const bool gray = image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16;
    const bool alpha = image.hasAlphaChannel();
    if (alpha)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    else if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_Grayscale8)
        image.convertTo(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (image.size() != picture.Target)
        image = image.scaled(picture.Target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    png = false;
    if (alpha) {
        image.convertTo(QImage::Format_ARGB32);
        png = AnyTransparent(image);
    }
    if (!png)
        image.convertTo(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    return image;
}

std::filesystem::path FsPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

// Writes content to a temporary file in folder and renames it to path: a reader of path sees
// the old file or the whole new one, never part of it.
Outcome WriteInPlace(const QString& path, const QString& folder, const QByteArray& content, const PreviewStop& stop)
{
    const QString temporary = folder + QLatin1Char('.') + QFileInfo(path).fileName() + QLatin1Char('.') +
                              QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')) +
                              QStringLiteral(".part");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return Failure(Outcome::Status::WriteFailed, file.errorString(), path);
    const bool written = file.write(content) == content.size() && file.flush();
    const QString writeError = file.errorString();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        const QString reason = written ? file.errorString() : writeError;
        QFile::remove(temporary);
        return Failure(Outcome::Status::WriteFailed, reason, path);
    }
    if (StopWanted(stop)) {
        QFile::remove(temporary);
        return Stopped();
    }
    std::error_code error;
    std::filesystem::rename(FsPath(temporary), FsPath(path), error);
    if (error) {
        QFile::remove(temporary);
        return Failure(Outcome::Status::WriteFailed, QString::fromLocal8Bit(error.message()), path);
    }
    return Failure(Outcome::Status::Made, QString(), path);
}

QString Extension(bool png)
{
    return png ? QStringLiteral(".png") : QStringLiteral(".jpg");
}

QByteArray TailOf(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || size < 12 || !file.seek(size - 12))
        return QByteArray();
    return file.read(12);
}

}  // namespace

Kind KindOf(const QByteArray& head)
{
    if (head.startsWith("\xFF\xD8\xFF"))
        return Kind::Jpeg;
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return Kind::Png;
    if (head.startsWith("BM"))
        return Kind::Bmp;
    return Kind::Other;
}

QSize FitInside(QSize picture, QSize box)
{
    if (picture.isEmpty() || box.isEmpty())
        return QSize();
    if (picture.width() <= box.width() && picture.height() <= box.height())
        return picture;
    // The side that meets the box is exact; the other is rounded, and at least one pixel.
    const double scale = std::min(double(box.width()) / picture.width(), double(box.height()) / picture.height());
    const int w = std::clamp(int(std::lround(picture.width() * scale)), 1, box.width());
    const int h = std::clamp(int(std::lround(picture.height() * scale)), 1, box.height());
    return QSize(w, h);
}

QString BaseNameFor(const QString& photoPath, QSize box, int quality)
{
    const QFileInfo info(photoPath);
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    QString safe;
    bool gap = false;
    for (const QChar c : info.completeBaseName()) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
                          u == '_';
        if (keep) {
            if (gap && !safe.isEmpty())
                safe += QLatin1Char('_');
            safe += c;
            gap = false;
        } else {
            gap = true;
        }
        if (safe.size() >= MaxNameCharacters)
            break;
    }
    safe.truncate(MaxNameCharacters);
    while (!safe.isEmpty() && (safe.front() == QLatin1Char('-') || safe.front() == QLatin1Char('_')))
        safe.remove(0, 1);
    if (safe.isEmpty())
        safe = QStringLiteral("photo");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(absolute.toUtf8());
    hash.addData(QStringLiteral("\n%1x%2\nq%3\nv%4").arg(box.width()).arg(box.height()).arg(quality).arg(EngineVersion)
                     .toUtf8());
    return safe + QLatin1Char('-') + QString::fromLatin1(hash.result().left(8).toHex());
}

bool IsEngineFileName(const QString& fileName)
{
    static const QRegularExpression thumbnail(QStringLiteral("^[A-Za-z0-9_-]{1,40}-[0-9a-f]{16}\\.(jpg|png)$"));
    static const QRegularExpression partial(
        QStringLiteral("^\\.[A-Za-z0-9_-]{1,40}-[0-9a-f]{16}\\.(jpg|png)\\.[0-9a-f]{8}\\.part$"));
    return thumbnail.match(fileName).hasMatch() || partial.match(fileName).hasMatch();
}

QString UpToDate(const QString& photoPath, const QString& folder, QSize box)
{
    const QFileInfo photo(photoPath);
    if (!photo.isFile())
        return QString();
    const QDateTime photoTime = photo.lastModified();
    const QString base = folder + BaseNameFor(photoPath, box);
    // The other kind's file is removed whenever a thumbnail is made: both stand only when that
    // removal failed, and then either will do.
    for (const bool png : {false, true}) {
        const QString path = base + Extension(png);
        const QFileInfo thumbnail(path);
        if (thumbnail.isFile() && !thumbnail.isSymLink() && thumbnail.lastModified() > photoTime &&
            ThumbnailCodec::EndsComplete(TailOf(path, thumbnail.size()), png))
            return path;
    }
    return QString();
}

Outcome Make(const QString& photoPath, const QString& folder, QSize box, const PreviewStop& stop)
{
    if (box.isEmpty())
        return AsIs();
    const QDateTime photoTime = QFileInfo(photoPath).lastModified();
    QByteArray bytes;
    Outcome failure;
    const Kind kind = ReadPhoto(photoPath, stop, bytes, failure);
    if (kind == Kind::Other)
        return failure;

    Metadata meta;
    Picture picture;
    Outcome decoded;
    switch (kind) {
    case Kind::Other:
        return AsIs();
    case Kind::Jpeg:
        meta = ReadMetadata(bytes);
        decoded = DecodeJpeg(bytes, meta, box, stop, picture);
        break;
    case Kind::Png: {
        // libpng allocates what a chunk claims before reading it: the chunks are walked first,
        // before the metadata reader or the decoder sees them.
        StoppableDevice walk(bytes, stop);
        walk.open(QIODevice::ReadOnly);
        switch (CheckPngChunks(walk, 0, bytes.size(), stop)) {
        case PngChunkCheck::Fits:
            break;
        case PngChunkCheck::Refused:
            return Unreadable(QStringLiteral("a chunk of the PNG claims more bytes than allowed or than the file holds"));
        case PngChunkCheck::Stopped:
            return Stopped();
        }
        meta = ReadMetadata(bytes);
        decoded = DecodeWithQt(bytes, "png", meta, box, stop, picture);
        break;
    }
    case Kind::Bmp:
        decoded = DecodeWithQt(bytes, "bmp", meta, box, stop, picture);
        break;
    }
    if (decoded.State != Outcome::Status::Made)
        return decoded;
    bytes = QByteArray();  // the photo's bytes are no longer needed

    // The colour profile as the photo has it; Qt's own reading of a PNG's colour chunks where
    // the metadata reader found none.
    QByteArray icc = meta.Icc;
    if (icc.isEmpty() && kind == Kind::Png && picture.Image.colorSpace().isValid())
        icc = picture.Image.colorSpace().iccProfile();

    bool png = false;
    QImage image = Oriented(Finished(std::move(picture), png), TransformationOf(meta.Orientation));
    if (image.isNull())
        return Unreadable(QStringLiteral("not enough memory for the thumbnail"));
    // Turning keeps the format; should it ever not, the writers still get theirs.
    if (png)
        image.convertTo(QImage::Format_ARGB32);
    else if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_Grayscale8)
        image.convertTo(QImage::Format_RGB32);
    const bool gray = image.format() == QImage::Format_Grayscale8;
    // A profile that does not describe the thumbnail's pixels (a CMYK one, say) is left out.
    if (ThumbnailCodec::IccColourSpace(icc) != (gray ? QByteArrayLiteral("GRAY") : QByteArrayLiteral("RGB ")))
        icc.clear();
    const QString base = folder + BaseNameFor(photoPath, box);
    const QString path = base + Extension(png);
    const QByteArray encoded = png ? ThumbnailCodec::EncodePng(image, icc) : ThumbnailCodec::EncodeJpeg(image, Quality, icc);
    if (encoded.isEmpty())
        return Failure(Outcome::Status::WriteFailed, QStringLiteral("the thumbnail could not be encoded"), path);
    if (StopWanted(stop))
        return Stopped();

    Outcome outcome = WriteInPlace(path, folder, encoded, stop);
    if (outcome.State != Outcome::Status::Made)
        return outcome;
    outcome.Size = image.size();
    // A photo dated in the future would make its thumbnail look out of date at every Create.
    if (photoTime.isValid() && QFileInfo(path).lastModified() <= photoTime) {
        QFile file(path);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(photoTime.addSecs(2), QFileDevice::FileModificationTime);
    }
    // The thumbnail of the other kind, made before the photo changed, is no longer this photo's.
    const QString other = base + Extension(!png);
    const QFileInfo otherInfo(other);
    if (otherInfo.isFile() && !otherInfo.isSymLink())
        QFile::remove(other);
    return outcome;
}

}  // namespace Thumbnails
