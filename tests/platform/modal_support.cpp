/*
 * Lets a test operate a dialog whose exec() blocks the caller. An action is queued on the event
 * loop first and then runs inside the dialog's own loop, where the other helpers read its file
 * list or press its button. They find the parts by the object names Qt gives them, so they work on
 * Qt's widget dialogs and not on native ones. BoxCatcher works beside this, on a timer of its own.
 */
#include "modal_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace ModalSupport {

void OnNextModal(std::function<void(QWidget* modal)> action)
{
    // The action is copied into the timer's lambda because it runs after this function has
    // returned. Whatever it captured by reference must still exist then.
    QTimer::singleShot(0, [action] {
        const bool shown =
            QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
        action(shown ? QApplication::activeModalWidget() : nullptr);
    });
}

QStringList ListedNames(QWidget* fileDialog, const QString& expected)
{
    auto* view = fileDialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (!view)
        return {};
    QStringList names;
    auto collect = [&] {
        // The wait calls this again and again, so names from the previous look are dropped first.
        names.clear();
        const QAbstractItemModel* model = view->model();
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QModelIndex index = model->index(row, 0, root);
            if (model->flags(index) & Qt::ItemIsEnabled)
                names.append(index.data().toString());
        }
        return names.contains(expected);
    };
    // When the expected name never shows, the caller sees what was listed instead.
    (void)QTest::qWaitFor(collect, 5000);
    return names;
}

bool PressAccept(QFileDialog* dialog)
{
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    const QDialogButtonBox::StandardButton accept =
        dialog->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                        : QDialogButtonBox::Open;
    if (QPushButton* button = buttons ? buttons->button(accept) : nullptr)
        button->click();
    // An accepted dialog is hidden when click() returns. A dialog without the expected button
    // stays visible too and counts as a refusal.
    const bool refused = dialog->isVisible();
    if (refused)
        dialog->reject();
    return refused;
}

bool NoWindowLeft()
{
    return QTest::qWaitFor([] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            if (window->isVisible())
                return false;
        }
        return true;
    }, 2000);
}

BoxCatcher::BoxCatcher()
{
    // A box runs an event loop of its own while it is shown, in which this timer fires.
    poll_.setInterval(20);
    // The lambda holds this. The timer is a member and dies with the object, and copying is
    // deleted for the same reason.
    QObject::connect(&poll_, &QTimer::timeout, [this] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (!box || !box->isVisible())
                continue;
            boxes_.append({box->icon(), box->windowTitle(), box->text(), box->parentWidget()});
            box->reject();
        }
    });
    poll_.start();
}

QString BoxCatcher::Summary() const
{
    QStringList texts;
    for (const Box& box : boxes_)
        texts.append(box.title + QStringLiteral(": ") + box.text);
    return texts.join(QStringLiteral(" | "));
}

}  // namespace ModalSupport
