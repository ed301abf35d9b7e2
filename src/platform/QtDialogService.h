#pragma once
// The dialog service of the product: QFileDialog, QColorDialog, QMessageBox and QInputDialog.
// File dialogs are native where the platform theme offers them, Qt's own otherwise.

#include "platform/DialogService.h"

#include <QCoreApplication>

class QtDialogService final : public DialogService {
    Q_DECLARE_TR_FUNCTIONS(QtDialogService)

public:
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

    // The name filters with each pattern followed by its upper-case spelling (where that
    // differs and is not offered already): for a native dialog, which matches names in their
    // letter case. "Images (*.jpg *.gif)" gives "Images (*.jpg *.JPG *.gif *.GIF)".
    static QStringList WithUpperCaseSpellings(const QStringList& nameFilters);
};
