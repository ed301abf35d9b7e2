#pragma once
// The editable combo boxes of the window. Typed text selects no entry: only choosing an entry
// from the list does.

#include "core/AlbumModel.h"

#include <QComboBox>

// An editable combo box whose text field is only text: Return and the end of editing select no
// entry that matches it.
class TextOnlyCombo : public QComboBox {
    Q_OBJECT

public:
    TextOnlyCombo(const QString& objectName, QWidget* parent);

    // Wide enough for the widest entry in the text field, whose margins QComboBox leaves out
    // of its measure.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

// The alignment boxes: entries with the codes 0, 1, 2 as item data. The code is the item data
// of the chosen entry, 0 when none is chosen. Editing the text drops the chosen entry, so that
// the text shown never claims an alignment that the page does not get.
class AlignmentCombo : public TextOnlyCombo {
    Q_OBJECT

public:
    AlignmentCombo(const QString& objectName, const QString& accessibleName,
                   const QStringList& captions, QWidget* parent);

    AlignCode Code() const;
    // Chooses the entry of code; 0 and a code without an entry choose none and show the first.
    void SetCode(AlignCode code);
    // No entry chosen and the first caption shown, as at start.
    void Reset();
};
