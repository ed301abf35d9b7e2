#include "core/PageReader.h"

#include "core/AlbumDefaults.h"
#include "core/AlbumFile.h"
#include "core/FileStatus.h"
#include "core/PageWriter.h"
#include "core/PathHelpers.h"
#include "core/TextEncoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace PageReader {

namespace {

// How much of a line that does not fit the message shows.
constexpr qsizetype ShownLineLength = 60;
// The page is decoded a piece at a time, so that the converter's buffers stay small.
constexpr qsizetype DecodeChunkBytes = qsizetype(1) << 22;

constexpr QChar Replacement = QChar(0xFFFD);

QString Shown(QStringView line)
{
    if (line.size() <= ShownLineLength)
        return line.toString();
    qsizetype cut = ShownLineLength;
    if (line[cut - 1].isHighSurrogate())
        --cut;
    return line.left(cut).toString() + QStringLiteral("…");
}

QString Quote(QStringView line)
{
    return QStringLiteral("「%1」").arg(line);
}

QString Number(qint64 value)
{
    return QLocale::c().toString(value);
}

// A number as the writer puts it between quotation marks: the decimal digits of a 16-bit
// value, a minus sign before a negative one, no leading zeros.
bool ParseNumber(QStringView text, qint16* value)
{
    const bool negative = text.startsWith(u'-');
    const QStringView digits = negative ? text.mid(1) : text;
    if (digits.isEmpty() || digits.size() > 5 || (digits.size() > 1 && digits[0] == u'0'))
        return false;
    int n = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return false;
        n = n * 10 + (c.unicode() - u'0');
    }
    if (negative) {
        if (n == 0 || n > 32768)
            return false;
        n = -n;
    } else if (n > 32767) {
        return false;
    }
    *value = static_cast<qint16>(n);
    return true;
}

int HexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    return -1;  // the writer's digits are lower case
}

// "#rrggbb" (without its quotation marks) as a colour value 0x00BBGGRR.
bool ParseColor(QStringView text, ColorValue* color)
{
    if (text.size() != 7 || text[0] != u'#')
        return false;
    ColorValue rgb = 0;
    for (int i = 1; i < 7; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0)
            return false;
        rgb = rgb << 4 | ColorValue(digit);
    }
    *color = (rgb >> 16 & 0xFFu) | (rgb & 0xFF00u) | (rgb & 0xFFu) << 16;
    return true;
}

// Whether the encoder writes character c as its numeric reference: then "&#c;" in the page
// stands for c. Any other reference (one for a character the code page holds, one with
// leading zeros) is text that was typed as it stands, and stays so.
bool WrittenAsReference(char32_t c, QStringView digits)
{
    const QString character = c < 0x10000 ? QString(QChar(char16_t(c))) : QString::fromUcs4(&c, 1);
    const QByteArray bytes = TextEncoding::ToCodePage932(character);
    return bytes.size() == digits.size() + 3 && bytes.startsWith("&#") && bytes.endsWith(';')
           && QString::fromLatin1(bytes.mid(2, digits.size())) == digits;
}

// The numeric character references of text turned back into their characters. A reference to
// a low surrogate right after a high one that was a reference itself stays as it is: the two
// would make one character, which the page would hold as one reference.
QString DecodeReferences(QStringView text)
{
    qsizetype amp = text.indexOf(u"&#");
    if (amp < 0)
        return text.toString();
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    while (amp >= 0) {
        out += text.mid(from, amp - from);
        qsizetype end = amp + 2;
        char32_t value = 0;
        while (end < text.size() && end - amp - 2 < 8 && text[end] >= u'0' && text[end] <= u'9') {
            value = value * 10 + char32_t(text[end].unicode() - u'0');
            ++end;
        }
        const QStringView digits = text.mid(amp + 2, end - amp - 2);
        const bool decoded = !digits.isEmpty() && digits.size() <= 7 && end < text.size() && text[end] == u';'
                             && !(digits.size() > 1 && digits[0] == u'0') && value <= 0x10FFFF
                             && !(QChar::isLowSurrogate(value) && !out.isEmpty() && out.back().isHighSurrogate())
                             && WrittenAsReference(value, digits);
        if (decoded) {
            if (value < 0x10000)
                out += QChar(char16_t(value));
            else
                out += QString::fromUcs4(&value, 1);
            from = end + 1;
        } else {
            out += u'&';
            from = amp + 1;
        }
        amp = text.indexOf(u"&#", from);
    }
    out += text.mid(from);
    return out;
}

// The writer's percent escapes of a path undone; any other "%" stays.
QString UnescapePath(const QString& path)
{
    if (!path.contains(u'%'))
        return path;
    QString out;
    out.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path[i] == u'%' && i + 2 < path.size()) {
            const QStringView code = QStringView(path).mid(i + 1, 2);
            const char16_t c = code == u"25" ? u'%' : code == u"22" ? u'"' : code == u"23" ? u'#'
                             : code == u"26" ? u'&' : code == u"3F" ? u'?' : 0;
            if (c != 0) {
                out += QChar(c);
                i += 2;
                continue;
            }
        }
        out += path[i];
    }
    return out;
}

// A heading or comment as typed, from its text in the page: each "<br>" becomes CR LF. A text
// that ended in "<br>" gets one more CR LF, which the writer drops again.
QString FromPageText(QString text, bool* hadBreak)
{
    if (!text.contains(QLatin1StringView("<br>")))
        return text;
    *hadBreak = true;
    text.replace(QLatin1StringView("<br>"), QLatin1StringView("\r\n"));
    if (text.endsWith(QLatin1StringView("\r\n")))
        text += QLatin1StringView("\r\n");
    return text;
}

enum class Kind { Horizontal, Vertical };

