// Code page 932 through the C library's converter (glibc's "CP932" table).

#include "core/TextEncoding.h"
#include "core/TextEncodingTable.h"

#include <iconv.h>

#include <cerrno>
#include <set>

namespace TextEncoding {

namespace {

using Detail::CodePage932Table;

class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (IsValid())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool IsValid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole of a short input in one call from the initial state; false when any
    // of it is not taken. *produced receives the output length.
    bool ConvertShort(const char* input, size_t length, char* output, size_t capacity, size_t* produced)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(input);
        size_t inLeft = length;
        char* out = output;
        size_t outLeft = capacity;
        if (iconv(m_cd, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
            return false;
        if (iconv(m_cd, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1))
            return false;
        *produced = capacity - outLeft;
        return true;
    }

    // Converts input; a sequence the target cannot take goes to onInvalid, which appends its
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
        QByteArray buffer(static_cast<qsizetype>(inLeft * 4 + 16), Qt::Uninitialized);
        while (inLeft > 0) {
            char* outPtr = buffer.data();
            size_t outLeft = static_cast<size_t>(buffer.size());
            const size_t rc = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer.constData(), buffer.size() - static_cast<qsizetype>(outLeft));
            if (rc != static_cast<size_t>(-1))
                break;
            if (errno == E2BIG)
                continue;
            const size_t used = onInvalid(out);
            in += used;
            inLeft -= used;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t m_cd;
};

void PutUtf32(char32_t c, char* out)
{
    out[0] = static_cast<char>((c >> 24) & 0xFFu);
    out[1] = static_cast<char>((c >> 16) & 0xFFu);
    out[2] = static_cast<char>((c >> 8) & 0xFFu);
    out[3] = static_cast<char>(c & 0xFFu);
}

char32_t GetUtf32(const char* in)
{
    const auto* b = reinterpret_cast<const unsigned char*>(in);
    return (char32_t(b[0]) << 24) | (char32_t(b[1]) << 16) | (char32_t(b[2]) << 8) | char32_t(b[3]);
}

// The one character that bytes decode to, or false.
bool DecodeOne(Converter& decoder, const char* bytes, size_t length, char32_t* character)
{
    char out[16];
    size_t produced = 0;
    if (!decoder.ConvertShort(bytes, length, out, sizeof out, &produced) || produced != 4)
        return false;
    *character = GetUtf32(out);
    return true;
}

// Which characters keep their bytes is worked out once from the converter itself, in both
// directions: every byte sequence of one or two bytes is decoded, and each character found is
// encoded and decoded again. A character goes into the table only when its bytes read back
// as that same character. Every other character is written as a reference: one the code page
// cannot hold, one the converter drops (the tag characters U+E0000 to U+E007F), and one whose
// bytes stand for another character (glibc writes U+00A5 as the backslash byte 0x5C, U+203E
// as "~", U+301C as the byte pair of U+FF5E, and so on) - a character that no byte sequence
// decodes to cannot read back as itself, so it needs no test of its own.
CodePage932Table BuildTable()
{
    CodePage932Table table;
    Converter encoder("CP932", "UTF-32BE");
    Converter decoder("UTF-32BE", "CP932");
    if (!encoder.IsValid() || !decoder.IsValid()) {
        // No converter: ASCII as itself, everything else as references.
        for (int c = 0; c < 0x80; ++c) {
            const char byte = static_cast<char>(c);
            table.Keep(char32_t(c), &byte, 1);
        }
        return table;
    }

    std::set<char32_t> decoded;
    for (int lead = 0; lead < 0x100; ++lead) {
        const char single[1] = {static_cast<char>(lead)};
        char32_t character = 0;
        if (DecodeOne(decoder, single, 1, &character)) {
            decoded.insert(character);
            continue;
        }
        for (int trail = 0; trail < 0x100; ++trail) {
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            if (DecodeOne(decoder, pair, 2, &character))
                decoded.insert(character);
        }
    }

    for (const char32_t character : decoded) {
        char in[4];
        PutUtf32(character, in);
        char bytes[8];
        size_t length = 0;
        if (!encoder.ConvertShort(in, 4, bytes, sizeof bytes, &length) || length == 0 || length > 2)
            continue;
        char32_t back = 0;
        if (!DecodeOne(decoder, bytes, length, &back) || back != character)
            continue;
        if (character >= 0xD800 && character <= 0xDFFF)
            continue;  // no character: a surrogate is always written as its number
        table.Keep(character, bytes, static_cast<int>(length));
    }
    return table;
}

const CodePage932Table& Table()
{
    static const CodePage932Table table = BuildTable();
    return table;
}

}  // namespace

QByteArray ToCodePage932(const QString& text)
{
    return Detail::EncodeWithTable(text, Table());
}

QString FromCodePage932(const QByteArray& bytes)
{
    thread_local Converter converter("UTF-8", "CP932");
    const QByteArray utf8 = converter.Convert(bytes, [](QByteArray& out) {
        out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is no character
        return size_t(1);
    });
    return QString::fromUtf8(utf8);
}

}  // namespace TextEncoding
