#include "platform/ShellApi.h"

#include <QWidget>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <shellapi.h>
#pragma comment(lib, "shell32")
// shellapi.h makes ShellExecute a macro; this file defines a function of that name.
#undef ShellExecute
#else
#include <QProcess>
#endif

namespace ShellApi {

QWidget* DesktopWindow()
{
    // The desktop is no widget of ours; no owner stands for it.
    return nullptr;
}

#ifdef Q_OS_WIN

void ShellExecute(QWidget* owner, const QString& verb, const QString& file,
                  const QString& parameters, const QString& directory, int showCommand)
{
    const HWND window = owner ? reinterpret_cast<HWND>(owner->winId()) : GetDesktopWindow();
    ::ShellExecuteW(window, reinterpret_cast<LPCWSTR>(verb.utf16()),
                  reinterpret_cast<LPCWSTR>(file.utf16()),
                  reinterpret_cast<LPCWSTR>(parameters.utf16()),
                  reinterpret_cast<LPCWSTR>(directory.utf16()), showCommand);
}

#else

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

#endif

}  // namespace ShellApi
