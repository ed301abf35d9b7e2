#pragma once
// The desktop shell's "open this document" call, in one place for every platform.

#include <QString>

class QWidget;

namespace ShellApi {

inline constexpr int SW_SHOWNORMAL = 1;

// The owner to pass for a shell call that belongs to no window of ours: the desktop, which is
// no widget of ours, so no owner stands for it.
inline QWidget* DesktopWindow()
{
    return nullptr;
}

// Asks the shell to apply verb to file. Linux: xdg-open with file as its one argument, started
// detached in directory (xdg-open takes no parameters, so parameters is not passed on).
// Windows: ShellExecuteW with all six arguments. The outcome is not reported.
void ShellExecute(QWidget* owner, const QString& verb, const QString& file,
                  const QString& parameters, const QString& directory, int showCommand);

}  // namespace ShellApi
