/*
 * Shows the open-file and colour dialogs as Qt widgets. Current returns the backend set for
 * testing, if there is one, and otherwise a single QtDialogBackend made on first use. Each
 * request's flag bits, filter text and colour values are translated into dialog settings before
 * the dialog runs modally. The answer is filled only when the dialog is accepted, so a cancel
 * returns it as it was constructed.
 */
#include "platform/DialogBackend.h"

#include "platform/ColorLabel.h"
#include "platform/UserPrompts.h"
#include "platform/clsCommonDialog.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// Not owned: a backend set here must stay alive until it is replaced or reset.
DialogBackend* g_testBackend = nullptr;

// An open dialog that also refuses a name whose folder does not exist, when asked to. The file
// modes that take only existing files refuse such a name already.
class OpenFileDialog final : public QFileDialog {
public:
    OpenFileDialog(QWidget* owner, bool pathMustExist)
        : QFileDialog(owner), pathMustExist_(pathMustExist)
    {
    }

    void accept() override
    {
        if (pathMustExist_ && fileMode() == QFileDialog::AnyFile) {
            const QStringList files = selectedFiles();
            if (!files.isEmpty()) {
                const QFileInfo chosen(files.first());
                // A folder itself passes, because the base class then enters it instead of closing
                // the dialog.
                if (!chosen.isDir() && !QFileInfo(chosen.absolutePath()).isDir()) {
                    UserPrompts::ShowError(this, windowTitle(),
                                           QStringLiteral("%1\nフォルダーが見つかりません。")
                                               .arg(QDir::toNativeSeparators(chosen.absolutePath())));
                    // Returning without the base call keeps the dialog open, so the user can
                    // correct the name.
                    return;
                }
            }
        }
        QFileDialog::accept();
    }

private:
    bool pathMustExist_;
};

}  // namespace

DialogBackend& DialogBackend::Current()
{
    static QtDialogBackend realDialogs;
    return g_testBackend ? *g_testBackend : realDialogs;
}

void DialogBackend::SetForTesting(DialogBackend* backend)
{
    g_testBackend = backend;
}

void DialogBackend::ResetForTesting()
{
    g_testBackend = nullptr;
}

QStringList DialogBackend::NameFiltersOf(const QString& dialogFilter)
{
    const QStringList texts = dialogFilter.split(QChar(u'\0'));
    QStringList filters;
    // Texts are taken in pairs, and a last one without a partner is ignored. "Pictures", NUL,
    // "*.jpg; *.png", NUL splits into three texts and gives the one filter "Pictures (*.jpg
    // *.png)".
    for (qsizetype i = 0; i + 1 < texts.size(); i += 2) {
        const QString& display = texts.at(i);
        // An empty display text ends the list, so a filter of NULs alone gives no name filters.
        if (display.isEmpty())
            break;
        QStringList patterns = texts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            pattern = pattern.trimmed();
        // Pieces made only of blanks become empty by the trimming, too late for SkipEmptyParts to
        // drop them.
        patterns.removeAll(QString());
        filters.append(QStringLiteral("%1 (%2)").arg(display, patterns.join(QLatin1Char(' '))));
    }
    return filters;
}

OpenFileAnswer QtDialogBackend::GetOpenFileName(const OpenFileRequest& request)
{
    const qint32 flags = request.flags;
    OpenFileDialog dialog(request.owner, flags & clsCommonDialog::OFN_PATHMUSTEXIST);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Tested first because it decides alone: with several files allowed, only existing ones are
    // accepted, whether or not OFN_FILEMUSTEXIST is set.
    if (flags & clsCommonDialog::OFN_ALLOWMULTISELECT)
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else if (flags & clsCommonDialog::OFN_FILEMUSTEXIST)
        dialog.setFileMode(QFileDialog::ExistingFile);
    else
        dialog.setFileMode(QFileDialog::AnyFile);
    // Choosing a name never asks about replacing the file; the widget dialog has no read-only
    // check box, so OFN_HIDEREADONLY needs nothing.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);

    // Patterns match in any letter case, as on Windows: cameras name their files ".JPG".
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    const QStringList nameFilters = NameFiltersOf(request.filter);
    if (!nameFilters.isEmpty()) {
        dialog.setNameFilters(nameFilters);
        dialog.selectNameFilter(nameFilters.first());
    }

    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);

    OpenFileAnswer answer;
    if (dialog.exec() == QDialog::Accepted) {
        answer.files = dialog.selectedFiles();
        answer.chosen = !answer.files.isEmpty();
    }
    return answer;
}

ColorAnswer QtDialogBackend::ChooseColor(const ColorRequest& request)
{
    // Qt keeps the custom colours for the whole application, not per dialog, so they are written
    // anew for each request.
    for (int i = 0; i < int(request.customColors.size()); ++i)
        QColorDialog::setCustomColor(i, ColorLabel::ToQColor(request.customColors[size_t(i)]));

    QColorDialog dialog(request.owner);
    // Without this bit initialColor is ignored and the dialog starts on Qt's default.
    if (request.flags & CC_RGBINIT)
        dialog.setCurrentColor(ColorLabel::ToQColor(request.initialColor));

    ColorAnswer answer;
    if (dialog.exec() == QDialog::Accepted) {
        answer.chosen = true;
        answer.color = ColorLabel::FromQColor(dialog.currentColor());
    }
    return answer;
}
