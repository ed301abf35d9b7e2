#pragma once
// A heading panel, made twice: the upper heading and the lower heading. Whether the heading's
// text row is written, its alignment, its font style (shown as a summary, edited in the font
// style dialog), its text, and where its illustration goes.

#include "core/AlbumModel.h"

#include <QFrame>

class AlignmentCombo;
class KeyButton;
class PathLabel;
class QCheckBox;
class QLabel;
class QRadioButton;
class TextBox;

class HeadingPanel : public QFrame {
    Q_OBJECT

public:
    enum class Which { Upper, Lower };

    explicit HeadingPanel(Which which, QWidget* parent = nullptr);

    // The heading's settings and its font style record.
    void Load(const HeadingSettings& settings, const FontStyle& style);
    void Store(HeadingSettings& settings) const;
    const FontStyle& Style() const { return m_style; }

signals:
    void styleChanged();

private:
    void EditStyle();
    void PickIllustration();
    void ShowSummary();

    QCheckBox* m_writeText = nullptr;          // CHK(0); CHK(1)
    AlignmentCombo* m_align = nullptr;         // CMB(0); CMB(1)
    QLabel* m_summary = nullptr;               // DSP(8); DSP(10)
    KeyButton* m_styleButton = nullptr;        // SBTN(3); SBTN(5)
    TextBox* m_text = nullptr;                 // FLD(1); FLD(2)
    QRadioButton* m_noIllustration = nullptr;  // OPT(2); OPT(5) "つけない"
    QRadioButton* m_above = nullptr;           // OPT(3); OPT(6) "見出しの上"
    QRadioButton* m_below = nullptr;           // OPT(4); OPT(7) "見出しの下"
    PathLabel* m_illustration = nullptr;       // DSP(9); DSP(11)
    KeyButton* m_illustrationButton = nullptr; // SBTN(4); SBTN(6)
    FontStyle m_style;
};
