#pragma once
// The dialog service of the product: QFileDialog, QColorDialog and QMessageBox. File dialogs
// are native where the platform theme offers them, Qt's own otherwise.

#include "platform/DialogService.h"

class QtDialogService final : public DialogService {
public:
    FileDialogAnswer GetOpenFileName(const FileDialogRequest& request) override;
    FileDialogAnswer GetSaveFileName(const FileDialogRequest& request) override;
    ColorAnswer ChooseColor(const ColorRequest& request) override;
    Answer AskYesNo(QWidget* owner, const QString& title, const QString& text) override;
    SaveChoice AskSaveChanges(QWidget* owner, const QString& title, const QString& text) override;
    void ShowMessage(QWidget* owner, MessageKind kind, const QString& title,
                     const QString& text) override;
    std::optional<QString> AskText(QWidget* owner, const QString& title, const QString& label,
                                   const QString& initial) override;
};
