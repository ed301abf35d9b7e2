#pragma once
// The colour and file questions of the picker buttons, each through a new clsCommonDialog
// owned by owner.

#include <QString>
#include <QtGlobal>

class QLabel;
class QWidget;

// Lets the user choose a colour; on a choice the label's back colour becomes it, on a cancel
// nothing changes.
void PickColor(QWidget* owner, QLabel& label);

// File picker modes.
enum : qint16 {
    PickOneImage = 0,     // one existing image file (also any mode other than 1 and 2)
    PickPageFile = 1,     // one album page file, which need not exist yet; ".htm" added when the
                          // name ends in neither ".htm" nor ".html" (in any case)
    PickSeveralImages = 2 // one or more existing image files
};

// Results of PickFile.
enum : qint16 { PickChosen = 0, PickCancelled = 1 };

// Lets the user choose a file. path: on entry the text the file-name field starts with; on a
// choice (result 0) the choice, in mode 2 the folder and the names separated by NULs when
// several were chosen; on a cancel or failure (result 1) unchanged.
qint16 PickFile(QWidget* owner, QString& path, qint16 mode);
