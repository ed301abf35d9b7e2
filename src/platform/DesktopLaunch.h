#pragma once
// View: hands the album page to the desktop, which opens it with the program registered for
// pages (the browser). The one place where the program has another program started.

#include <QString>

namespace DesktopLaunch {

// Opens the page at pagePath as a local file URL. A path without a folder names a file in the
// application directory. Nothing is examined or waited for: a page that does not exist goes to
// the desktop like any other, which tells the user; the program shows nothing of its own.
void OpenPage(const QString& pagePath);

}  // namespace DesktopLaunch
