#pragma once
// Drives a real modal dialog: the action is scheduled before the dialog's exec() and runs on
// the modal widget once that is shown.

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QFileDialog;
class QWidget;

namespace ModalSupport {

// Schedules action to run, inside the next event loop, on the active modal widget (waiting up
// to five seconds for one to appear; nullptr when none did).
void OnNextModal(std::function<void(QWidget* modal)> action);

// The names the item view of a file dialog shows as enabled entries, once its folder is loaded
// (waits up to five seconds for the expected name to appear).
QStringList ListedNames(QWidget* fileDialog, const QString& expected);

// Presses the accept button of Qt's own file dialog (Open or Save, whichever it shows). A
// dialog that refuses stays open and is then cancelled, so that no test hangs. Returns whether
// the dialog refused.
bool PressAccept(QFileDialog* dialog);

// True when no top-level window is left visible (waits a little for closing windows).
bool NoWindowLeft();

// While it lives, every message box that opens is recorded and closed at once, as if its
// window were closed. A dialog that asks what it should not ask then fails the test instead
// of waiting for an answer that never comes.
class BoxCatcher {
public:
    struct Box {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        QWidget* parent;
    };

    BoxCatcher();
    BoxCatcher(const BoxCatcher&) = delete;
    BoxCatcher& operator=(const BoxCatcher&) = delete;

    const QList<Box>& Boxes() const { return boxes_; }
    // The texts of the boxes caught, for a failure message.
    QString Summary() const;

private:
    QTimer poll_;
    QList<Box> boxes_;
};

}  // namespace ModalSupport
