#pragma once
// Test only: drives real modal dialogs. The interaction is scheduled before the code under test
// calls exec(): a zero-delay single shot that runs inside the dialog's own event loop, finds the
// dialog as QApplication::activeModalWidget() and hands it to the action. Assert afterwards on
// what the action recorded, or with QTRY_*.
//
//     ModalDriver::OnNext<QColorDialog>([&](QColorDialog* dialog) {
//         shown = dialog->currentColor();
//         dialog->reject();
//     });
//     PickColor(nullptr, 0x00563412);
//
// Never linked into the program.

#include <QMessageBox>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QFileDialog;
class QWidget;

namespace ModalDriver {

// When a modal widget of type (or of a type derived from it) becomes the active modal widget,
// within five seconds of the next pass of the event loop, runs action with it. A dialog that
// the action leaves open is rejected, so that no test waits for ever. When none appears, the
// action is not run and a warning says so.
void OnNextOfType(const QMetaObject& type, std::function<void(QWidget*)> action);

// The same, typed: action gets the dialog as a Dialog, never null.
template <typename Dialog>
void OnNext(std::function<void(Dialog*)> action)
{
    OnNextOfType(Dialog::staticMetaObject,
                 [action = std::move(action)](QWidget* modal) { action(static_cast<Dialog*>(modal)); });
}

// The names the item view of Qt's own file dialog shows as enabled entries, once its folder is
// loaded (waits up to five seconds for expected to appear).
QStringList ListedNames(QFileDialog* dialog, const QString& expected);

// Presses the accept button of Qt's own file dialog (Open or Save, whichever it shows). A
// dialog that refuses stays open and is then cancelled. Returns whether the dialog refused.
bool PressAccept(QFileDialog* dialog);

// True when no top-level window is left visible (waits a little for closing windows).
bool NoWindowLeft();

// While it lives, every message box that opens is recorded and closed at once, as if its
// window were closed: a dialog that asks what it should not ask then fails the test instead of
// waiting for an answer. For boxes that open inside a driven dialog, where a single shot
// scheduled beforehand has already run.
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

}  // namespace ModalDriver
