#pragma once
// The images panel: the list of images with its add, delete and clear buttons, the preview of
// the selected image, the image count over the grid's cells, and the comment of the selected
// image.
//
// The comment box edits the comment of the entry EditedIndex names. Whenever the selection
// changes (by the user, by the program, by a screen reader), the text of the box is stored into
// that entry first; then the newly selected entry is previewed and its comment shown. With no
// entry selected, EditedIndex is -1 and the box takes no typing: what would be typed could go
// nowhere.

#include "core/AlbumModel.h"

#include <QFrame>

class ImageListModel;
class ImageListView;
class KeyButton;
class PreviewBox;
class PreviewController;
class QLabel;
class TextBox;

class ImageListPanel : public QFrame {
    Q_OBJECT

public:
    explicit ImageListPanel(QWidget* parent = nullptr);
    ~ImageListPanel() override;

    void Load(const ImageList& images);
    // The images with their comments as stored; the comment being typed is stored by
    // StoreEditedComment().
    ImageList Images() const;

    // The number of grid cells, shown under the image count.
    void ShowGridCells(int cells);

    // Clears the selection, which stores the comment being edited into its entry.
    void StoreEditedComment();
    // Stores the comment being typed into its entry and keeps the selection (a save).
    void StoreTypedComment();
    // The images with the comment being typed, as a save takes them.
    ImageList ImagesAsTyped() const;

    // The row of the selected line; -1 when none is selected.
    int SelectedIndex() const;
    int EditedIndex() const { return m_editedIndex; }
    ImageListModel& Model() const { return *m_model; }
    PreviewController& Preview() const { return *m_preview; }

    // Adds the images at paths (full paths), selects the last line and says what was refused.
    void AddPaths(const QStringList& paths);

    // Runs on every change of the selection.
    void LST_Click();

signals:
    // The images or a comment changed, the comment being typed included.
    void changed();

private:
    void AddFromPicker();
    void RemoveSelected();
    void ClearAll();
    void ImagesDropped(const QStringList& paths, int skipped);
    void SelectRow(int row);
    void ShowImageCount();
    void SetEditedIndex(int index);

    ImageListModel* m_model = nullptr;
    ImageListView* m_list = nullptr;      // LST
    KeyButton* m_add = nullptr;           // SBTN(7) "追加"
    KeyButton* m_remove = nullptr;        // SBTN(8) "削除"
    KeyButton* m_clear = nullptr;         // SBTN(9) "全消"
    PreviewBox* m_view = nullptr;         // VIEW
    PreviewController* m_preview = nullptr;
    QLabel* m_count = nullptr;            // DSP(14)
    QLabel* m_cells = nullptr;            // DSP(15)
    TextBox* m_comment = nullptr;         // FLD(3)
    int m_editedIndex = -1;
    bool m_changingRows = false;          // rows are being removed: no selection change counts
};