bool ParseAlign(QStringView word, Kind kind, AlignCode* code)
{
    static constexpr std::array<const char16_t*, 3> horizontal = {u"center", u"left", u"right"};
    static constexpr std::array<const char16_t*, 3> vertical = {u"middle", u"top", u"bottom"};
    const auto& words = kind == Kind::Horizontal ? horizontal : vertical;
    for (int i = 0; i < 3; ++i) {
        if (word == QStringView(words[size_t(i)])) {
            *code = AlignCode(i);
            return true;
        }
    }
    return false;
}

// One image cell of the grid and the comment under it.
struct Cell {
    qsizetype Line = 0;  // index of the line where the cell's link stands or would stand
    bool Written = false;
    QString Reference;   // decoded and unescaped; only when written
    QString Comment;     // as typed
};

struct Heading {
    int Rows = 0;
    bool Text = false;
    bool Illustration = false;
    bool IllustrationFirst = false;
    AlignCode Align = 0;
    FontStyle Style;
    QString TextValue;
    QString IllustrationPath;
};

enum class LinkSlot { Previous, Home, Next, Unknown };

struct LinkRead {
    qsizetype Line = 0;      // its href
    qsizetype SlotLine = 0;  // its image or its text
    LinkSlot Slot = LinkSlot::Unknown;  // Unknown: a link shown as an image, which says not which
    QString Target;
    QString Image;
};

// A value that several lines of the page repeat; the first one seen sets it, every other one
// must agree with it.
template <typename T>
struct Repeated {
    std::optional<T> Value;
    qsizetype Line = 0;
};

constexpr QStringView PreviousText = u"          >前のページ</a>";
constexpr QStringView HomeText = u"          >ホームページ</a>";
constexpr QStringView NextText = u"          >次のページ</a>";

class Parser {
public:
    Parser(const QString& text, const QString& pagePath)
        : m_text(text), m_pagePath(pagePath), m_folder(Paths::DirectoryOf(pagePath))
    {
    }

    ReadResult Run();

private:
    struct LineSpan {
        qsizetype Start;
        qsizetype Length;
    };

    // Lines -----------------------------------------------------------------------------------
    bool SplitLines();
    bool AtEnd() const { return m_at >= qsizetype(m_lines.size()); }
    QStringView LineAt(qsizetype index) const
    {
        return QStringView(m_text).mid(m_lines[size_t(index)].Start, m_lines[size_t(index)].Length);
    }
    QStringView Current() const { return AtEnd() ? QStringView() : LineAt(m_at); }
    bool Is(QStringView line) const { return !AtEnd() && Current() == line; }
    bool Starts(QStringView prefix) const { return !AtEnd() && Current().startsWith(prefix); }

    // Failures: the line at index does not fit; expected says what would have.
    bool FailAt(qsizetype index, const QString& expected);
    bool Fail(const QString& expected) { return FailAt(m_at, expected); }

    bool Expect(QStringView line);
    bool Quoted(QStringView prefix, QStringView* value);
    bool NumberLine(QStringView prefix, qint16* value);
    bool ColorLine(QStringView prefix, ColorValue* color);
    bool AlignLine(QStringView prefix, Kind kind, AlignCode* code);
    bool PathLine(QStringView prefix, QStringView* raw);
    bool TextAfter(QStringView prefix, QString* text);

    // Values ----------------------------------------------------------------------------------
    bool Path(QStringView raw, qsizetype line, QString* path);
    bool Text(QStringView raw, qsizetype line, QString* text);
    QString Absolute(const QString& reference) const;
    QString ReferenceOf(const QString& path) const
    {
        return Paths::RelativeDirectory(m_folder, Paths::DirectoryOf(path)) + Paths::FileNameOf(path);
    }
    template <typename T>
    bool Same(Repeated<T>& repeated, T value, qsizetype line, const QString& what);
    bool TakeColspan(qint16 colspan, qsizetype line);

    // The parts of the page ------------------------------------------------------------------
    bool Head();
    bool Body();
    bool HeadingRows(Heading* heading, Repeated<AlignCode>* align);
    bool TextRow(Heading* heading, std::optional<ColorValue> back);
    bool IllustrationRow(Heading* heading);
    bool Grid();
    bool ImageCell();
    bool CommentCell(Cell& cell);
    bool LinkRow();
    bool End();

    // Putting the album together -------------------------------------------------------------
    bool Images(Album* album);
    bool PlaceLinks(AlbumSettings* s);
    void RangeNotes(const AlbumSettings& s);

    const QString& m_text;
    const QString m_pagePath;
    const QString m_folder;
    std::vector<LineSpan> m_lines;
    qsizetype m_at = 0;

    // The failure, when there is one.
    bool m_failed = false;
    qsizetype m_failLine = 0;
    QString m_expected;

    // What the page says.
    QString m_title;
    ColorValue m_background = 0;
    bool m_useBackgroundImage = false;
    QString m_backgroundImage;
    qint16 m_border = 0;
    qint16 m_spacing = 0;
    qint16 m_padding = 0;
    Heading m_upper;
    Heading m_lower;
    Repeated<AlignCode> m_upperAlign;
    Repeated<AlignCode> m_lowerAlign;
    // Columns: the colspan of the full-width rows, or the number of cells of a grid row. A
    // grid of rows without cells says only that the number is 0 or less.
    Repeated<qint16> m_columns;
    bool m_cellessRows = false;
    int m_rows = 0;
    Repeated<qint16> m_width;
    Repeated<qint16> m_height;
    Repeated<AlignCode> m_commentAlign;
    Repeated<AlignCode> m_commentVAlign;
    std::vector<Cell> m_cells;
    std::vector<LinkRead> m_links;
    bool m_linkRow = false;
    bool m_hadBreak = false;
    QStringList m_notes;
};

