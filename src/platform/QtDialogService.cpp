#include "platform/QtDialogService.h"

#include "core/ColorValue.h"
#include "platform/CommonDialog.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace {

// A file dialog that also refuses a name whose folder does not exist, when asked to. The modes
// that take only existing files refuse such a name already.
class FileDialog final : public QFileDialog {
public:
    FileDialog(QWidget* owner, bool pathMustExist)
        : QFileDialog(owner), pathMustExist_(pathMustExist)
    {
    }

    void accept() override
    {
        if (pathMustExist_ && fileMode() == QFileDialog::AnyFile) {
            const QStringList files = selectedFiles();
            if (!files.isEmpty()) {
                const QFileInfo chosen(files.first());
                if (!chosen.isDir() && !QFileInfo(chosen.absolutePath()).isDir()) {
                    DialogService::Current().ShowMessage(
                        this, MessageKind::Error, windowTitle(),
                        QStringLiteral("%1\nフォルダーが見つかりません。")
                            .arg(QDir::toNativeSeparators(chosen.absolutePath())));
                    return;
                }
            }
        }
        QFileDialog::accept();
    }

private:
    bool pathMustExist_;
};

void ApplyFilter(QFileDialog& dialog, const FileDialogRequest& request)
{
    // Patterns match in any letter case, as on Windows: cameras name their files ".JPG". Qt's
    // own dialog is told so; a native one (GTK's chooser) matches patterns in their letter
    // case, so it is given the upper-case spelling of each pattern as well.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    const bool mayBeNative = !QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs)
        && !dialog.testOption(QFileDialog::DontUseNativeDialog);
    const QStringList nameFilters = DialogService::NameFiltersOf(request.filter, mayBeNative);
    if (!nameFilters.isEmpty()) {
        dialog.setNameFilters(nameFilters);
        dialog.selectNameFilter(nameFilters.first());
    }
    if (!request.folder.isEmpty())
        dialog.setDirectory(request.folder);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
}

FileDialogAnswer Run(QFileDialog& dialog)
{
    FileDialogAnswer answer;
    if (dialog.exec() == QDialog::Accepted) {
        answer.files = dialog.selectedFiles();
        answer.chosen = !answer.files.isEmpty();
    }
    return answer;
}

}  // namespace

FileDialogAnswer QtDialogService::GetOpenFileName(const FileDialogRequest& request)
{
    const qint32 flags = request.flags;
    FileDialog dialog(request.owner, flags & CommonDialog::OFN_PATHMUSTEXIST);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (flags & CommonDialog::OFN_ALLOWMULTISELECT)
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else if (flags & CommonDialog::OFN_FILEMUSTEXIST)
        dialog.setFileMode(QFileDialog::ExistingFile);
    else
        dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog has no read-only check box, so OFN_HIDEREADONLY needs nothing.
    ApplyFilter(dialog, request);
    return Run(dialog);
}

FileDialogAnswer QtDialogService::GetSaveFileName(const FileDialogRequest& request)
{
    FileDialog dialog(request.owner, request.flags & CommonDialog::OFN_PATHMUSTEXIST);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The page is replaced atomically by the Create, so choosing its name asks nothing; other
    // files ask before an existing one is replaced when the request says so.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(request.flags & CommonDialog::OFN_OVERWRITEPROMPT));
    dialog.setDefaultSuffix(request.defaultSuffix);
    ApplyFilter(dialog, request);
    return Run(dialog);
}

ColorAnswer QtDialogService::ChooseColor(const ColorRequest& request)
{
    for (int i = 0; i < int(request.customColors.size()); ++i)
        QColorDialog::setCustomColor(i, ToQColor(request.customColors[size_t(i)]));

    QColorDialog dialog(request.owner);
    if (request.flags & CC_RGBINIT)
        dialog.setCurrentColor(ToQColor(request.initialColor));

    ColorAnswer answer;
    if (dialog.exec() == QDialog::Accepted) {
        answer.chosen = true;
        answer.color = FromQColor(dialog.currentColor());
    }
    return answer;
}

Answer QtDialogService::AskYesNo(QWidget* owner, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

SaveChoice QtDialogService::AskSaveChanges(QWidget* owner, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, owner);
    QPushButton* save = box.addButton(QStringLiteral("保存(&S)"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("保存しない(&N)"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return SaveChoice::Save;
    if (box.clickedButton() == discard)
        return SaveChoice::Discard;
    return SaveChoice::Cancel;
}

void QtDialogService::ShowMessage(QWidget* owner, MessageKind kind, const QString& title,
                                  const QString& text)
{
    const QMessageBox::Icon icon =
        kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::Information;
    QMessageBox box(icon, title, text, QMessageBox::Ok, owner);
    box.exec();
}

std::optional<QString> QtDialogService::AskText(QWidget* owner, const QString& title,
                                                const QString& label, const QString& initial)
{
    QInputDialog dialog(owner);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(initial);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("キャンセル"));
    // Wide enough for a web address to be read whole while it is typed.
    dialog.resize(std::max(dialog.sizeHint().width(), dialog.fontMetrics().averageCharWidth() * 60),
                  dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}
