#pragma once
// The message boxes and the yes/no question, in one line each; every one goes through the
// dialog service.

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

// Information box (information icon, OK).
inline void ShowInformation(QWidget* owner, const QString& title, const QString& text)
{
    DialogService::Current().ShowMessage(owner, MessageKind::Information, title, text);
}

}  // namespace UserPrompts
