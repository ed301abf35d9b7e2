/*
 * Opens a main window on a given folder and works it for the tests as a user would, finding its
 * controls by object name. OpenWindow comes first, since it waits for the late-built panels that
 * Click searches. Click brings the button's panel forward through ShowPanel before pressing.
 * CreateAndCancel blocks the window's own thread pool to hold a Create in progress long enough to
 * cancel it.
 */
#include "mainwindow_support.h"

#include "core/PathHelpers.h"
#include "ui/MainWindow.h"
#include "ui/widgets/ColorSwatch.h"

#include <QItemSelectionModel>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

namespace MainWindowSupport {

std::unique_ptr<MainWindow> OpenWindow(const QString& folder)
{
    // Set before the window is constructed, so that its constructor already finds this folder.
    Paths::SetApplicationDirectoryForTesting(folder);
    auto window = std::make_unique<MainWindow>();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("the main window was not exposed");
    // The panels behind the first are built once the window has been painted.
    if (!QTest::qWaitFor([&window] { return window->findChild<QWidget*>(QStringLiteral("BoxLine(5)")) != nullptr; }, 5000))
        qWarning("the panels were not built");
    return window;
}

QLabel* DisplayLabel(QWidget& window, int index)
{
    return Control<QLabel>(window, QStringLiteral("DSP(%1)").arg(index));
}

QPushButton* PickerButton(QWidget& window, int index)
{
    return Control<QPushButton>(window, QStringLiteral("SBTN(%1)").arg(index));
}

QListView* ImageListBox(QWidget& window)
{
    return Control<QListView>(window, QStringLiteral("LST"));
}

int RowCount(const QListView& list)
{
    return list.model()->rowCount();
}

int SelectedRow(const QListView& list)
{
    const QModelIndexList rows = list.selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

QRect LineRect(const QListView& list, int row)
{
    return list.visualRect(list.model()->index(row, 0));
}

void SelectRow(QListView& list, int row)
{
    // A negative row clears the selection, so the -1 that SelectedRow gives for none can be passed
    // back in.
    if (row < 0)
        list.selectionModel()->clear();
    else
        list.selectionModel()->setCurrentIndex(list.model()->index(row, 0),
                                               QItemSelectionModel::ClearAndSelect);
}

std::optional<Rgb> SwatchColor(QWidget& window, int index)
{
    auto* swatch = Control<ColorSwatch>(window, QStringLiteral("DSP(%1)").arg(index));
    return swatch ? std::optional<Rgb>(swatch->Color()) : std::nullopt;
}

void ShowPanel(QWidget& window, int index)
{
    auto* panels = Control<QComboBox>(window, QStringLiteral("FCMB"));
    panels->setFocus();
    // One key press per step: from panel 1 to 4 takes three Downs. index must be an existing
    // entry, or the loop never ends.
    while (panels->currentIndex() < index)
        QTest::keyClick(panels, Qt::Key_Down);
    while (panels->currentIndex() > index)
        QTest::keyClick(panels, Qt::Key_Up);
}

void Click(QWidget& window, QPushButton* button)
{
    // A button outside all six panels is clicked without switching.
    for (int i = 0; i < 6; ++i)
        if (window.findChild<QWidget*>(QStringLiteral("BoxLine(%1)").arg(i))->isAncestorOf(button))
            ShowPanel(window, i);
    QTest::mouseClick(button, Qt::LeftButton);
}

void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        // The character travels as the event's text, with no key code, so Japanese can be typed
        // too.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

bool WaitForCreate(MainWindow& window)
{
    return QTest::qWaitFor([&window] { return !window.CreateRunning(); }, 60000);
}

bool CreateAndCancel(MainWindow& window)
{
    QThreadPool& pool = window.CreateThread();
    QSemaphore hold;
    QSemaphore held;
    pool.start([&] {
        held.release();
        hold.acquire();
    });
    // Waits until the blocking task really occupies the thread; otherwise the Create's work could
    // run first.
    held.acquire();
    // The Create begins and the window goes on answering; its work waits for the thread.
    window.Create();
    bool cancelled = false;
    if (auto* dialog = window.findChild<QProgressDialog*>(QStringLiteral("PagesProgress"))) {
        // Counts as cancelled only if the button was disabled while the Create ran.
        cancelled = !window.findChild<QPushButton*>(QStringLiteral("BTN(0)"))->isEnabled();
        dialog->cancel();
    }
    // Released after the cancel, and also when no dialog was found, or the thread would wait
    // forever.
    hold.release();
    if (!WaitForCreate(window))
        cancelled = false;
    // The task refers to the local semaphores, so it must end before they do.
    pool.waitForDone();
    return cancelled;
}

}  // namespace MainWindowSupport
