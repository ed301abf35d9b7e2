/*
 * Carries out the image list's edits as undo steps: pushing a command onto the QUndoStack calls
 * its redo, so the push itself makes the change. Rows are kept as plain numbers, which stay right
 * because the stack undoes and redoes its steps strictly in order. Insert and remove pass the
 * entries back and forth between command and list.
 */
#include "app/ImageListCommands.h"

#include "app/ImageListEditor.h"

#include <utility>

// m_count is declared before m_entries and so initialised first: the size is read before the
// entries are moved away.
InsertImagesCommand::InsertImagesCommand(ImageListEditor& editor, int row, std::vector<ImageEntry> entries,
                                         int selectedBefore)
    : QUndoCommand(tr("画像の追加"))
    , m_editor(editor)
    , m_row(row)
    , m_count(int(entries.size()))
    , m_entries(std::move(entries))
    , m_selectedBefore(selectedBefore)
{
}

void InsertImagesCommand::redo()
{
    // The last line added is selected, so that the newest image is shown with its comment.
    m_editor.InsertEntries(m_row, std::move(m_entries), m_row + m_count - 1);
    m_entries.clear();
}

void InsertImagesCommand::undo()
{
    m_entries = m_editor.TakeEntries(m_row, m_count, m_selectedBefore);
}

RemoveImagesCommand::RemoveImagesCommand(ImageListEditor& editor, const QString& text, int row, int count,
                                         int selectedBefore)
    : QUndoCommand(text)
    , m_editor(editor)
    , m_row(row)
    , m_count(count)
    , m_selectedBefore(selectedBefore)
{
}

void RemoveImagesCommand::redo()
{
    // Nothing is selected afterwards, as after every removal.
    m_entries = m_editor.TakeEntries(m_row, m_count, -1);
}

void RemoveImagesCommand::undo()
{
    m_editor.InsertEntries(m_row, std::move(m_entries), m_selectedBefore);
    m_entries.clear();
}

MoveImageCommand::MoveImageCommand(ImageListEditor& editor, int from, int to)
    : QUndoCommand(tr("画像の移動"))
    , m_editor(editor)
    , m_from(from)
    , m_to(to)
{
}

void MoveImageCommand::redo()
{
    m_editor.MoveEntry(m_from, m_to);
}

void MoveImageCommand::undo()
{
    m_editor.MoveEntry(m_to, m_from);
}

ReorderImagesCommand::ReorderImagesCommand(ImageListEditor& editor, const QString& text, std::vector<int> order)
    : QUndoCommand(text)
    , m_editor(editor)
    , m_order(std::move(order))
    , m_inverse(m_order.size())
{
    // The order names the old row for each new one and must hold each row once: {2, 0, 1} gives
    // the inverse {1, 2, 0}, which puts the rows back.
    for (size_t i = 0; i < m_order.size(); ++i)
        m_inverse[size_t(m_order[i])] = int(i);
}

void ReorderImagesCommand::redo()
{
    m_editor.ReorderEntries(m_order);
}

void ReorderImagesCommand::undo()
{
    m_editor.ReorderEntries(m_inverse);
}

CommentCommand::CommentCommand(ImageListEditor& editor, int row, const QString& before, const QString& after)
    : QUndoCommand(tr("コメントの編集"))
    , m_editor(editor)
    , m_row(row)
    , m_before(before)
    , m_after(after)
{
}

void CommentCommand::redo()
{
    // The push calls redo while the entry already has the comment; only a redo after an undo has
    // to set it.
    if (m_stored) {
        m_stored = false;
        return;
    }
    m_editor.SetEntryComment(m_row, m_after);
}

void CommentCommand::undo()
{
    m_editor.SetEntryComment(m_row, m_before);
}
