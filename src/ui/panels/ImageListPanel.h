#pragma once
// The images panel: the list of images with its add, delete and clear buttons, the buttons
// that move the selected image up and down, sort the list and switch between paths and
// thumbnails, the preview of the selected image, the image count over the grid's cells, and
// the comment of the selected image. Handles between the list and the preview, and between
// them and the comment, share out the panel's room; the window keeps where they stand.
//
// The editing is the ImageListEditor's: the list, its undo history, the selection and the
// comment being edited. The panel shows what the editor holds (the list's lines, the selected
// line, the comment box's text and whether it takes typing, the preview of the selected entry)
// and hands on what the user does: a selection, the typing, the buttons, keys and drops.
//
// The comment box edits the comment of the entry EditedIndex names. Whenever the selection
// changes (by the user, by the program, by a screen reader), the text of the box is stored into
// that entry first; then the newly selected entry is previewed and its comment shown. With no
// entry selected, EditedIndex is -1 and the box takes no typing: what would be typed could go
// nowhere.

#include "core/AlbumModel.h"

#include <QFrame>

class ImageListEditor;
class ImageListModel;
class ImageListView;
class KeyButton;
class PreviewBox;
class PreviewController;
class QAction;
class QCheckBox;
class QLabel;
class QSplitter;
class QTimer;
class QUndoStack;
class TextBox;

class ImageListPanel : public QFrame {
    Q_OBJECT

public:
    explicit ImageListPanel(QWidget* parent = nullptr);
    ~ImageListPanel() override;

    // Puts images into the list; the undo history starts anew.
    void Load(const ImageList& images);
    // The images with their comments as stored; the comment being typed is stored by
    // StoreEditedComment() or StoreTypedComment().
    ImageList Images() const;
    // The images as the user sees them: with the comment being typed in its entry.
    ImageList ImagesAsTyped() const;

    // The number of grid cells, shown under the image count.
    void ShowGridCells(int cells);
    // With the album split into pages, the pages its images need are shown beside the count.
    void ShowSplitIntoPages(bool on);

    // Clears the selection, which stores the comment being edited into its entry.
    void StoreEditedComment();
    // Stores the text of the comment box into the entry EditedIndex names, as a step of the
    // history when it differs from what the entry holds; the selection stays.
    void StoreTypedComment();

    // The row of the selected line; -1 when none is selected.
    int SelectedIndex() const;
    int EditedIndex() const;
    ImageListEditor& Editor() const { return *m_editor; }
    ImageListModel& Model() const;
    ImageListView& List() const { return *m_list; }

    // The undo history of the list, and its two actions (Ctrl+Z, Ctrl+Shift+Z while the focus
    // is on the panel), for a menu to show.
    const QUndoStack& UndoStack() const;
    QAction* UndoAction() const { return m_undoAction; }
    QAction* RedoAction() const { return m_redoAction; }

    // Adds the images at paths (full paths), selects the last line and says what was refused.
    void AddPaths(const QStringList& paths);

    // Moves the selected image by delta lines (-1 up, +1 down), if there is room.
    void MoveSelected(int delta);
    // Moves the image of line from to line to.
    void MoveLine(int from, int to);

    enum class SortKey { FileName, DateTaken };
    // Sorts the whole list; a list already in that order is left as it is, with no step. A
    // sort by file name is done when this returns. For a sort by date taken the metadata of
    // every file is read on worker threads while the window goes on answering, with the busy
    // cursor over the panel; the sort is made when the dates are in (SortingByDate() tells
    // whether they are still being read), on the list as it is then: a list changed meanwhile
    // has its dates read again.
    void Sort(SortKey key, Qt::SortOrder order);
    bool SortingByDate() const;

    // Undoes or redoes one step; the comment being typed is stored first, as a step of its own.
    void Undo();
    void Redo();

    // Runs on every change of the list's selection: the editor takes it up.
    void LST_Click();

signals:
    // The images or their comments changed, or a comment is being typed.
    void changed();

private:
    void AddFromPicker();
    void RemoveSelected();
    void ClearAll();
    void ImagesDropped(const QStringList& paths, int skipped);
    // Shows the editor's selection in the list.
    void ShowCurrent(int row);
    void SelectRow(int row);
    void ShowImageCount();
    void ShowPageCount();
    void ShowEditedIndex(int index);
    void ShowSortingByDate(bool running);
    void UpdateActions();

    ImageListEditor* m_editor = nullptr;
    ImageListView* m_list = nullptr;      // LST
    KeyButton* m_add = nullptr;           // SBTN(7) "追加"
    KeyButton* m_remove = nullptr;        // SBTN(8) "削除"
    KeyButton* m_clear = nullptr;         // SBTN(9) "全消"
    KeyButton* m_moveUp = nullptr;        // MoveUp "上へ"
    KeyButton* m_moveDown = nullptr;      // MoveDown "下へ"
    KeyButton* m_sort = nullptr;          // Sort "並べ替え", with its menu
    QCheckBox* m_thumbnails = nullptr;    // Thumbnails "縮小表示": paths or thumbnails
    PreviewBox* m_view = nullptr;         // VIEW
    QSplitter* m_rows = nullptr;          // CommentSplitter: list and preview over the comment
    QSplitter* m_columns = nullptr;       // PreviewSplitter: list and buttons beside the preview
    QTimer* m_previewResize = nullptr;    // the preview is drawn again once its size rests
    PreviewController* m_preview = nullptr;
    QLabel* m_count = nullptr;            // DSP(14)
    QLabel* m_cells = nullptr;            // DSP(15)
    QLabel* m_pages = nullptr;            // "(25ページ)" beside the fraction, when split
    int m_gridCells = 0;
    bool m_splitIntoPages = false;
    TextBox* m_comment = nullptr;         // FLD(3)
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
    // The list's selection and the editor's are being brought together: what one side says
    // then is the other side's own change coming back.
    bool m_syncingSelection = false;
};
