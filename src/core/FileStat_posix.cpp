#include "core/FileStatPlatform.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace Files {

StatResult StatPath(const QString& path)
{
    struct stat info {};
    StatResult result;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        result.Error = errno;
        return result;
    }
    result.IsDirectory = S_ISDIR(info.st_mode);
    result.Size = qint64(info.st_size);
    return result;
}

}  // namespace Files
