#pragma once
// The steps of the image list's undo history. Each command changes the list through an
// ImageListEditor, which keeps the selection and the comment box in step with the rows; a
// command holds what it needs to undo itself (the entries it removed, the order it replaced),
// so the history replays exactly whatever the list holds.

#include "core/AlbumModel.h"

#include <QString>
#include <QUndoCommand>

#include <vector>

// What the commands change: the rows of the list. Every change ends with the row select
// selected (-1: none), after the comment being typed has gone with its entry.
class ImageListEditor {
public:
    // Inserts entries before row.
    virtual void InsertEntries(int row, std::vector<ImageEntry> entries, int select) = 0;
    // Removes count entries from row on and hands them back.
    virtual std::vector<ImageEntry> TakeEntries(int row, int count, int select) = 0;
    // Moves entry from to row to and selects it there.
    virtual void MoveEntry(int from, int to) = 0;
    // New row i is the entry that was at row order[i]; the selected entry stays selected.
    virtual void ReorderEntries(const std::vector<int>& order) = 0;
    // Sets the comment of row and selects it.
    virtual void SetEntryComment(int row, const QString& comment) = 0;

protected:
    ~ImageListEditor() = default;
};

// Entries added (at the end, by "追加" or a drop).
class InsertImagesCommand : public QUndoCommand {
public:
    InsertImagesCommand(ImageListEditor& editor, int row, std::vector<ImageEntry> entries, int selectedBefore);
    void redo() override;
    void undo() override;

private:
    ImageListEditor& m_editor;
    const int m_row;
    const int m_count;
    std::vector<ImageEntry> m_entries;  // held while undone
    const int m_selectedBefore;
};

// Entries removed: one by "削除", all by "全消".
class RemoveImagesCommand : public QUndoCommand {
public:
    RemoveImagesCommand(ImageListEditor& editor, const QString& text, int row, int count, int selectedBefore);
    void redo() override;
    void undo() override;

private:
    ImageListEditor& m_editor;
    const int m_row;
    const int m_count;
    std::vector<ImageEntry> m_entries;  // held while done
    const int m_selectedBefore;
};

// One line moved to another place.
class MoveImageCommand : public QUndoCommand {
public:
    MoveImageCommand(ImageListEditor& editor, int from, int to);
    void redo() override;
    void undo() override;

private:
    ImageListEditor& m_editor;
    const int m_from;
    const int m_to;
};

// The whole list put in a new order (a sort).
class ReorderImagesCommand : public QUndoCommand {
public:
    ReorderImagesCommand(ImageListEditor& editor, const QString& text, std::vector<int> order);
    void redo() override;
    void undo() override;

private:
    ImageListEditor& m_editor;
    const std::vector<int> m_order;
    std::vector<int> m_inverse;
};

// A comment, as stored when the selection left its entry. The comment is already in the entry
// when the command is made, so its first redo changes nothing.
class CommentCommand : public QUndoCommand {
public:
    CommentCommand(ImageListEditor& editor, int row, const QString& before, const QString& after);
    void redo() override;
    void undo() override;

private:
    ImageListEditor& m_editor;
    const int m_row;
    const QString m_before;
    const QString m_after;
    bool m_stored = true;
};
