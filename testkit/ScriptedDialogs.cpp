#include "ScriptedDialogs.h"

ScriptedDialogs::ScriptedDialogs()
{
    DialogService::SetForTesting(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    DialogService::SetForTesting(nullptr);
}

void ScriptedDialogs::QueueFiles(const QStringList& files)
{
    fileAnswers_.enqueue({true, files});
}

void ScriptedDialogs::QueueFileCancel()
{
    fileAnswers_.enqueue({false, {}});
}

void ScriptedDialogs::QueueColor(ColorValue color)
{
    colorAnswers_.enqueue({true, color});
}

void ScriptedDialogs::QueueColorCancel()
{
    colorAnswers_.enqueue({false, 0});
}

void ScriptedDialogs::QueueAnswer(Answer answer)
{
    answers_.enqueue(answer);
}

void ScriptedDialogs::QueueSaveChoice(SaveChoice choice)
{
    saveChoices_.enqueue(choice);
}

void ScriptedDialogs::QueueText(const QString& text)
{
    textAnswers_.enqueue(text);
}

void ScriptedDialogs::QueueTextCancel()
{
    textAnswers_.enqueue(std::nullopt);
}

QList<ScriptedDialogs::Prompt> ScriptedDialogs::TakePrompts()
{
    QList<Prompt> taken;
    taken.swap(prompts_);
    return taken;
}

FileDialogAnswer ScriptedDialogs::NextFiles(bool save, const FileDialogRequest& request)
{
    fileCalls_.append({save, request});
    return fileAnswers_.isEmpty() ? FileDialogAnswer{} : fileAnswers_.dequeue();
}

FileDialogAnswer ScriptedDialogs::GetOpenFileName(const FileDialogRequest& request)
{
    return NextFiles(false, request);
}

FileDialogAnswer ScriptedDialogs::GetSaveFileName(const FileDialogRequest& request)
{
    return NextFiles(true, request);
}

ColorAnswer ScriptedDialogs::ChooseColor(const ColorRequest& request)
{
    colorRequests_.append(request);
    return colorAnswers_.isEmpty() ? ColorAnswer{} : colorAnswers_.dequeue();
}

Answer ScriptedDialogs::AskYesNo(QWidget*, const QString& title, const QString& text)
{
    prompts_.append({Prompt::Question, title, text});
    return answers_.isEmpty() ? Answer::No : answers_.dequeue();
}

SaveChoice ScriptedDialogs::AskSaveChanges(QWidget*, const QString& title, const QString& text)
{
    prompts_.append({Prompt::SaveQuestion, title, text});
    return saveChoices_.isEmpty() ? SaveChoice::Cancel : saveChoices_.dequeue();
}

void ScriptedDialogs::ShowMessage(QWidget*, MessageKind kind, const QString& title,
                                  const QString& text)
{
    prompts_.append({kind == MessageKind::Error ? Prompt::Error : Prompt::Information, title, text});
}

std::optional<QString> ScriptedDialogs::AskText(QWidget* owner, const QString& title,
                                                const QString& label, const QString& initial)
{
    textCalls_.append({owner, title, label, initial});
    return textAnswers_.isEmpty() ? std::nullopt : textAnswers_.dequeue();
}
