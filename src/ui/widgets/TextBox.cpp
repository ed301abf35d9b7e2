/*
 * Translates line breaks on the way into and out of a plain text edit, so that the editor works on
 * single line feeds.
 */
#include "ui/widgets/TextBox.h"

TextBox::TextBox(const QString& objectName, const QString& accessibleName, QWidget* parent)
    : QPlainTextEdit(parent)
{
    setObjectName(objectName);
    setAccessibleName(accessibleName);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
}

QString TextBox::StoredText() const
{
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

void TextBox::SetStoredText(const QString& stored)
{
    QString text = stored;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    setPlainText(text);
}

QSize TextBox::sizeHint() const
{
    const QSize base = QPlainTextEdit::sizeHint();
    // Three lines, both frame edges and 8 pixels of room: a line spacing of 16 and a frame of 1
    // give 58.
    return QSize(base.width(), 3 * fontMetrics().lineSpacing() + 2 * frameWidth() + 8);
}

QSize TextBox::minimumSizeHint() const
{
    return QSize(120, 2 * fontMetrics().lineSpacing() + 2 * frameWidth() + 8);
}
