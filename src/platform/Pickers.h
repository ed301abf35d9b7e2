#pragma once
// The colour and file questions of the picker buttons and the album commands, each asked through
// the dialog service, over owner. A cancel (or a failed dialog) is an empty answer.

#include "core/AlbumModel.h"

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// Lets the user choose a colour, starting on shown (the colour the control shows now). The 16
// custom colours start white at every call.
std::optional<Rgb> PickColor(QWidget* owner, Rgb shown);

enum class FileKind {
    Image,  // one existing image file
    Page,   // one album page file, which need not exist yet
};

// Lets the user choose one file, starting from an empty name. A page file is chosen with a save
// dialog that asks nothing about replacing; ".htm" is added to a name that ends in neither
// ".htm" nor ".html" (in any letter case).
std::optional<QString> PickFile(QWidget* owner, FileKind kind);

// Lets the user choose an album file to open, starting in folder with no name.
std::optional<QString> PickAlbumToOpen(QWidget* owner, const QString& folder);
// Lets the user name an album file to save, starting from startPath: a folder (an existing one,
// or any path ending in a separator) with no name, or a file in its folder with its name. Asks
// before an existing file is replaced. The album extension is added to a name without it.
std::optional<QString> PickAlbumToSave(QWidget* owner, const QString& startPath);

// Lets the user type a web address for a link (http://, https:// or mailto:), starting from
// shown when that is one. Anything else typed is refused with a message and asked again;
// the address as typed, blanks at its ends cut, or nothing after a cancel.
std::optional<QString> PickWebAddress(QWidget* owner, const QString& shown);

// Lets the user choose one or more existing image files: the full path of each, in the order
// the dialog gives them.
std::optional<QStringList> PickImages(QWidget* owner);
