/*
 * Replays scripted answers in place of dialogs: file and colour calls draw on separate queues, so
 * their answers can be queued in any relative order, and the constructor and destructor tie the
 * installation to the object's lifetime.
 */
#include "platform/ScriptedDialogBackend.h"

ScriptedDialogBackend::ScriptedDialogBackend()
{
    DialogBackend::SetForTesting(this);
}

ScriptedDialogBackend::~ScriptedDialogBackend()
{
    DialogBackend::ResetForTesting();
}

void ScriptedDialogBackend::QueueOpenFile(const QStringList& files)
{
    openAnswers_.enqueue({true, files});
}

void ScriptedDialogBackend::QueueOpenFileCancel()
{
    openAnswers_.enqueue({false, {}});
}

void ScriptedDialogBackend::QueueColor(ColorValue color)
{
    colorAnswers_.enqueue({true, color});
}

void ScriptedDialogBackend::QueueColorCancel()
{
    colorAnswers_.enqueue({false, 0});
}

OpenFileAnswer ScriptedDialogBackend::GetOpenFileName(const OpenFileRequest& request)
{
    // Recorded before an answer is taken, so a call that finds the queue empty is logged too.
    openRequests_.append(request);
    return openAnswers_.isEmpty() ? OpenFileAnswer{} : openAnswers_.dequeue();
}

ColorAnswer ScriptedDialogBackend::ChooseColor(const ColorRequest& request)
{
    colorRequests_.append(request);
    return colorAnswers_.isEmpty() ? ColorAnswer{} : colorAnswers_.dequeue();
}
