#include "ui/Startup.h"

#include "ui/DeferredIconStyle.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace Startup {

namespace {

// The interface is Japanese; the standard dialogs and message-box buttons of Qt speak it too
// when its Japanese translation is installed. Without it they stay in English.
void InstallQtJapanese()
{
    auto* translator = new QTranslator(qApp);
    if (translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

}  // namespace

void Main(const QString& albumPath)
{
    InstallQtJapanese();
    QApplication::setStyle(new DeferredIconStyle);

    // Building the window runs its load handler, which puts every start value into the
    // controls before it is shown. The window lives until the application quits: closing it
    // (by "閉じる" or the close box) ends the event loop.
    auto* window = new MainWindow;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [window] { delete window; });
    window->show();
    if (!albumPath.isEmpty())
        window->OpenAlbumFile(albumPath);  // a problem is told; the window keeps its start values
}

}  // namespace Startup
