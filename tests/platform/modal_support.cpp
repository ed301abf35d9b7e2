#include "modal_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace ModalSupport {

void OnNextModal(std::function<void(QWidget* modal)> action)
{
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

}  // namespace ModalSupport
