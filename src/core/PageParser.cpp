#include "core/PageParser.h"

#include "core/AlbumFile.h"
#include "core/PageFormat.h"
#include "core/PageLines.h"
#include "core/PageSet.h"
#include "core/PageWriter.h"
#include "core/PathHelpers.h"
#include "core/TextEncoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <bitset>
#include <limits>

namespace PageParser {

using PageReader::MaxPageBytes;
using PageReader::ReadResult;

namespace {

// The most lines a page may have. The writer's largest grid (32,768 cells, or 32,767 rows
// without cells) takes fewer than 900,000; paths with line breaks of their own take more.
constexpr qsizetype MaxPageLines = 2'000'000;

// How much of a line that does not fit the message shows.
constexpr qsizetype ShownLineLength = 60;

// "&#" at or after from; -1 when there is none.
qsizetype FindReference(QStringView text, qsizetype from)
{
    for (qsizetype at = text.indexOf(u'&', from); at >= 0; at = text.indexOf(u'&', at + 1)) {
        if (at + 1 < text.size() && text[at + 1] == u'#')
            return at;
    }
    return -1;
}

bool HasBreak(QStringView text)
{
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        if (text.mid(at).startsWith(QLatin1StringView("<br>")))
            return true;
    }
    return false;
}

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

// "#rrggbb" (without its quotation marks) as a colour.
bool ParseColor(QStringView text, Rgb* color)
{
    if (text.size() != 7 || text[0] != u'#')
        return false;
    quint8 channels[3] = {};
    for (int i = 0; i < 3; ++i) {
        const int high = HexDigit(text[1 + 2 * i]);
        const int low = HexDigit(text[2 + 2 * i]);
        if (high < 0 || low < 0)
            return false;
        channels[i] = quint8(high << 4 | low);
    }
    *color = Rgb{channels[0], channels[1], channels[2]};
    return true;
}

// Whether the encoder writes character c as its numeric reference ("&#" and its decimal
// number), asked of the encoder itself.
bool EncodedAsReference(char32_t c)
{
    const QString character = c < 0x10000 ? QString(QChar(char16_t(c))) : QString::fromUcs4(&c, 1);
    const QByteArray bytes = TextEncoding::ToCodePage932(character);
    return bytes == "&#" + QByteArray::number(quint32(c)) + ';';
}

// The characters of the Basic Multilingual Plane that the encoder writes as references, asked
// once for all of them at the same time: each followed by a line feed, which is itself.
class ReferenceTable {
public:
    ReferenceTable()
    {
        QString all;
        all.reserve(2 * 0x10000);
        for (char32_t c = 0; c < 0x10000; ++c) {
            all += QChar(char16_t(c));
            all += u'\n';
        }
        const QByteArray encoded = TextEncoding::ToCodePage932(all);
        const QList<QByteArray> pieces = encoded.split('\n');
        // U+000A itself gives one piece more; any other count means another encoder.
        if (pieces.size() != 0x10000 + 2) {
            for (char32_t c = 0; c < 0x10000; ++c)
                m_reference[c] = EncodedAsReference(c);
            return;
        }
        size_t at = 0;
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (c == u'\n') {
                at += 2;
                continue;
            }
            m_reference[c] = pieces[qsizetype(at++)] == "&#" + QByteArray::number(quint32(c)) + ';';
        }
    }
    bool Reference(char32_t c) const { return m_reference[c]; }

private:
    std::bitset<0x10000> m_reference;
};

// Whether the encoder writes character c as its numeric reference: then "&#c;" in the page
// stands for c. Any other reference (one for a character the code page holds, one with
// leading zeros) is text that was typed as it stands, and stays so.
bool WrittenAsReference(char32_t c)
{
    if (c < 0x10000) {
        static const ReferenceTable table;
        return table.Reference(c);
    }
    return EncodedAsReference(c);
}

// The numeric character references of text turned back into their characters. A reference to
// a low surrogate right after a high one that was a reference itself stays as it is: the two
// would make one character, which the page would hold as one reference.
QString DecodeReferences(QStringView text)
{
    qsizetype amp = FindReference(text, 0);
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
                             && WrittenAsReference(value);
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
        amp = FindReference(text, from);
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
    if (!HasBreak(text))
        return text;
    *hadBreak = true;
    text.replace(QLatin1StringView("<br>"), QLatin1StringView("\r\n"));
    if (text.endsWith(QLatin1StringView("\r\n")))
        text += QLatin1StringView("\r\n");
    return text;
}

// The writer's words of the alignments, each at its value, and how a message names them.
struct AlignWords {
    std::array<QStringView, 3> Words;
    const char* Named;
};

constexpr AlignWords WordsOf(HorizontalAlign)
{
    return {{u"center", u"left", u"right"}, QT_TRANSLATE_NOOP("PageParser", "\"center\"、\"left\" か \"right\"")};
}

constexpr AlignWords WordsOf(VerticalAlign)
{
    return {{u"middle", u"top", u"bottom"}, QT_TRANSLATE_NOOP("PageParser", "\"middle\"、\"top\" か \"bottom\"")};
}

