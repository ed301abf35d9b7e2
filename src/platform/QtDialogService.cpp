/*
 * Builds a Qt dialog on the stack for a question, runs it modally and turns the outcome into a
 * plain value, with an empty optional for a cancel where the answer is optional. The file methods
 * share one path: they set the modes on a FileDialog, Ask fills in caption, filters, folder and
 * name, and Run shows it and collects the paths, which First cuts down to one where a single path
 * is wanted. ChooseFolder joins that path at Run, and the font style question goes to the
 * installed editor. The class has no fields of its own.
 */
#include "platform/QtDialogService.h"

#include "core/AlbumDefaults.h"
#include "platform/RgbColor.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace {

// A save dialog that also refuses a name whose folder does not exist; the open modes take only
// existing files, which refuses such a name already.
class FileDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // Returning without the base call keeps the dialog open, so the user can correct the name.
    // With "/pics/new/a.htm" typed and no folder "/pics/new", absolutePath() gives "/pics/new",
    // isDir() fails and the message appears. A name that is itself a folder skips the check and
    // goes to the base class, which deals with it.
    void accept() override
    {
        if (fileMode() == QFileDialog::AnyFile) {
            const QStringList files = selectedFiles();
            if (!files.isEmpty()) {
                const QFileInfo chosen(files.first());
                if (!chosen.isDir() && !QFileInfo(chosen.absolutePath()).isDir()) {
                    // Sent through Current() rather than to this class directly, so a replacement
                    // service receives this message as well.
                    DialogService::Current().ShowMessage(
                        this, MessageKind::Error, windowTitle(),
                        QCoreApplication::translate("QtDialogService", "%1\nフォルダーが見つかりません。")
                            .arg(QDir::toNativeSeparators(chosen.absolutePath())));
                    return;
                }
            }
        }
        QFileDialog::accept();
    }
};

// Call this after the dialog's options are set, because it reads DontUseNativeDialog to choose the
// filters. Empty fields of the question leave the dialog's own defaults in place.
void Ask(QFileDialog& dialog, const FileQuestion& question)
{
    if (!question.caption.isEmpty())
        dialog.setWindowTitle(question.caption);
    // Patterns match in any letter case, as on Windows: cameras name their files ".JPG". Qt's
    // own dialog is told so; a native one (GTK's chooser) matches patterns in their letter
    // case, so it is given the upper-case spelling of each pattern as well.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    const bool mayBeNative = !QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs)
        && !dialog.testOption(QFileDialog::DontUseNativeDialog);
    const QStringList nameFilters =
        mayBeNative ? QtDialogService::WithUpperCaseSpellings(question.nameFilters) : question.nameFilters;
    if (!nameFilters.isEmpty()) {
        dialog.setNameFilters(nameFilters);
        // The selection has to be one of the strings just installed, so it comes from the local
        // list: the question's own spelling may differ from the widened one and would then match
        // no entry.
        dialog.selectNameFilter(nameFilters.first());
    }
    // The folder is set before the name, so that a bare file name is taken as lying in that
    // folder.
    if (!question.folder.isEmpty())
        dialog.setDirectory(question.folder);
    if (!question.fileName.isEmpty())
        dialog.selectFile(question.fileName);
}

// The files chosen; nothing after a cancel, or from a dialog that accepted without a file.
std::optional<QStringList> Run(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    QStringList files = dialog.selectedFiles();
    // First relies on this check: a list that leaves here holds at least one path, so first() is
    // never called on an empty list.
    if (files.isEmpty())
        return std::nullopt;
    // On Windows "C:/pics/a.jpg" becomes "C:\pics\a.jpg"; where the separator is already "/", the
    // path stays as it is.
    for (QString& file : files)
        file = QDir::toNativeSeparators(file);
    return files;
}

std::optional<QString> First(const std::optional<QStringList>& files)
{
    if (!files)
        return std::nullopt;
    return files->first();
}

}  // namespace

