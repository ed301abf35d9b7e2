#include "images/Thumbnail.h"

#include "core/MappedFile.h"
#include "core/OwnFolder.h"
#include "core/SystemReason.h"
#include "images/AreaReducer.h"
#include "images/DecodeMemory.h"
#include "images/Exiv2Setup.h"

#include "images/JpegPreview.h"
#include "images/PngChunks.h"
#include "images/PngScaledDecoder.h"
#include "images/Preview.h"
#include "images/ThumbnailCodec.h"
#include "images/WebCopyMetadata.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QRegularExpression>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Thumbnails {

namespace {

constexpr qint64 ReadChunk = 4 * 1024 * 1024;
// What is read of a photo before the memory for it is asked: enough for the header of nearly
// every file (a JPEG's up to its first scan, with Exif and profile), not counted itself.
constexpr qint64 PrefixBytes = 256 * 1024;
constexpr int MaxNameCharacters = 40;
// Blocks of this size or more (a photo's bytes, a decoded picture) are mapped of their own
// and given back to the system when freed.
constexpr int LargeBlockBytes = 8 * 1024 * 1024;
// What each heap may keep free at its top for the next photo.
constexpr int KeptFreeBytes = 1024 * 1024;

// glibc raises the size from which it maps a block of its own to the largest block freed so
// far (up to 32 MiB), and then lets each thread's heap keep twice that free at its top: once one
// PNG's bytes (20 MB for a 12-megapixel photo) have been freed, every thread making thumbnails
// keeps tens of megabytes it no longer uses, and a Create takes far more memory than its decodes
// hold of the budget. A size set once stays: large blocks go back when they are freed.
void KeepLargeBlocksMapped()
{
#if defined(__GLIBC__)
    // With the size set, a heap keeps no more than 128 KiB free at its top: each small photo's
    // pictures (a few hundred kilobytes) would be given back and asked for again, photo after
    // photo, every page of them faulted in anew. A megabyte serves them at little cost.
    static const bool set = mallopt(M_MMAP_THRESHOLD, LargeBlockBytes) == 1 && mallopt(M_TRIM_THRESHOLD, KeptFreeBytes) == 1;
    Q_UNUSED(set);
#endif
}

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

std::optional<PhotoStamp> StampOfOpen(QFile& file)
{
#ifdef Q_OS_WIN
    const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
    if (!modified.isValid())
        return std::nullopt;
    const qint64 ms = modified.toMSecsSinceEpoch();
    const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    return PhotoStamp{file.size(), seconds, (ms - seconds * 1000) * 1000000};
#else
    struct stat info {};
    if (::fstat(file.handle(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return PhotoStamp{qint64(info.st_size), qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec)};
#endif
}

// What a decode of the picture in bytes will take of the shared budget beside the bytes
// themselves. Known is false when bytes (complete: the whole file) end before the picture's
// header does.
struct DecodeNeed {
    bool Known = true;
    qint64 Bytes = 0;
};

// What the pictures of a web copy into copyBox (a square: the same for either orientation) take
// beside the decode's own need: the decoded picture at the scale that serves the copy, and the
// copy itself twice (scaled, then turned).
qint64 CopyNeed(QSize stored, QSize copyBox, bool jpeg)
{
    if (copyBox.isEmpty() || stored.isEmpty() || ClaimsTooManyPixels(stored.width(), stored.height()))
        return 0;
    const QSize target = FitInside(stored, copyBox);
    qint64 decoded = 0;
    if (jpeg) {
        const int m = ThumbnailCodec::QuickScaleEighths(stored.width(), stored.height(), target);
        decoded = ((qint64(stored.width()) * m + 7) / 8) * ((qint64(stored.height()) * m + 7) / 8) * 4;
    }
    return decoded + qint64(target.width()) * target.height() * 4 * 2;
}

// The larger (by its pixels) of the picture fitted into box and into box turned: the size of a
// thumbnail before the orientation is known.
QSize LargerFit(QSize stored, QSize box)
{
    if (box.isEmpty() || stored.isEmpty())
        return QSize();
    const QSize one = FitInside(stored, box);
    const QSize other = FitInside(stored, box.transposed());
    return qint64(other.width()) * other.height() > qint64(one.width()) * one.height() ? other : one;
}

DecodeNeed NeedOf(Kind kind, const QByteArray& bytes, bool complete, QSize box, QSize copyBox)
{
    DecodeNeed need;
    if (kind == Kind::Jpeg) {
        const ThumbnailCodec::JpegHeader header = ThumbnailCodec::ReadJpegHeader(bytes);
        if (!header.Read) {
            need.Known = complete;  // a whole file without a header is refused as it is
            return need;
        }
        // The scaled decode of one scan takes little; the preview's decoder of several scans
        // (or CMYK) holds the coefficients, two bytes a pixel of each component.
        if (!ClaimsTooManyPixels(header.Width, header.Height) && !(header.Plain && !header.MultiScan))
            need.Bytes = qint64(header.Width) * header.Height * std::max(header.Components, 1) * 2;
        need.Bytes += CopyNeed(QSize(header.Width, header.Height), copyBox, true);
        return need;
    }
    if (kind == Kind::Png) {
        // The header chunk is the first of every PNG: the first bytes always hold it.
        const PngScaledDecoder::Header header = PngScaledDecoder::ReadHeader(bytes);
        if (!header.Read || ClaimsTooManyPixels(header.Width, header.Height))
            return need;  // refused before anything is decoded
        const QSize stored(header.Width, header.Height);
        if (header.Interlaced) {
            // Decoded whole by Qt's reader: the picture and a converted copy of it, four bytes a
            // pixel each.
            need.Bytes = qint64(header.Width) * header.Height * 8 + CopyNeed(stored, copyBox, false);
            return need;
        }
        // The rows scaled as they come into the copy and the thumbnail, and each of them twice
        // more once made (finished, then turned).
        const QSize thumbnail = LargerFit(stored, box);
        const QSize copy = copyBox.isEmpty() ? QSize() : FitInside(stored, copyBox);
        const qint64 finished = thumbnail.isEmpty() ? 0 : qint64(thumbnail.width()) * thumbnail.height() * 4 * 2;
        need.Bytes = PngScaledDecoder::MemoryNeed(header, {thumbnail, copy}) + CopyNeed(stored, copyBox, false)
                     + finished;
        return need;
    }
    if (kind == Kind::Bmp) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "bmp");
        QSize size = reader.size();
        if (size.width() > 0 && size.height() < 0)
            size.setHeight(-size.height());
        if (!size.isValid() && !complete) {
            need.Known = false;
            return need;
        }
        if (size.isValid() && ClaimsTooManyPixels(size.width(), size.height()))
            return need;
        // The picture and a converted copy of it, four bytes a pixel each; a header that tells
        // no size counts as Qt's largest picture.
        const qint64 pixels = size.isValid() ? qint64(size.width()) * size.height() : 256LL * 1024 * 1024 / 4;
        need.Bytes = pixels * 8 + CopyNeed(size.isValid() ? size : copyBox, copyBox, false);
    }
    return need;
}

// A photo read for its thumbnail: its bytes, the stamp its file had before they were read,
// and what it holds of the shared budget (the bytes and the decode's need). The bytes are the
// file mapped into memory (a large photo), the reading thread's own buffer (a small one) or a
// buffer of their own.
struct Photo {
    QByteArray Bytes;
    PhotoStamp Stamp;
    Kind Type = Kind::Other;
    DecodeMemory::Hold Memory;
    qint64 DecodeBytes = 0;  // the decode's part of Memory
    std::unique_ptr<QFile> File;
    Files::MappedFile Mapped;

