#pragma once
// The page's encoding: Microsoft code page 932 on every platform, so that the page's
// "charset=shift_jis" declaration is always true. A character that would not come back from
// the page as itself is written as a decimal numeric character reference ("&#128512;"), so
// that no text is lost: one the code page cannot hold, one whose bytes read back as another
// character ("¥" would become the backslash byte), one the converter drops, and a lone
// surrogate (as the number of its code unit). Runs of ASCII are copied straight through.

#include <QByteArray>
#include <QString>

namespace TextEncoding {

QByteArray ToCodePage932(const QString& text);

// The reverse, through the system's converter: bytes that are no character become U+FFFD, and
// numeric references stay as they are.
QString FromCodePage932(const QByteArray& bytes);

// The reverse for text that must be code page 932 throughout, as a page read back must: true
// with its text when every byte, or pair of bytes, is one character as FromCodePage932 reads
// it; otherwise false with the number of line breaks (CR LF) before the first that is not, so
// that a reader can name its line. Decoded through a table made once from FromCodePage932,
// or, where that cannot be made, through FromCodePage932 a piece at a time.
bool FromCodePage932Strict(const QByteArray& bytes, QString* text, qsizetype* badLine);

}  // namespace TextEncoding
