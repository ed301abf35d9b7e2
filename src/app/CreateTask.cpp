#include "app/CreateTask.h"

#include <QMetaObject>
#include <QPointer>
#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <chrono>

namespace {

// Progress is told at most this often: a page of thousands of photos makes thousands of steps.
constexpr std::chrono::milliseconds TellEvery{40};

qint64 Now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

struct CreateTask::State {
    PageCreation::Prepared* Prepared = nullptr;
    PageCreation::Progress Progress;
    QString OutputPath;
    std::atomic<qint64> LastTold{0};
    std::atomic<bool> Running{false};
    QSemaphore Finished;  // released once by the worker, as the last thing it does
};

CreateTask::CreateTask(PageCreation::Prepared& prepared, QThreadPool& pool, QObject* parent)
    : QObject(parent), m_state(std::make_shared<State>()), m_pool(pool)
{
    m_state->Prepared = &prepared;
}

CreateTask::~CreateTask()
{
    // The worker queues calls to this object until its very end: it goes only after that.
    if (m_started) {
        Cancel();
        m_state->Finished.acquire();
    }
}

void CreateTask::Start()
{
    if (m_started)
        return;
    m_started = true;
    const std::shared_ptr<State> state = m_state;
    const QPointer<CreateTask> self(this);
    // Kept in the state's own progress: it holds the state by a plain pointer, since the work
    // (which holds it by its share) is what calls it.
    State* const raw = state.get();
    const auto tell = [raw, self](bool force) {
        State* const state = raw;
        const qint64 now = Now();
        qint64 last = state->LastTold.load(std::memory_order_relaxed);
        if (!force && now - last < TellEvery.count())
            return;
        if (!state->LastTold.compare_exchange_strong(last, now) && !force)
            return;
        const bool pages = state->Progress.MakingPages.load();
        const PageSet::Progress& stage = pages ? state->Progress.Pages : state->Progress.Thumbnails;
        const int done = stage.Done.load();
        const int total = stage.Total.load();
        QMetaObject::invokeMethod(
            self.data(), [self, done, total, pages] { if (self) emit self->Progressed(done, total, pages); },
            Qt::QueuedConnection);
    };
    state->Progress.Thumbnails.Stepped = [tell] { tell(false); };
    state->Progress.Pages.Stepped = [tell] { tell(false); };
    state->Running = true;
    m_pool.start([state, self, tell] {
        PageCreation::Prepare(*state->Prepared, state->OutputPath, &state->Progress);
        tell(true);
        state->Running = false;
        QMetaObject::invokeMethod(self.data(), [self] { if (self) emit self->Ready(); }, Qt::QueuedConnection);
        state->Finished.release();
    });
}

void CreateTask::Cancel()
{
    m_state->Progress.Cancel();
}

bool CreateTask::Cancelled() const
{
    return m_state->Progress.Cancelled();
}

bool CreateTask::Running() const
{
    return m_state->Running;
}

const QString& CreateTask::OutputPath() const
{
    return m_state->OutputPath;
}