    // The file became shorter while its mapped bytes were read: what was made of them is not
    // the photo's.
    bool Shortened() const { return Mapped.Shortened(); }
    // The bytes are no longer needed.
    void DropBytes()
    {
        Bytes = QByteArray();
        Mapped.Unmap();
        File.reset();
    }
};

// A photo's file from this size on is mapped (Files::MappedFile) instead of read: a camera's
// photo of several megabytes is not copied.
constexpr qint64 MapFrom = 1024 * 1024;

// The buffer that a thread reads its small photos into, one after another: kept from photo to
// photo (no new memory to be given by the system and touched for each photo), at most MapFrom
// bytes, and freed with the thread (the threads of a Create end with it).
QByteArray& ThreadBuffer()
{
    thread_local QByteArray buffer;
    return buffer;
}

// Reads the file on into bytes (from got up to size), a few megabytes at a time with stop
// asked before each read. False with failure set when the read failed or stop said true.
bool ReadOn(QFile& file, qint64 size, const PreviewStop& stop, QByteArray& bytes, qint64& got, Outcome& failure)
{
    while (got < size) {
        if (StopWanted(stop)) {
            failure = Stopped();
            return false;
        }
        const qint64 n = file.read(bytes.data() + got, std::min(ReadChunk, size - got));
        if (n < 0) {
            failure = Unreadable(file.errorString());
            return false;
        }
        if (n == 0)
            break;  // the file became shorter while it was read
        got += n;
    }
    return true;
}

// The stamp of the photo, then its kind from the first bytes; a file that is not a JPEG, PNG
// or BMP is not read beyond them (failure is then AsIs). The rest is read only once the bytes
// of the whole file and what its decode will take are held of the shared budget, asked for at
// once; only when the first PrefixBytes do not hold the picture's header is the decode's part
// asked again after the read, with the hold given back first. False when there is no photo to
// decode: failure says why.
bool ReadPhoto(const QString& path, QSize box, QSize copyBox, const PreviewStop& stop, Photo& photo, Outcome& failure)
{
    // A FIFO or a device at the path would hold the open; the open file is asked again below.
    if (!QFileInfo(path).isFile()) {
        failure = Unreadable(QStringLiteral("not a file"));
        return false;
    }
    // Kept open with the photo: a mapping lasts as long as its file on some systems.
    photo.File = std::make_unique<QFile>(path);
    QFile& file = *photo.File;
    if (!file.open(QIODevice::ReadOnly)) {
        failure = Unreadable(file.errorString());
        return false;
    }
    const std::optional<PhotoStamp> stamp = StampOfOpen(file);
    if (!stamp) {
        failure = Unreadable(QStringLiteral("not a file"));
        return false;
    }
    photo.Stamp = *stamp;
    const qint64 size = stamp->Size;
    // Only the pictures that get a thumbnail are read further.
    char head[16];
    const qint64 headSize = std::max<qint64>(file.read(head, sizeof head), 0);
    photo.Type = KindOf(QByteArray::fromRawData(head, qsizetype(headSize)));
    if (photo.Type == Kind::Other) {
        failure = AsIs();
        return false;
    }
    if (size > MaxPhotoBytes) {
        failure = Unreadable(QStringLiteral("the file is larger than %1 MB").arg(MaxPhotoBytes / (1024 * 1024)));
        return false;
    }
    // A small photo is read whole into the thread's buffer, the first bytes too; a large one's
    // first bytes go to a buffer of their own, and the file is mapped once the budget holds it.
    const bool small = size <= MapFrom;
    QByteArray own;
    QByteArray& bytes = small ? ThreadBuffer() : own;
    qint64 got = std::min(size, PrefixBytes);
    bytes.resize(qsizetype(std::max(got, headSize)));
    std::memcpy(bytes.data(), head, size_t(headSize));
    if (got > headSize) {
        const qint64 n = file.read(bytes.data() + headSize, got - headSize);
        got = headSize + std::max<qint64>(n, 0);
    } else {
        got = headSize;
    }
    const bool whole = got >= size;
    const DecodeNeed need =
        NeedOf(photo.Type, QByteArray::fromRawData(bytes.constData(), qsizetype(got)), whole, box, copyBox);
    std::optional<DecodeMemory::Hold> hold = DecodeMemory::Shared().Take(std::max(size, got) + need.Bytes, stop);
    if (!hold) {
        failure = Stopped();
        return false;
    }
    photo.Memory = std::move(*hold);
    photo.DecodeBytes = need.Bytes;
    if (!small && StopWanted(stop)) {
        failure = Stopped();
        return false;
    }
    // The mapping counts in the budget as the bytes read would: the system's pages of the file
    // are held in memory as long as they are mapped.
    if (!small && photo.Mapped.Map(file, size)) {
        photo.Bytes = photo.Mapped.Bytes();
    } else {
        bytes.resize(qsizetype(std::max(size, got)));
        if (!ReadOn(file, size, stop, bytes, got, failure))
            return false;
        bytes.truncate(qsizetype(got));
        photo.Bytes = small ? QByteArray::fromRawData(bytes.constData(), bytes.size()) : std::move(own);
    }
    if (photo.Mapped.Bytes().isEmpty())
        photo.File.reset();
    if (!need.Known) {
        const DecodeNeed full = NeedOf(photo.Type, photo.Bytes, true, box, copyBox);
        if (full.Bytes > 0) {
            photo.Memory.Release();
            hold = DecodeMemory::Shared().Take(qint64(photo.Bytes.size()) + full.Bytes, stop);
            if (!hold) {
                failure = Stopped();
                return false;
            }
            photo.Memory = std::move(*hold);
            photo.DecodeBytes = full.Bytes;
        }
    }
    return true;
}

struct Metadata {
    int Orientation = 1;  // the Exif values 1 to 8
    QByteArray Icc;
    QByteArray KeptExif;  // what a web copy keeps of the Exif, when asked (WebCopyMetadata)
};

// keptExif: the tags that a web copy keeps are taken too.
Metadata ReadMetadata(const QByteArray& bytes, bool keptExif)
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
        if (keptExif)
            metadata.KeptExif = WebCopyMetadata::KeptExif(exif);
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

// The decoded picture and what it needs to become the thumbnail and the web copy.
struct Picture {
    QImage Image;         // as stored; or, of a PNG decoded row by row, the thumbnail at its size
                          // (null when it is made from the copy)
    QImage CopyImage;     // of a PNG decoded row by row: the copy at its size
    QSize Target;         // the thumbnail's size, as stored (before the orientation is applied);
                          // empty when no thumbnail is to be made of it
    QSize CopyTarget;     // likewise the web copy's
    QSize Natural;        // the photo's size, its orientation applied
};

// The size of what is fitted into box, as stored, for a photo of natural size (its orientation
// applied); empty for an empty box.
QSize StoredTarget(QSize natural, QSize box, bool turned)
{
    if (box.isEmpty())
        return QSize();
    const QSize target = FitInside(natural, box);
    return turned ? target.transposed() : target;
}

// Decodes the JPEG for a thumbnail into box and a web copy into copyBox (either may be empty: not
// wanted), at the scale that serves the larger of the two.
Outcome DecodeJpeg(const QByteArray& bytes, const Metadata& meta, QSize box, QSize copyBox, const PreviewStop& stop,
                   Picture& out)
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
    const bool ownThumbnail =
        meta.Orientation == 1 && natural.width() <= box.width() && natural.height() <= box.height();
    out.Natural = natural;
    out.Target = ownThumbnail ? QSize() : StoredTarget(natural, box, turned);
    out.CopyTarget = StoredTarget(natural, copyBox, turned);
    if (out.Target.isEmpty() && out.CopyTarget.isEmpty())
        return AsIs();
    const QSize decodeAt = out.Target.expandedTo(out.CopyTarget);
    if (header.Plain && !header.MultiScan) {
        // For a copy, at the scale that decodes fastest, and brought down to the copy's size
        // as it is decoded when the thumbnail can be made from the copy; the thumbnail alone at
        // the scale it has always been made at.
        const bool copy = !out.CopyTarget.isEmpty();
        const bool thumbnailFromCopy = out.Target.width() <= out.CopyTarget.width() &&
                                       out.Target.height() <= out.CopyTarget.height();
        ThumbnailCodec::Decoded decoded = ThumbnailCodec::DecodeJpegScaled(
            bytes, decodeAt, stop, copy, copy && thumbnailFromCopy ? out.CopyTarget : QSize());
        if (decoded.Stopped)
            return Stopped();
        if (decoded.Picture.isNull())
            return Unreadable(decoded.Reason);
        out.Image = std::move(decoded.Picture);
        return Failure(Outcome::Status::Made, QString());
    }
    // Several scans, or CMYK: the preview's decoder, with its budget for the coefficients,
    // held since the photo was read (NeedOf).
    StoppableDevice device(bytes, stop);
    device.open(QIODevice::ReadOnly);
    JpegPreviewResult result = DecodeJpegPreview(device, decodeAt, JpegCoefficientBudget, stop);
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

// Decodes a PNG that is not interlaced row by row straight into the copy (when one is asked)
// and the thumbnail (when one is asked and is not made from the copy: the copy is smaller than
// it in a direction), so that the picture at its full size is never held.
Outcome DecodePngRows(const QByteArray& bytes, const PngScaledDecoder::Header& header, const Metadata& meta,
                      QSize box, QSize copyBox, const PreviewStop& stop, Picture& out)
{
    if (ClaimsTooManyPixels(header.Width, header.Height))
        return Unreadable(TooLarge());
    const bool turned = Turned(meta.Orientation);
    const QSize stored(header.Width, header.Height);
    const QSize natural = turned ? stored.transposed() : stored;
    out.Natural = natural;
    out.Target = StoredTarget(natural, box, turned);
    out.CopyTarget = StoredTarget(natural, copyBox, turned);
    const bool fromCopy = !out.CopyTarget.isEmpty() && out.CopyTarget.width() >= out.Target.width()
                          && out.CopyTarget.height() >= out.Target.height();
    QList<QSize> sizes;
    if (!out.CopyTarget.isEmpty())
        sizes << out.CopyTarget;
    if (!out.Target.isEmpty() && !fromCopy)
        sizes << out.Target;
    // The memory for the rows and the pictures is held since the photo was read (NeedOf).
    PngScaledDecoder::Decoded decoded = PngScaledDecoder::Decode(bytes, sizes, stop);
    if (decoded.Stopped)
        return Stopped();
    if (!decoded.Reason.isEmpty() || decoded.Pictures.size() != sizes.size())
        return Unreadable(decoded.Reason.isEmpty() ? QStringLiteral("the PNG could not be decoded") : decoded.Reason);
    if (!out.CopyTarget.isEmpty())
        out.CopyImage = decoded.Pictures.takeFirst();
    if (!decoded.Pictures.isEmpty())
        out.Image = decoded.Pictures.takeFirst();
    return Failure(Outcome::Status::Made, QString());
}

Outcome DecodeWithQt(const QByteArray& bytes, const char* format, const Metadata& meta, QSize box, QSize copyBox,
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
    // The memory for the picture is held since the photo was read (NeedOf).
    QImage picture;
    const bool read = reader.read(&picture);
    if (device.Stopped())
        return Stopped();
    if (!read || picture.isNull())
        return Unreadable(reader.errorString());
    const bool turned = Turned(meta.Orientation);
    const QSize natural = turned ? picture.size().transposed() : picture.size();
    out.Natural = natural;
    out.Target = StoredTarget(natural, box, turned);
    out.CopyTarget = StoredTarget(natural, copyBox, turned);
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

// The decoded picture (or a copy made of it) brought to target (as stored), in the format it is
// written in: RGB32 or Grayscale8 for a JPEG, ARGB32 for a PNG (png is set then: some pixel of
// it is transparent). The source stays as it is.
QImage Finished(const QImage& source, QSize target, bool& png)
{
    QImage image = source;
    const bool gray = image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16;
    const bool alpha = image.hasAlphaChannel();
    if (alpha)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    else if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_Grayscale8)
        image.convertTo(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    png = false;
    if (alpha) {
        image.convertTo(QImage::Format_ARGB32);
        png = AnyTransparent(image);
    }
    if (!png)
        image.convertTo(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    return image;
}

// The finished thumbnail (RGB32, Grayscale8, or ARGB32 for a PNG) brought down to size by area
// averaging, in the same format; transparent pixels are averaged premultiplied, so that no
// colour bleeds out of them.
QImage Downscaled(const QImage& thumbnail, QSize size)
{
    if (thumbnail.size() == size)
        return thumbnail;
    const QImage::Format format = thumbnail.format();
    QImage image = format == QImage::Format_ARGB32 ? thumbnail.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                                   : thumbnail;
    image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.format() != format)
        image.convertTo(format);
    return image;
}

// Writes content to the thumbnail name in folder, on disk before it is renamed there: a reader
// of the name sees the old file or the whole new one, never part of it.
Outcome WriteInPlace(const Files::OwnFolder& folder, const QString& name, const QByteArray& content,
                     const PreviewStop& stop)
{
    const QString path = folder.Path() + name;
    const Files::OwnFolder::WriteResult written = folder.Write(name, content, true, [&stop] { return StopWanted(stop); });
    if (written.Abandoned)
        return Stopped();
    if (!written.Ok())
        return Failure(Outcome::Status::WriteFailed, Files::SystemReason(written.Error), path);
    return Failure(Outcome::Status::Made, QString(), path);
}

QString Extension(bool png)
{
    return png ? QStringLiteral(".png") : QStringLiteral(".jpg");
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

std::optional<PhotoStamp> StampOf(const QString& photoPath)
{
    // Asked of the path, not of an open file: a FIFO of that name would hold an open.
#ifdef Q_OS_WIN
    const QFileInfo info(photoPath);
    if (!info.isFile())
        return std::nullopt;
    const qint64 ms = info.lastModified().toMSecsSinceEpoch();
    const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    return PhotoStamp{info.size(), seconds, (ms - seconds * 1000) * 1000000};
#else
    struct stat info {};
    if (::stat(QFile::encodeName(photoPath).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return PhotoStamp{qint64(info.st_size), qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec)};
#endif
}

QString BaseNameFor(const QString& photoPath, QSize box, const PhotoStamp& stamp, int quality, const QString& variant)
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
    hash.addData(QStringLiteral("\n%1 bytes\n%2.%3 s\n%4x%5\nq%6\nv%7")
                     .arg(stamp.Size)
                     .arg(stamp.Seconds)
                     .arg(stamp.Nanoseconds, 9, 10, QLatin1Char('0'))
                     .arg(box.width())
                     .arg(box.height())
                     .arg(quality)
                     .arg(EngineVersion)
                     .toUtf8());
    // Only files of another kind than the thumbnails say which: the thumbnails' names stay as
    // they have been.
    if (!variant.isEmpty())
        hash.addData(QStringLiteral("\n%1").arg(variant).toUtf8());
    return safe + QLatin1Char('-') + QString::fromLatin1(hash.result().left(8).toHex());
}

QSize OneXBox(QSize box)
{
    return QSize(std::max(1, box.width() / 2), std::max(1, box.height() / 2));
}

QString OneXBaseName(const QString& baseName)
{
    return baseName + QStringLiteral("-1x");
}

bool IsEngineFileName(const QString& fileName)
{
    static const QRegularExpression thumbnail(
        QStringLiteral("^[A-Za-z0-9_-]{1,40}-[0-9a-f]{16}(-1x)?\\.(jpg|png)$"));
    static const QRegularExpression partial(
        QStringLiteral("^\\.[A-Za-z0-9_-]{1,40}-[0-9a-f]{16}(-1x)?\\.(jpg|png)\\.[0-9a-f]{8}\\.part$"));
    return thumbnail.match(fileName).hasMatch() || partial.match(fileName).hasMatch();
}

namespace {

// The file name of folder ends as a complete file of its kind ends; a name that listed (when
// given) does not hold is not looked for.
bool Complete(const Files::OwnFolder& folder, const QString& name, bool png, const QSet<QString>* listed)
{
    if (listed && !listed->contains(name))
        return false;
    return ThumbnailCodec::EndsComplete(folder.Tail(name, 12), png);
}

}  // namespace

QString UpToDate(const QString& photoPath, const Files::OwnFolder& folder, QSize box, QString* oneX,
                 const QSet<QString>* listed)
{
    const std::optional<PhotoStamp> stamp = StampOf(photoPath);
    if (!stamp || !folder.IsOpen())
        return QString();
    const QString base = BaseNameFor(photoPath, box, *stamp);
    // The other kind's file is removed whenever a thumbnail is made: both stand only when that
    // removal failed, and then either will do.
    for (const bool png : {false, true}) {
        const QString name = base + Extension(png);
        if (!Complete(folder, name, png, listed))
            continue;
        if (oneX) {
            const QString small = OneXBaseName(base) + Extension(png);
            if (!Complete(folder, small, png, listed))
                continue;
            *oneX = folder.Path() + small;
        }
        return folder.Path() + name;
    }
    return QString();
}

QSize CopyBox(int longSide)
{
    return longSide > 0 ? QSize(longSide, longSide) : QSize();
}

QString CopyBaseNameFor(const QString& photoPath, int longSide, bool keepShootingInfo, const PhotoStamp& stamp)
{
    const QString variant = QStringLiteral("web copy v%1%2")
                                .arg(CopyVersion)
                                .arg(keepShootingInfo ? QStringLiteral(", shooting information") : QString());
    return BaseNameFor(photoPath, CopyBox(longSide), stamp, CopyQuality, variant);
}

QString CopyUpToDate(const QString& photoPath, const Files::OwnFolder& folder, int longSide, bool keepShootingInfo,
                     const QSet<QString>* listed)
{
    const std::optional<PhotoStamp> stamp = StampOf(photoPath);
    if (!stamp || !folder.IsOpen() || longSide <= 0)
        return QString();
    const QString base = CopyBaseNameFor(photoPath, longSide, keepShootingInfo, *stamp);
    for (const bool png : {false, true}) {
        const QString name = base + Extension(png);
        if (Complete(folder, name, png, listed))
            return folder.Path() + name;
    }
    return QString();
}

namespace {

// The finished picture turned as the photo's orientation says, in its writer's format, and the
// profile that describes its pixels (a CMYK one, say, does not: then none).
QImage Upright(QImage image, int orientation, bool png, const QByteArray& photoIcc, QByteArray& icc)
{
    image = Oriented(std::move(image), TransformationOf(orientation));
    if (image.isNull())
        return image;
    // Turning keeps the format; should it ever not, the writers still get theirs.
    if (png)
        image.convertTo(QImage::Format_ARGB32);
    else if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_Grayscale8)
        image.convertTo(QImage::Format_RGB32);
    const bool gray = image.format() == QImage::Format_Grayscale8;
    icc = ThumbnailCodec::IccColourSpace(photoIcc) == (gray ? QByteArrayLiteral("GRAY") : QByteArrayLiteral("RGB "))
              ? photoIcc
              : QByteArray();
    return image;
}

// The files one photo's work has put in place, taken away again when a later one of them fails
// or is stopped: a thumbnail, its 1x thumbnail and the web copy stand together or not at all.
// With a placement, the files are only written (not synced, not named) and handed to it together
// at the end (Hand): a failure before then leaves nothing at all.
class Written {
public:
    Written(Placement* placement, const QString& photo) : m_placement(placement) { m_group.Photo = photo; }

    // Writes content as the file name of folder: in place and on disk, or written for the
    // placement. Made with its path, or what failed.
    Outcome Put(const Files::OwnFolder& folder, const QString& name, const QByteArray& content, const PreviewStop& stop)
    {
        if (!m_placement) {
            const Outcome put = WriteInPlace(folder, name, content, stop);
            if (put.State == Outcome::Status::Made)
                m_files.push_back({&folder, name});
            return put;
        }
        Placement::File file;
        const Files::OwnFolder::WriteResult result =
            folder.WriteNew(name, content, false, &file.New, m_placement->Crowded());
        if (!result.Ok())
            return Failure(Outcome::Status::WriteFailed, Files::SystemReason(result.Error), folder.Path() + name);
        file.Folder = &folder;
        file.Name = name;
        m_group.Files.push_back(std::move(file));
        return Failure(Outcome::Status::Made, QString(), folder.Path() + name);
    }
    // The file name of folder, replaced by the new files: removed once they are in place.
    void Replaces(const Files::OwnFolder& folder, const QString& name)
    {
        if (m_placement)
            m_group.Replaced.push_back({&folder, name});
        else
            folder.RemoveFile(name);
    }
    // The files written go to the placement (when there is one): false when stop says true
    // first, and then none of them stays.
    bool Hand(const PreviewStop& stop)
    {
        if (!m_placement)
            return true;
        if (StopWanted(stop)) {
            m_group = Placement::Group();
            return false;
        }
        m_placement->Add(std::move(m_group));
        return true;
    }
    void RemoveAll()
    {
        for (const auto& [folder, name] : m_files)
            folder->RemoveFile(name);
        m_files.clear();
        m_group.Files.clear();
    }

private:
    Placement* m_placement = nullptr;
    Placement::Group m_group;
    std::vector<std::pair<const Files::OwnFolder*, QString>> m_files;
};

}  // namespace

namespace {

// The unnamed files handed over and not yet placed from which on new ones are named at once:
// every one holds a descriptor until it is placed, and a process may have no more than 1,024.
constexpr int MaxUnnamedFiles = 256;

}  // namespace

Placement::Placement() : m_thread([this] { Run(); }) {}

Placement::~Placement()
{
    if (m_thread.joinable())
        Finish();
}

void Placement::Add(Group group)
{
    const int unnamed = int(std::count_if(group.Files.begin(), group.Files.end(),
                                          [](const File& file) { return !file.New.Named(); }));
    m_unnamed.fetch_add(unnamed, std::memory_order_relaxed);
    {
        const std::lock_guard lock(m_mutex);
        m_groups.push_back(std::move(group));
    }
    m_waiting.notify_one();
}

bool Placement::Crowded() const
{
    return m_unnamed.load(std::memory_order_relaxed) >= MaxUnnamedFiles;
}

bool Placement::Failed() const
{
    const std::lock_guard lock(m_mutex);
    return m_failed;
}

std::vector<std::pair<QString, Outcome>> Placement::Finish()
{
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_waiting.notify_one();
    m_thread.join();
    return std::move(m_failures);
}

void Placement::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_waiting.wait(lock, [this] { return !m_groups.empty() || m_ending; });
        if (m_groups.empty())
            return;
        // Whatever waits now is put on disk by one sync; what comes meanwhile waits for the next.
        std::vector<Group> batch;
        batch.swap(m_groups);
        lock.unlock();
        Place(batch);
        lock.lock();
    }
}

