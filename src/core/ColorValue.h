#pragma once
// A colour value (0x00BBGGRR, red in the low byte, as the album stores colours) and QColor,
// each way. Header only: core itself needs no GUI, the widgets that show colours include this.

#include "core/AlbumModel.h"

#include <QColor>

inline QColor ToQColor(ColorValue value)
{
    return QColor(int(value & 0xFFu), int((value >> 8) & 0xFFu), int((value >> 16) & 0xFFu));
}

inline ColorValue FromQColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return ColorValue(rgb.red()) | (ColorValue(rgb.green()) << 8) | (ColorValue(rgb.blue()) << 16);
}
