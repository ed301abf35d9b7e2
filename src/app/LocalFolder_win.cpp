#include "app/LocalFolderPlatform.h"

#include "core/SystemReason.h"

#include <QFile>

#include <io.h>

namespace Publish::LocalFolder {

std::filesystem::path NativePath(const QString& path)
{
    return std::filesystem::path(path.toStdWString());
}

QString PathText(const std::filesystem::path& path)
{
    return QString::fromStdWString(path.native());
}

int SyncFile(QFile& file)
{
    if (!file.flush())
        return 5;  // ERROR_ACCESS_DENIED: what a failed flush most often is
    return ::_commit(file.handle()) == 0 ? 0 : errno;
}

int SyncFolder(const QString& folder)
{
    // A rename on NTFS is made durable with the file's own flush; folders cannot be flushed.
    Q_UNUSED(folder);
    return 0;
}

QString Reason(const std::error_code& error)
{
    return Files::SystemReason(error.value());
}

QString Reason(int error)
{
    return Files::SystemReason(error);
}

}  // namespace Publish::LocalFolder
