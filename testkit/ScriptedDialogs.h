#pragma once
// Test only: a dialog service that shows nothing. Installed for its lifetime; each call is
// recorded with everything it was handed and takes the next queued answer of its kind: a
// cancel for file, colour and text dialogs, No for questions, when none is queued.
//
//     ScriptedDialogs dialogs;
//     dialogs.QueueFiles({"/pics/a.jpg"});
//     ... code that calls PickImages ...
//     QCOMPARE(dialogs.FileRequests().at(0).flags, 0x81A04);

#include "platform/DialogService.h"

#include <QList>
#include <QQueue>

class ScriptedDialogs final : public DialogService {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // Answers for the next file dialogs (open or save), in order.
    void QueueFiles(const QStringList& files);
    void QueueFileCancel();
    // Answers for the next colour dialogs, in order.
    void QueueColor(ColorValue color);
    void QueueColorCancel();
    // Answers for the next yes/no questions, in order.
    void QueueAnswer(Answer answer);
    // Answers for the next "save the changes?" questions (Cancel when none is queued).
    void QueueSaveChoice(SaveChoice choice);
    // Answers for the next one-line text questions, in order.
    void QueueText(const QString& text);
    void QueueTextCancel();

    struct FileCall {
        bool save = false;  // a save dialog, not an open dialog
        FileDialogRequest request;
    };
    struct Prompt {
        enum Kind { Question, Error, Information, SaveQuestion } kind;
        QString title;
        QString text;
    };
    struct TextCall {
        QWidget* owner = nullptr;
        QString title;
        QString label;
        QString initial;  // the text the line started with
    };

    const QList<FileCall>& FileRequests() const { return fileCalls_; }
    const QList<ColorRequest>& ColorRequests() const { return colorRequests_; }
    const QList<TextCall>& TextRequests() const { return textCalls_; }
    // Questions and messages shown, in order; TakePrompts() also forgets them.
    const QList<Prompt>& Prompts() const { return prompts_; }
    QList<Prompt> TakePrompts();
    // Queued answers not yet taken.
    int PendingAnswers() const
    {
        return int(fileAnswers_.size() + colorAnswers_.size() + answers_.size() + saveChoices_.size()
                   + textAnswers_.size());
    }

    FileDialogAnswer GetOpenFileName(const FileDialogRequest& request) override;
    FileDialogAnswer GetSaveFileName(const FileDialogRequest& request) override;
    ColorAnswer ChooseColor(const ColorRequest& request) override;
    Answer AskYesNo(QWidget* owner, const QString& title, const QString& text) override;
    SaveChoice AskSaveChanges(QWidget* owner, const QString& title, const QString& text) override;
    void ShowMessage(QWidget* owner, MessageKind kind, const QString& title,
                     const QString& text) override;
    std::optional<QString> AskText(QWidget* owner, const QString& title, const QString& label,
                                   const QString& initial) override;

private:
    FileDialogAnswer NextFiles(bool save, const FileDialogRequest& request);

    QQueue<FileDialogAnswer> fileAnswers_;
    QQueue<ColorAnswer> colorAnswers_;
    QQueue<Answer> answers_;
    QQueue<SaveChoice> saveChoices_;
    QQueue<std::optional<QString>> textAnswers_;
    QList<TextCall> textCalls_;
    QList<FileCall> fileCalls_;
    QList<ColorRequest> colorRequests_;
    QList<Prompt> prompts_;
};
