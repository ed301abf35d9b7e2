/*
 * Paints one antialiased diagonal that follows the widget's size and stops 2 pixels short of its
 * edges: at 20×30 from (2, 28) to (18, 2).
 */
#include "ui/widgets/SlantLine.h"

#include <QPainter>

SlantLine::SlantLine(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Line1"));
}

QSize SlantLine::sizeHint() const
{
    return QSize(20, fontMetrics().height() * 2);
}

void SlantLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    painter.drawLine(QPointF(2, height() - 2), QPointF(width() - 2, 2));
}
