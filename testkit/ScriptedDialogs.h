#pragma once
// Test only: a dialog service that shows nothing. Installed for its lifetime; each call is
// recorded with everything it was handed and takes the next queued answer of its kind: a
// cancel for file, colour and text questions, No for yes/no questions, when none is queued.
//
//     ScriptedDialogs dialogs;
//     dialogs.QueueFiles({"/pics/a.jpg"});
//     ... code that calls PickImages ...
//     QVERIFY(dialogs.FileRequests().at(0).many);

#include "platform/DialogService.h"

#include <QList>
#include <QQueue>

class ScriptedDialogs final : public DialogService {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // Answers for the next file questions (open one, open many, save), in order. A question for
    // one file takes the first of files; an empty list is answered as a cancel.
    void QueueFiles(const QStringList& files);
    void QueueFileCancel();
    // Answers for the next colour questions, in order.
    void QueueColor(Rgb color);
    void QueueColorCancel();
    // Answers for the next yes/no questions, in order.
    void QueueAnswer(Answer answer);
    // Answers for the next "save the changes?" questions (Cancel when none is queued).
    void QueueSaveChoice(SaveChoice choice);
    // Answers for the next one-line text questions, in order.
    // The font style dialog's answer; without one queued, the installed dialog is shown.
    void QueueFontStyle(const FontStyle& style);
    void QueueFontStyleCancel();
    void QueueText(const QString& text);
    void QueueTextCancel();

    struct FileCall {
        bool save = false;  // a save question (SaveFile)
        bool many = false;  // an open question for one or more files (OpenFiles)
        // (A folder question, ChooseFolder, is recorded with both false and its caption and
        // folder in question; it takes the next file answer.)
        QWidget* owner = nullptr;
        SaveFileQuestion question;  // an open question leaves the fields of saving as they start
    };
    struct ColorCall {
        QWidget* owner = nullptr;
        ColorQuestion question;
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
        bool secret = false;  // a secret's question (AskSecret): takes the next text answer
    };

    const QList<FileCall>& FileRequests() const { return fileCalls_; }
    const QList<ColorCall>& ColorRequests() const { return colorCalls_; }
    const QList<TextCall>& TextRequests() const { return textCalls_; }
    const QList<FontStyleQuestion>& FontStyleRequests() const { return fontStyleCalls_; }
    // Questions and messages shown, in order; TakePrompts() also forgets them.
    const QList<Prompt>& Prompts() const { return prompts_; }
    QList<Prompt> TakePrompts();
    // Queued answers not yet taken.
    int PendingAnswers() const
    {
        return int(fileAnswers_.size() + colorAnswers_.size() + answers_.size() + saveChoices_.size()
                   + textAnswers_.size() + fontStyleAnswers_.size());
    }

    std::optional<QString> OpenFile(QWidget* owner, const OpenFileQuestion& question) override;
    std::optional<QStringList> OpenFiles(QWidget* owner, const OpenFilesQuestion& question) override;
    std::optional<QString> SaveFile(QWidget* owner, const SaveFileQuestion& question) override;
    std::optional<Rgb> ChooseColor(QWidget* owner, const ColorQuestion& question) override;
    Answer AskYesNo(QWidget* owner, const QString& title, const QString& text) override;
    SaveChoice AskSaveChanges(QWidget* owner, const QString& title, const QString& text) override;
    void ShowMessage(QWidget* owner, MessageKind kind, const QString& title,
                     const QString& text) override;
    std::optional<QString> AskText(QWidget* owner, const QString& title, const QString& label,
                                   const QString& initial) override;
    std::optional<FontStyle> EditFontStyle(QWidget* owner, const FontStyleQuestion& question) override;
    std::optional<QString> ChooseFolder(QWidget* owner, const FolderQuestion& question) override;
    std::optional<QString> AskSecret(QWidget* owner, const QString& title, const QString& label) override;

private:
    std::optional<QStringList> NextFiles(const FileCall& call);

    QQueue<std::optional<QStringList>> fileAnswers_;
    QQueue<std::optional<Rgb>> colorAnswers_;
    QQueue<std::optional<FontStyle>> fontStyleAnswers_;
    QList<FontStyleQuestion> fontStyleCalls_;
    QQueue<Answer> answers_;
    QQueue<SaveChoice> saveChoices_;
    QQueue<std::optional<QString>> textAnswers_;
    QList<TextCall> textCalls_;
    QList<FileCall> fileCalls_;
    QList<ColorCall> colorCalls_;
    QList<Prompt> prompts_;
};
