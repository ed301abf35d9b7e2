#pragma once
// The one window of the program. A combo box at the top (FCMB) chooses which of six settings
// panels is shown; "作成" writes the page, "ビュー" opens it, "閉じる" ends the program. The
// panels hold the album; the window takes a snapshot of them for each Create.

#include "core/AlbumModel.h"

#include <QString>
#include <QWidget>

class HeadingPanel;
class ImageListPanel;
class ImageSizePanel;
class KeyButton;
class LinkPanel;
class PagePanel;
class QStackedWidget;
class TextOnlyCombo;

class MainWindow : public QWidget {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Puts album into the panels.
    void LoadAlbum(const Album& album);
    // The album as the panels hold it: every setting, both heading styles and the images with
    // their comments as stored.
    Album CurrentAlbum() const;

    // The page that "ビュー" opens: set at start-up and by each Create.
    const QString& OutputPath() const { return m_outputPath; }

    ImageListPanel& Images();

    // Builds the panels not built yet; runs by itself once the window has been painted.
    void BuildPanels();

    // "作成": stores the comment being edited, then writes the page; a failure is told.
    void Create();
    // "ビュー": hands the page to the desktop.
    void View();

protected:
    bool event(QEvent* event) override;

private:
    void ShowChosenPanel();
    void LoadOtherPanels(const Album& album);

    TextOnlyCombo* m_panelChoice = nullptr;   // FCMB
    QStackedWidget* m_panels = nullptr;
    PagePanel* m_page = nullptr;              // BoxLine(0)
    HeadingPanel* m_upper = nullptr;          // BoxLine(1)
    HeadingPanel* m_lower = nullptr;          // BoxLine(2)
    ImageSizePanel* m_imageSize = nullptr;    // BoxLine(3)
    ImageListPanel* m_images = nullptr;       // BoxLine(4)
    LinkPanel* m_links = nullptr;             // BoxLine(5)
    KeyButton* m_create = nullptr;            // BTN(0)
    KeyButton* m_view = nullptr;              // BTN(1)
    KeyButton* m_closeButton = nullptr;       // BTN(9)
    QString m_outputPath;
    Album m_pending;         // the album for the panels still to be built
    bool m_painted = false;
};