// An alignment from its word; any other word gives none.
template <typename Align>
bool ParseAlign(QStringView word, Align* align)
{
    const AlignWords words = WordsOf(Align());
    for (size_t i = 0; i < words.Words.size(); ++i) {
        if (word == words.Words[i]) {
            *align = Align(i);
            return true;
        }
    }
    return false;
}

constexpr QStringView PreviousText = u"          >前のページ</a>";
constexpr QStringView HomeText = u"          >ホームページ</a>";
constexpr QStringView NextText = u"          >次のページ</a>";

class Parser : public PageLines {
public:
    // The page at pagePath, number number of the pages whose first is firstPage (the page
    // itself for a page on its own): the writer's names of the pages before and after it tell
    // which links lead there.
    Parser(const QString& text, const QString& pagePath, const QString& firstPage, int number)
        : PageLines(text), m_pagePath(pagePath), m_folder(Paths::DirectoryOf(pagePath)),
          m_firstPage(firstPage), m_number(number)
    {
    }

    // False when the page does not fit; Problem() then says where.
    bool Run();
    PageRead& Read() { return m_read; }
    QString Problem() const;

private:
    bool Expect(QStringView line);
    bool Quoted(QStringView prefix, QStringView* value);
    bool NumberLine(QStringView prefix, qint16* value);
    bool ColorLine(QStringView prefix, Rgb* color);
    template <typename Align>
    bool AlignLine(QStringView prefix, Align* align);
    bool PathLine(QStringView prefix, QStringView* raw);
    bool TextAfter(QStringView prefix, QString* text);

    // Values ----------------------------------------------------------------------------------
    bool Path(QStringView raw, qsizetype line, QString* path);
    bool Text(QStringView raw, qsizetype line, QString* text);
    QString Absolute(const QString& reference) const;
    bool IsThumbnail(const QString& path) const;
    bool IsWebCopy(const QString& path) const;
    QString ReferenceOf(const QString& path) const { return PageWriter::ReferenceOf(path, m_folder); }
    // what: the setting's name, translated only for the message of a page that differs.
    template <typename T>
    bool Same(Repeated<T>& repeated, T value, qsizetype line, const char* what);
    bool TakeColspan(qint16 colspan, qsizetype line);

    // The parts of the page ------------------------------------------------------------------
    bool Head();
    bool Body();
    bool HeadingRows(Heading* heading, Repeated<HorizontalAlign>* align);
    bool TextRow(Heading* heading, std::optional<Rgb> back);
    bool IllustrationRow(Heading* heading);
    bool Grid();
    bool ImageCell();
    bool CommentCell(Cell& cell);
    bool OriginalLink(const Cell& cell);
    bool LinkRow();
    bool End();

    bool BlankCellsAgree();
    bool PlaceLinks();

    const QString m_pagePath;
    const QString m_folder;


    const QString m_firstPage;
    const int m_number;
    PageRead m_read;
    QHash<QString, std::optional<QSize>> m_shownSizes;  // the size each photo's pictures were shown at
};

bool Parser::Expect(QStringView line)
{
    if (!Is(line))
        return Fail(line.isEmpty() ? QCoreApplication::translate("PageParser", "空の行") : Quote(line));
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
        return FailAt(m_at - 1, Quote(prefix.toString() + QCoreApplication::translate("PageParser", "\"数\"")) + QCoreApplication::translate("PageParser", " (-32768 から 32767)"));
    return true;
}

bool Parser::ColorLine(QStringView prefix, Rgb* color)
{
    QStringView text;
    if (!Quoted(prefix, &text))
        return false;
    if (!ParseColor(text, color))
        return FailAt(m_at - 1, Quote(prefix.toString() + QStringLiteral("\"#rrggbb\"")));
    return true;
}

template <typename Align>
bool Parser::AlignLine(QStringView prefix, Align* align)
{
    QStringView text;
    if (!Quoted(prefix, &text))
        return false;
    if (!ParseAlign(text, align)) {
        return FailAt(m_at - 1, Quote(prefix.toString() + QStringLiteral("…")) + QCoreApplication::translate("PageParser", " に ")
                                    + QCoreApplication::translate("PageParser", WordsOf(Align()).Named));
    }
    return true;
}