bool Parser::SplitLines()
{
    // Every line ends in CR LF; a lone CR or LF is part of its line (texts may hold them).
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = m_text.indexOf(QLatin1StringView("\r\n"), start);
        if (end < 0)
            break;
        m_lines.push_back({start, end - start});
        start = end + 2;
    }
    if (start < m_text.size()) {
        m_lines.push_back({start, m_text.size() - start});
        m_at = qsizetype(m_lines.size()) - 1;
        return Fail(QStringLiteral("行の終わりの CR LF"));
    }
    return true;
}

bool Parser::FailAt(qsizetype index, const QString& expected)
{
    if (!m_failed) {
        m_failed = true;
        m_failLine = index;
        m_expected = expected;
    }
    return false;
}

bool Parser::Expect(QStringView line)
{
    if (!Is(line))
        return Fail(line.isEmpty() ? QStringLiteral("空の行") : Quote(line));
    ++m_at;
    return true;
}

bool Parser::Quoted(QStringView prefix, QStringView* value)
{
    const QStringView line = Current();
    if (AtEnd() || !line.startsWith(prefix) || line.size() < prefix.size() + 2 || line[prefix.size()] != u'"'
        || line.back() != u'"')
        return Fail(Quote(prefix.toString() + QStringLiteral("\"…\"")));
    *value = line.mid(prefix.size() + 1, line.size() - prefix.size() - 2);
    ++m_at;
    return true;
}

bool Parser::NumberLine(QStringView prefix, qint16* value)
{
    QStringView text;
    if (!Quoted(prefix, &text))
        return false;
    if (!ParseNumber(text, value))
        return FailAt(m_at - 1, Quote(prefix.toString() + QStringLiteral("\"数\"")) + QStringLiteral(" (-32768 から 32767)"));
    return true;
}

bool Parser::ColorLine(QStringView prefix, ColorValue* color)
{
    QStringView text;
    if (!Quoted(prefix, &text))
        return false;
    if (!ParseColor(text, color))
        return FailAt(m_at - 1, Quote(prefix.toString() + QStringLiteral("\"#rrggbb\"")));
    return true;
}

bool Parser::AlignLine(QStringView prefix, Kind kind, AlignCode* code)
{
    QStringView text;
    if (!Quoted(prefix, &text))
        return false;
    if (!ParseAlign(text, kind, code)) {
        const QString words = kind == Kind::Horizontal ? QStringLiteral("\"center\"、\"left\" か \"right\"")
                                                       : QStringLiteral("\"middle\"、\"top\" か \"bottom\"");
        return FailAt(m_at - 1, Quote(prefix.toString() + QStringLiteral("…")) + QStringLiteral(" に ") + words);
    }
    return true;
}

// prefix, then a path in quotation marks that ends its line. The writer escapes the quotation
// marks of paths, so the first one after the opening one closes it, even when the path holds
// line breaks of its own.
bool Parser::PathLine(QStringView prefix, QStringView* raw)
{
    const QString expected = Quote(prefix.toString() + QStringLiteral("\"…\""));
    if (!Starts(prefix) || Current().size() <= prefix.size() || Current()[prefix.size()] != u'"')
        return Fail(expected);
    const qsizetype open = m_lines[size_t(m_at)].Start + prefix.size() + 1;
    // A path is at most MaxPathLength characters; its escapes take three for one.
    const qsizetype limit = std::min<qsizetype>(m_text.size(), open + 3 * qsizetype(AlbumFile::MaxPathLength) + 1);
    const qsizetype close = QStringView(m_text).first(limit).indexOf(u'"', open);
    if (close < 0) {
        if (limit < m_text.size())
            return Fail(QStringLiteral("%1 文字までのパス").arg(Number(AlbumFile::MaxPathLength)));
        return Fail(expected);
    }
    // The line that holds the closing mark must end with it.
    while (m_lines[size_t(m_at)].Start + m_lines[size_t(m_at)].Length <= close)
        ++m_at;
    if (close != m_lines[size_t(m_at)].Start + m_lines[size_t(m_at)].Length - 1)
        return Fail(QStringLiteral("パスを閉じる「\"」で終わる行"));
    *raw = QStringView(m_text).mid(open, close - open);
    ++m_at;
    return true;
}

bool Parser::TextAfter(QStringView prefix, QString* text)
{
    if (!Starts(prefix))
        return Fail(Quote(prefix.toString() + QStringLiteral("…")));
    const bool ok = Text(Current().mid(prefix.size()), m_at, text);
    ++m_at;
    return ok;
}

bool Parser::Path(QStringView raw, qsizetype line, QString* path)
{
    const QString reference = UnescapePath(DecodeReferences(raw));
    if (reference.size() > AlbumFile::MaxPathLength)
        return FailAt(line, QStringLiteral("%1 文字までのパス").arg(Number(AlbumFile::MaxPathLength)));
    if (reference.contains(QChar(u'\0')))
        return FailAt(line, QStringLiteral("NUL 文字のないパス"));
    *path = reference;
    return true;
}

bool Parser::Text(QStringView raw, qsizetype line, QString* text)
{
    if (raw.size() > 4 * qsizetype(AlbumFile::MaxTextLength))
        return FailAt(line, QStringLiteral("%1 文字までの文章").arg(Number(AlbumFile::MaxTextLength)));
    *text = FromPageText(DecodeReferences(raw), &m_hadBreak);
    if (text->size() > AlbumFile::MaxTextLength)
        return FailAt(line, QStringLiteral("%1 文字までの文章").arg(Number(AlbumFile::MaxTextLength)));
    return true;
}

// The path that the page's reference names, absolute. Of the paths whose reference is this
// one, the plain one is taken (".." and "." resolved) when there is such; otherwise the page's
// folder followed by the reference as it stands, which always gives the reference back.
QString Parser::Absolute(const QString& reference) const
{
    const QString joined = m_folder + reference;
    if (NativePathStyle == PathStyle::Posix && !reference.isEmpty() && !reference.startsWith(u'/')
        && !reference.endsWith(u'/') && !reference.contains(QLatin1StringView("//"))) {
        const QString framed = u'/' + reference + u'/';
        if (!framed.contains(QLatin1StringView("/./")) && !framed.contains(QLatin1StringView("/../")))
            return joined;  // plain already
    }
    const QString clean = QDir::toNativeSeparators(
        QDir::cleanPath(QDir::isAbsolutePath(reference) ? reference : joined));
    if (ReferenceOf(clean) == reference)
        return clean;
    return joined;
}

