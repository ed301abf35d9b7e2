#pragma once
// What the publish to a folder of this machine needs of the platform (LocalFolder_posix.cpp,
// LocalFolder_win.cpp): the path as the file system library takes it, a written file put on
// the disk, a folder's new names put on the disk, and the system's reason for a failure.

#include <QString>

#include <filesystem>
#include <system_error>

class QFile;

namespace Publish::LocalFolder {

std::filesystem::path NativePath(const QString& path);
QString PathText(const std::filesystem::path& path);
// The system's error number (0 when it succeeded).
int SyncFile(QFile& file);
int SyncFolder(const QString& folder);
QString Reason(const std::error_code& error);
QString Reason(int error);

}  // namespace Publish::LocalFolder
