#include "ui/widgets/SpinBar.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>

SpinBar::SpinBar(Qt::Orientation orientation, int minimum, int maximum, const QString& objectName,
                 const QString& accessibleName, QWidget* parent)
    : QScrollBar(orientation, parent)
{
    setObjectName(objectName);
    setAccessibleName(accessibleName);
    setRange(minimum, maximum);
    setSingleStep(1);
    setPageStep(1);
    // Scroll bars take no focus by default; these hold settings and must be reached by Tab.
    setFocusPolicy(Qt::StrongFocus);
    if (orientation == Qt::Vertical)
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SpinBar::sizeHint() const
{
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (orientation() == Qt::Vertical)
        return QSize(std::max(extent, 17), std::max(2 * extent, 34));  // the two arrows
    return QSize(100, std::max(extent, 17));
}

void SpinBar::keyPressEvent(QKeyEvent* event)
{
    // The keys of a spin button: Up and Right raise, Down and Left lower, Page Up and Page Down
    // step by ten, Home and End go to the ends.
    int target = value();
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
        target = value() + 1;
        break;
    case Qt::Key_Down:
    case Qt::Key_Left:
        target = value() - 1;
        break;
    case Qt::Key_PageUp:
        target = value() + 10;
        break;
    case Qt::Key_PageDown:
        target = value() - 10;
        break;
    case Qt::Key_Home:
        target = minimum();
        break;
    case Qt::Key_End:
        target = maximum();
        break;
    default:
        QScrollBar::keyPressEvent(event);
        return;
    }
    setValue(std::clamp(target, minimum(), maximum()));
    event->accept();
}

void SpinBar::focusInEvent(QFocusEvent* event)
{
    QScrollBar::focusInEvent(event);
    update();
}

void SpinBar::focusOutEvent(QFocusEvent* event)
{
    QScrollBar::focusOutEvent(event);
    update();
}

void SpinBar::paintEvent(QPaintEvent* event)
{
    QScrollBar::paintEvent(event);
    if (!hasFocus())
        return;
    // Most styles draw no focus frame on a scroll bar; the keyboard user must see where it is.
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