template <typename T>
bool Parser::Same(Repeated<T>& repeated, T value, qsizetype line, const QString& what)
{
    if (!repeated.Value) {
        repeated.Value = value;
        repeated.Line = line;
        return true;
    }
    if (*repeated.Value == value)
        return true;
    return FailAt(line, QStringLiteral("%1行目と同じ%2").arg(Number(repeated.Line + 1), what));
}

bool Parser::TakeColspan(qint16 colspan, qsizetype line)
{
    // Rows without cells were written for a number of columns of 0 or less.
    if (m_cellessRows && !m_columns.Value) {
        if (colspan > 0)
            return FailAt(line, QStringLiteral("0 以下の colspan (表の行にセルがありません)"));
        m_columns.Value = colspan;
        m_columns.Line = line;
        return true;
    }
    return Same(m_columns, colspan, line, QStringLiteral("列数 (colspan)"));
}

bool Parser::Head()
{
    static constexpr std::array<QStringView, 12> opening = {
        u"<html>", u"", u"<!-- ------------------------------ --", u"  --  Head                          --",
        u"  -- ------------------------------ -->", u"", u"<head>", u"",
        u"  <meta http-equiv=\"Content-Type\" content=\"text/html; charset=shift_jis\">",
        u"  <meta content=\"Kestrune\">", u"", u"  <title>"};
    for (const QStringView line : opening) {
        if (!Expect(line))
            return false;
    }
    if (!TextAfter(u"    ", &m_title))
        return false;
    static constexpr std::array<QStringView, 8> closing = {
        u"  </title>", u"", u"</head>", u"", u"<!-- ------------------------------ --",
        u"  --  Body                          --", u"  -- ------------------------------ -->", u""};
    for (const QStringView line : closing) {
        if (!Expect(line))
            return false;
    }
    return true;
}

bool Parser::Body()
{
    if (!ColorLine(u"<body bgcolor=", &m_background))
        return false;
    if (Starts(u"      background=")) {
        QStringView raw;
        if (!PathLine(u"      background=", &raw) || !Path(raw, m_at - 1, &m_backgroundImage))
            return false;
        m_useBackgroundImage = true;  // written as it was picked, not as a reference
    }
    return Expect(u"      >") && Expect(u"") && Expect(u"  <table align=\"center\"")
           && NumberLine(u"         border=", &m_border) && NumberLine(u"         cellspacing=", &m_spacing)
           && NumberLine(u"         cellpadding=", &m_padding) && Expect(u"         >")
           && Expect(u"  <!-- Head Row -->");
}

// A heading's rows: none, its text row, its illustration row, or both in either order. Both
// rows carry the heading's alignment.
bool Parser::HeadingRows(Heading* heading, Repeated<AlignCode>* align)
{
    while (heading->Rows < 2 && Is(u"    <tr>")) {
        ++m_at;
        qint16 colspan = 0;
        if (!NumberLine(u"      <td colspan=", &colspan) || !TakeColspan(colspan, m_at - 1))
            return false;
        AlignCode code = 0;
        if (!AlignLine(u"          align=", Kind::Horizontal, &code)
            || !Same(*align, code, m_at - 1, QStringLiteral("見出しの配置 (align)")))
            return false;
        heading->Align = code;

        // Only a text row has a background colour; the line after "          >" tells the two
        // apart. A heading has one row of each kind at most.
        std::optional<ColorValue> back;
        if (Starts(u"          bgcolor =")) {
            if (heading->Text)
                return Expect(u"          >");
            ColorValue color = 0;
            if (!ColorLine(u"          bgcolor =", &color))
                return false;
            back = color;
        }
        if (!Expect(u"          >"))
            return false;
        const bool text = Is(u"        <font ");
        if (text ? heading->Text : (heading->Illustration || back))
            return Fail(Quote(text ? u"        <img src=\"…\"" : u"        <font "));
        if (!text && !Starts(u"        <img src="))
            return Fail(QStringLiteral("%1 か %2").arg(Quote(u"        <font "), Quote(u"        <img src=\"…\"")));
        if (!(text ? TextRow(heading, back) : IllustrationRow(heading)))
            return false;
        ++heading->Rows;
    }
    return true;
}

bool Parser::TextRow(Heading* heading, std::optional<ColorValue> back)
{
    FontStyle& style = heading->Style;
    if (back) {
        style.UseBackColor = 1;
        style.BackColor = *back;
    }
    if (!Expect(u"        <font "))
        return false;
    if (Starts(u"              color=")) {
        if (!ColorLine(u"              color=", &style.TextColor))
            return false;
        style.UseTextColor = 1;
    }
    if (Starts(u"              face=")) {
        // A font name is written as it stands: it may hold quotation marks of its own.
        QStringView raw;
        if (!Quoted(u"              face=", &raw))
            return false;
        if (raw.isEmpty())
            return FailAt(m_at - 1, QStringLiteral("フォント名"));
        if (raw.size() > 4 * qsizetype(AlbumFile::MaxTextLength))
            return FailAt(m_at - 1, QStringLiteral("%1 文字までのフォント名").arg(Number(AlbumFile::MaxTextLength)));
        style.FontName = DecodeReferences(raw);
        if (style.FontName.size() > AlbumFile::MaxTextLength)
            return FailAt(m_at - 1, QStringLiteral("%1 文字までのフォント名").arg(Number(AlbumFile::MaxTextLength)));
    }
    if (Starts(u"              size=")) {
        if (!NumberLine(u"              size=", &style.Size))
            return false;
        if (style.Size == 0)
            return FailAt(m_at - 1, QStringLiteral("0 ではない大きさ (0 は書かれません)"));
    }
    if (!Expect(u"              >"))
        return false;
    // "          <b>" is the bold tag unless it is the text itself, which "        </font>"
    // then follows.
    if (Is(u"          <b>") && m_at + 1 < qsizetype(m_lines.size()) && LineAt(m_at + 1) != u"        </font>") {
        style.Bold = 1;
        ++m_at;
    }
    if (!TextAfter(u"          ", &heading->TextValue))
        return false;
    if (style.Bold != 0 && !Expect(u"          </b>"))
        return false;
    heading->Text = true;
    return Expect(u"        </font>") && Expect(u"      </td>") && Expect(u"    </tr>");
}

