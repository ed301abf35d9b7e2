/*
 * Finds a text's last occurrence in another, and classifies a path by joining it to a base
 * directory where it is relative and asking stat for its type and size.
 */
#include "core/basFunc.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace basFunc {

int LastIndexOf(const QString& text, const QString& find)
{
    if (text.isEmpty() || find.isEmpty())
        return 0;
    // One-based, with 0 for no match, since lastIndexOf then gives -1: "/" in "a/b/c" is found at
    // 3 and returned as 4.
    return static_cast<int>(text.lastIndexOf(find)) + 1;
}

QString FileStatusError::Message() const
{
    return QString::number(Number) + QLatin1Char(':') + Description;
}

namespace {

bool IsBlank(const QString& path)
{
    // An empty path never enters the loop and so counts as blank too.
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

#ifdef Q_OS_WIN
    struct _stat64 info;
    const int rc = _wstat64(reinterpret_cast<const wchar_t*>(resolved.utf16()), &info);
#else
    struct stat info;
    const int rc = ::stat(QFile::encodeName(resolved).constData(), &info);
#endif
    if (rc != 0) {
        // Copied at once, because later calls may overwrite errno.
        const int number = errno;
        if (number == ENOENT || number == ENOTDIR)
            return FileNotFound;
        // The caller may pass null for error and still gets FileError.
        if (error) {
            error->Number = number;
            error->Description = QString::fromLocal8Bit(std::strerror(number));
        }
        return FileError;
    }
    // A reference that names a folder names no picture.
    if ((info.st_mode & S_IFMT) == S_IFDIR)
        return FileNotFound;
    return info.st_size == 0 ? FileEmpty : FilePresent;
}

}  // namespace basFunc
