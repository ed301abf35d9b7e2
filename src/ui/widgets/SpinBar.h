#pragma once
// A scroll bar that sets a number: steps of 1 for its arrows, its track and the arrow keys, the
// value shown unchanged (never inverted), reached by Tab. A vertical one is as tall as its two
// arrows and acts as a spin button: its lower arrow raises the value. From the keyboard, as on
// a spin button: Up and Right raise, Down and Left lower, Page Up and Page Down step by ten,
// Home and End go to the ends.

#include <QScrollBar>

class SpinBar : public QScrollBar {
    Q_OBJECT

public:
    SpinBar(Qt::Orientation orientation, int minimum, int maximum, const QString& objectName,
            const QString& accessibleName, QWidget* parent);

    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