// prefix, then a path in quotation marks that ends its line. The writer escapes the quotation
// marks of paths, so the first one after the opening one closes it, even when the path holds
// line breaks of its own.
bool Parser::PathLine(QStringView prefix, QStringView* raw)
{
    // Made for the message of a page that does not fit only.
    const auto expected = [prefix] { return Quote(prefix.toString() + QStringLiteral("\"…\"")); };
    if (!Starts(prefix) || Current().size() <= prefix.size() || Current()[prefix.size()] != u'"')
        return Fail(expected());
    const qsizetype open = m_lines[size_t(m_at)].Start + prefix.size() + 1;
    // A path is at most MaxPathLength characters; its escapes take three for one.
    const qsizetype limit = std::min<qsizetype>(m_text.size(), open + 3 * qsizetype(AlbumFile::MaxPathLength) + 1);
    const qsizetype close = QStringView(m_text).first(limit).indexOf(u'"', open);
    if (close < 0) {
        if (limit < m_text.size())
            return Fail(QCoreApplication::translate("PageParser", "%1 文字までのパス").arg(Number(AlbumFile::MaxPathLength)));
        return Fail(expected());
    }
    // The line that holds the closing mark must end with it.
    while (m_lines[size_t(m_at)].Start + m_lines[size_t(m_at)].Length <= close)
        ++m_at;
    if (close != m_lines[size_t(m_at)].Start + m_lines[size_t(m_at)].Length - 1)
        return Fail(QCoreApplication::translate("PageParser", "パスを閉じる「\"」で終わる行"));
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
    // A web address stands as typed; only a file's reference carries the writer's escapes.
    QString reference = DecodeReferences(raw);
    if (!Paths::IsWebAddress(reference))
        reference = UnescapePath(reference);
    if (reference.size() > AlbumFile::MaxPathLength)
        return FailAt(line, QCoreApplication::translate("PageParser", "%1 文字までのパス").arg(Number(AlbumFile::MaxPathLength)));
    if (reference.contains(QChar(u'\0')))
        return FailAt(line, QCoreApplication::translate("PageParser", "NUL 文字のないパス"));
    *path = reference;
    return true;
}

bool Parser::Text(QStringView raw, qsizetype line, QString* text)
{
    if (raw.size() > 4 * qsizetype(AlbumFile::MaxTextLength))
        return FailAt(line, QCoreApplication::translate("PageParser", "%1 文字までの文章").arg(Number(AlbumFile::MaxTextLength)));
    *text = FromPageText(DecodeReferences(raw), &m_read.HadBreak);
    if (text->size() > AlbumFile::MaxTextLength)
        return FailAt(line, QCoreApplication::translate("PageParser", "%1 文字までの文章").arg(Number(AlbumFile::MaxTextLength)));
    return true;
}

// A relative reference of names between single separators, none of them "." or "..".
bool IsPlainReference(QStringView reference)
{
    qsizetype start = 0;
    for (;;) {
        qsizetype end = reference.indexOf(u'/', start);
        if (end < 0)
            end = reference.size();
        const QStringView name = reference.mid(start, end - start);
        if (name.isEmpty() || name == u"." || name == u"..")
            return false;
        if (end == reference.size())
            return true;
        start = end + 1;
    }
}

// Whether path lies in a thumbnail folder beside the page: the first page's (which is named
// after that page and holds the pictures of every page that follows it).
bool Parser::IsThumbnail(const QString& path) const
{
    const QString folder = Paths::DirectoryOf(path);
    const QString beside = Paths::DirectoryOf(folder.chopped(1));
    return beside == m_folder && folder.chopped(1).endsWith(Paths::ThumbnailFolderSuffix)
           && folder.size() > m_folder.size() + Paths::ThumbnailFolderSuffix.size() + 1;
}

// Whether path lies in a web copy folder beside the page, named as the thumbnail folders are.
bool Parser::IsWebCopy(const QString& path) const
{
    const QString folder = Paths::DirectoryOf(path);
    const QString beside = Paths::DirectoryOf(folder.chopped(1));
    return beside == m_folder && folder.chopped(1).endsWith(Paths::WebCopyFolderSuffix)
           && folder.size() > m_folder.size() + Paths::WebCopyFolderSuffix.size() + 1;
}

// The path that the page's reference names, absolute. Of the paths whose reference is this
// one, the plain one is taken (".." and "." resolved) when there is such; otherwise the page's
// folder followed by the reference as it stands, which always gives the reference back.
QString AbsoluteIn(const QString& reference, const QString& folder)
{
    const QString joined = folder + reference;
    if (NativePathStyle == PathStyle::Posix && IsPlainReference(reference))
        return joined;
    const QString clean = QDir::toNativeSeparators(
        QDir::cleanPath(QDir::isAbsolutePath(reference) ? reference : joined));
    if (PageWriter::ReferenceOf(clean, folder) == reference)
        return clean;
    return joined;
}

QString Parser::Absolute(const QString& reference) const
{
    return AbsoluteIn(reference, m_folder);
}

template <typename T>
bool Parser::Same(Repeated<T>& repeated, T value, qsizetype line, const char* what)
{
    if (!repeated.Value) {
        repeated.Value = value;
        repeated.Line = line;
        return true;
    }
    if (*repeated.Value == value)
        return true;
    return FailAt(line, QCoreApplication::translate("PageParser", "%1行目と同じ%2")
                            .arg(Number(repeated.Line + 1), QCoreApplication::translate("PageParser", what)));
}

