#pragma once
// The plain labels of the panels: captions, and the bordered labels that show a number.

#include <QLabel>

// A caption named as the album's vocabulary names it ("LBL(3)").
QLabel* NewCaption(const QString& objectName, const QString& text, QWidget* parent);

// A bordered label that shows a number (or "なし"); wide enough for widest, read by a screen
// reader under accessibleName.
QLabel* NewNumberDisplay(const QString& objectName, const QString& accessibleName,
                         const QString& widest, QWidget* parent);

// Shows text in a display label whose accessible name is its caption: a screen reader reads the
// caption as the name and the text as the description.
void SetShownValue(QLabel& label, const QString& text);

// "DSP(7)", "SBTN(3)": the name of element index of a numbered family of controls.
QString Indexed(const char* tag, int index);
