#pragma once
// Test only: a dialog backend that shows nothing. Each call takes the next queued answer (a
// cancel when none is queued) and is recorded with everything it was handed.
//
//     ScriptedDialogBackend dialogs;           // installed for its lifetime
//     dialogs.QueueOpenFile({"/pics/a.jpg"});
//     ... code that calls PickFile ...
//     QCOMPARE(dialogs.OpenFileRequests().at(0).flags, 0x81804);

#include "platform/DialogBackend.h"

#include <QList>
#include <QQueue>

class ScriptedDialogBackend final : public DialogBackend {
public:
    // Installs itself as the current backend; the destructor restores the real one.
    ScriptedDialogBackend();
    ~ScriptedDialogBackend() override;
    ScriptedDialogBackend(const ScriptedDialogBackend&) = delete;
    ScriptedDialogBackend& operator=(const ScriptedDialogBackend&) = delete;

    // Answers for the next open-file calls, in order.
    void QueueOpenFile(const QStringList& files);
    void QueueOpenFileCancel();
    // Answers for the next colour calls, in order.
    void QueueColor(ColorValue color);
    void QueueColorCancel();

    const QList<OpenFileRequest>& OpenFileRequests() const { return openRequests_; }
    const QList<ColorRequest>& ColorRequests() const { return colorRequests_; }
    // Queued answers not yet taken.
    int PendingAnswers() const { return int(openAnswers_.size() + colorAnswers_.size()); }

    OpenFileAnswer GetOpenFileName(const OpenFileRequest& request) override;
    ColorAnswer ChooseColor(const ColorRequest& request) override;

private:
    QQueue<OpenFileAnswer> openAnswers_;
    QQueue<ColorAnswer> colorAnswers_;
    QList<OpenFileRequest> openRequests_;
    QList<ColorRequest> colorRequests_;
};
