/*
 * Turns album values into the text that stands in the page's HTML, and reads one of them, the web
 * copy value, back. The functions share no state and can be called in any order. Colours and
 * alignments come back already in quotation marks, while escaped paths, addresses and web copy
 * values come back bare, so the caller must quote those.
 */
#include "core/PageFormat.h"

namespace PageFormat {

QString Quoted(const QString& value)
{
    return QLatin1Char('"') + value + QLatin1Char('"');
}

QString Quoted(qint16 value)
{
    return Quoted(QString::number(value));
}

// Copies the stretches between pairs. In "a\r\nb\r\n" (6 characters) the first pair ends at 3 and
// gives "<br>", the second ends at 6 and is dropped: "a<br>b". Markup in the text passes through
// unescaped.
QString TextToHtml(const QString& text)
{
    static const QString crlf = QStringLiteral("\r\n");
    QString result;
    result.reserve(text.size() + 16);
    qsizetype start = 0;
    qsizetype pos = text.indexOf(crlf);
    while (pos >= 0) {
        result += QStringView(text).mid(start, pos - start);
        start = pos + 2;
        const qsizetype next = text.indexOf(crlf, start);
        // A pair that ends the text is dropped; any other becomes a line break.
        if (pos + 2 < text.size())
            result += QLatin1String("<br>");
        pos = next;
    }
    if (start < text.size())
        result += QStringView(text).mid(start);
    return result;
}

QString ColorToHtml(Rgb color)
{
    return Quoted(color.Html());
}

QString AlignValue(HorizontalAlign align)
{
    switch (align) {
    case HorizontalAlign::Left: return QStringLiteral("\"left\"");
    case HorizontalAlign::Right: return QStringLiteral("\"right\"");
    case HorizontalAlign::Centre: break;
    }
    return QStringLiteral("\"center\"");
}

QString AlignValue(VerticalAlign align)
{
    switch (align) {
    case VerticalAlign::Top: return QStringLiteral("\"top\"");
    case VerticalAlign::Bottom: return QStringLiteral("\"bottom\"");
    case VerticalAlign::Middle: break;
    }
    return QStringLiteral("\"middle\"");
}

// A single pass, so the '%' of an inserted escape is not escaped again: "50%#" becomes "50%25%23".
QString EscapeAttributePath(const QString& path)
{
    QString result;
    result.reserve(path.size());
    for (const QChar c : path) {
        switch (c.unicode()) {
        case '%': result += QLatin1String("%25"); break;
        case '"': result += QLatin1String("%22"); break;
        case '#': result += QLatin1String("%23"); break;
        case '&': result += QLatin1String("%26"); break;
        case '?': result += QLatin1String("%3F"); break;
        default: result += c; break;
        }
    }
    return result;
}

QString EscapeAttributeAddress(const QString& address)
{
    QString result = address;
    result.replace(u'"', QLatin1String("%22"));
    return result;
}

QString WebCopyValue(const AlbumSettings& settings)
{
    return QString::number(settings.WebCopyLongSide) + (settings.KeepShootingInfo ? QStringLiteral(" exif") : QString());
}

// On false *longSide is left alone, but *keepShootingInfo has already been set.
bool ReadWebCopyValue(QStringView value, qint16* longSide, bool* keepShootingInfo)
{
    const QStringView exif = u" exif";
    *keepShootingInfo = value.endsWith(exif);
    const QStringView number = *keepShootingInfo ? value.chopped(exif.size()) : value;
    // Decimal digits as the writer writes them: no sign, no leading zero, within 16 bits.
    if (number.isEmpty() || number.size() > 5 || number.front() == u'0')
        return false;
    // At most five digits get here, so n stays within 99999 and cannot overflow before the 16-bit
    // test: "32767" passes, "32768" does not.
    int n = 0;
    for (const QChar c : number) {
        if (c < u'0' || c > u'9')
            return false;
        n = n * 10 + (c.unicode() - u'0');
    }
    if (n > 32767)
        return false;
    *longSide = qint16(n);
    return true;
}

}  // namespace PageFormat
