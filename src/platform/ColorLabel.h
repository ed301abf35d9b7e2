#pragma once
// A display label's back colour is where the window keeps a colour setting. These read and
// write it as a colour value (0x00BBGGRR, red in the low byte).

#include "core/AlbumModel.h"

#include <QColor>

class QLabel;

namespace ColorLabel {

QColor ToQColor(ColorValue value);
ColorValue FromQColor(const QColor& color);

void SetBackColor(QLabel& label, ColorValue value);
ColorValue BackColorOf(const QLabel& label);

}  // namespace ColorLabel
