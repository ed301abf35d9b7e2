#pragma once
// A push button that a keyboard user presses with Space or Return while it has the focus.
// Return pressed elsewhere presses nothing: no button is a default button, so that Return
// never stores or writes anything behind the user's back.

#include <QPushButton>

class KeyButton : public QPushButton {
    Q_OBJECT

public:
    KeyButton(const QString& caption, const QString& objectName, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
