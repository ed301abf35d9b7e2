/*
 * Turns an accepted kind into one ShellApi call with no owner widget.
 */
#include "platform/ShellLaunch.h"

#include "core/PathHelpers.h"
#include "platform/ShellApi.h"

namespace Shell {

void OpenWithShell(qint16 kind, const QString& outputPath)
{
    if (kind != ShellOpenAlbumPage)
        return;
    const QString file = outputPath;
    const QString directory = Paths::DirectoryOf(outputPath);
    // Verb and parameters take effect only on Windows; xdg-open receives just the file.
    ShellApi::ShellExecute(ShellApi::DesktopWindow(), QStringLiteral("Open"), file,
                           QStringLiteral("1"), directory, ShellApi::SW_SHOWNORMAL);
}

}  // namespace Shell
