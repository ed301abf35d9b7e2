#pragma once
// The font style dialog: edits one heading's font style record (family, HTML size 1 to 7 or
// none, text and background colour each with its own switch, bold). "決定" gives the edited
// record, "閉じる" and the close box drop the edits. Made anew for each opening:
//
//     if (const auto edited = FontStyleDialog::Edit(style, this))
//         style = *edited;

#include "core/AlbumModel.h"

#include <QDialog>

#include <optional>

class ColorSwatch;
class KeyButton;
class QCheckBox;
class QLabel;
class QListWidget;
class QScrollBar;
class QShowEvent;

class FontStyleDialog : public QDialog {
    Q_OBJECT

public:
    FontStyleDialog(const FontStyle& style, QWidget* owner);

    // Shows the dialog modally for style; the edited record after "決定", nothing otherwise.
    static std::optional<FontStyle> Edit(const FontStyle& style, QWidget* owner);

    // The record as the controls stand: what "決定" gives.
    FontStyle EditedStyle() const;

    // Caption of DSP(0) while no family is chosen.
    static const QString NoSelect;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Puts the record into the controls; runs each time the dialog is shown.
    void ShowStyle();
    void UpdateEnabling();
    void ShowSize();
    void FamilyChosen();
    void PickSwatchColor(ColorSwatch& swatch);

    FontStyle m_style;  // the record being edited, as it was handed in

    QCheckBox* m_useFont = nullptr;         // CHK(0) "フォントを指定する"
    QLabel* m_family = nullptr;             // DSP(0): the family or "No Select"
    QListWidget* m_families = nullptr;      // LST
    QLabel* m_size = nullptr;               // DSP(1)
    QScrollBar* m_sizeBar = nullptr;        // HSCR
    QCheckBox* m_useTextColor = nullptr;    // CHK(1) "文字に色をつける"
    ColorSwatch* m_textColor = nullptr;     // DSP(2)
    KeyButton* m_textColorButton = nullptr; // SBTN(0)
    QCheckBox* m_useBackColor = nullptr;    // CHK(2) "背景に色をつける"
    ColorSwatch* m_backColor = nullptr;     // DSP(3)
    KeyButton* m_backColorButton = nullptr; // SBTN(1)
    QCheckBox* m_bold = nullptr;            // CHK(3) "太字にする"
    KeyButton* m_ok = nullptr;              // BTN(0) "決定"
    KeyButton* m_close = nullptr;           // BTN(1) "閉じる"
};
