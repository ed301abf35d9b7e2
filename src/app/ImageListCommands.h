#pragma once
// The steps of the image list's undo history. Each command changes the rows of the list through
// the ImageListEditor, which keeps the selection and the comment being edited in step with
// them; a command holds what it needs to undo itself (the entries it removed, the order it
// replaced), so the history replays exactly whatever the list holds.

#include "core/AlbumModel.h"

#include <QCoreApplication>
#include <QString>
#include <QUndoCommand>

#include <vector>

class ImageListEditor;

// Entries added (at the end, by "追加" or a drop).
class InsertImagesCommand : public QUndoCommand {
    Q_DECLARE_TR_FUNCTIONS(InsertImagesCommand)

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
    Q_DECLARE_TR_FUNCTIONS(RemoveImagesCommand)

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
    Q_DECLARE_TR_FUNCTIONS(MoveImageCommand)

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
    Q_DECLARE_TR_FUNCTIONS(ReorderImagesCommand)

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
    Q_DECLARE_TR_FUNCTIONS(CommentCommand)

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
