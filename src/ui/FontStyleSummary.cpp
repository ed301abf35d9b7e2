#include "ui/FontStyleSummary.h"

#include "core/PageFormat.h"

QString DescribeFontStyle(const FontStyle& style)
{
    // Each piece is followed by one blank; the blanks at both ends are cut off afterwards.
    QString summary;
    if (!style.FontName.isEmpty())
        summary += style.FontName + u' ';
    if (style.Size != 0)
        summary += u"Size:"_qs + QString::number(style.Size) + u' ';
    if (style.UseTextColor)
        summary += u"Color:"_qs + PageFormat::ColorToHtml(style.TextColor) + u' ';
    if (style.UseBackColor)
        summary += u"BGColor:"_qs + PageFormat::ColorToHtml(style.BackColor) + u' ';
    if (style.Bold)
        summary += u"BOLD"_qs + u' ';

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
