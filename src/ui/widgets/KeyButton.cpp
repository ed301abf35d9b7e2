#include "ui/widgets/KeyButton.h"

#include <QKeyEvent>

#include <algorithm>

KeyButton::KeyButton(const QString& caption, const QString& objectName, QWidget* parent)
    : QPushButton(caption, parent)
{
    setObjectName(objectName);
    setAutoDefault(false);
    setDefault(false);
    if (caption == QLatin1String("...")) {
        // A "..." button is as wide as it needs to be, not as wide as a text button.
        const int width = fontMetrics().horizontalAdvance(caption) + 2 * fontMetrics().averageCharWidth() + 12;
        setFixedWidth(std::max(width, sizeHint().height()));
    }
}

void KeyButton::keyPressEvent(QKeyEvent* event)
{
    // The keypad's Enter comes with the keypad modifier.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        animateClick();
        return;
    }
    QPushButton::keyPressEvent(event);
}
