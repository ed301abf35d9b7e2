#include "ui/Startup.h"

#include "ui/frmMain.h"

#include <QApplication>

namespace Startup {

void Main()
{
    // Building the window runs its load handler, which puts every start value into the
    // controls before it is shown. The window lives until the application quits: closing it
    // (by "閉じる" or the close box) ends the event loop.
    auto* window = new frmMain;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [window] { delete window; });
    window->show();
}

}  // namespace Startup