void Placement::Place(std::vector<Group>& batch)
{
    // The unnamed files of the batch, as Add counted them: they hold no descriptor once placed.
    int unnamed = 0;
    for (const Group& group : batch) {
        unnamed += int(std::count_if(group.Files.begin(), group.Files.end(),
                                     [](const File& file) { return !file.New.Named(); }));
    }
    // One sync for each folder's file system (the thumbnails' and the copies' are one as a rule,
    // and then the second finds nothing left to write).
    std::vector<std::pair<const Files::OwnFolder*, int>> synced;
    for (const Group& group : batch) {
        for (const File& file : group.Files) {
            if (std::none_of(synced.begin(), synced.end(), [&file](const auto& s) { return s.first == file.Folder; }))
                synced.push_back({file.Folder, file.Folder->SyncFileSystem()});
        }
    }
    const auto syncError = [&synced](const Files::OwnFolder* folder) {
        for (const auto& [f, error] : synced) {
            if (f == folder)
                return error;
        }
        return 0;
    };
    std::vector<std::pair<QString, Outcome>> failures;
    for (Group& group : batch) {
        std::vector<const File*> named;
        Outcome failure;
        for (File& file : group.Files) {
            int error = syncError(file.Folder);
            if (error == 0)
                error = file.Folder->PutInPlace(file.New, file.Name);
            if (error != 0) {
                failure = Failure(Outcome::Status::WriteFailed, Files::SystemReason(error), file.Folder->Path() + file.Name);
                break;
            }
            named.push_back(&file);
        }
        if (failure.State == Outcome::Status::WriteFailed) {
            for (const File* file : named)
                file->Folder->RemoveFile(file->Name);
            failures.push_back({group.Photo, failure});
            continue;
        }
        for (const auto& [folder, name] : group.Replaced)
            folder->RemoveFile(name);
    }
    batch.clear();  // what was not named is discarded
    m_unnamed.fetch_sub(unnamed, std::memory_order_relaxed);
    if (!failures.empty()) {
        const std::lock_guard lock(m_mutex);
        m_failed = true;
        for (auto& failure : failures)
            m_failures.push_back(std::move(failure));
    }
}

