#include "platform/ShellLaunch.h"

#include "core/basCommon.h"
#include "platform/ShellApi.h"

namespace basCommon {

void OpenWithShell(qint16 kind, const QString& outputPath)
{
    if (kind != ShellOpenAlbumPage)
        return;
    const QString file = outputPath;
    const QString directory = DirectoryOf(outputPath);
    ShellApi::ShellExecute(ShellApi::DesktopWindow(), QStringLiteral("Open"), file,
                           QStringLiteral("1"), directory, ShellApi::SW_SHOWNORMAL);
}

}  // namespace basCommon
