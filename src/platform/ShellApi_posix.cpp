#include "platform/ShellApi.h"

#include <QProcess>
#include <QWidget>

namespace ShellApi {

void ShellExecute(QWidget* owner, const QString& verb, const QString& file,
                  const QString& parameters, const QString& directory, int showCommand)
{
    // xdg-open always opens, takes exactly one argument and has no window of its own to place.
    Q_UNUSED(owner);
    Q_UNUSED(verb);
    Q_UNUSED(parameters);
    Q_UNUSED(showCommand);
    QProcess::startDetached(QStringLiteral("xdg-open"), {file}, directory);
}

}  // namespace ShellApi
