#pragma once
// The plain labels of the panels: captions, and the bordered labels that show a number.

#include <QLabel>

// A caption named as the album's vocabulary names it ("LBL(3)").
QLabel* NewCaption(const QString& objectName, const QString& text, QWidget* parent);

// A bordered label that shows a number (or "なし"); wide enough for widest, read by a screen
// reader under accessibleName.
QLabel* NewNumberDisplay(const QString& objectName, const QString& accessibleName,
                         const QString& widest, QWidget* parent);

// "DSP(7)", "SBTN(3)": the name of element index of a control array of the album's vocabulary.
QString Indexed(const char* tag, int index);
