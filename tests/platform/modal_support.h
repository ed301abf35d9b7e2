#pragma once
// Drives a real modal dialog: the action is scheduled before the dialog's exec() and runs on
// the modal widget once that is shown.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace ModalSupport {

// Schedules action to run, inside the next event loop, on the active modal widget (waiting up
// to five seconds for one to appear; nullptr when none did).
void OnNextModal(std::function<void(QWidget* modal)> action);

// The names the item view of a file dialog shows as enabled entries, once its folder is loaded
// (waits up to five seconds for the expected name to appear).
QStringList ListedNames(QWidget* fileDialog, const QString& expected);

// True when no top-level window is left visible (waits a little for closing windows).
bool NoWindowLeft();

}  // namespace ModalSupport
