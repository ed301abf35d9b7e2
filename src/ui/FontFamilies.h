#pragma once
// The font families offered by the font style dialog.

#include <QStringList>

// Every family the platform reports, each once and named as a page names it, in the order
// reported.
QStringList FontFamilies();

// The names of reported as a page names them: the " [foundry]" that the font database adds to
// a family found in several foundries is cut off, and a name already listed is not listed again.
QStringList FamilyNamesOf(const QStringList& reported);