bool Parser::TakeColspan(qint16 colspan, qsizetype line)
{
    // Rows without cells were written for a number of columns of 0 or less.
    if (m_read.CellessRows && !m_read.Columns.Value) {
        if (colspan > 0)
            return FailAt(line, QCoreApplication::translate("PageParser", "0 以下の colspan (表の行にセルがありません)"));
        m_read.Columns.Value = colspan;
        m_read.Columns.Line = line;
        return true;
    }
    return Same(m_read.Columns, colspan, line, QT_TRANSLATE_NOOP("PageParser", "列数 (colspan)"));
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
    if (!TextAfter(u"    ", &m_read.Title))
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
    if (!ColorLine(u"<body bgcolor=", &m_read.Background))
        return false;
    if (Starts(u"      background=")) {
        QStringView raw;
        if (!PathLine(u"      background=", &raw) || !Path(raw, m_at - 1, &m_read.BackgroundImage))
            return false;
        m_read.UseBackgroundImage = true;  // written as it was picked, not as a reference
    }
    return Expect(u"      >") && Expect(u"") && Expect(u"  <table align=\"center\"")
           && NumberLine(u"         border=", &m_read.Border) && NumberLine(u"         cellspacing=", &m_read.Spacing)
           && NumberLine(u"         cellpadding=", &m_read.Padding) && Expect(u"         >")
           && Expect(u"  <!-- Head Row -->");
}

// A heading's rows: none, its text row, its illustration row, or both in either order. Both
// rows carry the heading's alignment.
bool Parser::HeadingRows(Heading* heading, Repeated<HorizontalAlign>* align)
{
    while (heading->Rows < 2 && Is(u"    <tr>")) {
        ++m_at;
        qint16 colspan = 0;
        if (!NumberLine(u"      <td colspan=", &colspan) || !TakeColspan(colspan, m_at - 1))
            return false;
        HorizontalAlign across = HorizontalAlign::Centre;
        if (!AlignLine(u"          align=", &across)
            || !Same(*align, across, m_at - 1, QT_TRANSLATE_NOOP("PageParser", "見出しの配置 (align)")))
            return false;
        heading->Align = across;

        // Only a text row has a background colour; the line after "          >" tells the two
        // apart. A heading has one row of each kind at most.
        std::optional<Rgb> back;
        if (Starts(u"          bgcolor =")) {
            if (heading->Text)
                return Expect(u"          >");
            Rgb color;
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
            return Fail(QCoreApplication::translate("PageParser", "%1 か %2").arg(Quote(u"        <font "), Quote(u"        <img src=\"…\"")));
        if (!(text ? TextRow(heading, back) : IllustrationRow(heading)))
            return false;
        ++heading->Rows;
    }
    return true;
}

bool Parser::TextRow(Heading* heading, std::optional<Rgb> back)
{
    FontStyle& style = heading->Style;
    if (back) {
        style.UseBackColor = true;
        style.BackColor = *back;
    }
    if (!Expect(u"        <font "))
        return false;
    if (Starts(u"              color=")) {
        if (!ColorLine(u"              color=", &style.TextColor))
            return false;
        style.UseTextColor = true;
    }
    if (Starts(u"              face=")) {
        // A font name is written as it stands: it may hold quotation marks of its own.
        QStringView raw;
        if (!Quoted(u"              face=", &raw))
            return false;
        if (raw.isEmpty())
            return FailAt(m_at - 1, QCoreApplication::translate("PageParser", "フォント名"));
        if (raw.size() > 4 * qsizetype(AlbumFile::MaxTextLength))
            return FailAt(m_at - 1, QCoreApplication::translate("PageParser", "%1 文字までのフォント名").arg(Number(AlbumFile::MaxTextLength)));
        style.FontName = DecodeReferences(raw);
        if (style.FontName.size() > AlbumFile::MaxTextLength)
            return FailAt(m_at - 1, QCoreApplication::translate("PageParser", "%1 文字までのフォント名").arg(Number(AlbumFile::MaxTextLength)));
    }
    if (Starts(u"              size=")) {
        if (!NumberLine(u"              size=", &style.Size))
            return false;
        if (style.Size == 0)
            return FailAt(m_at - 1, QCoreApplication::translate("PageParser", "0 ではない大きさ (0 は書かれません)"));
    }
    if (!Expect(u"              >"))
        return false;
    // "          <b>" is the bold tag unless it is the text itself, which "        </font>"
    // then follows.
    if (Is(u"          <b>") && m_at + 1 < qsizetype(m_lines.size()) && LineAt(m_at + 1) != u"        </font>") {
        style.Bold = true;
        ++m_at;
    }
    if (!TextAfter(u"          ", &heading->TextValue))
        return false;
    if (style.Bold && !Expect(u"          </b>"))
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
        const int row = m_read.Rows + 1;
        const QString rowLine = QStringLiteral("  <!-- %1 Row -->").arg(row);
        if (!Is(rowLine))
            return Fail(QCoreApplication::translate("PageParser", "%1 か %2").arg(Quote(rowLine), Quote(u"  <!-- Foot Row -->")));
        // The album holds its rows in 16 bits.
        if (row > std::numeric_limits<qint16>::max())
            return Fail(QCoreApplication::translate("PageParser", "32767 行までの表"));
        // -1 until a row or a full-width row tells; rows without cells tell 0 or less.
        const qint64 columns = m_read.Columns.Value ? std::max<qint64>(*m_read.Columns.Value, 0) : m_read.CellessRows ? 0 : -1;
        if (columns > 0 && qint64(row) * columns > PageWriter::MaxGridCells)
            return Fail(QCoreApplication::translate("PageParser", "%1 個までのセル").arg(Number(PageWriter::MaxGridCells)));
        ++m_at;
        if (!Expect(u"    <tr>"))
            return false;

        const size_t first = m_read.Cells.size();
        qint64 count = 0;
        while (Is(u"      <td ") && (columns < 0 || count < columns)) {
            if (count == 32767 || qint64(m_read.Cells.size()) == PageWriter::MaxGridCells)
                return Fail(QCoreApplication::translate("PageParser", "%1 個までのセル").arg(Number(PageWriter::MaxGridCells)));
            if (!ImageCell())
                return false;
            ++count;
        }
        if (columns >= 0 && count < columns)
            return Fail(Quote(u"      <td "));
        if (columns < 0) {
            // The first grid row tells the number of columns when no full-width row did.
            if (count > 0) {
                m_read.Columns.Value = qint16(count);
                m_read.Columns.Line = m_at;
            } else {
                m_read.CellessRows = true;
            }
        }
        if (!Expect(u"    </tr>") || !Expect(u"    <tr>"))
            return false;
        for (size_t i = first; i < m_read.Cells.size(); ++i) {
            if (!CommentCell(m_read.Cells[i]))
                return false;
        }
        if (!Expect(u"    </tr>"))
            return false;
        m_read.Rows = qint16(row);
    }
}

