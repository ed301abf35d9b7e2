#pragma once
// The multi-line text boxes: heading texts and the comment. They hold line breaks as CR LF,
// as the page writer takes them, and show them as plain line breaks. Tab moves on to the next
// control, as in every other box of the window.

#include <QPlainTextEdit>

class TextBox : public QPlainTextEdit {
    Q_OBJECT

public:
    TextBox(const QString& objectName, const QString& accessibleName, QWidget* parent);

    // The text with CR LF line breaks.
    QString StoredText() const;
    void SetStoredText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
