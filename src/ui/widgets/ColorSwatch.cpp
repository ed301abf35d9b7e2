/*
 * Keeps one colour and shows it as the label's background, with its HTML form as tooltip and
 * accessible description.
 */
#include "ui/widgets/ColorSwatch.h"

#include "platform/RgbColor.h"

#include <QPalette>

ColorSwatch::ColorSwatch(const QString& objectName, const QString& accessibleName, QWidget* parent)
    : QLabel(parent)
{
    setObjectName(objectName);
    setAccessibleName(accessibleName);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    // Without this the label would not paint the Window colour that SetColor puts in its palette.
    setAutoFillBackground(true);
    SetColor(Rgb());
}

void ColorSwatch::SetColor(Rgb color)
{
    // Compared before m_color is overwritten; an equal colour is shown again but emits nothing.
    const bool changed = color != m_color;
    m_color = color;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(m_color));
    setPalette(palette);
    // A screen reader tells the colour as the page writes it.
    const QString html = m_color.Html();
    setAccessibleDescription(html);
    setToolTip(html);
    if (changed)
        emit colorChanged();
}

QSize ColorSwatch::sizeHint() const
{
    // A font 14 pixels high gives a side of 20 and a hint of 40 by 20.
    const int side = fontMetrics().height() + 6;
    return QSize(2 * side, side);
}
