/*
 * Runs one publish job and stands between its task and the user. The task's signals drive it:
 * progress goes into the dialog, questions become prompts whose answers are handed back to the
 * task, and the end closes the dialog, shows one message and emits Ended. Connections are made in
 * the constructor, so Start must come after it. The secrets belong to the caller and must outlive
 * the run.
 */
#include "ui/PublishRun.h"

#include "app/PublishSecrets.h"
#include "app/PublishTask.h"
#include "platform/UserPrompts.h"

#include <QDir>
#include <QProgressDialog>

namespace {

QString Bytes(qint64 bytes)
{
    // Below 1 MiB the size is shown in whole kilobytes, from there on in megabytes with one
    // decimal: 2048 gives "2 KB", 1572864 gives "1.5 MB", and 300 bytes round to "0 KB".
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(double(bytes) / 1024, 0, 'f', 0);
    return QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
}

}  // namespace

// m_where is taken from job here because the body moves job into the task; read later, it could be
// empty.
PublishRun::PublishRun(Publish::Job job, QThreadPool& pool, Publish::SecretMemory& secrets, QWidget* window)
    : m_window(window), m_secrets(secrets), m_where(job.To.Text())
{
    m_dialog = std::make_unique<QProgressDialog>(tr("ページを作成しています…"), tr("キャンセル"), 0, 0, window);
    m_dialog->setObjectName(QStringLiteral("PublishProgress"));
    m_dialog->setWindowTitle(tr("公開"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(250);
    // With auto close or auto reset on, the bar would reset itself as soon as a stage reached its
    // maximum, for instance at page 12 of 12, although later stages still follow.
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setValue(0);
    m_task = std::make_unique<PublishTask>(std::move(job), pool);
    connect(m_dialog.get(), &QProgressDialog::canceled, this, &PublishRun::Cancel);
    connect(m_task.get(), &PublishTask::Progressed, this, &PublishRun::ShowProgress);
    connect(m_task.get(), &PublishTask::HostKeyQuestion, this, &PublishRun::AskHostKey);
    connect(m_task.get(), &PublishTask::PassphraseQuestion, this, [this](const QString& keyFile, bool again) {
        AskSecret(QStringLiteral("passphrase:") + keyFile,
                  tr("鍵 %1 のパスフレーズ:").arg(QDir::toNativeSeparators(keyFile)), again);
    });
    connect(m_task.get(), &PublishTask::PasswordQuestion, this, [this](const QString& account, bool again) {
        AskSecret(QStringLiteral("password:") + account, tr("%1 のパスワード:").arg(account), again);
    });
    connect(m_task.get(), &PublishTask::Finished, this, &PublishRun::Finish);
}

// Defined here, where PublishTask and QProgressDialog are complete types, as unique_ptr needs.
// Members go in reverse order of declaration: the task first, then the dialog.
PublishRun::~PublishRun() = default;

void PublishRun::Start()
{
    m_task->Start();
}

void PublishRun::Cancel()
{
    m_task->Cancel();
    m_dialog->setLabelText(tr("公開を中止しています…"));
}

void PublishRun::ShowProgress(Publish::Stage stage, int done, int total, qint64 bytes, qint64 bytesTotal)
{
    QProgressDialog& dialog = *m_dialog;
    // Progress that arrives after a cancel must not overwrite the text Cancel has set.
    if (dialog.wasCanceled())
        return;
    QString text;
    // A stage that leaves both numbers at 0 gets the range 0 to 0, which Qt draws as a busy bar
    // without a percentage.
    int maximum = 0;
    int value = 0;
    switch (stage) {
    case Publish::Stage::Creating:
        text = tr("ページを作成しています…");
        maximum = total;
        value = done;
        break;
    case Publish::Stage::Reading:
        text = tr("送るファイルを調べています…");
        break;
    case Publish::Stage::Connecting:
        text = tr("%1 に接続しています…").arg(m_where);
        break;
    case Publish::Stage::Comparing:
        text = tr("公開先のファイルと比べています…");
        break;
    case Publish::Stage::Sending:
        text = tr("ファイルを送っています: %1 / %2 ファイル、%3 / %4")
                   .arg(done)
                   .arg(total)
                   .arg(Bytes(bytes), Bytes(bytesTotal));
        // In kilobytes: a progress bar counts in int.
        maximum = int(std::max<qint64>(1, bytesTotal / 1024));
        value = int(std::min<qint64>(bytes / 1024, maximum));
        break;
    case Publish::Stage::Removing:
        text = tr("使われなくなったファイルを公開先から削除しています…");
        break;
    case Publish::Stage::Finished:
        text = tr("公開しました。");
        break;
    }
    if (dialog.labelText() != text)
        dialog.setLabelText(text);
    // The maximum goes in before the value, since a progress bar ignores a value beyond its range.
    if (dialog.maximum() != maximum)
        dialog.setMaximum(maximum);
    dialog.setValue(std::min(value, std::max(maximum, 0)));
}

void PublishRun::AskHostKey(const QString& host, const QString& keyType, const QString& fingerprint)
{
    const QString text =
        tr("ホスト %1 に接続するのは初めてです (このホストの鍵はまだ known_hosts にありません)。\n\n"
                       "サーバーの鍵: %2\n指紋 (SHA-256): %3\n\n"
                       "この指紋がサーバーの管理者から知らされた指紋と同じであることを確かめてください。"
                       "この鍵を信頼して記録し、接続を続けますか？")
            .arg(host, keyType, fingerprint);
    // An answer other than Yes counts as a refusal; the task is answered either way.
    const bool trust = UserPrompts::AskYesNo(m_window, tr("公開先のホスト鍵"), text) == Answer::Yes;
    m_task->AnswerTrust(trust);
}

void PublishRun::AskSecret(const QString& key, const QString& label, bool again)
{
    // A first question is answered from memory without a prompt. When the task asks again, the
    // remembered secret has failed and must not be offered a second time.
    if (!again) {
        if (const std::optional<QString> kept = m_secrets.Find(key)) {
            m_task->AnswerSecret(kept);
            return;
        }
    }
    // A secret that was kept and turned out wrong is forgotten before a new one is asked for.
    m_secrets.Forget(key);
    const std::optional<QString> secret = UserPrompts::AskSecret(
        m_window, tr("公開先へのログイン"), again ? tr("違います。もう一度入力してください。\n") + label : label);
    if (secret)
        m_secrets.Keep(key, *secret);
    // After a cancel the optional is empty and nothing is kept, but the task still gets its
    // answer.
    m_task->AnswerSecret(secret);
}

void PublishRun::Finish()
{
    const Publish::JobOutcome& result = m_task->Result();
    m_dialog->close();
    const bool published = result.Ok();
    if (published) {
        UserPrompts::ShowInformation(m_window, tr("公開"), result.Notice());
    } else if (result.Published.Cancelled || result.Created.Cancelled()) {
        UserPrompts::ShowInformation(m_window, tr("公開"), result.ErrorMessage());
    } else {
        UserPrompts::ShowError(m_window, result.ErrorTitle(), result.ErrorMessage());
    }
    // Emitted last: no member is touched once receivers have been told.
    emit Ended(published);
}
