/*
 * Carries the properties set on the object into a request for DialogService and stores the answer
 * back. Each Show method first sets the result to 0, so after a cancel the result is 0 while the
 * earlier file name, selection or colour stays. Open and save share TakeFiles, which fills both
 * the list of full paths and the NUL-separated text that FileName returns.
 */
#include "platform/CommonDialog.h"

#include "core/AlbumDefaults.h"
#include "platform/DialogService.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr QChar Nul = QChar(u'\0');

// The file-name text as the Explorer-style dialog leaves it: one path followed by a NUL, or
// the folder followed by each name, each followed by a NUL, and one NUL more.
QString ExplorerResult(const QStringList& files)
{
    // files must not be empty, since first() is read either way; TakeFiles checks that before
    // calling.
    if (files.size() == 1)
        return QDir::toNativeSeparators(files.first()) + Nul;
    // The folder comes from the first file alone. For /p/a.jpg and /p/b.jpg the text is "/p",
    // "a.jpg" and "b.jpg", each followed by a NUL, then the closing NUL.
    QString text = QDir::toNativeSeparators(QFileInfo(files.first()).absolutePath()) + Nul;
    for (const QString& file : files)
        text += QFileInfo(file).fileName() + Nul;
    return text + Nul;
}

}  // namespace

void CommonDialog::ShowColor()
{
    apiReturn_ = 0;
    ColorRequest request;
    request.owner = hwndOwner_;
    request.initialColor = color_;
    request.flags = flags_;
    // The custom colours start white at every call; whatever the user defines is not kept.
    request.customColors.fill(AlbumDefaults::White);
    const ColorAnswer answer = DialogService::Current().ChooseColor(request);
    apiReturn_ = answer.chosen ? 1 : 0;
    if (apiReturn_ == 1)
        color_ = answer.color;
}

void CommonDialog::ShowOpen()
{
    apiReturn_ = 0;
    FileDialogRequest request;
    request.owner = hwndOwner_;
    // Converted for the request only; filter_ keeps the text as it was set.
    request.filter = ConvertFilter(filter_);
    request.flags = flags_;
    request.fileName = fileName_;
    request.folder = initDir_;
    const FileDialogAnswer answer = DialogService::Current().GetOpenFileName(request);
    TakeFiles(answer.chosen, answer.files);
}

void CommonDialog::ShowSave()
{
    apiReturn_ = 0;
    FileDialogRequest request;
    request.owner = hwndOwner_;
    request.filter = ConvertFilter(filter_);
    request.flags = flags_;
    request.fileName = fileName_;
    request.folder = initDir_;
    request.defaultSuffix = defaultSuffix_;
    const FileDialogAnswer answer = DialogService::Current().GetSaveFileName(request);
    TakeFiles(answer.chosen, answer.files);
}

void CommonDialog::TakeFiles(bool chosen, const QStringList& files)
{
    // A choice without files counts as a cancel: the result stays at the 0 the caller has just
    // set.
    if (!chosen || files.isEmpty())
        return;
    apiReturn_ = 1;
    selectedFiles_.clear();
    for (const QString& file : files)
        selectedFiles_.append(QDir::toNativeSeparators(file));
    // No size limit: a selection of any size is taken whole.
    fileName_ = TrimNulls(ExplorerResult(files));
}

QStringList CommonDialog::SelectedFiles() const
{
    return selectedFiles_;
}

void CommonDialog::SetFilter(const QString& vNewValue)
{
    filter_ = vNewValue;
}

QString CommonDialog::FileName() const
{
    return fileName_;
}

void CommonDialog::SetFileName(const QString& vNewValue)
{
    fileName_ = vNewValue;
}

ColorValue CommonDialog::Color() const
{
    return color_;
}

void CommonDialog::SetFlags(qint32 vNewValue)
{
    flags_ = vNewValue;
}

qint32 CommonDialog::APIReturn() const
{
    return apiReturn_;
}

void CommonDialog::SetHwndOwner(QWidget* vNewValue)
{
    hwndOwner_ = vNewValue;
}

QString CommonDialog::ConvertFilter(const QString& text)
{
    // "JPEG|*.jpg" becomes "JPEG", NUL, "*.jpg", NUL; an empty filter becomes a single NUL.
    QString converted = text;
    converted.replace(QLatin1Char('|'), Nul);
    return converted + Nul;
}

QString CommonDialog::TrimNulls(const QString& text)
{
    // The NULs must go first, because blanks in front of them are at the end only afterwards: "
    // a.jpg " followed by two NULs comes out as "a.jpg". Text of blanks alone ends with begin
    // equal to end and gives an empty string.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == Nul)
        --end;
    qsizetype begin = 0;
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}
