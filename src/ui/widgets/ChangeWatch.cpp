/*
 * Connects the change signal of each kind of input below root to one callback, which is not told
 * what changed. The widgets are looked up once, during the call, so one added later is not
 * watched. The connections end when context is destroyed.
 */
#include "ui/widgets/ChangeWatch.h"

#include "ui/widgets/ColorSwatch.h"
#include "ui/widgets/PathLabel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>

void WatchForChanges(QWidget& root, QObject& context, const std::function<void()>& changed)
{
    for (QWidget* w : root.findChildren<QWidget*>()) {
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            QObject::connect(edit, &QLineEdit::textChanged, &context, changed);
        else if (auto* text = qobject_cast<QPlainTextEdit*>(w))
            QObject::connect(text, &QPlainTextEdit::textChanged, &context, changed);
        else if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isCheckable())
            QObject::connect(button, &QAbstractButton::toggled, &context, changed);
        else if (auto* bar = qobject_cast<QScrollBar*>(w))
            QObject::connect(bar, &QScrollBar::valueChanged, &context, changed);
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            QObject::connect(combo, &QComboBox::currentIndexChanged, &context, changed);
        else if (auto* path = qobject_cast<PathLabel*>(w))
            QObject::connect(path, &PathLabel::pathChanged, &context, changed);
        else if (auto* swatch = qobject_cast<ColorSwatch*>(w))
            QObject::connect(swatch, &ColorSwatch::colorChanged, &context, changed);
    }
}