Outcome Make(const QString& photoPath, const Files::OwnFolder& folder, QSize box, const PreviewStop& stop, bool oneX)
{
    Request request;
    request.ThumbnailFolder = &folder;
    request.Box = box;
    request.OneX = oneX;
    return MakeViews(photoPath, request, stop);
}

Outcome MakeViews(const QString& photoPath, const Request& request, const PreviewStop& stop)
{
    KeepLargeBlocksMapped();
    const QSize box = request.ThumbnailFolder ? request.Box : QSize();
    const QSize copyBox = request.CopyFolder ? CopyBox(request.LongSide) : QSize();
    const bool oneX = request.OneX;
    if (box.isEmpty() && copyBox.isEmpty())
        return AsIs();
    for (const Files::OwnFolder* folder : {box.isEmpty() ? nullptr : request.ThumbnailFolder,
                                           copyBox.isEmpty() ? nullptr : request.CopyFolder}) {
        if (folder && !folder->IsOpen())
            return Failure(Outcome::Status::WriteFailed, Files::SystemReason(folder->Error()), folder->Path());
    }
    Photo photo;
    Outcome failure;
    if (!ReadPhoto(photoPath, box, copyBox, stop, photo, failure))
        return failure;
    QByteArray& bytes = photo.Bytes;
    const Kind kind = photo.Type;
    const bool keptExif = !copyBox.isEmpty() && request.KeepShootingInfo;

    Metadata meta;
    Picture picture;
    Outcome decoded;
    switch (kind) {
    case Kind::Other:
        return AsIs();
    case Kind::Jpeg:
        meta = ReadMetadata(bytes, keptExif);
        decoded = DecodeJpeg(bytes, meta, box, copyBox, stop, picture);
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
        meta = ReadMetadata(bytes, keptExif);
        // Rows of an interlaced PNG come in seven passes over the whole picture: none is whole
        // before the last pass, so such a PNG is decoded in full (and counted so: NeedOf).
        const PngScaledDecoder::Header header = PngScaledDecoder::ReadHeader(bytes);
        if (!header.Read)
            decoded = Unreadable(QStringLiteral("the PNG does not begin with its header chunk"));
        else if (header.Interlaced)
            decoded = DecodeWithQt(bytes, "png", meta, box, copyBox, stop, picture);
        else
            decoded = DecodePngRows(bytes, header, meta, box, copyBox, stop, picture);
        break;
    }
    case Kind::Bmp:
        decoded = DecodeWithQt(bytes, "bmp", meta, box, copyBox, stop, picture);
        break;
    }
    // Zeros were read where the file had become shorter: whatever came of them is not the photo.
    if (photo.Shortened())
        return Unreadable(QStringLiteral("the file became shorter while it was read"));
    if (decoded.State != Outcome::Status::Made)
        return decoded;
    // The photo's bytes are no longer needed; the decoded picture's memory is held until it
    // has become the thumbnail and the copy.
    photo.DropBytes();
    photo.Memory.KeepOnly(photo.DecodeBytes);

    // The colour profile as the photo has it; Qt's own reading of a PNG's colour chunks where
    // the metadata reader found none.
    QByteArray photoIcc = meta.Icc;
    const QColorSpace read = picture.Image.isNull() ? picture.CopyImage.colorSpace() : picture.Image.colorSpace();
    if (photoIcc.isEmpty() && kind == Kind::Png && read.isValid())
        photoIcc = read.iccProfile();

    // The copy from the decoded pixels; the thumbnail from the copy's when they are at least its
    // size (fewer to average), from the decoded ones otherwise.
    bool copyPng = false;
    QImage copy;
    if (!picture.CopyTarget.isEmpty())
        copy = Finished(picture.CopyImage.isNull() ? picture.Image : picture.CopyImage, picture.CopyTarget, copyPng);
    bool png = false;
    QImage image;
    if (!picture.Target.isEmpty()) {
        const bool fromCopy = !copy.isNull() && copy.width() >= picture.Target.width()
                              && copy.height() >= picture.Target.height();
        // A copy in RGB32 (opaque, in colour) is averaged down on this thread as the copy was.
        if (fromCopy && !copyPng)
            image = AreaReducer::Reduce(copy, picture.Target);
        if (image.isNull())
            image = Finished(fromCopy ? copy : picture.Image, picture.Target, png);
    }
    picture.Image = QImage();
    picture.CopyImage = QImage();
    QByteArray icc;
    QByteArray copyIcc;
    const bool wantCopy = !picture.CopyTarget.isEmpty();
    const bool wantThumbnail = !picture.Target.isEmpty();
    if (wantCopy)
        copy = Upright(std::move(copy), meta.Orientation, copyPng, photoIcc, copyIcc);
    if (wantThumbnail)
        image = Upright(std::move(image), meta.Orientation, png, photoIcc, icc);
    photo.Memory.Release();
    if ((wantCopy && copy.isNull()) || (wantThumbnail && image.isNull()))
        return Unreadable(QStringLiteral("not enough memory for the thumbnail"));

    Written written(request.Placer, photoPath);
    Outcome outcome = Failure(wantThumbnail || box.isEmpty() ? Outcome::Status::Made : Outcome::Status::AsIs, QString());
    if (wantThumbnail) {
        const Files::OwnFolder& folder = *request.ThumbnailFolder;
        const QString base = BaseNameFor(photoPath, box, photo.Stamp);
        const QString name = base + Extension(png);
        const auto encode = [&](const QImage& picture) {
            return png ? ThumbnailCodec::EncodePng(picture, icc) : ThumbnailCodec::EncodeJpeg(picture, Quality, icc);
        };
        const QByteArray encoded = encode(image);
        if (encoded.isEmpty())
            return Failure(Outcome::Status::WriteFailed, QCoreApplication::translate("Thumbnail", "the thumbnail could not be encoded"), folder.Path() + name);
        if (StopWanted(stop))
            return Stopped();

        // The 1x thumbnail from the thumbnail's pixels; one that comes out at the thumbnail's own
        // size is the very same file's bytes.
        const QString smallName = OneXBaseName(base) + Extension(png);
        QSize smallSize;
        if (oneX) {
            smallSize = FitInside(picture.Natural.isEmpty() ? image.size() : picture.Natural, OneXBox(box));
            const QByteArray small = smallSize == image.size() ? encoded : encode(Downscaled(image, smallSize));
            if (small.isEmpty())
                return Failure(Outcome::Status::WriteFailed, QStringLiteral("the thumbnail could not be encoded"),
                               folder.Path() + smallName);
            const Outcome put = written.Put(folder, smallName, small, stop);
            if (put.State != Outcome::Status::Made)
                return put;
        }

        const Outcome put = written.Put(folder, name, encoded, stop);
        if (put.State != Outcome::Status::Made) {
            // Neither stays: the 1x alone would be taken for no thumbnail's.
            written.RemoveAll();
            return put;
        }
        outcome.Path = put.Path;
        outcome.Size = image.size();
        if (oneX) {
            outcome.Path1x = folder.Path() + smallName;
            outcome.Size1x = smallSize;
        }
        image = QImage();
    }

    if (wantCopy) {
        const Files::OwnFolder& folder = *request.CopyFolder;
        const QString base = CopyBaseNameFor(photoPath, request.LongSide, request.KeepShootingInfo, photo.Stamp);
        const QString name = base + Extension(copyPng);
        QByteArray encoded = copyPng ? ThumbnailCodec::EncodePng(copy, copyIcc)
                                     : ThumbnailCodec::EncodeJpeg(copy, CopyQuality, copyIcc, false);
        if (keptExif && !encoded.isEmpty())
            encoded = WebCopyMetadata::WithExif(encoded, meta.KeptExif);
        if (encoded.isEmpty() || StopWanted(stop)) {
            written.RemoveAll();
            return encoded.isEmpty()
                       ? Failure(Outcome::Status::WriteFailed,
                                 QCoreApplication::translate("Thumbnail", "the web copy could not be encoded"),
                                 folder.Path() + name)
                       : Stopped();
        }
        const Outcome put = written.Put(folder, name, encoded, stop);
        if (put.State != Outcome::Status::Made) {
            written.RemoveAll();
            return put;
        }
        outcome.CopyPath = put.Path;
        outcome.CopySize = copy.size();
        written.Replaces(folder, base + Extension(!copyPng));
    }

    // A thumbnail of the other kind of the same name is one an earlier engine left, or whose
    // removal failed: this one replaces it.
    if (wantThumbnail) {
        const QString base = BaseNameFor(photoPath, box, photo.Stamp);
        written.Replaces(*request.ThumbnailFolder, base + Extension(!png));
        if (oneX)
            written.Replaces(*request.ThumbnailFolder, OneXBaseName(base) + Extension(!png));
    }
    if (!written.Hand(stop))
        return Stopped();
    return outcome;
}

}  // namespace Thumbnails
