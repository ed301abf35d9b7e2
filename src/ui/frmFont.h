#pragma once
// The font style dialog: edits one record of the heading styles (family, HTML size 1 to 7 or
// none, text and background colour each with its own switch, bold). "決定" stores the edited
// record whole, "閉じる" and the close box drop the edits. Made anew for each opening:
//
//     frmFont dialog(headingStyles, this);
//     dialog.intFontIndex = 0;   // 0 upper heading, 1 lower heading
//     dialog.exec();

#include "core/AlbumModel.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollBar;
class QShowEvent;

class frmFont : public QDialog {
    Q_OBJECT

public:
    frmFont(HeadingStyles& headingStyles, QWidget* owner);

    // The record of the heading styles being edited; set before the dialog is shown.
    qint16 intFontIndex = 0;

    // Puts the record intFontIndex into the working copy and the controls; runs each time the
    // dialog is shown.
    void ShowStyle();

    // Control handlers; Index is the element of the control array.
    void CHK_Click(int Index);   // enables the list and the colour buttons as the boxes say
    void HSCR_Change();          // the size display follows the scroll bar
    void LST_Click();            // the chosen family goes into the name display
    void SBTN_Click(int Index);  // colour dialog for the text (0) or background (1) swatch
    void BTN_Click(int Index);   // 0 "決定": store and close; 1 "閉じる": close

    // Controls, indexed as the form's control arrays. Captions: LBL the row titles; CHK(0)
    // font on, CHK(1) text colour on, CHK(2) background colour on, CHK(3) bold; DSP(0) the
    // family name or "No Select", DSP(1) the size, DSP(2) and DSP(3) the colour swatches
    // (their back colour is the colour); SBTN the two "..." colour buttons; BTN "決定",
    // "閉じる".
    QLabel* LBL[5] = {};
    QCheckBox* CHK[4] = {};
    QLabel* DSP[4] = {};
    QPushButton* SBTN[2] = {};
    QPushButton* BTN[2] = {};
    QListWidget* LST = nullptr;
    QScrollBar* HSCR = nullptr;

    // Caption of DSP(0) while no family is chosen.
    static const QString NoSelect;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    void LayOut();
    bool IndexIsValid() const;

    HeadingStyles& m_headingStyles;
    // The dialog's own record: filled when shown, copied back whole by "決定".
    FontStyle m_workingStyle;
};
