#include "platform/ShellApi.h"

#include <QWidget>

#include <qt_windows.h>
#include <shellapi.h>
// shellapi.h makes ShellExecute a macro; this file defines a function of that name.
#undef ShellExecute

namespace ShellApi {

void ShellExecute(QWidget* owner, const QString& verb, const QString& file,
                  const QString& parameters, const QString& directory, int showCommand)
{
    const HWND window = owner ? reinterpret_cast<HWND>(owner->winId()) : GetDesktopWindow();
    ::ShellExecuteW(window, reinterpret_cast<LPCWSTR>(verb.utf16()),
                    reinterpret_cast<LPCWSTR>(file.utf16()),
                    reinterpret_cast<LPCWSTR>(parameters.utf16()),
                    reinterpret_cast<LPCWSTR>(directory.utf16()), showCommand);
}

}  // namespace ShellApi
