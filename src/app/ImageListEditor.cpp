#include "app/ImageListEditor.h"

#include "app/ImageListCommands.h"
#include "images/ImageOrder.h"
#include "images/PhotoDate.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QUndoStack>

#include <utility>

namespace {

// A history long enough for an afternoon's work; the oldest steps go first.
constexpr int UndoLimit = 1000;

}  // namespace

ImageListEditor::ImageListEditor(QObject* parent)
    : QObject(parent)
    , m_model(new ImageListModel(this))
    , m_undo(new QUndoStack(this))
{
    m_undo->setUndoLimit(UndoLimit);
    // One sort by date reads at a time (with several readers of its own), in the order asked.
    m_dateReader.setMaxThreadCount(1);
    m_dateSortWatcher = new QFutureWatcher<void>(this);
    // A caller that cancels the future of a sort by date gives the sort up.
    connect(m_dateSortWatcher, &QFutureWatcherBase::canceled, this, [this] {
        if (m_dateSortRunning && m_dateSort != nullptr && m_dateSort->isCanceled())
            StopDateSort();
    });

    // While rows change, the entry being edited is not where the editor has it yet: what the
    // change means is told once it is made.
    const auto modelChanged = [this] {
        if (!m_changingRows)
            emit Changed();
    };
    connect(m_model, &QAbstractItemModel::rowsInserted, this, modelChanged);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, modelChanged);
    connect(m_model, &QAbstractItemModel::rowsMoved, this, modelChanged);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, modelChanged);
    connect(m_model, &QAbstractItemModel::modelReset, this, modelChanged);
    connect(m_model, &QAbstractItemModel::dataChanged, this, modelChanged);
}

ImageListEditor::~ImageListEditor()
{
    // What the reader still sends is queued for this object and goes with it.
    m_dateReader.clear();
    m_dateReader.waitForDone();
    m_dateSort.reset();  // an unfinished future is cancelled and finished
    // The children go after this part of the editor: what they signal while they go must not
    // reach it.
    for (QObject* child : std::initializer_list<QObject*>{m_model, m_undo, m_dateSortWatcher})
        disconnect(child, nullptr, this, nullptr);
}

void ImageListEditor::Load(const ImageList& images)
{
    StopDateSort();
    m_changingRows = true;
    m_model->SetImages(images);
    m_changingRows = false;
    ++m_revision;
    m_undo->clear();
    m_current = -1;
    emit CurrentChanged(-1);
    SetEditedIndex(-1);
    // Another album: no comment of the one before stays in sight.
    SetTyped(QString());
    emit Loaded();
    emit Changed();
}

ImageList ImageListEditor::Images() const
{
    return m_model->Images();
}

ImageList ImageListEditor::ImagesAsTyped() const
{
    // A copy that shares the model's entries; only a comment typed differently makes it one
    // of its own.
    ImageList images = m_model->Images();
    if (CommentTyped())
        images[m_edited].Comment = m_typed;
    return images;
}

bool ImageListEditor::CommentTyped() const
{
    return m_edited >= 0 && m_edited < m_model->Count() && m_typed != m_model->At(m_edited).Comment;
}

void ImageListEditor::Select(int row)
{
    if (m_changingRows)
        return;
    if (row < 0 || row >= m_model->Count())
        row = -1;
    const bool moved = row != m_current;
    m_current = row;
    emit CurrentChanged(row);
    if (moved || m_edited != row)
        OpenCurrent();
}

void ImageListEditor::SelectNeighbour(int delta)
{
    const int row = m_current + delta;
    if (m_current < 0 || row < 0 || row >= m_model->Count())
        return;
    Select(row);
}

void ImageListEditor::OpenCurrent()
{
    StoreTypedComment();
    if (m_current < 0) {
        // The typed comment stays, tied to no entry.
        SetEditedIndex(-1);
        return;
    }
    SetEditedIndex(m_current);
    SetTyped(m_model->At(m_current).Comment);
    emit EntryOpened(m_current);
}

