/*
 * Turns text into the URL, HTML and CSS forms a page holds, and reads those forms back. The
 * readers of URLs, escaped HTML and CSS strings are strict: they refuse spellings their writer
 * would not have produced and set their output only on success, so a change to a writer's rules
 * needs the same change in its reader. PlainText stands apart: it takes HTML as typed, leniently,
 * and reduces it to text with its blanks collapsed. Nothing is kept between calls.
 */
#include "core/WebFormat.h"

#include "core/PathStyle.h"

#include <QByteArray>

#include <array>

namespace WebFormat {

namespace {

// Asked by Url and ReferenceOfUrl alike, so that what one writes bare the other accepts bare and
// refuses escaped. '/' is kept because it separates folders in the URL too.
bool Kept(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
           || c == u'.' || c == u'_' || c == u'~' || c == u'/';
}

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;  // the writer's digits are upper case
}

constexpr char UpperDigits[] = "0123456789ABCDEF";

struct NamedReference {
    QLatin1StringView Name;
    char16_t Character;
};

// The references a browser decodes that a typed text is likely to hold; any other stays as
// it is typed, which is what the alt text of such a comment then shows.
constexpr std::array<NamedReference, 7> NamedReferences = {{
    {QLatin1StringView("amp"), u'&'},
    {QLatin1StringView("lt"), u'<'},
    {QLatin1StringView("gt"), u'>'},
    {QLatin1StringView("quot"), u'"'},
    {QLatin1StringView("apos"), u'\''},
    {QLatin1StringView("nbsp"), u'\u00A0'},
    {QLatin1StringView("copy"), u'\u00A9'},
}};

// The character reference at text[at] ('&'): its character and its length, or 0.
qsizetype Reference(QStringView text, qsizetype at, char32_t* character)
{
    const QStringView rest = text.mid(at + 1);
    if (rest.startsWith(u'#')) {
        const bool hex = rest.size() > 1 && (rest[1] == u'x' || rest[1] == u'X');
        qsizetype i = hex ? 2 : 1;
        char32_t value = 0;
        const qsizetype digitsFrom = i;
        // Eight digits at most keep value within 32 bits: hexadecimal FFFFFFFF just fits. A ninth
        // digit then stands where ';' must be, and the reference is refused instead of wrapping
        // round to another character.
        while (i < rest.size() && i - digitsFrom < 8) {
            const char16_t c = rest[i].unicode();
            int digit = -1;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (hex && c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (hex && c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            if (digit < 0)
                break;
            value = value * (hex ? 16 : 10) + char32_t(digit);
            ++i;
        }
        if (i == digitsFrom || i >= rest.size() || rest[i] != u';' || value > 0x10FFFF || value == 0
            || (value >= 0xD800 && value <= 0xDFFF))
            return 0;
        *character = value;
        // i counts from '#', so '&' before it and ';' after the digits add two: "&#65;" stops at i
        // = 3 and is 5 long.
        return i + 2;
    }
    for (const NamedReference& named : NamedReferences) {
        // The case must match and ';' must follow at once, so "&AMP;" and "&lt" without its
        // semicolon stay as typed.
        if (rest.startsWith(named.Name) && rest.size() > named.Name.size() && rest[named.Name.size()] == u';') {
            *character = named.Character;
            return named.Name.size() + 2;
        }
    }
    return 0;
}

// Whether the tag that begins at text[at] ('<') breaks the line it stands in.
bool BreaksLine(QStringView tag)
{
    QStringView name = tag.mid(1);
    if (name.startsWith(u'/'))
        name = name.mid(1);
    qsizetype end = 0;
    // The name ends at the first character that is no letter or digit, so "<br/" and "</p" are
    // recognised, while "<pre" is compared whole and is not taken for "p".
    while (end < name.size() && name[end].isLetterOrNumber())
        ++end;
    name = name.left(end);
    for (const QStringView breaking : {QStringView(u"br"), QStringView(u"p"), QStringView(u"div"), QStringView(u"li"),
                                       QStringView(u"tr"), QStringView(u"td"), QStringView(u"hr")}) {
        if (name.compare(breaking, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// U+00A0 is not among these, so a no-break space, typed or written "&nbsp;", is kept by PlainText
// and not collapsed.
bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

}  // namespace

QString Url(const QString& reference)
{
    QString url;
    url.reserve(reference.size() + 8);
    // Escapes stand for UTF-8 bytes, not characters: "é" is 0xC3 0xA9 and becomes "%C3%A9". '%' is
    // not a kept character, so it becomes "%25" and cannot be mistaken for the start of an escape.
    const QByteArray bytes = reference.toUtf8();
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        // Only with Windows paths is the backslash a separator; elsewhere it may be part of a file
        // name and becomes "%5C".
        if (b == '\\' && NativePathStyle == PathStyle::Windows) {
            url += u'/';
        } else if (b < 0x80 && Kept(char16_t(b))) {
            url += QLatin1Char(char(b));
        } else {
            url += u'%';
            url += QLatin1Char(UpperDigits[b >> 4]);
            url += QLatin1Char(UpperDigits[b & 0xF]);
        }
    }
    return url;
}

bool ReferenceOfUrl(QStringView url, QString* reference)
{
    QByteArray bytes;
    bytes.reserve(url.size());
    for (qsizetype i = 0; i < url.size(); ++i) {
        const char16_t c = url[i].unicode();
        if (c == u'%') {
            // Both digits must lie within url, so a "%4" at its end is refused before anything is
            // read past it.
            if (i + 2 >= url.size())
                return false;
            const int high = HexValue(url[i + 1]);
            const int low = HexValue(url[i + 2]);
            if (high < 0 || low < 0)
                return false;
            // "%41" gives 0x41, 'A', which Url writes bare, so it is refused: a reference has one
            // accepted spelling.
            const auto b = static_cast<unsigned char>(high * 16 + low);
            // Url writes these as they are, the Windows separator as '/'.
            if ((b < 0x80 && Kept(char16_t(b))) || (b == '\\' && NativePathStyle == PathStyle::Windows))
                return false;
            bytes += char(b);
            i += 2;
        } else if (c < 0x80 && Kept(c)) {
            bytes += (c == u'/' && NativePathStyle == PathStyle::Windows) ? '\\' : char(c);
        } else {
            return false;
        }
    }
    // A stray byte 0xFF, for example, decodes to U+FFFD, which encodes as 0xEF 0xBF 0xBD and so
    // fails the comparison.
    const QString text = QString::fromUtf8(bytes);
    // Bytes that are no UTF-8 would come back as other bytes.
    if (text.toUtf8() != bytes)
        return false;
    *reference = text;
    return true;
}

// One pass over the input, so the '&' of an entity just written is not escaped again. The
// apostrophe stays as it is: the result suits element text and attributes in double quotes, not in
// single ones.
QString Escaped(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QLatin1StringView("&amp;"); break;
        case u'"': out += QLatin1StringView("&quot;"); break;
        case u'<': out += QLatin1StringView("&lt;"); break;
        case u'>': out += QLatin1StringView("&gt;"); break;
        default: out += c; break;
        }
    }
    return out;
}

bool Unescaped(QStringView text, QString* result)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"' || c == u'<' || c == u'>')
            return false;
        if (c != u'&') {
            out += c;
            continue;
        }
        const QStringView rest = text.mid(i);
        if (rest.startsWith(u"&amp;")) {
            out += u'&';
            // The loop's own step takes the fifth character. What was decoded is not looked at
            // again, so "&amp;lt;" gives "&lt;" and not '<'.
            i += 4;
        } else if (rest.startsWith(u"&quot;")) {
            out += u'"';
            i += 5;
        } else if (rest.startsWith(u"&lt;")) {
            out += u'<';
            i += 3;
        } else if (rest.startsWith(u"&gt;")) {
            out += u'>';
            i += 3;
        } else {
            return false;
        }
    }
    *result = out;
    return true;
}

QString PlainText(const QString& html)
{
    const QStringView text(html);
    QString out;
    out.reserve(html.size());
    bool blank = true;  // at the start, or after a blank: none more
    const auto addBlank = [&] {
        if (!blank) {
            out += u' ';
            blank = true;
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'<' && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            if (text.mid(i).startsWith(u"<!--")) {
                const qsizetype end = text.indexOf(u"-->", i + 4);
                if (end < 0)
                    break;
                i = end + 2;
                continue;
            }
            // Before anything else '<' is text: "a < b" keeps it, while "a <b" opens a tag.
            if (next.isLetter() || next == u'/' || next == u'!' || next == u'?') {
                const qsizetype end = text.indexOf(u'>', i + 1);
                if (end < 0)
                    break;  // a tag that does not end hides the rest
                // Only tags that break the line leave a blank: "one<br>two" gives "one two", but
                // "o<b>n</b>e" gives "one".
                if (BreaksLine(text.mid(i, end - i)))
                    addBlank();
                i = end;
                continue;
            }
        }
        if (c == u'&') {
            char32_t character = 0;
            if (const qsizetype length = Reference(text, i, &character); length > 0) {
                if (character < 0x10000) {
                    const QChar decoded{char16_t(character)};
                    // A blank written as a reference collapses like a typed one. Other decoded
                    // characters go straight to out, so the '<' of "&lt;b>" does not open a tag.
                    if (IsBlank(decoded)) {
                        addBlank();
                    } else {
                        out += decoded;
                        blank = false;
                    }
                } else {
                    out += QString::fromUcs4(&character, 1);
                    blank = false;
                }
                i += length - 1;
                continue;
            }
        }
        if (IsBlank(c)) {
            addBlank();
            continue;
        }
        out += c;
        blank = false;
    }
    // addBlank never puts two blanks in a row, so one chop is enough.
    if (out.endsWith(u' '))
        out.chop(1);
    return out;
}

QString CssString(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || u == u'"' || u == u'\\' || u == u'<' || u == u'>' || u == u'&') {
            // Six digits are the most a CSS escape takes, so a letter or digit after it is not
            // read into the number: a quote before "a" gives "\000022a". With '<' escaped, the
            // result cannot contain a closing "</style>".
            out += QStringLiteral("\\%1").arg(uint(u), 6, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += u'"';
    return out;
}

bool FromCssString(QStringView string, QString* text)
{
    // The size is tested as well because a single quote mark would be both front and back.
    if (string.size() < 2 || string.front() != u'"' || string.back() != u'"')
        return false;
    const QStringView inner = string.mid(1, string.size() - 2);
    QString out;
    out.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const char16_t u = inner[i].unicode();
        if (u == u'\\') {
            if (i + 6 >= inner.size())
                return false;
            uint value = 0;
            for (qsizetype k = 1; k <= 6; ++k) {
                const char16_t d = inner[i + k].unicode();
                int digit = -1;
                if (d >= u'0' && d <= u'9')
                    digit = d - u'0';
                else if (d >= u'a' && d <= u'f')
                    digit = d - u'a' + 10;
                if (digit < 0)
                    return false;
                value = value * 16 + uint(digit);
            }
            // The same set as in CssString, and the two must stay alike: "\000041" is refused,
            // since 'A' is written bare. It also holds value to 0x7F at most, so the cast to
            // char16_t loses nothing.
            const bool escaped = value < 0x20 || value == 0x7F || value == u'"' || value == u'\\' || value == u'<'
                                 || value == u'>' || value == u'&';
            if (!escaped)
                return false;
            out += QChar(char16_t(value));
            i += 6;
            continue;
        }
        if (u < 0x20 || u == 0x7F || u == u'"' || u == u'<' || u == u'>' || u == u'&')
            return false;
        out += inner[i];
    }
    *text = out;
    return true;
}

}  // namespace WebFormat
