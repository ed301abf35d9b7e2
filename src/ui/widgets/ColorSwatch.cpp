#include "ui/widgets/ColorSwatch.h"

#include "core/ColorValue.h"
#include "core/PageFormat.h"

#include <QPalette>

ColorSwatch::ColorSwatch(const QString& objectName, const QString& accessibleName, QWidget* parent)
    : QLabel(parent)
{
    setObjectName(objectName);
    setAccessibleName(accessibleName);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAutoFillBackground(true);
    SetColor(0);
}

void ColorSwatch::SetColor(ColorValue color)
{
    const bool changed = (color & 0x00FFFFFFu) != m_color;
    m_color = color & 0x00FFFFFFu;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(m_color));
    setPalette(palette);
    // A screen reader tells the colour as the page writes it.
    QString html = PageFormat::ColorToHtml(m_color);
    html.remove(QLatin1Char('"'));
    setAccessibleDescription(html);
    setToolTip(html);
    if (changed)
        emit colorChanged();
}

QSize ColorSwatch::sizeHint() const
{
    const int side = fontMetrics().height() + 6;
    return QSize(2 * side, side);
}