bool Parser::ImageCell()
{
    qint16 width = 0;
    qint16 height = 0;
    if (!Expect(u"      <td ") || !NumberLine(u"          width=", &width)
        || !Same(m_read.Width, width, m_at - 1, QT_TRANSLATE_NOOP("PageParser", "画像の幅"))
        || !NumberLine(u"          height=", &height)
        || !Same(m_read.Height, height, m_at - 1, QT_TRANSLATE_NOOP("PageParser", "画像の高さ")) || !Expect(u"          >"))
        return false;
    Cell cell;
    cell.Line = m_at;
    if (Starts(u"        <a href=")) {
        QStringView link;
        QStringView image;
        if (!PathLine(u"        <a href=", &link))
            return false;
        // A cell that links its photo's web copy says what the copies are and names the photo.
        QStringView photo;
        qsizetype photoLine = 0;
        if (Starts(u"           data-web-copy=")) {
            const QStringView value = Current().mid(QStringView(u"           data-web-copy=").size());
            qint16 longSide = 0;
            bool keep = false;
            if (value.size() < 2 || !value.startsWith(u'"') || !value.endsWith(u'"')
                || !PageFormat::ReadWebCopyValue(value.mid(1).chopped(1), &longSide, &keep))
                return Fail(Quote(u"           data-web-copy=\"…\""));
            if (!Same(m_read.WebCopyLongSide, longSide, m_at, QT_TRANSLATE_NOOP("PageParser", "公開用の写真の長辺"))
                || !Same(m_read.KeepShootingInfo, keep, m_at, QT_TRANSLATE_NOOP("PageParser", "撮影情報を残すかどうか")))
                return false;
            ++m_at;
            photoLine = m_at;
            if (!PathLine(u"           data-photo=", &photo))
                return false;
        }
        const qsizetype imageLine = m_at;
        if (!PathLine(u"           ><img src=", &image))
            return false;
        QString thumbnail;
        if (image != link) {
            // The one picture a cell shows in place of its image: a smaller one, made for the
            // page, in the thumbnail folder beside it.
            QString shown;
            if (!Path(image, imageLine, &shown))
                return false;
            thumbnail = Absolute(shown);
            if (!IsThumbnail(thumbnail))
                return FailAt(imageLine, QCoreApplication::translate("PageParser", "リンクと同じ画像 %1").arg(Quote(Shown(link))));
            m_read.Thumbnails = true;
        }
        // A picture shown in its own shape is fitted inside the cell: as wide as the cell and
        // no higher, or as high and no wider (the classic page keeping the photos' aspect).
        qint16 shownWidth = 0;
        qint16 shownHeight = 0;
        if (!NumberLine(u"                 width=", &shownWidth))
            return false;
        const qsizetype widthLine = m_at - 1;
        if (shownWidth != width && (shownWidth < 1 || shownWidth > width))
            return FailAt(widthLine, QCoreApplication::translate("PageParser", "セルと同じ幅 \"%1\" (写真の縦横比を保つときはそれ以下)").arg(width));
        if (!NumberLine(u"                 height=", &shownHeight))
            return false;
        if (shownHeight != height && (shownHeight < 1 || shownHeight > height || shownWidth != width))
            return FailAt(m_at - 1, QCoreApplication::translate("PageParser", "セルと同じ高さ \"%1\"").arg(height));
        if (!Expect(u"                 border=\"0\"") || !Expect(u"                 ></a>"))
            return false;
        QString copy;
        if (!photo.isNull()) {
            if (!Path(link, cell.Line, &copy))
                return false;
            copy = Absolute(copy);
            if (!IsWebCopy(copy))
                return FailAt(cell.Line, QCoreApplication::translate("PageParser", "公開用の写真のフォルダーにある写真へのリンク"));
            if (!Path(photo, photoLine, &cell.Reference))
                return false;
            cell.WebCopy = true;
            m_read.WebCopies = true;
        } else if (!Path(link, cell.Line, &cell.Reference)) {
            return false;
        }
        cell.Path = Absolute(cell.Reference);
        cell.Written = true;
        if (!copy.isEmpty()) {
            // A photo has one copy, wherever it stands.
            if (const auto known = m_read.Views.WebCopies.constFind(cell.Path);
                known != m_read.Views.WebCopies.constEnd() && *known != copy)
                return FailAt(cell.Line, QCoreApplication::translate("PageParser", "同じ画像の前のセルと同じ公開用の写真"));
            m_read.Views.WebCopies.insert(cell.Path, copy);
        }
        if (!thumbnail.isEmpty())
            m_read.Views.Thumbnails.insert(cell.Path, thumbnail);
        const QSize shown(shownWidth, shownHeight);
        // A cell without an image has no shape to keep: it is written at the cell's size.
        if (shown != QSize(width, height) && cell.Reference.isEmpty())
            return FailAt(widthLine, QCoreApplication::translate("PageParser", "画像のないセルと同じ大きさ (%1 × %2)").arg(width).arg(height));
        // The same photo is shown in the same shape wherever it stands (one look into the sizes
        // of the photos before, which holds none yet for a photo not shown before).
        std::optional<QSize>& known = m_shownSizes[cell.Path];
        if (known && *known != shown)
            return FailAt(widthLine, QCoreApplication::translate("PageParser", "同じ画像の前のセルと同じ大きさ (%1 × %2)").arg(known->width()).arg(known->height()));
        known = shown;
        if (shown != QSize(width, height)) {
            m_read.Views.Shapes.insert(cell.Path, shown);
            m_read.KeepAspect = true;
        }
    }
    if (!Is(u"      </td>"))
        return Fail(cell.Written ? Quote(u"      </td>")
                                 : QCoreApplication::translate("PageParser", "%1 か %2").arg(Quote(u"        <a href=\"…\""), Quote(u"      </td>")));
    ++m_at;
    m_read.Cells.push_back(std::move(cell));
    return true;
}

