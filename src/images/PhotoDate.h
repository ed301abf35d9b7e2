#pragma once
// When a photo was taken: the Exif DateTimeOriginal tag, read from the file's metadata alone
// (nothing is decoded), or the file's modification time for a file without the tag.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace PhotoDate {

// The DateTimeOriginal tag of the file as a local date and time; none when the file has no
// such tag, the tag holds no valid date ("0000:00:00 00:00:00", blanks), or the file cannot be
// read as an image with metadata. Safe on any thread.
std::optional<QDateTime> ReadDateTimeOriginal(const QString& path);

// DateTimeOriginal, or else the file's modification time; none for a file that does not exist.
std::optional<QDateTime> DateTaken(const QString& path);

// DateTaken of every path, in the same order, read on several threads at once.
std::vector<std::optional<QDateTime>> DatesTaken(const QStringList& paths);

}  // namespace PhotoDate
