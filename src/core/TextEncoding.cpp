#include "core/TextEncoding.h"
#include "core/TextEncodingTable.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace TextEncoding::Detail {

namespace {

// The longest output of one character: the reference of a supplementary one, "&#1114111;".
constexpr qsizetype MaxCharacterBytes = 10;

// The four decimal digits of every value below 10000 as ASCII, the first in the low byte.
constexpr std::array<quint32, 10000> MakeFourDigits()
{
    std::array<quint32, 10000> table{};
    for (quint32 i = 0; i < 10000; ++i) {
        table[i] = (quint32('0' + i / 1000)) | (quint32('0' + i / 100 % 10) << 8)
                   | (quint32('0' + i / 10 % 10) << 16) | (quint32('0' + i % 10) << 24);
    }
    return table;
}
constexpr std::array<quint32, 10000> FourDigitTable = MakeFourDigits();

Q_ALWAYS_INLINE quint32 FourDigits(quint32 value)
{
    return FourDigitTable[value];
}

constexpr quint64 ReferenceOpening = 0x2326u;  // "&#" in the order of memory

// Writes "&#" + codePoint in decimal + ";" and returns its end. Each reference is put
// together in a word and stored whole, so it may write up to MaxCharacterBytes past out
// whatever its length.
Q_ALWAYS_INLINE char* WriteReference(char* out, char32_t codePoint)
{
    if (codePoint < 10000) {
        const int digits = codePoint >= 1000 ? 4 : codePoint >= 100 ? 3 : codePoint >= 10 ? 2 : 1;
        const quint64 number = FourDigits(codePoint) >> (8 * (4 - digits));
        qToLittleEndian<quint64>(ReferenceOpening | number << 16 | quint64(';') << (16 + 8 * digits), out);
        return out + 3 + digits;
    }
    const quint32 high = codePoint / 10000;  // 1 to 111
    const quint64 low = FourDigits(codePoint - high * 10000);
    if (high < 10) {
        qToLittleEndian<quint64>(ReferenceOpening | quint64('0' + high) << 16 | low << 24
                                     | quint64(';') << 56, out);
        return out + 8;
    }
    if (high < 100) {  // six digits: the supplementary planes up to U+F423F, emoji among them
        const quint64 pair = FourDigits(high) >> 16;  // the last two of "00hh"
        qToLittleEndian<quint64>(ReferenceOpening | pair << 16 | low << 32, out);
        out[8] = ';';
        return out + 9;
    }
    out[0] = '&';
    out[1] = '#';
    out[2] = '1';
    const quint32 rest = high - 100;  // 0 to 11
    out[3] = static_cast<char>('0' + rest / 10);
    out[4] = static_cast<char>('0' + rest % 10);
    qToLittleEndian<quint32>(quint32(low), out + 5);
    out[9] = ';';
    return out + 10;
}

// A kept character's entry: its bytes, and its length in the top byte.
quint64 BytesEntry(const char* bytes, int length)
{
    quint64 entry = quint64(length) << 56;
    for (int i = 0; i < length; ++i)
        entry |= quint64(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return entry;
}

// The entry of a reference of up to eight bytes: the reference, and its length in the top
// byte unless the reference fills all eight.
quint64 ReferenceEntry(char32_t codePoint)
{
    char buffer[MaxCharacterBytes] = {};
    const int length = static_cast<int>(WriteReference(buffer, codePoint) - buffer);
    Q_ASSERT(length <= 8);
    quint64 entry = qFromLittleEndian<quint64>(buffer);
    if (length < 8)
        entry = (entry & ((quint64(1) << (8 * length)) - 1)) | quint64(length) << 56;
    return entry;
}

Q_ALWAYS_INLINE char* WriteEntry(char* out, quint64 entry)
{
    qToLittleEndian<quint64>(entry, out);
    return out + CodePage932Table::Length(entry);
}

// Copies ASCII units from p to out until a unit that is not ASCII, stop, or the end of room;
// sixteen units a step while they last. Returns where p stopped; *out is moved on.
const char16_t* CopyAscii(const char16_t* p, const char16_t* stop, char** out)
{
    char* o = *out;
    while (stop - p >= 16) {
        char16_t any = 0;
        for (int i = 0; i < 16; ++i)
            any |= p[i];
        if (any >= 0x80)
            break;
        for (int i = 0; i < 16; ++i)
            o[i] = static_cast<char>(p[i]);
        p += 16;
        o += 16;
    }
    while (p < stop && *p < 0x80)
        *o++ = static_cast<char>(*p++);
    *out = o;
    return p;
}

}  // namespace

CodePage932Table::CodePage932Table()
{
    for (char32_t c = 0; c < 0x10000; ++c)
        m_bmp[c] = ReferenceEntry(c);
}

void CodePage932Table::Keep(char32_t character, const char* bytes, int length)
{
    Q_ASSERT(length >= 1 && length <= 2);
    const quint64 entry = BytesEntry(bytes, length);
    if (character < 0x10000) {
        m_bmp[character] = entry;
        return;
    }
    const auto at = std::lower_bound(m_supplementary.begin(), m_supplementary.end(), character,
                                     [](const auto& kept, char32_t c) { return kept.first < c; });
    if (at != m_supplementary.end() && at->first == character)
        at->second = entry;
    else
        m_supplementary.insert(at, {character, entry});
}

bool CodePage932Table::AsciiIsIdentity() const
{
    for (char c = 0; c < 0x7F; ++c) {
        if (m_bmp[static_cast<char16_t>(c)] != BytesEntry(&c, 1))
            return false;
    }
    const char del = 0x7F;
    return m_bmp[0x7F] == BytesEntry(&del, 1);
}

quint64 CodePage932Table::FindSupplementary(char32_t character) const
{
    const auto at = std::lower_bound(m_supplementary.begin(), m_supplementary.end(), character,
                                     [](const auto& kept, char32_t c) { return kept.first < c; });
    return at != m_supplementary.end() && at->first == character ? at->second : 0;
}

void AppendReference(QByteArray& out, char32_t codePoint)
{
    char buffer[MaxCharacterBytes];
    const char* end = WriteReference(buffer, codePoint);
    out.append(buffer, end - buffer);
}

QByteArray EncodeWithTable(QStringView text, const CodePage932Table& table)
{
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    const bool asciiStraight = table.AsciiIsIdentity();
    const bool keepsSupplementary = table.KeepsSupplementary();

    // Written through a raw pointer. Two bytes a unit is what kana and kanji take; the buffer
    // doubles when it could not take the next unit at the longest.
    QByteArray bytes;
    bytes.resize(std::max<qsizetype>(text.size() * 2 + 16, 64));
    char* o = bytes.data();
    while (p < end) {
        // A stretch of units that fits whatever they turn out to be, so that the loop over it
        // checks no room.
        char* const room = bytes.data() + bytes.size();
        const qsizetype fits = std::min<qsizetype>(end - p, (room - o) / MaxCharacterBytes);
        if (fits == 0) {
            const qsizetype used = o - bytes.constData();
            bytes.resize(bytes.size() * 2);
            o = bytes.data() + used;
            continue;
        }
        const char16_t* const stretchEnd = p + fits;
        while (p < stretchEnd) {
            const char16_t unit = *p;
            if (unit < 0x80 && asciiStraight) {
                p = CopyAscii(p, stretchEnd, &o);
                continue;
            }
            if (QChar::isHighSurrogate(unit) && end - p >= 2 && QChar::isLowSurrogate(p[1])) {
                // Two units of the stretch's room for one character of at most ten bytes.
                const char32_t character = QChar::surrogateToUcs4(unit, p[1]);
                const quint64 kept = keepsSupplementary ? table.Supplementary(character) : 0;
                o = kept != 0 ? WriteEntry(o, kept) : WriteReference(o, character);
                p += 2;
                continue;
            }
            o = WriteEntry(o, table.Entry(unit));
            ++p;
        }
    }
    bytes.truncate(o - bytes.constData());
    return bytes;
}

}  // namespace TextEncoding::Detail

