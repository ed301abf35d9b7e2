#pragma once
// The one service through which every yes/no question and every message box goes, so that the
// whole program asks the user in one way and tests can answer without a box being shown.

#include <QList>
#include <QString>

class QWidget;

namespace UserPrompts {

enum class Answer { Yes, No };

// Yes/No box with no icon. Returns the answer.
Answer AskYesNo(QWidget* owner, const QString& title, const QString& text);

// Error box (error icon, OK button).
void ShowError(QWidget* owner, const QString& title, const QString& text);

// Information box (information icon, OK).
void ShowInformation(QWidget* owner, const QString& title, const QString& text);

// Test only: while scripted, nothing is shown; each call is recorded, questions take the
// queued answers (No when none is queued).
struct ShownPrompt {
    enum Kind { Question, Error, Information } kind;
    QString title;
    QString text;
};
void SetScriptedForTesting(bool scripted);
void AnswerNextQuestionForTesting(Answer answer);
QList<ShownPrompt> TakeShownPromptsForTesting();  // returns and clears the record

}  // namespace UserPrompts
