/*
 * Runs one publish on a pool thread and carries its progress, its questions and its end back to
 * the thread the task lives in. The worker and the task share one State: atomics hold the progress
 * and the cancel flag, while a mutex and a semaphore pass one question and its answer. The worker
 * queues its signals to the task's thread instead of emitting them itself, so a question blocks
 * the worker alone until Answer lets it go on. Destroying a started task cancels the work and
 * waits for the worker's last step.
 */
#include "app/PublishTask.h"

#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <chrono>

namespace {

constexpr std::chrono::milliseconds TellEvery{40};

qint64 Now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Shared by the task and the function given to the pool: the worker is still inside
// Finished.release() when the destructor it wakes drops the task's share, so the worker needs one
// of its own.
struct PublishTask::State : Publish::Questions {
    Publish::Job Job;
    Publish::Hooks Hooks;
    Publish::Progress Progress;
    Publish::JobOutcome Result;
    QPointer<PublishTask> Task;
    std::atomic<bool> Running{false};
    std::atomic<qint64> LastTold{0};
    std::atomic<int> LastStage{-1};
    QSemaphore Finished;  // released once by the worker, as the last thing it does

    // One question at a time: the work waits on Answered.
    QMutex Lock;
    // Gets one release for each question asked, since Answer does nothing unless Asking is set. A
    // second answer, or a cancel with no question open, thus leaves no count behind that would
    // answer the next question early.
    QSemaphore Answered;
    bool Asking = false;
    bool Trust = false;
    std::optional<QString> Secret;

    template <typename Emit>
    void Ask(Emit emitQuestion)
    {
        {
            QMutexLocker locker(&Lock);
            // Read under the lock that Answer takes, while PublishTask::Cancel sets the flag
            // before it calls Answer. Either the flag is seen here and nothing is asked, or Asking
            // is set first and Answer finds it. Without the lock a cancel between the two steps
            // would leave the worker waiting.
            if (Progress.Cancel.load()) {
                Trust = false;
                Secret.reset();
                return;
            }
            Asking = true;
        }
        QMetaObject::invokeMethod(
            Task.data(), [task = Task, emitQuestion] { if (task) emitQuestion(task.data()); }, Qt::QueuedConnection);
        Answered.acquire();
    }

    void Answer(bool trust, const std::optional<QString>& secret)
    {
        QMutexLocker locker(&Lock);
        if (!Asking)
            return;
        Asking = false;
        Trust = trust;
        Secret = secret;
        Answered.release();
    }

    bool TrustNewHostKey(const QString& host, const QString& keyType, const QString& fingerprint) override
    {
        Ask([host, keyType, fingerprint](PublishTask* task) { emit task->HostKeyQuestion(host, keyType, fingerprint); });
        QMutexLocker locker(&Lock);
        return Trust && !Progress.Cancel.load();
    }
    std::optional<QString> Passphrase(const QString& keyFile, bool again) override
    {
        Ask([keyFile, again](PublishTask* task) { emit task->PassphraseQuestion(keyFile, again); });
        QMutexLocker locker(&Lock);
        std::optional<QString> secret = std::move(Secret);
        // Moving from an optional leaves it engaged, so it takes the reset to make it empty.
        Secret.reset();
        return Progress.Cancel.load() ? std::nullopt : secret;
    }
    std::optional<QString> Password(const QString& account, bool again) override
    {
        Ask([account, again](PublishTask* task) { emit task->PasswordQuestion(account, again); });
        QMutexLocker locker(&Lock);
        std::optional<QString> secret = std::move(Secret);
        Secret.reset();
        return Progress.Cancel.load() ? std::nullopt : secret;
    }

    // Thins out the steps of the work: with the last one told at 1000 ms, a call at 1030 is
    // dropped and one at 1040 goes through. A new stage, or force at the end of the work, passes
    // at any time.
    void Tell(bool force)
    {
        const int stage = Progress.Step.load();
        const qint64 now = Now();
        qint64 last = LastTold.load(std::memory_order_relaxed);
        const bool newStage = LastStage.exchange(stage) != stage;
        if (!force && !newStage && now - last < TellEvery.count())
            return;
        // When several threads arrive with the same last, one exchange succeeds and the others
        // drop their step.
        if (!LastTold.compare_exchange_strong(last, now) && !force && !newStage)
            return;
        int done = Progress.FilesDone.load();
        int total = Progress.FilesTotal.load();
        if (stage == int(Publish::Stage::Creating)) {
            const bool pages = Progress.Create.MakingPages.load();
            const PageSet::Progress& step = pages ? Progress.Create.Pages : Progress.Create.Thumbnails;
            done = step.Done.load();
            total = step.Total.load();
        }
        const qint64 bytes = Progress.BytesDone.load();
        const qint64 bytesTotal = Progress.BytesTotal.load();
        QMetaObject::invokeMethod(
            Task.data(),
            [task = Task, stage, done, total, bytes, bytesTotal] {
                if (task)
                    emit task->Progressed(Publish::Stage(stage), done, total, bytes, bytesTotal);
            },
            Qt::QueuedConnection);
    }
};

PublishTask::PublishTask(Publish::Job job, QThreadPool& pool, QObject* parent)
    : QObject(parent), m_state(std::make_shared<State>()), m_pool(pool)
{
    m_state->Job = std::move(job);
    m_state->Task = this;
}

PublishTask::~PublishTask()
{
    // The worker queues calls to this object until its very end: it goes only after that.
    if (m_started) {
        // Comes before the wait because it also answers an open question: this thread is about to
        // block and could no longer deliver an answer.
        Cancel();
        m_state->Finished.acquire();
    }
}

void PublishTask::SetHooks(const Publish::Hooks& hooks)
{
    m_state->Hooks = hooks;
}

void PublishTask::Start()
{
    if (m_started)
        return;
    m_started = true;
    const std::shared_ptr<State> state = m_state;
    State* const raw = state.get();
    // Held by the state's own progress, which the work calls: a plain pointer, not a share.
    state->Progress.Stepped = [raw] { raw->Tell(false); };
    state->Progress.Create.Thumbnails.Stepped = [raw] { raw->Tell(false); };
    state->Progress.Create.Pages.Stepped = [raw] { raw->Tell(false); };
    state->Running = true;
    m_pool.start([state] {
        state->Result = Publish::Run(state->Job, state.get(), &state->Progress, state->Hooks);
        state->Tell(true);
        // Cleared after Result is filled and before Finished is queued, so a slot of that signal
        // finds Running() false and the result in place.
        state->Running = false;
        QMetaObject::invokeMethod(
            state->Task.data(), [task = state->Task] { if (task) emit task->Finished(); }, Qt::QueuedConnection);
        state->Finished.release();
    });
}

void PublishTask::Cancel()
{
    m_state->Progress.Cancel = true;
    m_state->Progress.Create.Cancel();
    m_state->Answer(false, std::nullopt);
}

bool PublishTask::Cancelled() const
{
    return m_state->Progress.Cancel.load();
}

bool PublishTask::Running() const
{
    return m_state->Running.load();
}

void PublishTask::AnswerTrust(bool trust)
{
    m_state->Answer(trust, std::nullopt);
}

void PublishTask::AnswerSecret(const std::optional<QString>& secret)
{
    m_state->Answer(false, secret);
}

const Publish::JobOutcome& PublishTask::Result() const
{
    return m_state->Result;
}