QStringList QtDialogService::WithUpperCaseSpellings(const QStringList& nameFilters)
{
    // "text (pattern pattern ...)": the patterns are the words between the last parentheses.
    QStringList filters;
    for (const QString& filter : nameFilters) {
        const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
        // A filter without a closing pattern list passes through unchanged, so the result has one
        // entry for each filter given, in the same order.
        if (open < 0 || !filter.endsWith(QLatin1Char(')'))) {
            filters.append(filter);
            continue;
        }
        // For "Images (*.jpg *.PNG)" open is 7 and the size 20, so mid(8, 11) yields "*.jpg
        // *.PNG". The first pattern gains "*.JPG", the second is already upper case, and the
        // result is "Images (*.jpg *.JPG *.PNG)".
        const QStringList patterns =
            filter.mid(open + 1, filter.size() - open - 2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QStringList both;
        for (const QString& pattern : patterns) {
            both.append(pattern);
            const QString upper = pattern.toUpper();
            if (upper != pattern && !patterns.contains(upper))
                both.append(upper);
        }
        filters.append(filter.left(open + 1) + both.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return filters;
}

std::optional<QString> QtDialogService::OpenFile(QWidget* owner, const OpenFileQuestion& question)
{
    FileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    Ask(dialog, question);
    // ExistingFile mode lets the user choose just one file, so taking the first path drops
    // nothing.
    return First(Run(dialog));
}

std::optional<QStringList> QtDialogService::OpenFiles(QWidget* owner, const OpenFilesQuestion& question)
{
    // No limit on the size of a selection: selectedFiles() holds every file chosen.
    FileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    Ask(dialog, question);
    return Run(dialog);
}

std::optional<QString> QtDialogService::SaveFile(QWidget* owner, const SaveFileQuestion& question)
{
    FileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The Qt option has the opposite sense of the question's field: askBeforeReplacing left at
    // false turns the option on, and an existing file is then accepted without a prompt.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !question.askBeforeReplacing);
    dialog.setDefaultSuffix(question.defaultSuffix);
    Ask(dialog, question);
    return First(Run(dialog));
}

std::optional<Rgb> QtDialogService::ChooseColor(QWidget* owner, const ColorQuestion& question)
{
    // The custom colours are static data of QColorDialog, shared by its instances, so without this
    // loop the colours defined in one dialog would show up in the next.
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, ToQColor(AlbumDefaults::White));

    QColorDialog dialog(owner);
    dialog.setCurrentColor(ToQColor(question.startColor));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return FromQColor(dialog.currentColor());
}

Answer QtDialogService::AskYesNo(QWidget* owner, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(QMessageBox::Yes);
    // Any result other than Yes counts as No, so closing the box never agrees to anything.
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

SaveChoice QtDialogService::AskSaveChanges(QWidget* owner, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, owner);
    QPushButton* save = box.addButton(tr("保存(&S)"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(tr("保存しない(&N)"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(tr("キャンセル"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    // With buttons added by hand the value of exec() is not a standard button code, so the clicked
    // button is compared by pointer. Whatever is neither save nor discard, Escape included, ends
    // as Cancel, the choice that neither saves nor discards.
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
    dialog.setOkButtonText(tr("OK"));
    dialog.setCancelButtonText(tr("キャンセル"));
    // Wide enough for a web address to be read whole while it is typed.
    dialog.resize(std::max(dialog.sizeHint().width(), dialog.fontMetrics().averageCharWidth() * 60),
                  dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The text is returned untrimmed, and an accepted empty line is an empty string, distinct from
    // the empty optional of a cancel. Callers have to check for both.
    return dialog.textValue();
}

std::optional<FontStyle> QtDialogService::EditFontStyle(QWidget* owner, const FontStyleQuestion& question)
{
    const FontStyleEditor editor = InstalledFontStyleEditor();
    // The editor pointer is null until the window layer installs one; the caller then gets the
    // same empty answer as for a dialog closed without a decision.
    return editor ? editor(owner, question.style) : std::nullopt;
}

std::optional<QString> QtDialogService::ChooseFolder(QWidget* owner, const FolderQuestion& question)
{
    // Ask is not used here, since a folder question carries no filters or file name. The folder
    // check in accept() does not apply either, as it runs only in AnyFile mode.
    FileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (!question.caption.isEmpty())
        dialog.setWindowTitle(question.caption);
    if (!question.folder.isEmpty())
        dialog.setDirectory(question.folder);
    return First(Run(dialog));
}

std::optional<QString> QtDialogService::AskSecret(QWidget* owner, const QString& title, const QString& label)
{
    QInputDialog dialog(owner);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setOkButtonText(tr("OK"));
    dialog.setCancelButtonText(tr("キャンセル"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Copied out first, because the next step overwrites the field with as many blanks as the
    // secret has characters; the returned string keeps its text.
    QString secret = dialog.textValue();
    // The line is blanked before the dialog goes, so that the secret does not stay in it.
    dialog.setTextValue(QString(secret.size(), QChar(u' ')));
    return secret;
}
