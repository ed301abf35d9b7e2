#pragma once
// An album colour and QColor, each way: what the colour dialog and the swatches show.

#include "core/Rgb.h"

#include <QColor>

inline QColor ToQColor(Rgb color)
{
    return QColor(color.Red, color.Green, color.Blue);
}

// The colour's red, green and blue; its alpha plays no part.
inline Rgb FromQColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return Rgb{quint8(rgb.red()), quint8(rgb.green()), quint8(rgb.blue())};
}
