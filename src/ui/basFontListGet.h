#pragma once
// The list of installed font families offered by the font style dialog.

#include <QString>

class QListWidget;

namespace basFontListGet {

// Empties list and puts into it, one entry each, every family name the platform reports, in
// the order reported: nothing is filtered out, merged or sorted.
void FillFontList(QListWidget& list);

// Called once for each family reported, in order; faceName is cut before its first NUL
// character and added at the end of list. Answers 1 so that the enumeration goes on.
int FontEnumCallback(const QString& faceName, QListWidget* list);

}  // namespace basFontListGet
