#include "core/AlbumListReader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace AlbumListReader {

namespace {

bool IsJsonSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsContinuation(uchar c)
{
    return (c & 0xC0) == 0x80;
}

class Scanner {
public:
    Scanner(const char* begin, const char* end) : m_begin(begin), m_at(begin), m_end(end) {}

    qsizetype Offset() const { return m_at - m_begin; }

    void SkipBom()
    {
        if (m_end - m_at >= 3 && std::memcmp(m_at, "\xEF\xBB\xBF", 3) == 0)
            m_at += 3;
    }

    void SkipSpace()
    {
        while (m_at < m_end && IsJsonSpace(*m_at))
            ++m_at;
    }

    bool Take(char c)
    {
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }

    // A string's bytes between its quotation marks, passed over: true when it ends, and whether
    // it holds an escape. Its content is not looked at otherwise.
    bool SkipString(bool& escaped)
    {
        if (!Take('"'))
            return false;
        escaped = false;
        while (m_at < m_end) {
            const char c = *m_at;
            if (c == '"') {
                ++m_at;
                return true;
            }
            if (c == '\\') {
                if (m_end - m_at < 2)
                    return false;
                escaped = true;
                m_at += 2;
                continue;
            }
            ++m_at;
        }
        return false;
    }

    // A string whose bytes are exactly name, with its quotation marks.
    bool TakeKey(const char* name, qsizetype size)
    {
        if (m_end - m_at < size + 2 || m_at[0] != '"' || m_at[size + 1] != '"'
            || std::memcmp(m_at + 1, name, size_t(size)) != 0)
            return false;
        m_at += size + 2;
        return true;
    }

    // Passes over one value of any kind without checking it: strings, and objects and arrays
    // with whatever they hold, end where a parser would end them; anything else runs to the
    // next comma, bracket or white space. False when the content ends first.
    bool SkipValue()
    {
        if (m_at == m_end)
            return false;
        bool escaped = false;
        if (*m_at == '"')
            return SkipString(escaped);
        if (*m_at != '{' && *m_at != '[') {
            const char* const start = m_at;
            while (m_at < m_end && *m_at != ',' && *m_at != '}' && *m_at != ']' && !IsJsonSpace(*m_at))
                ++m_at;
            return m_at != start;
        }
        int nesting = 0;
        while (m_at < m_end) {
            const char c = *m_at;
            if (c == '"') {
                if (!SkipString(escaped))
                    return false;
                continue;
            }
            ++m_at;
            if (c == '{' || c == '[') {
                ++nesting;
            } else if (c == '}' || c == ']') {
                if (--nesting == 0)
                    return true;
            }
        }
        return false;
    }

    // Decodes the string at the scanner into out. False for anything a JSON parser might read
    // otherwise than as it is decoded here: a control character, an escape that is not JSON's,
    // UTF-8 that is not well formed, a byte order mark at the start, a string that does not end.
    bool String(QString& out)
    {
        if (!Take('"'))
            return false;
        // A string that begins with a byte order mark: Qt's parser drops the mark from a string
        // without escapes and keeps it in one with an escape. Which it is, the parser says.
        if (m_end - m_at >= 3 && std::memcmp(m_at, "\xEF\xBB\xBF", 3) == 0)
            return false;
        const char* const start = m_at;
        // Most paths are ASCII alone, without escapes.
        const char* p = m_at;
        while (p < m_end) {
            const uchar c = uchar(*p);
            if (c == '"') {
                out = QString::fromLatin1(start, p - start);
                m_at = p + 1;
                return true;
            }
            if (c < 0x20 || c == '\\' || c >= 0x80)
                break;
            ++p;
        }
        m_buffer.assign(start, p);
        while (p < m_end) {
            const uchar c = uchar(*p);
            if (c == '"') {
                out = QString(reinterpret_cast<const QChar*>(m_buffer.data()), qsizetype(m_buffer.size()));
                m_at = p + 1;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == '\\') {
                if (!Escape(p))
                    return false;
            } else if (c < 0x80) {
                m_buffer.push_back(char16_t(c));
                ++p;
            } else if (!Utf8(p)) {
                return false;
            }
        }
        return false;
    }

private:
    // The escape at p (a backslash), appended; p is moved past it.
    bool Escape(const char*& p)
    {
        if (m_end - p < 2)
            return false;
        char16_t unit = 0;
        switch (p[1]) {
        case '"': unit = u'"'; break;
        case '\\': unit = u'\\'; break;
        case '/': unit = u'/'; break;
        case 'b': unit = u'\b'; break;
        case 'f': unit = u'\f'; break;
        case 'n': unit = u'\n'; break;
        case 'r': unit = u'\r'; break;
        case 't': unit = u'\t'; break;
        case 'u': {
            if (m_end - p < 6)
                return false;
            int value = 0;
            for (int i = 2; i < 6; ++i) {
                const int digit = HexValue(p[i]);
                if (digit < 0)
                    return false;
                value = value << 4 | digit;
            }
            // Each escape is one UTF-16 unit, a surrogate too, paired or not.
            m_buffer.push_back(char16_t(value));
            p += 6;
            return true;
        }
        default:
            return false;
        }
        m_buffer.push_back(unit);
        p += 2;
        return true;
    }

