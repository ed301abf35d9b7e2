#pragma once
// The code page 932 encoder's table and the loop that applies it. The table says, for every
// character, the bytes that stand for it in the page: its code page bytes, or its numeric
// character reference. TextEncoding_posix.cpp fills it once from the C library's converter;
// the loop here is the same for any table.

#include <QByteArray>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <utility>
#include <vector>

namespace TextEncoding::Detail {

class CodePage932Table {
public:
    // Every character is written as its reference until Keep says otherwise.
    CodePage932Table();

    // character is written as bytes (one or two), which read back as that same character.
    void Keep(char32_t character, const char* bytes, int length);

    // U+0000 to U+007F are the bytes 0x00 to 0x7F, so runs of them are copied straight through.
    bool AsciiIsIdentity() const;

    // What a character of the Basic Multilingual Plane is written as, ready to be stored as one
    // word: its bytes in memory order (least significant byte first), at most eight. The top
    // byte holds the length, except in an eight-byte reference ("&#12345;"), whose top byte is
    // its ";". A surrogate's entry is its own reference, which is what a lone one is written as.
    quint64 Entry(char16_t unit) const { return m_bmp[unit]; }
    static int Length(quint64 entry)
    {
        const int top = static_cast<int>(entry >> 56);
        return top == ';' ? 8 : top;
    }

    // The bytes of a character beyond the Basic Multilingual Plane that reads back as itself
    // (as an entry), or 0 for a reference. No code page 932 table known has such a character;
    // they are kept so that the rule holds for any table the converter may have.
    bool KeepsSupplementary() const { return !m_supplementary.empty(); }
    quint64 Supplementary(char32_t character) const
    {
        return m_supplementary.empty() ? 0 : FindSupplementary(character);
    }

private:
    quint64 FindSupplementary(char32_t character) const;

    std::array<quint64, 0x10000> m_bmp;
    std::vector<std::pair<char32_t, quint64>> m_supplementary;  // sorted by character
};

// Appends "&#" + codePoint in decimal + ";".
void AppendReference(QByteArray& out, char32_t codePoint);

// Encodes text with table: a high surrogate followed by a low one is one character, any
// other surrogate is written as the number of its own code unit.
QByteArray EncodeWithTable(QStringView text, const CodePage932Table& table);

}  // namespace TextEncoding::Detail
