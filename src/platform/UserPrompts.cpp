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

void ShowBox(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, owner);
    box.exec();
}

}  // namespace

Answer AskYesNo(QWidget* owner, const QString& title, const QString& text)
{
    Script& script = TheScript();
    if (script.active) {
        script.shown.append({ShownPrompt::Question, title, text});
        return script.answers.isEmpty() ? Answer::No : script.answers.dequeue();
    }
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

void ShowError(QWidget* owner, const QString& title, const QString& text)
{
    Script& script = TheScript();
    if (script.active) {
        script.shown.append({ShownPrompt::Error, title, text});
        return;
    }
    ShowBox(owner, QMessageBox::Critical, title, text);
}

void ShowInformation(QWidget* owner, const QString& title, const QString& text)
{
    Script& script = TheScript();
    if (script.active) {
        script.shown.append({ShownPrompt::Information, title, text});
        return;
    }
    ShowBox(owner, QMessageBox::Information, title, text);
}

void SetScriptedForTesting(bool scripted)
{
    Script& script = TheScript();
    script.active = scripted;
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
    shown.swap(TheScript().shown);
    return shown;
}

}  // namespace UserPrompts