    // The UTF-8 sequence at p, which begins with a byte of 0x80 or more, appended as UTF-16;
    // only well-formed sequences are taken: no overlong forms, no surrogates, nothing above
    // U+10FFFF. p is moved past it.
    bool Utf8(const char*& p)
    {
        const auto at = [this, p](qsizetype i) { return p + i < m_end ? uchar(p[i]) : uchar(0); };
        const uchar lead = uchar(p[0]);
        char32_t code = 0;
        int length = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            if (!IsContinuation(at(1)))
                return false;
            code = char32_t(lead & 0x1F) << 6 | (at(1) & 0x3F);
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            const uchar second = at(1);
            const uchar low = lead == 0xE0 ? 0xA0 : 0x80;
            const uchar high = lead == 0xED ? 0x9F : 0xBF;
            if (second < low || second > high || !IsContinuation(at(2)))
                return false;
            code = char32_t(lead & 0x0F) << 12 | char32_t(second & 0x3F) << 6 | (at(2) & 0x3F);
            length = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            const uchar second = at(1);
            const uchar low = lead == 0xF0 ? 0x90 : 0x80;
            const uchar high = lead == 0xF4 ? 0x8F : 0xBF;
            if (second < low || second > high || !IsContinuation(at(2)) || !IsContinuation(at(3)))
                return false;
            code = char32_t(lead & 0x07) << 18 | char32_t(second & 0x3F) << 12 | char32_t(at(2) & 0x3F) << 6
                   | (at(3) & 0x3F);
            length = 4;
        } else {
            return false;
        }
        if (code >= 0x10000) {
            m_buffer.push_back(char16_t(0xD800 + ((code - 0x10000) >> 10)));
            m_buffer.push_back(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            m_buffer.push_back(char16_t(code));
        }
        p += length;
        return true;
    }

    const char* m_begin;
    const char* m_at;
    const char* m_end;
    std::u16string m_buffer;  // the text of a string being decoded
};

// One entry: an object of exactly a "path" and a "comment", in either order.
bool ReadEntry(Scanner& s, StoredEntry& entry)
{
    if (!s.Take('{'))
        return false;
    bool path = false;
    bool comment = false;
    for (;;) {
        s.SkipSpace();
        QString* value = nullptr;
        if (!path && s.TakeKey("path", 4)) {
            path = true;
            value = &entry.Path;
        } else if (!comment && s.TakeKey("comment", 7)) {
            comment = true;
            value = &entry.Comment;
        } else {
            return false;
        }
        s.SkipSpace();
        if (!s.Take(':'))
            return false;
        s.SkipSpace();
        if (!s.String(*value))
            return false;
        s.SkipSpace();
        if (s.Take('}'))
            return path && comment;
        if (!s.Take(','))
            return false;
    }
}

bool ReadList(Scanner& s, std::vector<StoredEntry>& entries, int maxEntries)
{
    if (!s.Take('['))
        return false;
    s.SkipSpace();
    if (s.Take(']'))
        return true;
    for (;;) {
        // One more than the list may hold: the whole-document parser tells how many there are.
        if (entries.size() >= size_t(maxEntries))
            return false;
        s.SkipSpace();
        StoredEntry entry;
        if (!ReadEntry(s, entry))
            return false;
        entries.push_back(std::move(entry));
        s.SkipSpace();
        if (s.Take(']'))
            return true;
        if (!s.Take(','))
            return false;
    }
}

}  // namespace

Found Read(const QByteArray& content, int maxEntries)
{
    Scanner s(content.constData(), content.constData() + content.size());
    Found found;
    s.SkipBom();
    s.SkipSpace();
    if (!s.Take('{'))
        return {};
    bool listSeen = false;
    for (;;) {
        s.SkipSpace();
        if (s.TakeKey("list", 4)) {
            // A second list: which of them counts is the parser's to say.
            if (listSeen)
                return {};
            listSeen = true;
            s.SkipSpace();
            if (!s.Take(':'))
                return {};
            s.SkipSpace();
            found.ValueBegin = s.Offset();
            // Entries of the files the program writes take a hundred bytes or more each.
            found.Entries.reserve(size_t(std::min<qsizetype>(content.size() / 100, maxEntries)));
            if (!ReadList(s, found.Entries, maxEntries))
                return {};
            found.ValueEnd = s.Offset();
        } else {
            bool escaped = false;
            // A key with an escape could be "list" written otherwise.
            if (!s.SkipString(escaped) || escaped)
                return {};
            s.SkipSpace();
            if (!s.Take(':'))
                return {};
            s.SkipSpace();
            if (!s.SkipValue())
                return {};
        }
        s.SkipSpace();
        if (s.Take('}'))
            break;
        if (!s.Take(','))
            return {};
    }
    if (!listSeen)
        return {};
    found.Ok = true;
    return found;
}

}  // namespace AlbumListReader
