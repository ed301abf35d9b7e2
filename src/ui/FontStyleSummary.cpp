#include "ui/FontStyleSummary.h"

#include "core/PageFormat.h"

#include <QCoreApplication>

QString DescribeFontStyle(const FontStyle& style)
{
    // Each piece is followed by one blank; the blanks at both ends are cut off afterwards.
    QString summary;
    if (!style.FontName.isEmpty())
        summary += style.FontName + u' ';
    if (style.Size != 0)
        summary += QCoreApplication::translate("FontStyleSummary", "Size:") + QString::number(style.Size) + u' ';
    if (style.UseTextColor)
        summary += QCoreApplication::translate("FontStyleSummary", "Color:") + PageFormat::ColorToHtml(style.TextColor) + u' ';
    if (style.UseBackColor)
        summary += QCoreApplication::translate("FontStyleSummary", "BGColor:") + PageFormat::ColorToHtml(style.BackColor) + u' ';
    if (style.Bold)
        summary += QCoreApplication::translate("FontStyleSummary", "BOLD") + u' ';

    // Only blanks are cut, as the pieces are joined with blanks; other white space in a family
    // name stays.
    qsizetype begin = 0;
    qsizetype end = summary.size();
    while (begin < end && summary.at(begin) == u' ')
        ++begin;
    while (end > begin && summary.at(end - 1) == u' ')
        --end;
    return summary.mid(begin, end - begin);
}
