#pragma once
// Helpers for the tests that drive the main window: a window whose application folder is a
// temporary folder, lookup of its controls by name, and a few user actions.

#include "Fixture.h"
#include "ModelToString.h"

#include "core/AlbumModel.h"
#include "images/ImageListModel.h"  // PathRole: the full paths of the image list's lines

#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class MainWindow;
class QLabel;
class QListView;
class QPushButton;
class QWidget;

namespace MainWindowSupport {

// A shown main window; the application folder is folder while the window is built (and
// afterwards, for the page's default path).
std::unique_ptr<MainWindow> OpenWindow(const QString& folder);

template <class Widget>
Widget* Control(QWidget& window, const QString& name);

QLabel* DisplayLabel(QWidget& window, int index);
QPushButton* PickerButton(QWidget& window, int index);
QListView* ImageListBox(QWidget& window);

// The list view's lines: how many, which is selected (-1 for none), where line row is drawn;
// SelectRow selects a line as the program does (-1 clears the selection).
int RowCount(const QListView& list);
int SelectedRow(const QListView& list);
QRect LineRect(const QListView& list, int row);
void SelectRow(QListView& list, int row);

// The colour held by a colour swatch of the window (DSP(5)); none when there is no such swatch.
std::optional<Rgb> SwatchColor(QWidget& window, int index);

// Chooses panel index of FCMB as a user does, from the keyboard.
void ShowPanel(QWidget& window, int index);

// Clicks a push button in the middle, after bringing its panel to the front.
void Click(QWidget& window, QPushButton* button);

// Waits until the window's Create has ended (at once when none runs); false after a minute.
bool WaitForCreate(MainWindow& window);

// Presses Create with the window's Create thread held until the progress dialog has been
// cancelled, so that the cancel comes before the Create has done anything. True when the
// dialog was there and the Create button waited for the Create meanwhile (the window answers).
bool CreateAndCancel(MainWindow& window);

// Types text into widget key by key, as a keyboard with an input method would deliver it
// (any characters, not only those of a key map).
void TypeText(QWidget* widget, const QString& text);

using Fixture::Lines;
using Fixture::ReadFile;
using Fixture::WriteFile;

}  // namespace MainWindowSupport

#include <QWidget>

template <class Widget>
Widget* MainWindowSupport::Control(QWidget& window, const QString& name)
{
    return window.findChild<Widget*>(name);
}
