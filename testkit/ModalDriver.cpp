/*
 * Answers modal dialogs and message boxes from inside the event loops they run. OnNextOfType must
 * be called before the dialog opens, as its timer fires once that loop turns; the action it runs
 * can then use ListedNames and PressAccept on a file dialog. BoxCatcher polls instead, so it also
 * catches boxes opened later, for as long as it lives. Waits are bounded, so a missing dialog or
 * entry ends in a result, not a hang.
 */
#include "ModalDriver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace ModalDriver {

void OnNextOfType(const QMetaObject& type, std::function<void(QWidget*)> action)
{
    // The call returns before the timer fires, so the action is moved into the lambda. Whatever it
    // captures by reference must still exist when the dialog opens.
    QTimer::singleShot(0, [type = &type, action = std::move(action)] {
        // The action may close or even delete the dialog; the guarded pointer then turns null and
        // the check after the action skips it.
        QPointer<QWidget> modal;
        const bool shown = QTest::qWaitFor([&] {
            modal = QApplication::activeModalWidget();
            // The cast gives null for a modal widget of another type, so the wait goes on until
            // the right one is active.
            return modal && type->cast(modal.data());
        }, 5000);
        if (!shown) {
            qWarning("ModalDriver: no modal %s appeared", type->className());
            return;
        }
        action(modal.data());
        if (modal && modal->isVisible()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal.data()))
                dialog->reject();
            else
                modal->close();
        }
    });
}

QStringList ListedNames(QFileDialog* dialog, const QString& expected)
{
    auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (!view)
        return {};
    QStringList names;
    auto collect = [&] {
        // The wait calls this repeatedly, so each pass starts afresh and the result is the last
        // state seen, without duplicates.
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
    // The click is handled before it returns, so a dialog still visible here did not accept.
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
    QObject::connect(&poll_, &QTimer::timeout, [this] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (!box || !box->isVisible())
                continue;
            // The details are copied before the box is rejected, because its owner may destroy it
            // once its loop ends.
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

}  // namespace ModalDriver
