#pragma once
// The editing of the album's image list, without widgets: the list (an ImageListModel, for a
// view to show), its undo history, which entry is selected and the comment being edited.
//
// The comment being edited belongs to the entry EditedIndex names; what the user types is
// handed in by SetTypedComment and stays apart from the entry until it is stored. Whenever the
// selection changes, the typed comment is stored into its entry first (as a step of the
// history, when it differs from what the entry holds); then the newly selected entry's comment
// becomes the one being edited. With no entry selected, EditedIndex is -1: what would be typed
// could go nowhere.
//
// Every change of the list (add, remove, clear, move, sort, and each comment as it is stored)
// is a step of the history. Before any change the typed comment is stored into its entry, so
// that it goes wherever its entry goes and comes back with it.
//
// The editor says by its signals what a view shows: the selected row, which entry the comment
// box edits and the text it should hold, the entry whose picture to show. A view tells the
// editor what the user selects (Select) and types (SetTypedComment).

#include "core/AlbumModel.h"
#include "images/ImageListModel.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <memory>
#include <optional>
#include <vector>

class QUndoStack;
template <typename T> class QFutureWatcher;
template <typename T> class QPromise;

class ImageListEditor : public QObject {
    Q_OBJECT

public:
    explicit ImageListEditor(QObject* parent = nullptr);
    ~ImageListEditor() override;

    // The list, for a view to show; it changes only through the editor.
    ImageListModel& Model() const { return *m_model; }
    // The history of the list: its steps and where it stands; the editor alone takes steps.
    const QUndoStack& UndoStack() const { return *m_undo; }

    // Puts images into the list; nothing is selected and the history starts anew.
    void Load(const ImageList& images);
    // The images with their comments as stored.
    ImageList Images() const;
    // The images as the user sees them: with the typed comment in its entry.
    ImageList ImagesAsTyped() const;

    // The selected row; -1 when none is.
    int Current() const { return m_current; }
    // The row whose comment is being edited; -1 when none is.
    int EditedIndex() const { return m_edited; }
    // The comment being edited, as typed.
    const QString& TypedComment() const { return m_typed; }
    // Whether the typed comment differs from what its entry holds.
    bool CommentTyped() const;

    // Selects row (-1 or a row out of range: none), storing the typed comment first. A
    // selection reported while the rows change is the view following its lines and counts for
    // nothing: the editor sets the selection itself once the change is made.
    void Select(int row);
    // Selects the row delta rows from the selected one, when there is one and that row exists.
    void SelectNeighbour(int delta);
    // What the comment box holds now.
    void SetTypedComment(const QString& text);
    // Stores the typed comment into the entry EditedIndex names, as a step of the history when
    // it differs from what the entry holds; the selection stays.
    void StoreTypedComment();
    // Stores the typed comment and selects nothing.
    void StoreEditedComment();

    // Adds one entry per full path at the end and selects the last one, as one step; a full list
    // takes only what it has room for. With nothing added, the last line is selected.
    ImageListModel::AddOutcome AddPaths(const QStringList& paths);
    // Removes the selected entry, if there is one.
    void RemoveCurrent();
    // Removes every entry; nothing is selected afterwards.
    void Clear();
    // Moves the selected entry by delta rows (-1 up, +1 down), if there is room.
    void MoveCurrent(int delta);
    // Moves the entry of row from to row to; rows out of range or the same row do nothing.
    void MoveLine(int from, int to);

    // Sorts the whole list by file name at once; a list already in that order is left as it is,
    // with no step. A sort by date still reading gives way.
    void SortByName(Qt::SortOrder order);
    // Sorts the whole list by the date each photo was taken. The dates are read on a worker
    // thread; the sort is made on the editor's thread when they are in, on the list as it is
    // then (a list changed meanwhile has its dates read again), and then the future finishes.
    // It is cancelled when the sort is given up: by a newer sort, by Load, or by the caller
    // cancelling it. The future finishes only while the editor's thread runs its event loop:
    // watch it (QFutureWatcher) rather than wait on it there.
    QFuture<void> SortByDate(Qt::SortOrder order);
    // Whether a sort by date is reading its dates.
    bool SortingByDate() const { return m_dateSortRunning; }

    // Undoes or redoes one step; the typed comment is stored first, as a step of its own.
    void Undo();
    void Redo();
    // A typed comment not stored yet is a step that can be taken back, and leaves nothing to
    // redo.
    bool CanUndo() const;
    bool CanRedo() const;

signals:
    // The row selected now (-1: none). Also sent when the selection is set again where it
    // stands, or after its entry moved with a change of rows, so that a view shows the line.
    void CurrentChanged(int row);
    // The row whose comment is being edited (-1: none; the text stays, but typing goes nowhere).
    void EditedIndexChanged(int row);
    // The typed comment as the editor set it: from a newly selected entry, a step of the
    // history, or a new list. Not sent for what SetTypedComment hands in.
    void TypedCommentChanged(const QString& text);
    // The entry of row was selected and its comment taken up: its picture is the one to show.
    void EntryOpened(int row);
    // Another list was loaded: nothing of the one before is being shown.
    void Loaded();
    // A sort by date started or stopped reading its dates.
    void SortingByDateChanged(bool running);
    // The images or their comments changed, or a comment is being typed.
    void Changed();

private:
    // The steps of the history change the rows through the members below.
    friend class InsertImagesCommand;
    friend class RemoveImagesCommand;
    friend class MoveImageCommand;
    friend class ReorderImagesCommand;
    friend class CommentCommand;

    // Inserts entries before row, then selects select (-1: none).
    void InsertEntries(int row, std::vector<ImageEntry> entries, int select);
    // Removes count entries from row on and hands them back, then selects select.
    std::vector<ImageEntry> TakeEntries(int row, int count, int select);
    // Moves entry from to row to and selects it there.
    void MoveEntry(int from, int to);
    // New row i is the entry that was at row order[i]; the selected entry stays selected.
    void ReorderEntries(const std::vector<int>& order);
    // Sets the comment of row and selects it, so that the user sees what the step did.
    void SetEntryComment(int row, const QString& comment);

    // Every change of rows ends here: the entry being edited went with its row, and its
    // comment with it; then select is selected.
    void FinishRowChange(int select);
    // Stores the typed comment into its entry and takes up the selected entry's comment.
    void OpenCurrent();
    void SetEditedIndex(int row);
    void SetTyped(const QString& text);

    void SortInto(const QString& text, std::vector<int> order);
    void StartDateSort(Qt::SortOrder order);
    void DatesRead(quint64 request, quint64 revision, const std::vector<std::optional<QDateTime>>& dates);
    // Gives up a sort by date: its future is cancelled, and what its reader still sends is
    // dropped.
    void StopDateSort();

    ImageListModel* m_model = nullptr;
    QUndoStack* m_undo = nullptr;
    int m_current = -1;
    int m_edited = -1;
    QString m_typed;
    bool m_changingRows = false;        // rows are being changed: no selection change counts
    quint64 m_revision = 0;             // counts the changes of rows
    bool m_dateSortRunning = false;
    quint64 m_dateSortRequest = 0;      // the newest sort by date asked for
    Qt::SortOrder m_dateSortOrder = Qt::AscendingOrder;
    std::unique_ptr<QPromise<void>> m_dateSort;  // the future SortByDate handed out
    QFutureWatcher<void>* m_dateSortWatcher = nullptr;
    QThreadPool m_dateReader;           // last: waited for before the editor goes
};