bool Parser::IllustrationRow(Heading* heading)
{
    QStringView raw;
    QString reference;
    if (!PathLine(u"        <img src=", &raw) || !Path(raw, m_at - 1, &reference))
        return false;
    heading->IllustrationPath = Absolute(reference);
    heading->Illustration = true;
    heading->IllustrationFirst = !heading->Text;
    return Expect(u"             border=\"0\"") && Expect(u"             >") && Expect(u"      </td>")
           && Expect(u"    </tr>");
}

bool Parser::Grid()
{
    for (;;) {
        if (!Expect(u""))
            return false;
        if (Is(u"  <!-- Foot Row -->")) {
            ++m_at;
            return true;
        }
        const int row = m_rows + 1;
        const QString rowLine = QStringLiteral("  <!-- %1 Row -->").arg(row);
        if (!Is(rowLine))
            return Fail(QStringLiteral("%1 か %2").arg(Quote(rowLine), Quote(u"  <!-- Foot Row -->")));
        if (row > 32767)
            return Fail(QStringLiteral("32767 行までの表"));
        // -1 until a row or a full-width row tells; rows without cells tell 0 or less.
        const qint64 columns = m_columns.Value ? std::max<qint64>(*m_columns.Value, 0) : m_cellessRows ? 0 : -1;
        if (columns > 0 && qint64(row) * columns > PageWriter::MaxGridCells)
            return Fail(QStringLiteral("%1 個までのセル").arg(Number(PageWriter::MaxGridCells)));
        ++m_at;
        if (!Expect(u"    <tr>"))
            return false;

        const size_t first = m_cells.size();
        qint64 count = 0;
        while (Is(u"      <td ") && (columns < 0 || count < columns)) {
            if (count == 32767 || qint64(m_cells.size()) == PageWriter::MaxGridCells)
                return Fail(QStringLiteral("%1 個までのセル").arg(Number(PageWriter::MaxGridCells)));
            if (!ImageCell())
                return false;
            ++count;
        }
        if (columns >= 0 && count < columns)
            return Fail(Quote(u"      <td "));
        if (columns < 0) {
            // The first grid row tells the number of columns when no full-width row did.
            if (count > 0) {
                m_columns.Value = qint16(count);
                m_columns.Line = m_at;
            } else {
                m_cellessRows = true;
            }
        }
        if (!Expect(u"    </tr>") || !Expect(u"    <tr>"))
            return false;
        for (size_t i = first; i < m_cells.size(); ++i) {
            if (!CommentCell(m_cells[i]))
                return false;
        }
        if (!Expect(u"    </tr>"))
            return false;
        m_rows = row;
    }
}

bool Parser::ImageCell()
{
    qint16 width = 0;
    qint16 height = 0;
    if (!Expect(u"      <td ") || !NumberLine(u"          width=", &width)
        || !Same(m_width, width, m_at - 1, QStringLiteral("画像の幅"))
        || !NumberLine(u"          height=", &height)
        || !Same(m_height, height, m_at - 1, QStringLiteral("画像の高さ")) || !Expect(u"          >"))
        return false;
    Cell cell;
    cell.Line = m_at;
    if (Starts(u"        <a href=")) {
        QStringView link;
        QStringView image;
        if (!PathLine(u"        <a href=", &link))
            return false;
        const qsizetype imageLine = m_at;
        if (!PathLine(u"           ><img src=", &image))
            return false;
        if (image != link)
            return FailAt(imageLine, QStringLiteral("リンクと同じ画像 %1").arg(Quote(Shown(link))));
        qint16 shownWidth = 0;
        qint16 shownHeight = 0;
        if (!NumberLine(u"                 width=", &shownWidth))
            return false;
        if (shownWidth != width)
            return FailAt(m_at - 1, QStringLiteral("セルと同じ幅 \"%1\"").arg(width));
        if (!NumberLine(u"                 height=", &shownHeight))
            return false;
        if (shownHeight != height)
            return FailAt(m_at - 1, QStringLiteral("セルと同じ高さ \"%1\"").arg(height));
        if (!Expect(u"                 border=\"0\"") || !Expect(u"                 ></a>"))
            return false;
        if (!Path(link, cell.Line, &cell.Reference))
            return false;
        cell.Written = true;
    }
    if (!Is(u"      </td>"))
        return Fail(cell.Written ? Quote(u"      </td>")
                                 : QStringLiteral("%1 か %2").arg(Quote(u"        <a href=\"…\""), Quote(u"      </td>")));
    ++m_at;
    m_cells.push_back(std::move(cell));
    return true;
}

bool Parser::CommentCell(Cell& cell)
{
    AlignCode align = 0;
    AlignCode valign = 0;
    return Expect(u"      <td colspan=\"1\"") && Expect(u"          rowspan=\"1\"")
           && AlignLine(u"          align=", Kind::Horizontal, &align)
           && Same(m_commentAlign, align, m_at - 1, QStringLiteral("コメントの配置 (align)"))
           && AlignLine(u"          valign=", Kind::Vertical, &valign)
           && Same(m_commentVAlign, valign, m_at - 1, QStringLiteral("コメントの縦の配置 (valign)"))
           && Expect(u"          >") && TextAfter(u"        ", &cell.Comment) && Expect(u"      </td>");
}

