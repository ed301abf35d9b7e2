#include "ui/widgets/Combos.h"

#include <QLineEdit>

TextOnlyCombo::TextOnlyCombo(const QString& objectName, QWidget* parent, TextField field)
    : QComboBox(parent)
{
    setObjectName(objectName);
    if (field == TextField::None)
        return;
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // QComboBox selects the entry that matches the typed text on Return and when editing
    // ends; those two links are cut, so the text field is only text.
    QLineEdit* edit = lineEdit();
    QObject::disconnect(edit, SIGNAL(returnPressed()), this, nullptr);
    QObject::disconnect(edit, SIGNAL(editingFinished()), this, nullptr);
}

QSize TextOnlyCombo::sizeHint() const
{
    const QSize hint = QComboBox::sizeHint();
    // The text field's own frame and margins, and room for the cursor.
    return QSize(hint.width() + fontMetrics().averageCharWidth() + 4, hint.height());
}

QSize TextOnlyCombo::minimumSizeHint() const
{
    return QComboBox::minimumSizeHint().expandedTo(QSize(sizeHint().width(), 0));
}

AlignmentCombo::AlignmentCombo(const QString& objectName, const QString& accessibleName,
                               const QStringList& captions, QWidget* parent)
    : TextOnlyCombo(objectName, parent)
{
    setAccessibleName(accessibleName);
    lineEdit()->setAccessibleName(accessibleName);
    for (int code = 0; code < captions.size(); ++code)
        addItem(captions.at(code), code);
    Reset();
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        if (currentIndex() < 0)
            return;
        // The typed text is kept, with the cursor where it was; only the choice goes.
        const int cursor = lineEdit()->cursorPosition();
        setCurrentIndex(-1);
        setEditText(text);
        lineEdit()->setCursorPosition(cursor);
    });
}

int AlignmentCombo::Chosen() const
{
    return currentIndex() < 0 ? 0 : currentData().toInt();
}

void AlignmentCombo::Choose(int value)
{
    // Centre (or middle) is also what no choice means; it is shown as at start, with no entry
    // chosen.
    const int index = value == 0 ? -1 : findData(value);
    if (index < 0) {
        Reset();
        return;
    }
    setCurrentIndex(index);
}

void AlignmentCombo::Reset()
{
    setCurrentIndex(-1);
    setEditText(itemText(0));
}
