#pragma once
// The whole-page panel: title, grid of rows by columns, cell spacing and padding, border,
// background colour or image, and the output file.

#include "core/AlbumModel.h"

#include <QFrame>

class ColorSwatch;
class QCheckBox;
class QComboBox;
class KeyButton;
class PathLabel;
class QLabel;
class QLineEdit;
class QRadioButton;
class SpinBar;

class PagePanel : public QFrame {
    Q_OBJECT

public:
    explicit PagePanel(QWidget* parent = nullptr);

    void Load(const AlbumSettings& settings);
    void Store(AlbumSettings& settings) const;

    // Rows × columns: the cells of the grid.
    int GridCells() const;
    bool SplitIntoPages() const;
    PageStyle Style() const;

signals:
    void gridCellsChanged(int cells);
    void splitIntoPagesChanged(bool on);
    // The style chosen, and the one loaded.
    void pageStyleChanged(PageStyle style);

private:
    void ShowValues();
    void BackgroundOptionChosen();
    void PickBackgroundColor();
    void PickBackgroundImage();
    void PickOutputFile();

    QLineEdit* m_title = nullptr;      // FLD(0)
    SpinBar* m_rows = nullptr;         // VSCR(0), shown in DSP(0)
    SpinBar* m_columns = nullptr;      // VSCR(1), shown in DSP(1)
    SpinBar* m_spacing = nullptr;      // VSCR(2), shown in DSP(2)
    SpinBar* m_padding = nullptr;      // VSCR(3), shown in DSP(3)
    SpinBar* m_border = nullptr;       // HSCR(0), shown in DSP(4)
    QLabel* m_rowsShown = nullptr;
    QLabel* m_columnsShown = nullptr;
    QLabel* m_spacingShown = nullptr;
    QLabel* m_paddingShown = nullptr;
    QLabel* m_borderShown = nullptr;
    QRadioButton* m_useColor = nullptr;   // OPT(0) "色指定"
    QRadioButton* m_useImage = nullptr;   // OPT(1) "画像指定"
    ColorSwatch* m_color = nullptr;       // DSP(5)
    KeyButton* m_colorButton = nullptr;   // SBTN(0)
    PathLabel* m_image = nullptr;         // DSP(6)
    KeyButton* m_imageButton = nullptr;   // SBTN(1)
    PathLabel* m_outputFile = nullptr;    // DSP(7)
    KeyButton* m_outputButton = nullptr;  // SBTN(2)
    QCheckBox* m_splitPages = nullptr;    // "複数ページに分ける"
    QComboBox* m_style = nullptr;         // "ページの形式": the classic table, or the responsive page
};
