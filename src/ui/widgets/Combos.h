#pragma once
// The editable combo boxes of the window. Typed text selects no entry: only choosing an entry
// from the list does.

#include "core/AlbumModel.h"

#include <QComboBox>

// An editable combo box whose text field is only text: Return and the end of editing select no
// entry that matches it. Made with TextField::None it is a list to choose from alone, of the
// same size, with no text field made for it at all.
class TextOnlyCombo : public QComboBox {
    Q_OBJECT

public:
    enum class TextField { Editable, None };

    TextOnlyCombo(const QString& objectName, QWidget* parent, TextField field = TextField::Editable);

    // Wide enough for the widest entry in the text field, whose margins QComboBox leaves out
    // of its measure.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

// The alignment boxes, across (centre, left, right) or down (middle, top, bottom): one entry
// for each alignment, in the order of their values, each with its value as item data. No entry
// chosen means the first alignment, centre or middle. Editing the text drops the chosen entry,
// so that the text shown never claims an alignment that the page does not get.
class AlignmentCombo : public TextOnlyCombo {
    Q_OBJECT

public:
    AlignmentCombo(const QString& objectName, const QString& accessibleName,
                   const QStringList& captions, QWidget* parent);

    // The alignment chosen, of a box across or of a box down.
    HorizontalAlign Horizontal() const { return HorizontalAlign(Chosen()); }
    VerticalAlign Vertical() const { return VerticalAlign(Chosen()); }
    // Chooses the entry of align; centre and middle choose none and show the first caption.
    void Set(HorizontalAlign align) { Choose(int(align)); }
    void Set(VerticalAlign align) { Choose(int(align)); }
    // No entry chosen and the first caption shown, as at start.
    void Reset();

private:
    int Chosen() const;
    void Choose(int value);
};