bool Parser::LinkRow()
{
    if (!Is(u"  <!-- HyperLink Row -->"))
        return true;
    m_linkRow = true;
    ++m_at;
    qint16 colspan = 0;
    AlignCode align = 0;
    // The link row takes the alignment of the upper heading.
    if (!Expect(u"    <tr>") || !NumberLine(u"      <td colspan=", &colspan) || !TakeColspan(colspan, m_at - 1)
        || !AlignLine(u"          align=", Kind::Horizontal, &align)
        || !Same(m_upperAlign, align, m_at - 1, QStringLiteral("見出し上段の配置 (align)"))
        || !Expect(u"          >"))
        return false;
    while (m_links.size() < 3 && Starts(u"        <a href=")) {
        LinkRead link;
        link.Line = m_at;
        QStringView target;
        if (!PathLine(u"        <a href=", &target) || !Path(target, link.Line, &link.Target))
            return false;
        link.SlotLine = m_at;
        if (Starts(u"          ><img src=")) {
            QStringView image;
            if (!PathLine(u"          ><img src=", &image) || !Path(image, m_at - 1, &link.Image)
                || !Expect(u"               border=\"0\"") || !Expect(u"               ></a>"))
                return false;
        } else if (Is(PreviousText)) {
            link.Slot = LinkSlot::Previous;
            ++m_at;
        } else if (Is(HomeText)) {
            link.Slot = LinkSlot::Home;
            ++m_at;
        } else if (Is(NextText)) {
            link.Slot = LinkSlot::Next;
            ++m_at;
        } else {
            return Fail(QStringLiteral("%1 かリンクの文字 (%2 など)").arg(Quote(u"          ><img src=\"…\""), Quote(NextText)));
        }
        m_links.push_back(std::move(link));
    }
    if (m_links.empty())
        return Fail(Quote(u"        <a href=\"…\""));
    return Expect(u"      </td>") && Expect(u"    </tr>");
}

bool Parser::End()
{
    static constexpr std::array<QStringView, 7> end = {u"", u"  </table>", u"", u"</body>", u"", u"</html>", u""};
    for (const QStringView line : end) {
        if (!Expect(line))
            return false;
    }
    if (!AtEnd())
        return Fail(QStringLiteral("ページの終わり (「</html>」の後の空の行で終わります)"));
    return true;
}

// The links stand in the order previous, home, next; each one shown by its text says which it
// is. One shown as an image says nothing: of the places left to it, the page cannot tell which
// it had. Then the first placement of this order that fits is taken: one link alone is the
// home page's, two are those of the home and the next page (the first page of a series).
bool Parser::PlaceLinks(AlbumSettings* s)
{
    const int count = int(m_links.size());
    if (count == 0)
        return true;
    int next = 0;
    for (const LinkRead& link : m_links) {
        const int fixed = link.Slot == LinkSlot::Unknown ? next : int(link.Slot);
        if (fixed < next || fixed > 2)
            return FailAt(link.SlotLine, QStringLiteral("前のページ、ホームページ、次のページの順のリンク"));
        next = fixed + 1;
    }

    using Placement = std::array<int, 3>;
    static const std::vector<Placement> orders[3] = {
        {{1}, {2}, {0}},
        {{1, 2}, {0, 1}, {0, 2}},
        {{0, 1, 2}},
    };
    const Placement* chosen = nullptr;
    int fitting = 0;
    for (const Placement& placement : orders[count - 1]) {
        bool fits = true;
        for (int i = 0; i < count; ++i) {
            const LinkSlot slot = m_links[size_t(i)].Slot;
            fits = fits && (slot == LinkSlot::Unknown || int(slot) == placement[size_t(i)]);
        }
        if (fits) {
            ++fitting;
            if (!chosen)
                chosen = &placement;
        }
    }
    Q_ASSERT(chosen);  // the order was checked above

    LinkSettings* const places[3] = {&s->Previous, &s->Home, &s->Next};
    static const QString names[3] = {QStringLiteral("前のページ"), QStringLiteral("ホームページ"),
                                     QStringLiteral("次のページ")};
    QStringList guessed;
    for (int i = 0; i < count; ++i) {
        const LinkRead& link = m_links[size_t(i)];
        LinkSettings& settings = *places[(*chosen)[size_t(i)]];
        settings.Target = Absolute(link.Target);
        if (link.Slot == LinkSlot::Unknown) {
            settings.Image = Absolute(link.Image);
            guessed << names[(*chosen)[size_t(i)]];
        }
    }
    if (fitting > 1) {
        m_notes << QStringLiteral("画像で示したリンクが「前のページ」「ホームページ」「次のページ」のどれなのかは、"
                                  "ページからは分かりません。%1 のリンクとしました。")
                       .arg(guessed.join(QStringLiteral("、")));
    }
    return true;
}

