// Code page 932 through the system's own converter.

#include "core/TextEncoding.h"
#include "core/TextEncodingTable.h"

#include <windows.h>

namespace TextEncoding {

QByteArray ToCodePage932(const QString& text)
{
    QByteArray out;
    const auto* units = reinterpret_cast<const wchar_t*>(text.utf16());
    const int count = static_cast<int>(text.size());
    for (int i = 0; i < count;) {
        // A surrogate pair is passed whole, so that one the code page lacks becomes a single
        // reference ("&#128512;") and not one for each half. A lone surrogate goes alone, with its
        // code unit as its number.
        const int length = (QChar::isHighSurrogate(units[i]) && i + 1 < count
                            && QChar::isLowSurrogate(units[i + 1])) ? 2 : 1;
        char bytes[8];
        BOOL usedDefault = FALSE;
        const int written = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, units + i, length, bytes,
                                                sizeof bytes, nullptr, &usedDefault);
        // Converting one character per call is what makes usedDefault tell of this character
        // alone.
        if (written <= 0 || usedDefault) {
            const char32_t codePoint = length == 2
                ? QChar::surrogateToUcs4(units[i], units[i + 1]) : char32_t(units[i]);
            Detail::AppendReference(out, codePoint);
        } else {
            out.append(bytes, written);
        }
        i += length;
    }
    return out;
}

QString FromCodePage932(const QByteArray& bytes)
{
    // The first call only measures, the second fills. The length is given, so no terminator is
    // counted; empty input gives 0 and an empty text.
    const int count = MultiByteToWideChar(932, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    QString text(count, Qt::Uninitialized);
    MultiByteToWideChar(932, 0, bytes.constData(), int(bytes.size()),
                        reinterpret_cast<wchar_t*>(text.data()), count);
    return text;
}

}  // namespace TextEncoding