void ImageListEditor::SetTypedComment(const QString& text)
{
    if (text == m_typed)
        return;
    m_typed = text;
    if (m_edited >= 0)
        emit Changed();
}

void ImageListEditor::SetTyped(const QString& text)
{
    m_typed = text;
    emit TypedCommentChanged(m_typed);
}

void ImageListEditor::SetEditedIndex(int row)
{
    m_edited = row;
    emit EditedIndexChanged(row);
}

void ImageListEditor::StoreTypedComment()
{
    if (!CommentTyped())
        return;
    const QString stored = m_model->At(m_edited).Comment;
    m_model->SetComment(m_edited, m_typed);
    m_undo->push(new CommentCommand(*this, m_edited, stored, m_typed));
}

void ImageListEditor::StoreEditedComment()
{
    StoreTypedComment();
    Select(-1);
}

ImageListModel::AddOutcome ImageListEditor::AddPaths(const QStringList& paths)
{
    StoreTypedComment();
    std::vector<ImageEntry> entries = m_model->EntriesFor(paths);
    ImageListModel::AddOutcome outcome;
    outcome.Added = int(entries.size());
    outcome.Refused = int(paths.size()) - outcome.Added;
    if (entries.empty())
        Select(m_model->Count() - 1);
    else
        m_undo->push(new InsertImagesCommand(*this, m_model->Count(), std::move(entries), m_current));
    return outcome;
}

void ImageListEditor::RemoveCurrent()
{
    const int row = m_current;
    if (row < 0)
        return;
    // What was typed for the removed image is stored with it first, so that an undo brings
    // both back.
    StoreTypedComment();
    m_undo->push(new RemoveImagesCommand(*this, tr("画像の削除"), row, 1, row));
}

void ImageListEditor::Clear()
{
    StoreTypedComment();
    if (m_model->Count() > 0)
        m_undo->push(new RemoveImagesCommand(*this, tr("全消去"), 0, m_model->Count(), m_current));
    Select(-1);
    SetEditedIndex(-1);
}

void ImageListEditor::MoveCurrent(int delta)
{
    if (m_current >= 0)
        MoveLine(m_current, m_current + delta);
}

void ImageListEditor::MoveLine(int from, int to)
{
    const int count = m_model->Count();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    StoreTypedComment();
    m_undo->push(new MoveImageCommand(*this, from, to));
}

void ImageListEditor::SortByName(Qt::SortOrder order)
{
    StoreTypedComment();
    // The sort asked for last is the one made: a sort by date still reading gives way.
    StopDateSort();
    SortInto(tr("ファイル名順に並べ替え"), ImageOrder::ByFileName(m_model->Images(), order));
}

QFuture<void> ImageListEditor::SortByDate(Qt::SortOrder order)
{
    StoreTypedComment();
    StopDateSort();
    m_dateSort = std::make_unique<QPromise<void>>();
    m_dateSort->start();
    QFuture<void> future = m_dateSort->future();
    m_dateSortWatcher->setFuture(future);
    StartDateSort(order);
    return future;
}

void ImageListEditor::StartDateSort(Qt::SortOrder order)
{
    QStringList paths;
    paths.reserve(m_model->Count());
    for (const ImageEntry& entry : m_model->Images().Entries())
        paths.append(entry.Path);
    const bool started = !m_dateSortRunning;
    m_dateSortRunning = true;
    m_dateSortOrder = order;
    const quint64 request = ++m_dateSortRequest;
    const quint64 revision = m_revision;
    // The dates come back through the editor's event queue; the pool is waited for before the
    // editor goes, and what is still queued then goes with it.
    m_dateReader.start([this, paths, request, revision] {
        const std::vector<std::optional<QDateTime>> dates = PhotoDate::DatesTaken(paths);
        QMetaObject::invokeMethod(
            this, [this, request, revision, dates] { DatesRead(request, revision, dates); }, Qt::QueuedConnection);
    });
    if (started)
        emit SortingByDateChanged(true);
}

