#pragma once
// What the window keeps of its own look between runs (QSettings): its geometry (place, size,
// maximised or not) and where the handles of its splitters stand. The splitters are found by
// their objectName; one without a name is not kept.
//
//     if (!WindowState::RestoreGeometry(window))
//         window.resize(WindowState::StartSize(window));
//     ...
//     WindowState::Save(window);  // as the window closes

#include <QSize>

class QSplitter;
class QWidget;

namespace WindowState {

// The size a window takes on its first run: about 960 × 640, enough for a useful image list
// on a 1366 × 768 screen, never less than the window needs nor more than the screen it is on
// has room for.
QSize StartSize(const QWidget& window);

// Puts the window where Save left it; false when nothing was saved or what was saved cannot be
// used (the window is then as it was). A place off every screen is brought back onto one.
bool RestoreGeometry(QWidget& window);
// Puts the handles of splitter where Save left them; false when nothing was saved for it.
bool RestoreSplitter(QSplitter& splitter);

// Keeps the window's geometry and the handles of every named splitter inside it.
void Save(const QWidget& window);

}  // namespace WindowState
