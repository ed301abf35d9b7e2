#pragma once
// A publish from the window: the task that runs it, the progress dialog that shows it (files
// and bytes, and a cancel), the questions it asks on the way (a new host key, a passphrase, a
// password: asked in the window's dialogs, the secrets kept in the window's memory for the run)
// and the message at its end.

#include "app/Publisher.h"

#include <QObject>
#include <QPointer>

#include <memory>

class PublishTask;
class QProgressDialog;
class QThreadPool;
class QWidget;

namespace Publish {
class SecretMemory;
}

class PublishRun : public QObject {
    Q_OBJECT

public:
    PublishRun(Publish::Job job, QThreadPool& pool, Publish::SecretMemory& secrets, QWidget* window);
    // Stops the publish, when it still runs, and waits for it.
    ~PublishRun() override;

    void Start();
    void Cancel();
    PublishTask& Task() { return *m_task; }

signals:
    // The publish is over and its message has been shown.
    void Ended(bool published);

private:
    void ShowProgress(Publish::Stage stage, int done, int total, qint64 bytes, qint64 bytesTotal);
    void AskHostKey(const QString& host, const QString& keyType, const QString& fingerprint);
    void AskSecret(const QString& key, const QString& label, bool again);
    void Finish();

    QPointer<QWidget> m_window;
    Publish::SecretMemory& m_secrets;
    QString m_where;
    std::unique_ptr<QProgressDialog> m_dialog;
    std::unique_ptr<PublishTask> m_task;
};
