#pragma once
// The images panel: the list of images with its add, delete and clear buttons, the buttons
// that move the selected image up and down, sort the list and switch between paths and
// thumbnails, the preview of the selected image, the image count over the grid's cells, and
// the comment of the selected image. Handles between the list and the preview, and between
// them and the comment, share out the panel's room; the window keeps where they stand.
//
// The comment box edits the comment of the entry EditedIndex names. Whenever the selection
// changes (by the user, by the program, by a screen reader), the text of the box is stored into
// that entry first; then the newly selected entry is previewed and its comment shown. With no
// entry selected, EditedIndex is -1 and the box takes no typing: what would be typed could go
// nowhere.
//
// Every change of the list (add, remove, clear, move, sort, and each comment as it is stored)
// is a step of the panel's undo history. Before any change, the comment being typed is stored
// into its entry, so that it goes wherever its entry goes and comes back with it.

#include "core/AlbumModel.h"
#include "ui/ImageListCommands.h"

#include <QDateTime>
#include <QFrame>
#include <QThreadPool>

#include <optional>
#include <vector>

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

class ImageListPanel : public QFrame, private ImageListEditor {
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
    int EditedIndex() const { return m_editedIndex; }
    ImageListModel& Model() const { return *m_model; }
    ImageListView& List() const { return *m_list; }

    // The undo history of the list, and its two actions (Ctrl+Z, Ctrl+Shift+Z while the focus
    // is on the panel), for a menu to show.
    QUndoStack& UndoStack() const { return *m_undo; }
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
    // every file is read on worker threads while the window goes on answering; the sort is
    // made when the dates are in (SortingByDate() tells whether they are still being read), on
    // the list as it is then: a list changed meanwhile has its dates read again.
    void Sort(SortKey key, Qt::SortOrder order);
    bool SortingByDate() const { return m_dateSortRunning; }

    // Undoes or redoes one step; the comment being typed is stored first, as a step of its own.
    void Undo();
    void Redo();

    // Runs on every change of the selection.
    void LST_Click();

signals:
    // The images or their comments changed, or a comment is being typed.
    void changed();

private:
    void AddFromPicker();
    void RemoveSelected();
    void ClearAll();
    void ImagesDropped(const QStringList& paths, int skipped);
    void SelectRow(int row);
    // Selects the line delta lines from the selected one, when there is one; the focus stays.
    void SelectNeighbour(int delta);
    void ShowImageCount();
    void ShowPageCount();
    void SetEditedIndex(int index);
    void UpdateActions();

    // ImageListEditor: the commands change the rows through these.
    void InsertEntries(int row, std::vector<ImageEntry> entries, int select) override;
    std::vector<ImageEntry> TakeEntries(int row, int count, int select) override;
    void MoveEntry(int from, int to) override;
    void ReorderEntries(const std::vector<int>& order) override;
    void SetEntryComment(int row, const QString& comment) override;
    // Every change of rows ends here: the count, the comment box's state and the selection.
    void FinishRowChange(int select);
    void StartDateSort(Qt::SortOrder order);
    void DatesRead(quint64 request, quint64 revision, const std::vector<std::optional<QDateTime>>& dates);
    void StopDateSort();
    void SortInto(const QString& text, std::vector<int> order);

    ImageListModel* m_model = nullptr;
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
    QUndoStack* m_undo = nullptr;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
    int m_editedIndex = -1;
    bool m_changingRows = false;          // rows are being changed: no selection change counts
    quint64 m_revision = 0;               // counts the changes of rows
    bool m_dateSortRunning = false;
    quint64 m_dateSortRequest = 0;        // the newest sort by date asked for
    Qt::SortOrder m_dateSortOrder = Qt::AscendingOrder;
    QThreadPool m_dateReader;             // last: waited for before the panel goes
};
