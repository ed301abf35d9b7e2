#pragma once
// A Create that shows its progress: the thumbnails and the pages are made on a thread of the
// caller's pool while the caller's thread goes on answering, and the task tells how far they
// have come, and when they are ready, by signals queued to the thread it lives in. Putting the
// pages in place (PageCreation::Finish) is left to the caller, on its own thread, once Ready
// has come: until then nothing a page or a browser relies on has changed, so a cancel loses
// nothing.

#include "app/PageCreation.h"

#include <QObject>

#include <memory>

class QThreadPool;

class CreateTask : public QObject {
    Q_OBJECT

public:
    // prepared has passed PageCreation::Begin and outlives the task; pool runs the work.
    CreateTask(PageCreation::Prepared& prepared, QThreadPool& pool, QObject* parent = nullptr);
    // Waits for the work, when it still runs.
    ~CreateTask() override;

    void Start();
    // Stops the work soon (a running decode at its next read); Ready still comes.
    void Cancel();
    bool Cancelled() const;
    bool Running() const;
    // After Ready: the page's path that the Create set.
    const QString& OutputPath() const;

signals:
    // done of total steps: thumbnails first, then (making pages) the pages. At most one every
    // few tens of milliseconds, and one when each stage begins.
    void Progressed(int done, int total, bool makingPages);
    // The work is over: PageCreation::Finish may be called.
    void Ready();

private:
    struct State;
    std::shared_ptr<State> m_state;
    QThreadPool& m_pool;
    bool m_started = false;
};