// The images: one entry for each cell up to the last one that shows one (a reference or a
// comment); cells after it are the grid's empty cells. The blank rules are told by the cells.
bool Parser::Images(Album* album)
{
    AlbumSettings& s = album->Settings;
    qsizetype entries = 0;
    const Cell* firstWrittenEmpty = nullptr;
    const Cell* firstBlank = nullptr;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const Cell& cell = m_cells[i];
        if (!cell.Comment.isEmpty() || (cell.Written && !cell.Reference.isEmpty()))
            entries = qsizetype(i) + 1;
        if (cell.Written && cell.Reference.isEmpty() && !firstWrittenEmpty)
            firstWrittenEmpty = &cell;
        if (!cell.Written && !firstBlank)
            firstBlank = &cell;
    }
    bool blankEntry = false;
    bool blankTrailing = false;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        if (!m_cells[i].Written)
            (qsizetype(i) < entries ? blankEntry : blankTrailing) = true;
    }

    // A cell with empty references was not blanked, so neither rule was on; a blank cell needs
    // one of them.
    std::optional<bool> emptyCells;
    std::optional<bool> missingFiles;
    if (firstWrittenEmpty) {
        if (firstBlank) {
            const Cell* later = firstBlank->Line > firstWrittenEmpty->Line ? firstBlank : firstWrittenEmpty;
            return FailAt(later->Line, later == firstBlank
                                           ? QStringLiteral("空の参照のセル (%1 行目のように空白の規則がオフのとき)")
                                                 .arg(Number(firstWrittenEmpty->Line + 1))
                                           : QStringLiteral("空白のセル (%1 行目のように空白の規則がオンのとき)")
                                                 .arg(Number(firstBlank->Line + 1)));
        }
        emptyCells = false;
        missingFiles = false;
    } else {
        // A picture that is missing, yet written, says that missing files were not blanked.
        bool missingWritten = false;
        for (const Cell& cell : m_cells) {
            if (cell.Written && !cell.Reference.isEmpty() && Files::FileStatus(cell.Reference, m_folder) > 0) {
                missingWritten = true;
                break;
            }
        }
        if (missingWritten) {
            missingFiles = false;
            if (firstBlank)
                emptyCells = true;  // the only rule left that blanks a cell
        } else if (blankEntry) {
            // An image of the album left blank: its file was missing and missing files were
            // blanked (the other rule blanks only references that name no file at all).
            missingFiles = true;
        }
    }
    s.BlankEmptyCells = emptyCells.value_or(AlbumDefaults::BlankEmptyCells);
    s.BlankMissingFiles = missingFiles.value_or(AlbumDefaults::BlankMissingFiles);
    if (!emptyCells && !missingFiles && blankTrailing) {
        m_notes << QStringLiteral("空白のセルが「空の部分は、空白にする」と「ファイルがない場合は、空白にする」の"
                                  "どちらによるものかは、ページからは分かりません。どちらも初期値 (前者はオン、後者はオフ) にしました。");
    } else {
        if (!emptyCells)
            m_notes << QStringLiteral("「空の部分は、空白にする」はページからは分かりません。初期値 (オン) にしました。");
        if (!missingFiles)
            m_notes << QStringLiteral("「ファイルがない場合は、空白にする」はページからは分かりません。初期値 (オフ) にしました。");
    }

    album->Images.Reserve(int(entries));
    int lost = 0;
    for (qsizetype i = 0; i < entries; ++i) {
        const Cell& cell = m_cells[size_t(i)];
        QString path;
        if (cell.Written) {
            path = Absolute(cell.Reference);
        } else {
            ++lost;
            // With missing files blanked, an image with no file is blanked again; with only
            // empty cells blanked, the image had a reference naming no file: the page's folder.
            if (!s.BlankMissingFiles)
                path = m_folder;
        }
        album->Images.Append(ImageEntry{path, cell.Comment});
    }
    if (lost > 0)
        m_notes << QStringLiteral("%1 個の画像は空白のセルとして書かれていたため、ファイルが分かりません。"
                                  "コメントだけを読み込みました (画像なし)。").arg(lost);
    return true;
}

void Parser::RangeNotes(const AlbumSettings& s)
{
    using namespace AlbumDefaults;
    struct Range {
        const char16_t* Name;
        qint16 Value;
        qint16 Min;
        qint16 Max;
    };
    const Range ranges[] = {
        {u"行数", s.Rows, RowsMin, RowsMax},
        {u"列数", s.Columns, ColumnsMin, ColumnsMax},
        {u"セルの間隔 (cellspacing)", s.CellSpacing, TableMin, TableMax},
        {u"セルの余白 (cellpadding)", s.CellPadding, TableMin, TableMax},
        {u"枠の太さ (border)", s.Border, TableMin, TableMax},
        {u"画像の幅", s.ImageWidth, ImageWidthMin, ImageWidthMax},
        {u"画像の高さ", s.ImageHeight, ImageHeightMin, ImageHeightMax},
    };
    QStringList outside;
    for (const Range& range : ranges) {
        if (range.Value < range.Min || range.Value > range.Max)
            outside << QStringLiteral("%1 %2 (%3～%4)").arg(QString::fromUtf16(range.Name)).arg(range.Value).arg(range.Min).arg(range.Max);
    }
    if (!outside.isEmpty())
        m_notes << QStringLiteral("次の値は画面で設定できる範囲の外にあります。画面では範囲の端の値になり、"
                                  "そのまま作成するとページが変わります: %1。").arg(outside.join(QStringLiteral("、")));
}

