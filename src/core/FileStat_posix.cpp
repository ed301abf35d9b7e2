#include "core/FileStatPlatform.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Files {

namespace {

StatResult Result(int rc, const struct stat& info)
{
    StatResult result;
    if (rc != 0) {
        result.Error = errno;
        return result;
    }
    result.IsDirectory = S_ISDIR(info.st_mode);
    result.Size = qint64(info.st_size);
    return result;
}

}  // namespace

StatResult StatPath(const QString& path)
{
    struct stat info {};
    const int rc = ::stat(QFile::encodeName(path).constData(), &info);
    return Result(rc, info);
}

OpenedFolder OpenFolder(const QString& folder)
{
    // O_PATH asks for no permission on the folder itself beyond reaching it, as a look at a file
    // in it does: a folder that may be searched but not read is opened as well.
    OpenedFolder opened;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        opened.Error = errno;
    else
        opened.Handle = fd;
    return opened;
}

void CloseFolder(const OpenedFolder& folder)
{
    if (folder.Handle >= 0)
        ::close(int(folder.Handle));
}

StatResult StatIn(const OpenedFolder& folder, const QString& folderPath, QStringView name)
{
    if (folder.Handle < 0)
        return StatPath(QString(folderPath).append(name));
    struct stat info {};
    // A name of ASCII characters is its own bytes in the file names' encoding (UTF-8); others
    // are encoded as every file name is.
    char ascii[256];
    bool plain = name.size() < qsizetype(sizeof ascii);
    for (qsizetype i = 0; plain && i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        plain = c > 0 && c < 0x80;
        ascii[i] = char(c);
    }
    if (plain) {
        ascii[name.size()] = '\0';
        return Result(::fstatat(int(folder.Handle), ascii, &info, 0), info);
    }
    const int rc = ::fstatat(int(folder.Handle), QFile::encodeName(name.toString()).constData(), &info, 0);
    return Result(rc, info);
}

}  // namespace Files
