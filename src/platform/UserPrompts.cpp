/*
 * Shows modal message boxes or, while scripting is active, records the prompts and opens no box.
 * Both paths consult one shared Script: questions take queued answers in order, notices are only
 * logged. A test switches scripting on first, then queues answers, triggers the prompts and takes
 * the record.
 */
#include "platform/UserPrompts.h"

#include <QMessageBox>
#include <QQueue>

namespace UserPrompts {

namespace {

struct Script {
    bool active = false;
    QQueue<Answer> answers;
    QList<ShownPrompt> shown;
};

Script& TheScript()
{
    static Script script;
    return script;
}

// A box with an OK button; while scripted, only recorded.
void Notify(QWidget* owner, ShownPrompt::Kind kind, const QString& title, const QString& text)
{
    Script& script = TheScript();
    if (script.active) {
        script.shown.append({kind, title, text});
        return;
    }
    const QMessageBox::Icon icon = kind == ShownPrompt::Error ? QMessageBox::Critical : QMessageBox::Information;
    QMessageBox box(icon, title, text, QMessageBox::Ok, owner);
    box.exec();
}

}  // namespace

Answer AskYesNo(QWidget* owner, const QString& title, const QString& text)
{
    Script& script = TheScript();
    if (script.active) {
        script.shown.append({ShownPrompt::Question, title, text});
        // With one Yes queued, two questions get Yes, then No; an empty queue never waits.
        return script.answers.isEmpty() ? Answer::No : script.answers.dequeue();
    }
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(QMessageBox::Yes);
    // Any result but Yes counts as No.
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

void ShowError(QWidget* owner, const QString& title, const QString& text)
{
    Notify(owner, ShownPrompt::Error, title, text);
}

void ShowInformation(QWidget* owner, const QString& title, const QString& text)
{
    Notify(owner, ShownPrompt::Information, title, text);
}

void SetScriptedForTesting(bool scripted)
{
    Script& script = TheScript();
    script.active = scripted;
    // Cleared whether switching on or off, so answers queued before this call are lost.
    script.answers.clear();
    script.shown.clear();
}

void AnswerNextQuestionForTesting(Answer answer)
{
    TheScript().answers.enqueue(answer);
}

QList<ShownPrompt> TakeShownPromptsForTesting()
{
    QList<ShownPrompt> shown;
    // The swap leaves the record empty, so a second take returns only later prompts.
    shown.swap(TheScript().shown);
    return shown;
}

}  // namespace UserPrompts
