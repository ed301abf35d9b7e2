#pragma once
// A publish that shows its progress: it runs on a thread of the caller's pool while the caller's
// thread goes on answering, tells how far it has come by signals queued to the thread the task
// lives in, and asks what it must ask (a new host key, a passphrase, a password) the same way:
// the work waits until the question is answered with AnswerTrust or AnswerSecret. Cancel stops
// it between two files, and answers a pending question with no.

#include "app/Publisher.h"

#include <QObject>

#include <memory>
#include <optional>

class QThreadPool;

class PublishTask : public QObject {
    Q_OBJECT

public:
    PublishTask(Publish::Job job, QThreadPool& pool, QObject* parent = nullptr);
    // Cancels the work, when it still runs, and waits for it.
    ~PublishTask() override;

    void Start();
    void Cancel();
    bool Cancelled() const;
    bool Running() const;
    // Test only: set before Start.
    void SetHooks(const Publish::Hooks& hooks);

    // The answer to the question asked last.
    void AnswerTrust(bool trust);
    void AnswerSecret(const std::optional<QString>& secret);

    // After Finished.
    const Publish::JobOutcome& Result() const;

signals:
    // How far the publish has come: at most one every few tens of milliseconds, and one when
    // each stage begins. During the Create, files are the Create's steps.
    void Progressed(Publish::Stage stage, int filesDone, int filesTotal, qint64 bytesDone, qint64 bytesTotal);
    void HostKeyQuestion(const QString& host, const QString& keyType, const QString& fingerprint);
    void PassphraseQuestion(const QString& keyFile, bool again);
    void PasswordQuestion(const QString& account, bool again);
    // The work is over: Result() holds what came of it.
    void Finished();

private:
    struct State;
    std::shared_ptr<State> m_state;
    QThreadPool& m_pool;
    bool m_started = false;
};
