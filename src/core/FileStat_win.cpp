/*
 * Answers file status queries with one _wstat64 call along the whole path: no folder is held open,
 * so OpenFolder and CloseFolder do nothing.
 */
#include "core/FileStatPlatform.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>

namespace Files {

StatResult StatPath(const QString& path)
{
    struct _stat64 info {};
    StatResult result;
    if (_wstat64(reinterpret_cast<const wchar_t*>(path.utf16()), &info) != 0) {
        result.Error = errno;
        return result;
    }
    result.IsDirectory = (info.st_mode & _S_IFMT) == _S_IFDIR;
    result.Size = qint64(info.st_size);
    return result;
}

OpenedFolder OpenFolder(const QString&)
{
    // Each file is tested along its whole path.
    return {};
}

void CloseFolder(const OpenedFolder&) {}

// Nothing is put between the two parts, so folderPath must end with its separator.
StatResult StatIn(const OpenedFolder&, const QString& folderPath, QStringView name)
{
    return StatPath(QString(folderPath).append(name));
}

}  // namespace Files