bool Parser::CommentCell(Cell& cell)
{
    HorizontalAlign align = HorizontalAlign::Centre;
    VerticalAlign valign = VerticalAlign::Middle;
    return Expect(u"      <td colspan=\"1\"") && Expect(u"          rowspan=\"1\"")
           && AlignLine(u"          align=", &align)
           && Same(m_read.CommentAlign, align, m_at - 1, QT_TRANSLATE_NOOP("PageParser", "コメントの配置 (align)"))
           && AlignLine(u"          valign=", &valign)
           && Same(m_read.CommentVAlign, valign, m_at - 1, QT_TRANSLATE_NOOP("PageParser", "コメントの縦の配置 (valign)"))
           && Expect(u"          >") && TextAfter(u"        ", &cell.Comment) && OriginalLink(cell)
           && Expect(u"      </td>");
}

// Under the comment of a cell that links its photo's web copy: the link to the photo itself,
// or none; every such cell of the page alike. No other cell has one.
bool Parser::OriginalLink(const Cell& cell)
{
    const bool linked = Starts(u"        <br><a href=");
    if (linked) {
        const qsizetype line = m_at;
        QStringView raw;
        QString reference;
        if (!cell.WebCopy)
            return Fail(Quote(u"      </td>"));
        if (!PathLine(u"        <br><a href=", &raw) || !Path(raw, line, &reference))
            return false;
        if (reference != cell.Reference)
            return FailAt(line, QCoreApplication::translate("PageParser", "セルの写真 %1 へのリンク").arg(Quote(cell.Reference)));
        if (!Expect(QStringLiteral("          >%1</a>").arg(PageFormat::OriginalLinkText)))
            return false;
    }
    if (cell.WebCopy)
        return Same(m_read.LinkOriginals, linked, m_at - 1, QT_TRANSLATE_NOOP("PageParser", "元の写真へのリンク"));
    return true;
}