void ImageListEditor::DatesRead(quint64 request, quint64 revision, const std::vector<std::optional<QDateTime>>& dates)
{
    if (!m_dateSortRunning || request != m_dateSortRequest)
        return;
    if (m_dateSort->isCanceled()) {
        // Cancelled by its caller before the watcher said so.
        StopDateSort();
        return;
    }
    if (revision != m_revision) {
        // Images were added, removed or moved while the dates were read: read those of the
        // list as it is now.
        StartDateSort(m_dateSortOrder);
        return;
    }
    m_dateSortRunning = false;
    const std::unique_ptr<QPromise<void>> done = std::move(m_dateSort);
    emit SortingByDateChanged(false);
    StoreTypedComment();
    SortInto(tr("撮影日時順に並べ替え"), ImageOrder::ByDate(dates, m_dateSortOrder));
    // Whoever the future wakes finds the list sorted.
    done->finish();
}

void ImageListEditor::StopDateSort()
{
    if (!m_dateSortRunning)
        return;
    ++m_dateSortRequest;  // what the reader still sends is dropped
    m_dateSortRunning = false;
    // Reads not begun are not needed any more.
    m_dateReader.clear();
    const std::unique_ptr<QPromise<void>> givenUp = std::move(m_dateSort);
    givenUp->future().cancel();
    givenUp->finish();
    emit SortingByDateChanged(false);
}

void ImageListEditor::SortInto(const QString& text, std::vector<int> order)
{
    if (ImageOrder::IsIdentity(order))
        return;
    m_undo->push(new ReorderImagesCommand(*this, text, std::move(order)));
}

void ImageListEditor::Undo()
{
    StoreTypedComment();
    m_undo->undo();
}

void ImageListEditor::Redo()
{
    StoreTypedComment();
    m_undo->redo();
}

bool ImageListEditor::CanUndo() const
{
    return m_undo->canUndo() || CommentTyped();
}

bool ImageListEditor::CanRedo() const
{
    return m_undo->canRedo() && !CommentTyped();
}

void ImageListEditor::InsertEntries(int row, std::vector<ImageEntry> entries, int select)
{
    m_changingRows = true;
    const int count = m_model->InsertEntries(row, std::move(entries));
    if (m_edited >= row)
        m_edited += count;
    FinishRowChange(select);
}

std::vector<ImageEntry> ImageListEditor::TakeEntries(int row, int count, int select)
{
    m_changingRows = true;
    std::vector<ImageEntry> taken = m_model->TakeEntries(row, count);
    if (m_edited >= row + count)
        m_edited -= count;
    else if (m_edited >= row)
        m_edited = -1;  // the typed comment stays, the removed entry's, tied to nothing
    FinishRowChange(select);
    return taken;
}

void ImageListEditor::MoveEntry(int from, int to)
{
    m_changingRows = true;
    m_model->MoveImage(from, to);
    if (m_edited == from)
        m_edited = to;
    else if (from < m_edited && m_edited <= to)
        --m_edited;
    else if (to <= m_edited && m_edited < from)
        ++m_edited;
    FinishRowChange(to);
}

void ImageListEditor::ReorderEntries(const std::vector<int>& order)
{
    m_changingRows = true;
    int newEdited = -1;
    int newCurrent = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] == m_edited)
            newEdited = int(i);
        if (order[i] == m_current)
            newCurrent = int(i);
    }
    m_model->Reorder(order);
    m_edited = newEdited;
    FinishRowChange(newCurrent);
}

void ImageListEditor::SetEntryComment(int row, const QString& comment)
{
    m_model->SetComment(row, comment);
    if (row == m_edited)
        SetTyped(comment);
    Select(row);
}

void ImageListEditor::FinishRowChange(int select)
{
    m_changingRows = false;
    ++m_revision;
    SetEditedIndex(m_edited);
    m_current = select >= 0 && select < m_model->Count() ? select : -1;
    emit CurrentChanged(m_current);
    // A newly selected entry: the typed comment goes into the entry being edited, which is
    // where it went with its row, and the selected entry's comment is taken up.
    if (m_current != m_edited)
        OpenCurrent();
    emit Changed();
}