namespace TextEncoding {

namespace {

// Where the decoding table cannot be made, bytes are decoded a piece at a time, so that the
// converter's buffers stay small.
constexpr qsizetype DecodeChunkBytes = qsizetype(1) << 22;

constexpr QChar Replacement = QChar(0xFFFD);

// The characters of the code page as FromCodePage932 decodes them, by their bytes. It is asked
// once, for every byte from 0x80 and every pair of bytes at the same time, and text is then
// decoded through the table: a byte or pair that it does not decode to one character is none.
// A table that would not decode as it does (ASCII not itself, a byte both a character and the
// first of a pair) is not used.
class DecodeTable {
public:
    DecodeTable();
    bool Usable() const { return m_usable; }
    // 0 for none: no character of these bytes is U+0000.
    char16_t Single(uchar byte) const { return m_single[byte - 0x80u]; }
    char16_t Pair(uchar lead, uchar trail) const { return m_pair[size_t(lead - 0x80u) * 256 + trail]; }

private:
    std::array<char16_t, 128> m_single = {};
    std::vector<char16_t> m_pair = std::vector<char16_t>(128 * 256, 0);
    bool m_usable = false;
};

DecodeTable::DecodeTable()
{
    QByteArray ascii(128, '\0');
    for (int i = 0; i < 128; ++i)
        ascii[i] = char(i);
    const QString asciiText = TextEncoding::FromCodePage932(ascii);
    if (asciiText.size() != 128)
        return;
    for (int i = 0; i < 128; ++i) {
        if (asciiText[i].unicode() != i)
            return;
    }

    // Each probe is followed by a line feed; second bytes below 0x20 are none (no line feed
    // may stand in a probe).
    constexpr int FirstTrail = 0x20;
    QByteArray probes;
    probes.reserve(128 * 2 + 128 * (256 - FirstTrail) * 3);
    for (int byte = 0x80; byte < 0x100; ++byte) {
        probes += char(byte);
        probes += '\n';
    }
    for (int lead = 0x80; lead < 0x100; ++lead) {
        for (int trail = FirstTrail; trail < 0x100; ++trail) {
            probes += char(lead);
            probes += char(trail);
            probes += '\n';
        }
    }
    const QString decoded = TextEncoding::FromCodePage932(probes);
    const QList<QStringView> pieces = QStringView(decoded).split(u'\n');
    if (pieces.size() != 128 + 128 * (256 - FirstTrail) + 1)
        return;
    const auto character = [](QStringView piece) -> char16_t {
        return piece.size() == 1 && piece[0] != Replacement ? piece[0].unicode() : 0;
    };
    qsizetype at = 0;
    for (int byte = 0; byte < 128; ++byte)
        m_single[size_t(byte)] = character(pieces[at++]);
    for (int lead = 0; lead < 128; ++lead) {
        for (int trail = FirstTrail; trail < 0x100; ++trail) {
            const char16_t c = character(pieces[at++]);
            if (c != 0 && m_single[size_t(lead)] != 0)
                return;  // a character alone and the first of a pair as well
            m_pair[size_t(lead) * 256 + size_t(trail)] = c;
        }
    }
    m_usable = true;
}

// The number of line breaks before at.
qsizetype LinesBefore(const QByteArray& content, qsizetype at)
{
    return QByteArrayView(content).first(at).count(QByteArrayView("\r\n"));
}

// The text through FromCodePage932 itself, a piece at a time. Line feeds end the
// pieces: a line feed is never a byte of a two-byte character, so each piece decodes as it
// would within the whole.
bool DecodeInPieces(const QByteArray& content, QString* text, qsizetype* badLine)
{
    text->reserve(content.size());
    qsizetype lines = 0;
    qsizetype from = 0;
    while (from < content.size()) {
        qsizetype end = std::min<qsizetype>(content.size(), from + DecodeChunkBytes);
        if (end < content.size()) {
            qsizetype feed = content.lastIndexOf('\n', end - 1);
            if (feed < from)
                feed = content.indexOf('\n', end);
            end = feed < 0 ? content.size() : feed + 1;
        }
        const QString piece = TextEncoding::FromCodePage932(content.mid(from, end - from));
        const qsizetype bad = piece.indexOf(Replacement);
        if (bad >= 0) {
            *badLine = lines + QStringView(piece).first(bad).count(QLatin1StringView("\r\n"));
            return false;
        }
        lines += piece.count(QLatin1StringView("\r\n"));
        *text += piece;
        from = end;
    }
    return true;
}

}  // namespace

bool FromCodePage932Strict(const QByteArray& content, QString* text, qsizetype* badLine)
{
    static const DecodeTable table;
    if (!table.Usable())
        return DecodeInPieces(content, text, badLine);

    // No more characters than bytes.
    QString out(content.size(), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    const auto* const begin = reinterpret_cast<const uchar*>(content.constData());
    const uchar* p = begin;
    const uchar* const end = begin + content.size();
    while (p < end) {
        // Runs of ASCII eight bytes at a time.
        while (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ull)
                break;
            for (int i = 0; i < 8; ++i)
                o[i] = p[i];
            p += 8;
            o += 8;
        }
        if (p == end)
            break;
        const uchar byte = *p;
        if (byte < 0x80) {
            *o++ = byte;
            ++p;
        } else if (const char16_t single = table.Single(byte)) {
            *o++ = single;
            ++p;
        } else if (const char16_t pair = end - p >= 2 ? table.Pair(byte, p[1]) : char16_t(0)) {
            *o++ = pair;
            p += 2;
        } else {
            *badLine = LinesBefore(content, p - begin);
            return false;
        }
    }
    out.truncate(o - reinterpret_cast<char16_t*>(out.data()));
    *text = std::move(out);
    return true;
}

}  // namespace TextEncoding
