#include "core/TextEncoding.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <cerrno>

namespace TextEncoding {

namespace {

void AppendReference(QByteArray& out, char32_t codePoint)
{
    out += "&#";
    out += QByteArray::number(static_cast<quint32>(codePoint));
    out += ';';
}

#ifndef Q_OS_WIN

// Length of the UTF-8 sequence that starts with lead, and its code point.
int DecodeUtf8(const unsigned char* p, size_t available, char32_t* codePoint)
{
    const unsigned char lead = p[0];
    int length = 1;
    char32_t value = lead;
    if (lead >= 0xF0) {
        length = 4;
        value = lead & 0x07u;
    } else if (lead >= 0xE0) {
        length = 3;
        value = lead & 0x0Fu;
    } else if (lead >= 0xC0) {
        length = 2;
        value = lead & 0x1Fu;
    }
    if (static_cast<size_t>(length) > available)
        length = static_cast<int>(available);
    for (int i = 1; i < length; ++i)
        value = (value << 6) | (p[i] & 0x3Fu);
    *codePoint = value;
    return length;
}

class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool IsValid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts input; a sequence the target cannot hold goes to onInvalid, which appends its
    // replacement and says how many input bytes it stood for.
    template <typename OnInvalid>
    QByteArray Convert(const QByteArray& input, OnInvalid onInvalid)
    {
        QByteArray out;
        if (!IsValid())
            return out;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(input.constData());
        size_t inLeft = static_cast<size_t>(input.size());
        QByteArray buffer(static_cast<qsizetype>(inLeft + 16), Qt::Uninitialized);
        while (inLeft > 0) {
            char* outPtr = buffer.data();
            size_t outLeft = static_cast<size_t>(buffer.size());
            const size_t rc = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer.constData(), buffer.size() - static_cast<qsizetype>(outLeft));
            if (rc != static_cast<size_t>(-1))
                break;
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: a sequence the target cannot take.
            const size_t used = onInvalid(out, reinterpret_cast<const unsigned char*>(in), inLeft);
            in += used;
            inLeft -= used;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t m_cd;
};

#endif

}  // namespace

QByteArray ToCodePage932(const QString& text)
{
#ifdef Q_OS_WIN
    QByteArray out;
    const auto* units = reinterpret_cast<const wchar_t*>(text.utf16());
    const int count = static_cast<int>(text.size());
    for (int i = 0; i < count;) {
        const int length = (QChar::isHighSurrogate(units[i]) && i + 1 < count
                            && QChar::isLowSurrogate(units[i + 1])) ? 2 : 1;
        char bytes[8];
        BOOL usedDefault = FALSE;
        const int written = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, units + i, length, bytes,
                                                sizeof bytes, nullptr, &usedDefault);
        if (written <= 0 || usedDefault) {
            const char32_t codePoint = length == 2
                ? QChar::surrogateToUcs4(units[i], units[i + 1]) : char32_t(units[i]);
            AppendReference(out, codePoint);
        } else {
            out.append(bytes, written);
        }
        i += length;
    }
    return out;
#else
    thread_local Converter converter("CP932", "UTF-8");
    return converter.Convert(text.toUtf8(), [](QByteArray& out, const unsigned char* p, size_t left) {
        char32_t codePoint = 0;
        const int length = DecodeUtf8(p, left, &codePoint);
        AppendReference(out, codePoint);
        return static_cast<size_t>(length);
    });
#endif
}

QString FromCodePage932(const QByteArray& bytes)
{
#ifdef Q_OS_WIN
    const int count = MultiByteToWideChar(932, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    QString text(count, Qt::Uninitialized);
    MultiByteToWideChar(932, 0, bytes.constData(), int(bytes.size()),
                        reinterpret_cast<wchar_t*>(text.data()), count);
    return text;
#else
    thread_local Converter converter("UTF-8", "CP932");
    const QByteArray utf8 = converter.Convert(bytes, [](QByteArray& out, const unsigned char*, size_t) {
        out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is no character
        return size_t(1);
    });
    return QString::fromUtf8(utf8);
#endif
}

}  // namespace TextEncoding
