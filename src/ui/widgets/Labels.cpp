/*
 * Builds the captions and number displays as children of the given parent, which owns them from
 * then on, and gives a display its later text through SetShownValue.
 */
#include "ui/widgets/Labels.h"

QString Indexed(const char* tag, int index)
{
    // Indexed("DSP", 7) gives "DSP(7)".
    return QStringLiteral("%1(%2)").arg(QLatin1String(tag)).arg(index);
}

QLabel* NewCaption(const QString& objectName, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    // A caption is at least one line of its font high, whatever the glyphs of its text measure.
    label->setMinimumHeight(label->fontMetrics().height());
    return label;
}

QLabel* NewNumberDisplay(const QString& objectName, const QString& accessibleName,
                         const QString& widest, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setAccessibleName(accessibleName);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The Fixed policy below holds the label at its size hint, and this minimum keeps it from
    // shrinking around a shorter number. With a 40 pixel text and a frame of 1 it is 52 pixels.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(widest) + 2 * label->frameWidth() + 10);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

void SetShownValue(QLabel& label, const QString& text)
{
    label.setText(text);
    label.setAccessibleDescription(text);
}
