/*
 * Shows a path that may be wider than its label. SetPath keeps the whole path as the label's text,
 * and paintEvent draws a shortened copy of it, so text() stays complete. Neither width hint
 * depends on the path, and emptying by key goes through SetPath like every other change made here.
 */
#include "ui/widgets/PathLabel.h"

#include <QKeyEvent>
#include <QPainter>

PathLabel::PathLabel(const QString& objectName, const QString& accessibleName, QWidget* parent)
    : QLabel(parent)
{
    setObjectName(objectName);
    setAccessibleName(accessibleName);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Reached by Tab, so that a screen reader user can read the path.
    setFocusPolicy(Qt::TabFocus);
    setTextInteractionFlags(Qt::TextSelectableByKeyboard);
}

void PathLabel::SetPath(const QString& path)
{
    // Compared before setText replaces the old text; setting the same path again emits nothing.
    const bool changed = path != text();
    setText(path);
    setToolTip(path);
    setAccessibleDescription(path);
    if (changed)
        emit pathChanged();
}

QSize PathLabel::minimumSizeHint() const
{
    // A long path never widens the window: it is elided instead.
    const QSize hint = QLabel::minimumSizeHint();
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…/name.htm")), hint.height());
}

QSize PathLabel::sizeHint() const
{
    return QSize(minimumSizeHint().width() * 2, QLabel::sizeHint().height());
}

void PathLabel::paintEvent(QPaintEvent* event)
{
    // QFrame draws only the border. QLabel's own paintEvent would also draw the unshortened text
    // under the elided one.
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(2, 0, -2, 0);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   QPalette::WindowText));
    painter.drawText(area, int(alignment()),
                     fontMetrics().elidedText(text(), Qt::ElideLeft, area.width()));
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        // drawRect with a 1 pixel pen reaches one pixel past the width, hence -2: in a 100 pixel
        // wide label the dots run from x = 1 to x = 98.
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

void PathLabel::keyPressEvent(QKeyEvent* event)
{
    if (clearedByDelete_ && event->modifiers() == Qt::NoModifier
        && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
        SetPath(QString());
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}
