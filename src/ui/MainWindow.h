#pragma once
// The one window of the program, a QMainWindow: the file menu of its actions, and below it a
// combo box (FCMB) that chooses which of six settings panels is shown; "作成" writes the page,
// "ビュー" opens it, "閉じる" ends the program. The panels hold the album; the window takes a
// snapshot of them for each Create. The file menu keeps albums in album files (AlbumDocument):
// new, open, save, save as, the albums used last, close; the caption names the album and marks
// unsaved changes, and closing or replacing an album with unsaved changes asks whether to save
// them first. "公開" (the file menu's 公開, Ctrl+P) makes the pages and sends them and what they
// use to the album's destination, chosen in a dialog of its own (PublishRun, PublishDialog).

#include "core/AlbumModel.h"
#include "app/AlbumDocument.h"

#include <QString>
#include <QMainWindow>

#include <memory>

namespace PageCreation {
struct Consent;
}
namespace Publish {
class SecretMemory;
}

class HeadingPanel;
class ImageListPanel;
class ImageSizePanel;
class KeyButton;
class LinkPanel;
class PagePanel;
class PublishRun;
class QAction;
class QMenu;
class QMenuBar;
class QStackedWidget;
class QThreadPool;
class TextOnlyCombo;

class MainWindow : public QMainWindow {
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

    // "作成": stores the comment being edited, then writes the page; a failure is told. A
    // Create with thumbnails or several pages runs behind a progress dialog: Create returns
    // once it has begun, and CreateFinished comes when it has ended.
    void Create();
    bool CreateRunning() const;
    // The one thread a Create that shows its progress runs on: a pool of the window's own, since
    // the application's global pool is where Qt itself draws and converts pictures in parallel,
    // and a Create that took one of its threads could hold up the window's painting.
    QThreadPool& CreateThread() const { return *m_createThread; }
    // "ビュー": hands the page to the desktop.
    void View();
    // "公開": stores the comment being edited, asks for a destination when the album has none,
    // then makes the pages and publishes them behind a progress dialog; returns once it has
    // begun, and PublishFinished comes when it has ended.
    void PublishAlbum();
    bool PublishRunning() const { return m_publishing != nullptr; }
    // The file menu's 公開先: the destination dialog. False when cancelled.
    bool ChooseDestination();
    // The album's destination as the window holds it.
    const QString& Destination() const { return m_destination; }

    // The album file the window shows; empty for a new album.
    const QString& AlbumPath() const { return m_document.FilePath(); }
    // Start values, no album file; asks first about unsaved changes. False when cancelled.
    bool NewAlbum();
    // Asks for an album file and opens it; asks first about unsaved changes.
    bool Open();
    // Opens the album file at path: on any problem the window stays exactly as it was and the
    // user is told what is wrong. Asks nothing about unsaved changes.
    bool OpenAlbumFile(const QString& path);
    // Saves to the album's file, or asks for one when it has none. False when not saved.
    bool Save();
    bool SaveAs();
    // True when the album differs from what was last opened or saved (from the start values
    // for a new album).
    bool HasUnsavedChanges() const;

signals:
    void CreateFinished();
    void PublishFinished(bool published);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowChosenPanel();
    // Puts the pages of the Create that has run in place, and tells what came of it.
    void FinishCreate();
    void LoadOtherPanels(const Album& album);
    // The window's actions: the file menu's commands, each with its shortcut.
    void BuildActions();
    QMenuBar* BuildMenu();
    void FillRecentMenu();
    // The album with the comment being typed, as a save stores it.
    Album AlbumAsTyped() const;
    bool SaveTo(const QString& path);
    // Asks whether to save unsaved changes; false when the user cancels (or the save failed).
    bool ConfirmUnsavedChanges();
    // openedFrom: the album file or page the album was read from; empty for a new album.
    void TakeAlbum(const Album& album, const QString& albumPath, const QString& openedFrom = QString());
    // Before a Create: shows the page's place when the album brought it from elsewhere, and
    // asks before files the program did not write are replaced. False when the user declines.
    bool AgreePagePlace(const Album& album, PageCreation::Consent& agreed);
    void UpdateModified();
    void UpdateCaption();
    // The album file's name, or the page's the album was read from; empty for a new album.
    QString DocumentName() const;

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
    KeyButton* m_publish = nullptr;           // BTN(2)
    KeyButton* m_closeButton = nullptr;       // BTN(9)
    QThreadPool* m_createThread = nullptr;
    // A Create behind its progress dialog, while it runs.
    struct RunningCreate;
    std::unique_ptr<RunningCreate> m_running;
    bool m_closeAfterCreate = false;
    QString m_outputPath;
    AlbumDocument m_document;
    QAction* m_newAction = nullptr;      // NewAlbum
    QAction* m_openAction = nullptr;     // OpenAlbum
    QAction* m_saveAction = nullptr;     // SaveAlbum
    QAction* m_saveAsAction = nullptr;   // SaveAlbumAs
    QAction* m_closeAction = nullptr;    // CloseWindow
    QAction* m_publishAction = nullptr;      // PublishAlbum
    QAction* m_destinationAction = nullptr;  // PublishDestination
    // Where the album is published; a destination an album file brought is shown once before
    // the first publish sends anything there.
    QString m_destination;
    bool m_destinationAgreed = true;
    std::unique_ptr<Publish::SecretMemory> m_secrets;
    std::unique_ptr<PublishRun> m_publishing;
    QMenu* m_recentMenu = nullptr;
    Album m_pending;         // the album for the panels still to be built
    bool m_painted = false;
    bool m_loading = false;  // an album is being put into the panels
};
