/*
 * Turns Qt paths into native file names and back, and puts files and folders on the disk with
 * fsync, giving failures as errno values.
 */
#include "app/LocalFolderPlatform.h"

#include "core/SystemReason.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Publish::LocalFolder {

std::filesystem::path NativePath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString PathText(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

int SyncFile(QFile& file)
{
    // fsync covers only what the system already has, so Qt's buffer goes out first; flush gives no
    // error number, hence EIO.
    if (!file.flush())
        return EIO;
    return ::fsync(file.handle()) == 0 ? 0 : errno;
}

int SyncFolder(const QString& folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    // Kept before close can change errno.
    const int result = ::fsync(descriptor) == 0 ? 0 : errno;
    ::close(descriptor);
    return result;
}

QString Reason(const std::error_code& error)
{
    // std::filesystem gives errno values on POSIX systems.
    return Files::SystemReason(error.value());
}

QString Reason(int error)
{
    return Files::SystemReason(error);
}

}  // namespace Publish::LocalFolder
