/*
 * Finds a date for each photo, preferring the one in its Exif data to the file's modification
 * time. DatesTaken shares the paths out among threads, each of which calls DateTaken; that turns
 * to the file time when ReadDateTimeOriginal comes back empty, be it for a missing tag, a
 * malformed date or an exception from Exiv2.
 */
#include "images/PhotoDate.h"

#include "core/Parallel.h"
#include "images/Exiv2Setup.h"

#include <QFile>
#include <QFileInfo>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <atomic>
#include <memory>

namespace PhotoDate {

namespace {

std::optional<QDateTime> ParseExifDate(const std::string& text)
{
    // "YYYY:MM:DD HH:MM:SS", sometimes padded with blanks or NULs.
    QString value = QString::fromLatin1(text.c_str()).trimmed();
    if (value.size() < 19)
        return std::nullopt;
    value.truncate(19);
    // Text of the right length can still be no date: a month of 00 or 13 makes the result invalid.
    QDateTime when = QDateTime::fromString(value, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (!when.isValid())
        return std::nullopt;
    return when;
}

}  // namespace

std::optional<QDateTime> ReadDateTimeOriginal(const QString& path)
{
    Exiv2Setup::Prepare();
    try {
        const std::string name = QFile::encodeName(path).toStdString();
        // Taking the raw pointer with release() works whichever smart pointer type open returns.
        const std::unique_ptr<Exiv2::Image> image(Exiv2::ImageFactory::open(name, false).release());
        if (image == nullptr)
            return std::nullopt;
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        const auto tag = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
        if (tag == exif.end())
            return std::nullopt;
        return ParseExifDate(tag->toString());
    } catch (const std::exception&) {
        // Not an image the library knows, or damaged metadata: no date of its own.
        return std::nullopt;
    }
}

std::optional<QDateTime> DateTaken(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    if (std::optional<QDateTime> taken = ReadDateTimeOriginal(path))
        return taken;
    return info.lastModified();
}

std::vector<std::optional<QDateTime>> DatesTaken(const QStringList& paths)
{
    Exiv2Setup::Prepare();
    // Sized before the threads start, so that no write moves the elements.
    std::vector<std::optional<QDateTime>> dates(size_t(paths.size()));
    // Reading metadata waits mostly on the disk: a few readers at once keep it busy.
    const int workers = int(std::clamp<qsizetype>(std::min<qsizetype>(paths.size() / 16, 8), 1, 8));
    // Fewer than 32 paths get one worker, 100 get 6, and 128 or more get 8. Each index is handed
    // out once, so the threads write to different elements and need no lock.
    std::atomic<qsizetype> next{0};
    Parallel::RunOnThreads(workers, workers, [&] {
        for (qsizetype i = next++; i < paths.size(); i = next++)
            dates[size_t(i)] = DateTaken(paths.at(i));
    });
    return dates;
}

}  // namespace PhotoDate
