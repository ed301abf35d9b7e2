#pragma once
// The message boxes, the yes/no question and the secret's question, in one line each; every one
// goes through the dialog service.

#include "platform/DialogService.h"

class QWidget;

namespace UserPrompts {

// Yes/No box with no icon. Returns the answer.
inline Answer AskYesNo(QWidget* owner, const QString& title, const QString& text)
{
    return DialogService::Current().AskYesNo(owner, title, text);
}

// "Save the changes first?": 保存, 保存しない, キャンセル.
inline SaveChoice AskSaveChanges(QWidget* owner, const QString& title, const QString& text)
{
    return DialogService::Current().AskSaveChanges(owner, title, text);
}

// Error box (error icon, OK button).
inline void ShowError(QWidget* owner, const QString& title, const QString& text)
{
    DialogService::Current().ShowMessage(owner, MessageKind::Error, title, text);
}

// A line to type a secret into, shown as dots (a password, a passphrase); nothing after a
// cancel.
inline std::optional<QString> AskSecret(QWidget* owner, const QString& title, const QString& label)
{
    return DialogService::Current().AskSecret(owner, title, label);
}

// Information box (information icon, OK).
inline void ShowInformation(QWidget* owner, const QString& title, const QString& text)
{
    DialogService::Current().ShowMessage(owner, MessageKind::Information, title, text);
}

}  // namespace UserPrompts
