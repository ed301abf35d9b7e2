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

// The reverse, for tests and tools; numeric references stay as they are.
QString FromCodePage932(const QByteArray& bytes);

}  // namespace TextEncoding
