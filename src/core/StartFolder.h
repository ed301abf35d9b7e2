#pragma once
// Where a new album's page goes until the user chooses another file: beside the program, as it
// always has, when the program runs from a folder of the user's (its build folder, an unpacked
// copy); an installed program lives in a system folder (/usr/bin), where a page has no place,
// and its new albums start in the user's Pictures folder, or the home folder without one.

#include <QString>

namespace Paths {

// Whether folder is one of the system's own, where programs are installed: on POSIX systems
// /usr, /bin, /sbin, /lib*, /opt, /snap, /app and below them; on Windows the Program Files
// folders and the Windows folder.
bool IsSystemFolder(const QString& folder);

// The folder of a new album's page, without trailing separator: the program's folder when it
// may be written and is no system folder; else the Pictures folder when it is there; else home.
QString StartPageFolder();

}  // namespace Paths
