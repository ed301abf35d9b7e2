/*
 * Stores a window's look in QSettings and puts it back. Save writes the geometry under one key and
 * each named splitter under its own; the restore functions read the same keys, and StartSize
 * serves when there is no geometry to restore.
 */
#include "ui/WindowState.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QWidget>

namespace {

const QString GeometryKey = QStringLiteral("Window/Geometry");
const QString SplitterGroup = QStringLiteral("Window/Splitters/");

constexpr QSize PreferredStartSize(960, 640);

QScreen* ScreenOf(const QWidget& window)
{
    if (QScreen* screen = window.screen())
        return screen;
    return QGuiApplication::primaryScreen();
}

}  // namespace

QSize WindowState::StartSize(const QWidget& window)
{
    QSize size = PreferredStartSize;
    if (const QScreen* screen = ScreenOf(window)) {
        // The frame the window system puts around the window needs room as well.
        const QSize frame = window.frameGeometry().size() - window.geometry().size();
        // On a screen with 800 × 600 available and no frame, 960 × 640 becomes 800 × 600.
        size = size.boundedTo(screen->availableGeometry().size() - frame);
    }
    // Applied last, so the window's minimum wins even over a smaller screen.
    return size.expandedTo(window.minimumSize()).expandedTo(window.minimumSizeHint());
}

bool WindowState::RestoreGeometry(QWidget& window)
{
    const QByteArray saved = QSettings().value(GeometryKey).toByteArray();
    return !saved.isEmpty() && window.restoreGeometry(saved);
}

bool WindowState::RestoreSplitter(QSplitter& splitter)
{
    if (splitter.objectName().isEmpty())
        return false;
    const QByteArray saved = QSettings().value(SplitterGroup + splitter.objectName()).toByteArray();
    return !saved.isEmpty() && splitter.restoreState(saved);
}

void WindowState::Save(const QWidget& window)
{
    QSettings settings;
    settings.setValue(GeometryKey, window.saveGeometry());
    for (const QSplitter* splitter : window.findChildren<QSplitter*>()) {
        // The name is the key: two splitters with the same name would overwrite each other's
        // state.
        if (!splitter->objectName().isEmpty())
            settings.setValue(SplitterGroup + splitter->objectName(), splitter->saveState());
    }
}
