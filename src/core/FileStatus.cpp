#include "core/FileStatus.h"
#include "core/FileStatPlatform.h"

#include <QDir>

#include <cerrno>
#include <cstring>

namespace Files {

QString FileStatusError::Message() const
{
    return QString::number(Number) + QLatin1Char(':') + Description;
}

namespace {

bool IsBlank(const QString& path)
{
    for (const QChar c : path) {
        if (c != QLatin1Char(' '))
            return false;
    }
    return true;
}

}  // namespace

qint16 FileStatus(const QString& path, const QString& baseDirectory, FileStatusError* error)
{
    if (IsBlank(path))
        return FileBlankPath;

    QString resolved = path;
    if (!baseDirectory.isEmpty() && QDir::isRelativePath(path)) {
        resolved = baseDirectory;
        if (!resolved.endsWith(QLatin1Char('/')) && !resolved.endsWith(QDir::separator()))
            resolved += QDir::separator();
        resolved += path;
    }

    const StatResult info = StatPath(resolved);
    if (info.Error != 0) {
        const int number = info.Error;
        if (number == ENOENT || number == ENOTDIR)
            return FileNotFound;
        if (error) {
            error->Number = number;
            error->Description = QString::fromLocal8Bit(std::strerror(number));
        }
        return FileError;
    }
    // A reference that names a folder names no picture.
    if (info.IsDirectory)
        return FileNotFound;
    return info.Size == 0 ? FileEmpty : FilePresent;
}

}  // namespace Files