bool Parser::LinkRow()
{
    if (!Is(u"  <!-- HyperLink Row -->"))
        return true;
    m_read.LinkRow = true;
    ++m_at;
    qint16 colspan = 0;
    HorizontalAlign align = HorizontalAlign::Centre;
    // The link row takes the alignment of the upper heading.
    if (!Expect(u"    <tr>") || !NumberLine(u"      <td colspan=", &colspan) || !TakeColspan(colspan, m_at - 1)
        || !AlignLine(u"          align=", &align)
        || !Same(m_read.UpperAlign, align, m_at - 1, QT_TRANSLATE_NOOP("PageParser", "見出し上段の配置 (align)"))
        || !Expect(u"          >"))
        return false;
    while (m_read.Links.size() < 3 && Starts(u"        <a href=")) {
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
            return Fail(QCoreApplication::translate("PageParser", "%1 かリンクの文字 (%2 など)").arg(Quote(u"          ><img src=\"…\""), Quote(NextText)));
        }
        m_read.Links.push_back(std::move(link));
    }
    if (m_read.Links.empty())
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
        return Fail(QCoreApplication::translate("PageParser", "ページの終わり (「</html>」の後の空の行で終わります)"));
    return true;
}

// The links stand in the order previous, home, next; each one shown by its text says which it
// is, and so does one that leads to the writer's name of the page before or after this one.
// Any other one shown as an image says nothing: of the places left to it, the page cannot tell
// which it had. Then the first placement of this order that fits is taken: one link alone is
// the home page's, two are those of the home and the next page (the first page of a series).
bool Parser::PlaceLinks()
{
    std::vector<LinkRead>& links = m_read.Links;
    const int count = int(links.size());
    if (count == 0) {
        m_read.Fitting.push_back(Placement{});
        return true;
    }
    for (LinkRead& link : links) {
        if (!Paths::IsWebAddress(link.Target))
            link.Target = Absolute(link.Target);
        if (link.Slot == LinkSlot::Unknown)
            link.Image = Absolute(link.Image);
    }
    const QString before = m_number > 1 ? PageSet::PagePath(m_firstPage, m_number - 1) : QString();
    const QString after = PageSet::PagePath(m_firstPage, m_number + 1);
    const auto slotOf = [&](const LinkRead& link, bool byName) {
        if (link.Slot != LinkSlot::Unknown || !byName)
            return link.Slot;
        if (!before.isEmpty() && link.Target == before)
            return LinkSlot::Previous;
        return link.Target == after ? LinkSlot::Next : LinkSlot::Unknown;
    };
    // The names are a hint only: when they would break the order, the texts alone decide.
    const auto inOrder = [&](bool byName, qsizetype* wrong) {
        int next = 0;
        for (const LinkRead& link : links) {
            const LinkSlot slot = slotOf(link, byName);
            const int fixed = slot == LinkSlot::Unknown ? next : int(slot);
            if (fixed < next || fixed > 2) {
                *wrong = link.SlotLine;
                return false;
            }
            next = fixed + 1;
        }
        return true;
    };
    qsizetype wrong = 0;
    bool byName = true;
    if (!inOrder(true, &wrong)) {
        byName = false;
        if (!inOrder(false, &wrong))
            return FailAt(wrong, QCoreApplication::translate("PageParser", "前のページ、ホームページ、次のページの順のリンク"));
    }

    static const std::vector<Placement> orders[3] = {
        {{1}, {2}, {0}},
        {{1, 2}, {0, 1}, {0, 2}},
        {{0, 1, 2}},
    };
    for (const LinkRead& link : links)
        m_read.Slots.push_back(slotOf(link, byName));
    for (const Placement& placement : orders[count - 1]) {
        bool fits = true;
        for (int i = 0; i < count; ++i) {
            const LinkSlot slot = m_read.Slots[size_t(i)];
            fits = fits && (slot == LinkSlot::Unknown || int(slot) == placement[size_t(i)]);
        }
        if (fits)
            m_read.Fitting.push_back(placement);
    }
    Q_ASSERT(!m_read.Fitting.empty());  // the order was checked above
    ApplyPlacement(m_read, m_read.Fitting.front(), m_read.Fitting.size() > 1);
    return true;
}

bool Parser::Run()
{
    return SplitLines(MaxPageLines) && Head() && Body() && HeadingRows(&m_read.Upper, &m_read.UpperAlign) && Grid()
           && HeadingRows(&m_read.Lower, &m_read.LowerAlign) && LinkRow() && End() && BlankCellsAgree()
           && PlaceLinks();
}

// A cell with empty references was written with both blank rules off; a blank cell needs one
// of them on: no page has both.
bool Parser::BlankCellsAgree()
{
    const Cell* writtenEmpty = nullptr;
    const Cell* blank = nullptr;
    for (const Cell& cell : m_read.Cells) {
        if (cell.Written && cell.Reference.isEmpty() && !writtenEmpty)
            writtenEmpty = &cell;
        if (!cell.Written && !blank)
            blank = &cell;
    }
    if (!writtenEmpty || !blank)
        return true;
    if (blank->Line > writtenEmpty->Line) {
        return FailAt(blank->Line, QCoreApplication::translate("PageParser", "空の参照のセル (%1 行目のように空白の規則がオフのとき)")
                                       .arg(Number(writtenEmpty->Line + 1)));
    }
    return FailAt(writtenEmpty->Line, QCoreApplication::translate("PageParser", "空白のセル (%1 行目のように空白の規則がオンのとき)")
                                          .arg(Number(blank->Line + 1)));
}

