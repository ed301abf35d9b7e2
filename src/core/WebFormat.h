#pragma once
// The value formatters of the pages of the responsive style, and their inverses for reading
// such a page back: a file's reference as a URL, texts inside attributes and in the style
// sheet, and a comment as plain text. Every function that escapes has one that undoes it
// exactly, so that what the writer puts into a page reads back as what it was.

#include <QString>
#include <QStringView>

namespace WebFormat {

// A file's reference (as PageWriter::ReferenceOf makes it) as a relative URL: every character
// but the letters and digits of ASCII, '-', '.', '_', '~' and the separator is written as the
// percent escapes of its UTF-8 bytes (upper-case digits); a Windows separator becomes '/'.
QString Url(const QString& reference);
// The reference of such a URL; false when it holds anything Url does not write (a character
// outside that set, an escape of a character it keeps, lower-case digits, bytes that are no
// UTF-8).
bool ReferenceOfUrl(QStringView url, QString* reference);

// A text as it may stand in a double-quoted attribute or between tags: '&', '"', '<' and '>'
// as their named references.
QString Escaped(const QString& text);
// The text of Escaped's result; false when it holds a '"', '<', '>' or any '&' that Escaped
// does not write.
bool Unescaped(QStringView text, QString* result);

// What a browser shows of an HTML text, for an image's alt text and a page's title: tags
// dropped (a line break is a blank), character references decoded, runs of white space as one
// blank, none at either end.
QString PlainText(const QString& html);

// A font name as a string of the style sheet, in double quotation marks: the quotation mark,
// the backslash, '<', '>', '&' and control characters as six-digit hexadecimal escapes.
QString CssString(const QString& text);
// The text of CssString's result (with its quotation marks); false for anything else.
bool FromCssString(QStringView string, QString* text);

}  // namespace WebFormat
