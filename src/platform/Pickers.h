#pragma once
// The colour and file questions of the picker buttons, each through a new CommonDialog owned
// by owner. A cancel (or a failed dialog) is an empty answer.

#include "core/AlbumModel.h"

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// Lets the user choose a colour. The dialog does not start on any present colour.
std::optional<ColorValue> PickColor(QWidget* owner);

enum class FileKind {
    Image,  // one existing image file
    Page,   // one album page file, which need not exist yet
};

// Lets the user choose one file, starting from an empty name. A page file is chosen with a save
// dialog that asks nothing about replacing; ".htm" is added to a name that ends in neither
// ".htm" nor ".html" (in any letter case).
std::optional<QString> PickFile(QWidget* owner, FileKind kind);

// Lets the user choose an album file to open, starting in folder.
std::optional<QString> PickAlbumToOpen(QWidget* owner, const QString& folder);
// Lets the user name an album file to save, starting from startPath (a folder, or a file); asks
// before an existing file is replaced. The album extension is added to a name without it.
std::optional<QString> PickAlbumToSave(QWidget* owner, const QString& startPath);

// Lets the user choose one or more existing image files: the full path of each, in the order
// the dialog gives them.
std::optional<QStringList> PickImages(QWidget* owner);
