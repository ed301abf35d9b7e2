#pragma once
// The one-line summary of a heading's font style that the heading panels show beside their
// "..." button.

#include "core/AlbumModel.h"

#include <QString>

// The family, "Size:n", "Color:" and "BGColor:" with the double-quoted "#rrggbb" of the colour,
// and "BOLD", each only when set (a colour only when its flag is on), separated by single
// blanks; empty for a record with nothing set.
QString DescribeFontStyle(const FontStyle& style);