ReadResult Parser::Run()
{
    ReadResult result;
    const bool read = SplitLines() && Head() && Body() && HeadingRows(&m_upper, &m_upperAlign) && Grid()
                      && HeadingRows(&m_lower, &m_lowerAlign) && LinkRow() && End();

    Album album = AlbumDefaults::StartAlbum(m_pagePath);
    AlbumSettings& s = album.Settings;
    if (read && PlaceLinks(&s))
        Images(&album);
    if (m_failed) {
        const qsizetype index = std::min<qsizetype>(m_failLine, qsizetype(m_lines.size()));
        const QString line = index < qsizetype(m_lines.size()) ? Shown(LineAt(index)) : QString();
        result.Line = int(index + 1);
        result.Problem = index < qsizetype(m_lines.size())
            ? QStringLiteral("「%1」は、このプログラムが書くページの形ではないため開けません。\n"
                             "%2 行目が合いません: 「%3」\nここには %4 が来るはずです。")
                  .arg(QDir::toNativeSeparators(m_pagePath), Number(index + 1), line, m_expected)
            : QStringLiteral("「%1」は、このプログラムが書くページの形ではないため開けません。\n"
                             "ページが %2 行目で終わっています。ここには %3 が来るはずです。")
                  .arg(QDir::toNativeSeparators(m_pagePath), Number(index + 1), m_expected);
        return result;
    }

    QStringList unshown;
    s.PageTitle = m_title;
    s.BackgroundColor = m_background;
    s.UseBackgroundImage = m_useBackgroundImage;
    s.BackgroundImage = m_backgroundImage;
    s.Border = m_border;
    s.CellSpacing = m_spacing;
    s.CellPadding = m_padding;
    s.Rows = qint16(m_rows);
    if (m_columns.Value)
        s.Columns = *m_columns.Value;
    else if (m_cellessRows)
        s.Columns = 0;
    else
        unshown << QStringLiteral("列数");

    const struct {
        Heading* Read;
        HeadingSettings* Settings;
        FontStyle* Style;
        Repeated<AlignCode>* Align;
        const char16_t* Name;
    } headings[] = {{&m_upper, &s.Upper, &album.Styles[0], &m_upperAlign, u"見出し上段"},
                    {&m_lower, &s.Lower, &album.Styles[1], &m_lowerAlign, u"見出し下段"}};
    for (const auto& h : headings) {
        const QString name = QString::fromUtf16(h.Name);
        h.Settings->WriteText = h.Read->Text;
        if (h.Read->Text) {
            h.Settings->Text = h.Read->TextValue;
            *h.Style = h.Read->Style;
        } else {
            unshown << name + QStringLiteral("の文章と文字の形");
        }
        if (h.Align->Value)
            h.Settings->Align = *h.Align->Value;
        else
            unshown << name + QStringLiteral("の配置");
        if (h.Read->Illustration) {
            h.Settings->Illustration = h.Read->IllustrationPath;
            h.Settings->Placement = h.Read->IllustrationFirst ? IllustrationPlacement::Above : IllustrationPlacement::Below;
            if (!h.Read->Text)
                m_notes << QStringLiteral("%1は画像の行だけなので、画像が見出しの上か下かは分かりません。"
                                          "「見出しの上」にしました。").arg(name);
        }
    }

    if (m_width.Value) {
        s.ImageWidth = *m_width.Value;
        s.ImageHeight = *m_height.Value;
    } else {
        unshown << QStringLiteral("画像の大きさ");
    }
    if (m_commentAlign.Value) {
        s.CommentAlign = *m_commentAlign.Value;
        s.CommentVAlign = *m_commentVAlign.Value;
    } else {
        unshown << QStringLiteral("コメントの配置");
    }
    if (!unshown.isEmpty())
        m_notes.prepend(QStringLiteral("ページにない次の設定は初期値にしました: %1。").arg(unshown.join(QStringLiteral("、"))));
    if (m_hadBreak)
        m_notes << QStringLiteral("文章の <br> は改行として読みました (入力された <br> と改行は、ページでは区別できません)。");
    RangeNotes(s);

    result.Ok = true;
    result.Value = std::move(album);
    result.Notes = m_notes;
    return result;
}

// The page's text. Line feeds end the pieces that are decoded one at a time: a line feed is
// never a byte of a two-byte character, so each piece decodes as it would within the whole.
bool Decode(const QByteArray& content, QString* text, qsizetype* badLine)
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

QString AbsolutePagePath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

}  // namespace

QString ReadResult::NotesMessage() const
{
    if (Notes.isEmpty())
        return QString();
    return QStringLiteral("ページを開きました。ページから分からなかったことがあります:\n\n・%1")
        .arg(Notes.join(QStringLiteral("\n・")));
}

ReadResult Parse(const QByteArray& content, const QString& pagePath)
{
    const QString page = AbsolutePagePath(pagePath);
    ReadResult result;
    if (content.size() > MaxPageBytes) {
        result.Problem = QStringLiteral("「%1」は大きすぎるため開けません (%2 バイト、最大 %3 バイト)。")
                             .arg(QDir::toNativeSeparators(page), Number(content.size()), Number(MaxPageBytes));
        return result;
    }
    QString text;
    qsizetype badLine = 0;
    if (!Decode(content, &text, &badLine)) {
        result.Line = int(badLine + 1);
        result.Problem = QStringLiteral("「%1」は、このプログラムが書くページの形ではないため開けません。\n"
                                        "%2 行目に、コードページ 932 (Shift_JIS) の文字ではないバイトがあります。")
                             .arg(QDir::toNativeSeparators(page), Number(badLine + 1));
        return result;
    }
    return Parser(text, page).Run();
}

ReadResult Read(const QString& path)
{
    ReadResult result;
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (QFileInfo(path).isDir()) {
        result.Problem = QStringLiteral("「%1」はフォルダなので、ページとして開けません。").arg(shown);
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.Problem = QStringLiteral("ページ「%1」を開けません: %2").arg(shown, file.errorString());
        return result;
    }
    if (file.size() > MaxPageBytes) {
        result.Problem = QStringLiteral("「%1」は大きすぎるため開けません (%2 バイト、最大 %3 バイト)。")
                             .arg(shown, Number(file.size()), Number(MaxPageBytes));
        return result;
    }
    // Read up to one byte past the limit: a file that grew after the check is refused too.
    const QByteArray content = file.read(MaxPageBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        result.Problem = QStringLiteral("ページ「%1」を読めません: %2").arg(shown, file.errorString());
        return result;
    }
    return Parse(content, path);
}

bool IsPage(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1StringView("htm") || suffix == QLatin1StringView("html"))
        return true;
    if (suffix == QLatin1StringView(AlbumFile::Extension))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;  // the album file's reader says what is wrong
    QByteArray head = file.read(256);
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    const QByteArray trimmed = head.trimmed();
    return !trimmed.startsWith('{');
}

}  // namespace PageReader
