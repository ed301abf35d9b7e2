#pragma once
// View: hands the album page to the desktop, which opens it with the program registered for it.

#include <QString>
#include <QtGlobal>

namespace Shell {

// The one kind: the album page at outputPath.
inline constexpr qint16 ShellOpenAlbumPage = 4;

// Kind 4 opens outputPath with the shell, in the page's folder; any other kind does nothing.
// Nothing is examined or waited for, and nothing is shown when the launch fails.
void OpenWithShell(qint16 kind, const QString& outputPath);

}  // namespace Shell
