/*
 * Converts between QColor and colour values, and keeps such a value in the Window role of a
 * label's palette.
 */
#include "platform/ColorLabel.h"

#include <QLabel>
#include <QPalette>

namespace ColorLabel {

QColor ToQColor(ColorValue value)
{
    // 0x00FF8000 gives red 0, green 128 and blue 255; the top byte is ignored.
    return QColor(int(value & 0xFFu), int((value >> 8) & 0xFFu), int((value >> 16) & 0xFFu));
}

ColorValue FromQColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return ColorValue(rgb.red()) | (ColorValue(rgb.green()) << 8) | (ColorValue(rgb.blue()) << 16);
}

void SetBackColor(QLabel& label, ColorValue value)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, ToQColor(value));
    label.setPalette(palette);
    // Without this the label would not paint its Window colour.
    label.setAutoFillBackground(true);
}

ColorValue BackColorOf(const QLabel& label)
{
    return FromQColor(label.palette().color(QPalette::Window));
}

}  // namespace ColorLabel
