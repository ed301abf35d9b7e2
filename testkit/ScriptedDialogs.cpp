/*
 * Stands in for the dialogs of a program under test: each question is recorded, then answered from
 * a queue the test filled beforehand. File, folder and save questions all go through NextFiles and
 * share one queue, and text and secret questions share another, so answers must be queued in the
 * order the questions come across the kinds that share. An empty queue gives the declining answer,
 * except for font styles, where the installed editor is asked.
 */
#include "ScriptedDialogs.h"

ScriptedDialogs::ScriptedDialogs()
{
    DialogService::SetForTesting(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    // No earlier instance is put back, so two of these must not be nested.
    DialogService::SetForTesting(nullptr);
}

void ScriptedDialogs::QueueFiles(const QStringList& files)
{
    // An empty list must not enter the queue as a list: OpenFile, SaveFile and ChooseFolder call
    // first() on what they take.
    fileAnswers_.enqueue(files.isEmpty() ? std::nullopt : std::optional<QStringList>(files));
}

void ScriptedDialogs::QueueFileCancel()
{
    fileAnswers_.enqueue(std::nullopt);
}

void ScriptedDialogs::QueueColor(Rgb color)
{
    colorAnswers_.enqueue(color);
}

void ScriptedDialogs::QueueFontStyle(const FontStyle& style)
{
    fontStyleAnswers_.enqueue(style);
}

void ScriptedDialogs::QueueFontStyleCancel()
{
    fontStyleAnswers_.enqueue(std::nullopt);
}

void ScriptedDialogs::QueueColorCancel()
{
    colorAnswers_.enqueue(std::nullopt);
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
    // Swapping with an empty list returns the prompts and clears them in one step.
    taken.swap(prompts_);
    return taken;
}

std::optional<QStringList> ScriptedDialogs::NextFiles(const FileCall& call)
{
    // Recorded before an answer is looked for, so a question nobody queued an answer for still
    // shows up in FileRequests().
    fileCalls_.append(call);
    return fileAnswers_.isEmpty() ? std::nullopt : fileAnswers_.dequeue();
}

std::optional<QString> ScriptedDialogs::OpenFile(QWidget* owner, const OpenFileQuestion& question)
{
    SaveFileQuestion asked;
    // Assigning through the base copies only the fields both question types have, so one record
    // type serves open and save questions.
    static_cast<FileQuestion&>(asked) = question;
    const std::optional<QStringList> files = NextFiles({false, false, owner, asked});
    // The whole queued list is used up here. After QueueFiles({a, b}), a first OpenFile gives a
    // and a second one is a cancel, not b.
    return files ? std::optional<QString>(files->first()) : std::nullopt;
}

std::optional<QStringList> ScriptedDialogs::OpenFiles(QWidget* owner, const OpenFilesQuestion& question)
{
    SaveFileQuestion asked;
    static_cast<FileQuestion&>(asked) = question;
    return NextFiles({false, true, owner, asked});
}

std::optional<QString> ScriptedDialogs::SaveFile(QWidget* owner, const SaveFileQuestion& question)
{
    const std::optional<QStringList> files = NextFiles({true, false, owner, question});
    return files ? std::optional<QString>(files->first()) : std::nullopt;
}

std::optional<Rgb> ScriptedDialogs::ChooseColor(QWidget* owner, const ColorQuestion& question)
{
    colorCalls_.append({owner, question});
    return colorAnswers_.isEmpty() ? std::nullopt : colorAnswers_.dequeue();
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
    // Any kind other than Error is recorded as Information.
    prompts_.append({kind == MessageKind::Error ? Prompt::Error : Prompt::Information, title, text});
}

std::optional<QString> ScriptedDialogs::AskText(QWidget* owner, const QString& title,
                                                const QString& label, const QString& initial)
{
    textCalls_.append({owner, title, label, initial, false});
    return textAnswers_.isEmpty() ? std::nullopt : textAnswers_.dequeue();
}

std::optional<QString> ScriptedDialogs::ChooseFolder(QWidget* owner, const FolderQuestion& question)
{
    SaveFileQuestion asked;
    asked.caption = question.caption;
    asked.folder = question.folder;
    const std::optional<QStringList> files = NextFiles({false, false, owner, asked});
    return files ? std::optional<QString>(files->first()) : std::nullopt;
}

std::optional<QString> ScriptedDialogs::AskSecret(QWidget* owner, const QString& title, const QString& label)
{
    textCalls_.append({owner, title, label, QString(), true});
    return textAnswers_.isEmpty() ? std::nullopt : textAnswers_.dequeue();
}

std::optional<FontStyle> ScriptedDialogs::EditFontStyle(QWidget* owner, const FontStyleQuestion& question)
{
    fontStyleCalls_.append(question);
    // A queued cancel is an entry that holds nullopt, so it ends here too and no editor opens.
    // Only an empty queue goes on to the installed editor, and without one the answer is a cancel.
    if (!fontStyleAnswers_.isEmpty())
        return fontStyleAnswers_.dequeue();
    const FontStyleEditor editor = InstalledFontStyleEditor();
    return editor ? editor(owner, question.style) : std::nullopt;
}
