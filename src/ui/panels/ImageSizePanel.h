#pragma once
// The image panel: the size at which every image is shown, the treatment of empty cells and of
// missing files, the thumbnails and the web copies of the photos, and the alignment of the
// comments.

#include "core/AlbumModel.h"

#include <QFrame>

class AlignmentCombo;
class QCheckBox;
class QGridLayout;
class QLabel;
class SpinBar;

class ImageSizePanel : public QFrame {
    Q_OBJECT

public:
    explicit ImageSizePanel(QWidget* parent = nullptr);

    void Load(const AlbumSettings& settings);
    void Store(AlbumSettings& settings) const;
    // Keeping the photos' aspect is the classic page's option: the responsive page always does.
    void ShowPageStyle(PageStyle style);

private:
    void ShowValues();
    // The web copies' controls from row on: the check box, then its long side and options.
    void AddWebCopyControls(QGridLayout& grid, int row);
    void ShowWebCopyOptions();

    SpinBar* m_width = nullptr;            // VSCR(4), shown in DSP(12)
    SpinBar* m_height = nullptr;           // VSCR(5), shown in DSP(13)
    QLabel* m_widthShown = nullptr;
    QLabel* m_heightShown = nullptr;
    QCheckBox* m_blankEmpty = nullptr;     // CHK(2)
    QCheckBox* m_blankMissing = nullptr;   // CHK(3)
    QCheckBox* m_makeThumbnails = nullptr; // "縮小画像を作る"
    QCheckBox* m_keepAspect = nullptr;     // "写真の縦横比を保つ"
    QCheckBox* m_makeWebCopies = nullptr;  // "公開用の写真を作る"
    QLabel* m_longSideCaption = nullptr;   // "長辺"
    SpinBar* m_longSide = nullptr;         // its long side, shown in m_longSideShown
    QLabel* m_longSideShown = nullptr;
    QLabel* m_longSidePixels = nullptr;
    QCheckBox* m_keepShootingInfo = nullptr;  // "撮影情報を残す"
    QCheckBox* m_linkOriginals = nullptr;     // "元の写真にもリンクする"
    AlignmentCombo* m_commentAlign = nullptr;   // CMB(2)
    AlignmentCombo* m_commentVAlign = nullptr;  // CMB(3)
};
