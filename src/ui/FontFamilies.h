#pragma once
// The font families offered by the font style dialog.

#include <QStringList>

// Every family name the platform reports, in the order reported: nothing is filtered out,
// merged or sorted.
QStringList FontFamilies();
