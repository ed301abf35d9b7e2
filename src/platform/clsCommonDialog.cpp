#include "platform/clsCommonDialog.h"

#include "platform/DialogBackend.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr QChar Nul = QChar(u'\0');
constexpr ColorValue White = 0xFFFFFF;

// The file-name text as the Explorer-style dialog leaves it: one path followed by a NUL, or
// the folder followed by each name, each followed by a NUL, and one NUL more.
QString ExplorerResult(const QStringList& files)
{
    if (files.size() == 1)
        return QDir::toNativeSeparators(files.first()) + Nul;
    QString text = QDir::toNativeSeparators(QFileInfo(files.first()).absolutePath()) + Nul;
    for (const QString& file : files)
        text += QFileInfo(file).fileName() + Nul;
    return text + Nul;
}

}  // namespace

void clsCommonDialog::ShowColor()
{
    apiReturn_ = 0;
    ColorRequest request;
    request.owner = hwndOwner_;
    request.initialColor = color_;
    request.flags = flags_;
    // The custom colours start white at every call; whatever the user defines is not kept.
    request.customColors.fill(White);
    const ColorAnswer answer = DialogBackend::Current().ChooseColor(request);
    apiReturn_ = answer.chosen ? 1 : 0;
    if (apiReturn_ == 1)
        color_ = answer.color;
}

void clsCommonDialog::ShowOpen()
{
    apiReturn_ = 0;
    OpenFileRequest request;
    request.owner = hwndOwner_;
    request.filter = ConvertFilter(filter_);
    request.flags = flags_;
    request.fileName = fileName_;
    const OpenFileAnswer answer = DialogBackend::Current().GetOpenFileName(request);
    if (!answer.chosen || answer.files.isEmpty())
        return;
    apiReturn_ = 1;
    // No size limit: a selection of any size is taken whole.
    fileName_ = TrimNulls(ExplorerResult(answer.files));
}

void clsCommonDialog::SetFilter(const QString& vNewValue)
{
    filter_ = vNewValue;
}

QString clsCommonDialog::FileName() const
{
    return fileName_;
}

void clsCommonDialog::SetFileName(const QString& vNewValue)
{
    fileName_ = vNewValue;
}

ColorValue clsCommonDialog::Color() const
{
    return color_;
}

void clsCommonDialog::SetFlags(qint32 vNewValue)
{
    flags_ = vNewValue;
}

qint32 clsCommonDialog::APIReturn() const
{
    return apiReturn_;
}

void clsCommonDialog::SetHwndOwner(QWidget* vNewValue)
{
    hwndOwner_ = vNewValue;
}

QString clsCommonDialog::ConvertFilter(const QString& text)
{
    QString converted = text;
    converted.replace(QLatin1Char('|'), Nul);
    return converted + Nul;
}

QString clsCommonDialog::TrimNulls(const QString& text)
{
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
