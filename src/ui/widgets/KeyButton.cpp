#include "ui/widgets/KeyButton.h"

#include <QKeyEvent>

KeyButton::KeyButton(const QString& caption, const QString& objectName, QWidget* parent)
    : QPushButton(caption, parent)
{
    setObjectName(objectName);
    setAutoDefault(false);
    setDefault(false);
}

void KeyButton::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && event->modifiers() == Qt::NoModifier) {
        event->accept();
        animateClick();
        return;
    }
    QPushButton::keyPressEvent(event);
}