QString Parser::Problem() const
{
    const qsizetype index = FailIndex();
    const QString page = QDir::toNativeSeparators(m_pagePath);
    if (FailsOnALine()) {
        return QCoreApplication::translate("PageParser", "「%1」は、このプログラムが書くページの形ではないため開けません。\n"
                              "%2 行目が合いません: 「%3」\nここには %4 が来るはずです。")
            .arg(page, Number(index + 1), Shown(LineAt(index)), Expected());
    }
    return QCoreApplication::translate("PageParser", "「%1」は、このプログラムが書くページの形ではないため開けません。\n"
                          "ページが %2 行目で終わっています。ここには %3 が来るはずです。")
        .arg(page, Number(index + 1), Expected());
}

QString TooLarge(const QString& page, qint64 size)
{
    return QCoreApplication::translate("PageParser", "「%1」は大きすぎるため開けません (%2 バイト、最大 %3 バイト)。")
        .arg(QDir::toNativeSeparators(page), Number(size), Number(MaxPageBytes));
}

}  // namespace

QString Number(qint64 value)
{
    return QLocale::c().toString(value);
}

bool NumberOf(QStringView text, qint16* value)
{
    return ParseNumber(text, value);
}

bool ColorOf(QStringView text, Rgb* color)
{
    return ParseColor(text, color);
}

QString AbsolutePath(const QString& reference, const QString& folder)
{
    return AbsoluteIn(reference, folder);
}

QString TypedText(const QString& text, bool* hadBreak)
{
    return FromPageText(text, hadBreak);
}

QString ShownLine(QStringView line)
{
    return Shown(line);
}

void ApplyPlacement(PageRead& page, const Placement& placement, bool guessed)
{
    static const char* const names[3] = {QT_TRANSLATE_NOOP("PageParser", "前のページ"),
                                         QT_TRANSLATE_NOOP("PageParser", "ホームページ"),
                                         QT_TRANSLATE_NOOP("PageParser", "次のページ")};
    page.Placed = {};
    page.Shown = {};
    page.GuessedPlaces.clear();
    for (size_t i = 0; i < page.Links.size(); ++i) {
        const LinkRead& link = page.Links[i];
        const size_t place = size_t(placement[i]);
        page.Placed[place].Target = link.Target;
        page.Shown[place] = true;
        if (link.Slot == LinkSlot::Unknown)
            page.Placed[place].Image = link.Image;
        if (guessed && page.Slots[i] == LinkSlot::Unknown)
            page.GuessedPlaces << QCoreApplication::translate("PageParser", names[place]);
    }
}

std::optional<LinkSettings> HomeUnder(const PageRead& page, const Placement& placement)
{
    for (size_t i = 0; i < page.Links.size(); ++i) {
        if (placement[i] == 1) {
            const LinkRead& link = page.Links[i];
            return LinkSettings{link.Target, link.Slot == LinkSlot::Unknown ? link.Image : QString()};
        }
    }
    return std::nullopt;
}
bool Load(const QString& page, QByteArray* content, ReadResult* failure)
{
    const QString shown = QDir::toNativeSeparators(page);
    if (QFileInfo(page).isDir()) {
        failure->Problem = QCoreApplication::translate("PageParser", "「%1」はフォルダなので、ページとして開けません。").arg(shown);
        return false;
    }
    QFile file(page);
    if (!file.open(QIODevice::ReadOnly)) {
        failure->Problem = QCoreApplication::translate("PageParser", "ページ「%1」を開けません: %2").arg(shown, file.errorString());
        return false;
    }
    if (file.size() > MaxPageBytes) {
        failure->Problem = TooLarge(page, file.size());
        return false;
    }
    // Read up to one byte past the limit: a file that grew after the check is refused too.
    *content = file.read(MaxPageBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        failure->Problem = QCoreApplication::translate("PageParser", "ページ「%1」を読めません: %2").arg(shown, file.errorString());
        return false;
    }
    return true;
}

bool Parse(const QByteArray& content, const QString& page, const QString& firstPage, int number, PageRead* read,
           ReadResult* failure)
{
    if (content.size() > MaxPageBytes) {
        failure->Problem = TooLarge(page, content.size());
        return false;
    }
    QString text;
    qsizetype badLine = 0;
    if (!TextEncoding::FromCodePage932Strict(content, &text, &badLine)) {
        failure->Line = int(badLine + 1);
        failure->Problem = QCoreApplication::translate("PageParser", "「%1」は、このプログラムが書くページの形ではないため開けません。\n"
                                          "%2 行目に、コードページ 932 (Shift_JIS) の文字ではないバイトがあります。")
                               .arg(QDir::toNativeSeparators(page), Number(badLine + 1));
        return false;
    }
    Parser parser(text, page, firstPage, number);
    if (!parser.Run()) {
        failure->Line = parser.Line();
        failure->Problem = parser.Problem();
        return false;
    }
    *read = std::move(parser.Read());
    return true;
}

}  // namespace PageParser
