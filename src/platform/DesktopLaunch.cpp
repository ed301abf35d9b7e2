#include "platform/DesktopLaunch.h"

#include "core/PathHelpers.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace DesktopLaunch {

void OpenPage(const QString& pagePath)
{
    // A file URL must be absolute: a bare name (the start-up page) lies in the application
    // directory, as DirectoryOf has it.
    const QString page = QDir::fromNativeSeparators(pagePath);
    const QString absolute =
        QDir::isAbsolutePath(page) ? page : QDir(Paths::ApplicationDirectory()).filePath(page);
    (void)QDesktopServices::openUrl(QUrl::fromLocalFile(absolute));
}

}  // namespace DesktopLaunch
