/*
 * Reads a page of the responsive style back into an album and refuses each page that composing
 * again would not give byte for byte. Parse checks size, signature and UTF-8, then runs one
 * Parser, which takes the values it needs from the lines in order and skips some others unchecked;
 * its last step, Verify, composes the page from those values and compares the whole text. Read
 * starts at any page of an album, finds the first page through the opened page's number and name,
 * and joins the following pages as long as they fit. Assemble then makes one album of the joined
 * pages, with notes for what they could not tell.
 */
#include "core/ResponsivePageParser.h"

#include "core/AlbumDefaults.h"
#include "core/AlbumFile.h"
#include "core/PageFormat.h"
#include "core/PageLines.h"
#include "core/PageInference.h"
#include "core/PageParser.h"
#include "core/PageSet.h"
#include "core/PathHelpers.h"
#include "core/PhotoPages.h"
#include "core/WebFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <optional>

namespace ResponsivePageParser {

using PageParser::Number;
using PageReader::ReadResult;

namespace {

// More lines than the largest album's page has (32,768 cells of four lines each).
constexpr qsizetype MaxPageLines = 400'000;

// For messages only: what a line should have been, or the form it should have had, in Japanese
// quotation marks.
QString Quote(QStringView text)
{
    return QStringLiteral("「%1」").arg(text);
}

// line as a message shows it, from column on.
QString Excerpt(QStringView line, qsizetype column)
{
    // The clamp keeps the cut inside a line shorter than column; the leading "…" tells the user
    // that the start of the line was left out.
    const QString shown = PageParser::ShownLine(line.mid(std::min(column, line.size())));
    return column > 0 ? QStringLiteral("…") + shown : shown;
}

// The sentence both forms of Problem and two of the refusals in Parse begin with; the detail is
// added after it.
QString NotThisLayout(const QString& page)
{
    return QCoreApplication::translate("ResponsivePageParser", "「%1」は、このプログラムが書くページの形ではないため開けません。").arg(QDir::toNativeSeparators(page));
}

// Turns the style sheet's word back into its code by asking the writer's own function for each
// code, so reader and writer cannot drift apart. A word that belongs to none of the three gives
// nullopt, which the caller reports. A new alignment code must be added to this list too.
std::optional<HorizontalAlign> Horizontal(QStringView value)
{
    for (const HorizontalAlign align : {HorizontalAlign::Centre, HorizontalAlign::Left, HorizontalAlign::Right}) {
        if (value == ResponsivePage::HorizontalValue(align))
            return align;
    }
    return std::nullopt;
}

// Works as Horizontal does, over the vertical codes and VerticalValue.
std::optional<VerticalAlign> Vertical(QStringView value)
{
    for (const VerticalAlign align : {VerticalAlign::Middle, VerticalAlign::Top, VerticalAlign::Bottom}) {
        if (value == ResponsivePage::VerticalValue(align))
            return align;
    }
    return std::nullopt;
}

// Tries the sizes from 0 up and returns the first whose CSS text matches, so 0, the size of the
// text around, is a valid result and differs from nullopt, no size at all.
std::optional<qint16> FontSize(QStringView value)
{
    for (qint16 size = 0; size <= 7; ++size) {
        if (value == ResponsivePage::FontSizeValue(size))
            return size;
    }
    return std::nullopt;
}

// The first page of the album whose page number is the page at path: the page itself for the
// first; for a later one, the name the writer gives page number of it (PageSet::PagePath).
std::optional<QString> FirstPageOf(const QString& path, int number)
{
    // Any name will do for page 1. Later pages must carry their number: "album-3.html" as page 3
    // has the stem "album-3" and the suffix "-3", which leaves "album.html".
    if (number == 1)
        return path;
    QString stem;
    QString extension;
    Paths::SplitExtension(Paths::FileNameOf(path), &stem, &extension);
    const QString suffix = QLatin1Char('-') + QString::number(number);
    // A stem that is nothing but the suffix, such as "-3", would leave a first page without a
    // name.
    if (!stem.endsWith(suffix) || stem.size() == suffix.size())
        return std::nullopt;
    const QString first = Paths::DirectoryOf(path) + stem.chopped(suffix.size()) + extension;
    // The name must also come out again the other way: only a path that PagePath itself gives for
    // this number is taken, so that links and files of the album are looked for under the right
    // names.
    if (PageSet::PagePath(first, number) != path)
        return std::nullopt;
    return first;
}

// Reads one page once. Each reading method returns false as soon as a line does not fit, after
// noting the place and what was expected there, and the callers pass the false on without going
// further. A method that has already moved past its line reports with FailAt(m_at - 1); one still
// standing on it uses Fail.
class Parser : public PageLines {
public:
    Parser(const QString& text, const QString& page) : PageLines(text), m_page(page), m_folder(Paths::DirectoryOf(page)) {}

    bool Run(PageRead* read);
    QString Problem() const;

private:
    bool Expect(QStringView line);
    // The line between prefix and suffix, moving on; false (failed) when it has not that form.
    bool Between(QStringView prefix, QStringView suffix, QStringView* middle);
    // Moves to the next line that begins with prefix, before a line stop; the part after the
    // prefix and before suffix.
    bool Find(QStringView prefix, QStringView suffix, QStringView stop, QStringView* middle);

    bool Number16(QStringView text, qint16* value, const QString& what);
    bool Color(QStringView text, Rgb* color);
    bool Text(QStringView raw, QString* text, bool escaped);
    bool Reference(QStringView url, QString* path);
    bool Target(QStringView raw, QString* target);

    bool Head();
    bool HeadingStyle(QStringView selector, FontStyle* style, bool* present);
    bool Body();
    bool Heading(QStringView name, QStringView tag, int which, HeadingSettings* heading);
    bool Grid();
    bool Cell();
    bool Links();
    bool Verify();

    const QString m_page;
    const QString m_folder;
    qsizetype m_column = 0;  // where the line shown in the problem begins

    // Set by Grid from the page's number and name, before any cell is read: Cell derives the
    // folders of photo pages, thumbnails and web copies from it, and Verify makes it the album's
    // output file.
    QString m_firstPage;
    QString m_photoFolder;  // its name
    // Still escaped and with the page number after it; Verify decodes it once Grid has read how
    // many pages there are.
    QString m_rawTitle;
    bool m_styleShown[2] = {false, false};
    // Filled step by step and handed out by Run only when every step succeeded.
    PageRead m_read;
};

// Moves on only when the line matches; otherwise the line stays current and is the one reported.
bool Parser::Expect(QStringView line)
{
    if (!Is(line))
        return Fail(Quote(line));
    ++m_at;
    return true;
}

bool Parser::Between(QStringView prefix, QStringView suffix, QStringView* middle)
{
    const QStringView line = Current();
    // The length test keeps prefix and suffix from sharing characters. With the grid's prefix,
    // which ends in a quote, and the suffix "\">", a line of the prefix and a lone ">" would pass
    // both the start and the end test while having no middle.
    if (AtEnd() || line.size() < prefix.size() + suffix.size() || !line.startsWith(prefix) || !line.endsWith(suffix))
        return Fail(Quote(prefix.toString() + QStringLiteral("…") + suffix.toString()));
    *middle = line.mid(prefix.size(), line.size() - prefix.size() - suffix.size());
    // middle is a view of the line, not a copy, so values that outlive the parser are converted to
    // strings by the callers.
    ++m_at;
    return true;
}

// Lines passed over on the way are not checked here; Verify compares them later. The search runs
// forward only, so callers must ask for lines in the order in which they stand in the page.
bool Parser::Find(QStringView prefix, QStringView suffix, QStringView stop, QStringView* middle)
{
    const qsizetype from = m_at;
    while (!AtEnd() && !Starts(prefix)) {
        if (Is(stop))
            break;
        ++m_at;
    }
    if (AtEnd() || Is(stop)) {
        // Back to where the search began: the message then points to the place from which the line
        // was missing, not to the stop line.
        m_at = from;
        return Fail(Quote(prefix.toString() + QStringLiteral("…") + suffix.toString()));
    }
    return Between(prefix, suffix, middle);
}

// what names the value in the message. The text comes from a line already passed, hence m_at - 1
// here and in the other value readers below.
bool Parser::Number16(QStringView text, qint16* value, const QString& what)
{
    if (!PageParser::NumberOf(text, value))
        return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "%1 (-32768 から 32767 の数)").arg(what));
    return true;
}

bool Parser::Color(QStringView text, Rgb* color)
{
    if (!PageParser::ColorOf(text, color))
        return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "色 (#rrggbb)"));
    return true;
}

// A heading, comment or title as typed, from the page; escaped: it stands as an attribute's
// value does (the title).
bool Parser::Text(QStringView raw, QString* text, bool escaped)
{
    // A first limit on the raw text, before any decoding. Six characters for each typed one leave
    // room for a reference as long as "&quot;"; the exact limit is applied to the result.
    if (raw.size() > 6 * qsizetype(AlbumFile::MaxTextLength))
        return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "%1 文字までの文章").arg(Number(AlbumFile::MaxTextLength)));
    QString plain = raw.toString();
    // Only the title is unescaped. Headings and comments go to TypedText just as they stand in the
    // page.
    if (escaped && !WebFormat::Unescaped(raw, &plain))
        return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "「&」「<」「>」を参照で書いた文章"));
    *text = PageParser::TypedText(plain, &m_read.HadBreak);
    // TypedText may change the length, so the limit that counts is checked after it. HadBreak
    // later makes NotesOf say that <br> was read as a line break.
    if (text->size() > AlbumFile::MaxTextLength)
        return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "%1 文字までの文章").arg(Number(AlbumFile::MaxTextLength)));
    return true;
}

// The file a URL of the page names, absolute.
bool Parser::Reference(QStringView url, QString* path)
{
    QString reference;
    // The raw limit is nine per character because one UTF-16 unit needs at most three bytes in
    // UTF-8 and each byte may be written as "%XX", three characters. An overlong URL is refused
    // before it is decoded.
    if (url.size() > 9 * qsizetype(AlbumFile::MaxPathLength) || !WebFormat::ReferenceOfUrl(url, &reference))
        return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "ファイルの URL (英数字と「-._~/」のほかは「%」の 16 進で書かれたもの)"));
    if (reference.size() > AlbumFile::MaxPathLength)
        return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "%1 文字までのパス").arg(Number(AlbumFile::MaxPathLength)));
    // A "%00" decodes to NUL, which cannot stand in a file name. The test comes before the
    // reference is made absolute against the page's folder.
    if (reference.contains(QChar(u'\0')))
        return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "NUL 文字のないパス"));
    *path = PageParser::AbsolutePath(reference, m_folder);
    return true;
}

// A link's target: a web address as typed, or a file.
bool Parser::Target(QStringView raw, QString* target)
{
    QString address;
    // The web address is tried first, because a file's URL is decoded by other rules. Whatever
    // does not unescape to a web address goes to Reference and has to pass there as a file.
    if (WebFormat::Unescaped(raw, &address) && Paths::IsWebAddress(address)) {
        if (address.size() > AlbumFile::MaxPathLength || address.contains(QChar(u'\0')))
            return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "%1 文字までのアドレス").arg(Number(AlbumFile::MaxPathLength)));
        *target = address;
        return true;
    }
    return Reference(raw, target);
}

// Leaves m_at on the line after "</head>". Body relies on the values read here: Grid needs the
// columns and Cell needs the size of the box.
bool Parser::Head()
{
    // The start that tells the style (checked by the caller), then the title.
    for (int i = 0; i < 5; ++i)
        ++m_at;
    if (!Expect(u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"))
        return false;
    QStringView title;
    if (!Between(u"<title>", u"</title>", &title))
        return false;
    // Copied now but decoded in Verify: whether a page number follows the title is known only
    // after the grid.
    m_rawTitle = title.toString();
    if (!Expect(u"<style>"))
        return false;

    AlbumSettings& s = m_read.Value.Settings;
    const QStringView end = u"</style>";
    QStringView value;
    // The rows stand in the order of the style sheet. Find does not go back, so a row moved up or
    // down here would miss its line. What is marked for translation in the table and translated
    // only when a message is needed.
    const struct {
        const char16_t* Prefix;
        const char16_t* Suffix;
        qint16* Field;
        const char* What;
    } numbers[] = {
        {u"  --columns: ", u";", &s.Columns, QT_TRANSLATE_NOOP("ResponsivePageParser", "列数")},
        {u"  --box-width: ", u"px;", &s.ImageWidth, QT_TRANSLATE_NOOP("ResponsivePageParser", "画像の幅")},
        {u"  --box-height: ", u"px;", &s.ImageHeight, QT_TRANSLATE_NOOP("ResponsivePageParser", "画像の高さ")},
        {u"  --gap: ", u"px;", &s.CellSpacing, QT_TRANSLATE_NOOP("ResponsivePageParser", "セルの間隔")},
        {u"  --padding: ", u"px;", &s.CellPadding, QT_TRANSLATE_NOOP("ResponsivePageParser", "セルの余白")},
        {u"  --border: ", u"px;", &s.Border, QT_TRANSLATE_NOOP("ResponsivePageParser", "枠の太さ")},
    };
    // For example "  --gap: 8px;" leaves "8" between prefix and suffix, which becomes a
    // CellSpacing of 8.
    for (const auto& number : numbers) {
        if (!Find(number.Prefix, number.Suffix, end, &value)
            || !Number16(value, number.Field, QCoreApplication::translate("ResponsivePageParser", number.What)))
            return false;
    }
    const struct {
        const char16_t* Prefix;
        HorizontalAlign* Field;
    } across[] = {{u"  --upper-align: ", &s.Upper.Align},
                  {u"  --lower-align: ", &s.Lower.Align},
                  {u"  --comment-align: ", &s.CommentAlign}};
    // As with the numbers, the order of the table is the order of the lines. A word that
    // Horizontal does not know is reported at the line just read.
    for (const auto& align : across) {
        if (!Find(align.Prefix, u";", end, &value))
            return false;
        const std::optional<HorizontalAlign> code = Horizontal(value);
        if (!code)
            return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "「center」「left」か「right」"));
        *align.Field = *code;
    }
    if (!Find(u"  --comment-valign: ", u";", end, &value))
        return false;
    const std::optional<VerticalAlign> down = Vertical(value);
    if (!down)
        return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "「center」「flex-start」か「flex-end」"));
    s.CommentVAlign = *down;

    // The body's opening line is looked for first, so that the background colour taken is one
    // after it and not one of an earlier rule.
    if (!Find(u"body {", u"", end, &value) || !Find(u"  background-color: ", u";", end, &value)
        || !Color(value, &s.BackgroundColor))
        return false;
    // This line is optional and has to follow the colour directly. A page without it leaves both
    // background image fields at the start album's values.
    if (Starts(u"  background-image: url(\"")) {
        if (!Between(u"  background-image: url(\"", u"\");", &value) || !Reference(value, &s.BackgroundImage))
            return false;
        s.UseBackgroundImage = true;
    }
    // The upper heading's block comes before the lower's. Either may be absent, which leaves its
    // style as the start album has it.
    if (!HeadingStyle(u".upper h1 {", &m_read.Value.Styles[0], &m_styleShown[0])
        || !HeadingStyle(u".lower h2 {", &m_read.Value.Styles[1], &m_styleShown[1]))
        return false;
    // The rest of the style sheet holds no setting to read; Verify compares it with the rest.
    while (!AtEnd() && !Is(end))
        ++m_at;
    return Expect(end) && Expect(u"</head>");
}

// A heading's style block, where the page has one.
bool Parser::HeadingStyle(QStringView selector, FontStyle* style, bool* present)
{
    const qsizetype from = m_at;
    while (!AtEnd() && !Is(selector) && !Is(u"</style>"))
        ++m_at;
    // Without the block the position goes back, so that the next search starts from the same line,
    // and the result is true: a missing block is no failure.
    if (!Is(selector)) {
        m_at = from;
        return true;
    }
    *present = true;
    ++m_at;
    *style = FontStyle();
    QStringView value;
    // The block has a fixed order: margin and weight are required, then colour, background, font
    // and size, each optional. A line out of this order, such as a colour after the size, is met
    // by the closing Expect and refused there.
    if (!Expect(u"  margin: 0;") || !Between(u"  font-weight: ", u";", &value))
        return false;
    if (value != u"bold" && value != u"normal")
        return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "「bold」か「normal」"));
    style->Bold = value == u"bold";
    // A colour counts as chosen only when its line is there; style was reset above, so without the
    // line the default FontStyle stands, not the start album's.
    if (Starts(u"  color: ")) {
        if (!Between(u"  color: ", u";", &value) || !Color(value, &style->TextColor))
            return false;
        style->UseTextColor = true;
    }
    if (Starts(u"  background-color: ")) {
        if (!Between(u"  background-color: ", u";", &value) || !Color(value, &style->BackColor))
            return false;
        style->UseBackColor = true;
    }
    if (Starts(u"  font-family: ")) {
        if (!Between(u"  font-family: ", u";", &value))
            return false;
        // The raw limit allows seven characters for each one of the name, a backslash with up to
        // six hex digits, and two for the quotes. An empty name is refused, because a heading
        // without a font of its own is told by the absence of the line.
        if (value.size() > 7 * qsizetype(AlbumFile::MaxTextLength) + 2 || !WebFormat::FromCssString(value, &style->FontName)
            || style->FontName.isEmpty() || style->FontName.size() > AlbumFile::MaxTextLength)
            return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "フォント名 (引用符の中の文字列)"));
    }
    if (Starts(u"  font-size: ")) {
        if (!Between(u"  font-size: ", u";", &value))
            return false;
        // "1em" and the CSS size names lead back to 0 to 7; other sizes are refused, not rounded
        // to the nearest.
        const std::optional<qint16> size = FontSize(value);
        if (!size)
            return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "「1em」か「x-small」から「xxx-large」までの大きさ"));
        style->Size = *size;
    }
    return Expect(u"}");
}

// Reads one heading's block: at most one line of text and one illustration, in either order. A
// repeated line finds its flag already set and falls through to the failure. which is 0 for the
// upper heading and 1 for the lower, the index NotesOf uses.
bool Parser::Heading(QStringView name, QStringView tag, int which, HeadingSettings* heading)
{
    const QString opening = QStringLiteral("<div class=\"%1\">").arg(name);
    if (!Expect(opening))
        return false;
    const QString textOpening = QStringLiteral("<%1>").arg(tag);
    const QString textClosing = QStringLiteral("</%1>").arg(tag);
    // The start album may have these switched on, so they are cleared first and only the lines
    // found turn them on. The text itself is left alone: a heading that shows none keeps the start
    // album's.
    heading->WriteText = false;
    heading->Placement = IllustrationPlacement::None;
    heading->Illustration.clear();
    bool text = false;
    bool illustration = false;
    int rows = 0;
    while (rows < 3 && !Is(u"</div>")) {
        QStringView value;
        if (!text && Starts(textOpening)) {
            if (!Between(textOpening, textClosing, &value) || !Text(value, &heading->Text, false))
                return false;
            heading->WriteText = true;
            text = true;
        } else if (!illustration && Starts(u"<p class=\"illustration\"><img src=\"")) {
            if (!Between(u"<p class=\"illustration\"><img src=\"", u"\" alt=\"\"></p>", &value)
                || !Reference(value, &heading->Illustration))
                return false;
            // The placement follows from what came first. An illustration on its own is taken as
            // Above, which the page cannot confirm; IllustrationOnly makes NotesOf tell the user.
            heading->Placement = text ? IllustrationPlacement::Below : IllustrationPlacement::Above;
            illustration = true;
        } else {
            return Fail(QCoreApplication::translate("ResponsivePageParser", "%1、%2 か %3").arg(Quote(textOpening + QCoreApplication::translate("ResponsivePageParser", "…") + textClosing),
                                                            Quote(u"<p class=\"illustration\">…"), Quote(u"</div>")));
        }
        ++rows;
    }
    m_read.TextShown[which] = text;
    m_read.IllustrationOnly[which] = illustration && !text;
    return Expect(u"</div>");
}

// Takes the body in its fixed order: header, grid, footer, end of page. Header and footer are
// optional, and inside the footer so are the lower heading, the links and the page numbers, in
// that order.
bool Parser::Body()
{
    AlbumSettings& s = m_read.Value.Settings;
    if (!Expect(u"<body>"))
        return false;
    if (Is(u"<header>")) {
        ++m_at;
        if (!Heading(u"upper", u"h1", 0, &s.Upper) || !Expect(u"</header>"))
            return false;
    } else {
        // No header means an upper heading that shows nothing, whatever the start album says.
        s.Upper.WriteText = false;
        s.Upper.Placement = IllustrationPlacement::None;
        s.Upper.Illustration.clear();
    }
    if (!Expect(u"<main>"))
        return false;
    if (Starts(u"<p class=\"page-number\">"))
        ++m_at;  // what it says is the grid's, which the page is checked against at the end
    if (!Grid() || !Expect(u"</main>"))
        return false;
    // Cleared before the footer is looked at, because either the whole footer or only the lower
    // heading in it may be missing.
    s.Lower.WriteText = false;
    s.Lower.Placement = IllustrationPlacement::None;
    s.Lower.Illustration.clear();
    if (Is(u"<footer>")) {
        ++m_at;
        if (Is(u"<div class=\"lower\">") && !Heading(u"lower", u"h2", 1, &s.Lower))
            return false;
        if (Is(u"<nav class=\"links\">") && !Links())
            return false;
        if (Is(u"<nav class=\"pages\">")) {
            // The page numbers follow from the grid's, which the check at the end compares.
            while (!AtEnd() && !Is(u"</nav>"))
                ++m_at;
            if (!Expect(u"</nav>"))
                return false;
        }
        if (!Expect(u"</footer>"))
            return false;
    }
    if (!Expect(u"</body>") || !Expect(u"</html>"))
        return false;
    // Nothing may follow the closing line; additions after the page's end are refused like any
    // other change.
    if (!AtEnd())
        return Fail(QCoreApplication::translate("ResponsivePageParser", "ページの終わり (「</html>」の行で終わります)"));
    return true;
}

// Reads the grid's attributes and then its cells. The numbers come first because the cells depend
// on them: the page's number gives the first page's path, and rows with columns give the most
// cells allowed.
bool Parser::Grid()
{
    AlbumSettings& s = m_read.Value.Settings;
    QStringView grid;
    if (!Between(u"<div class=\"grid\" data-rows=\"", u"\">", &grid))
        return false;
    // rows" data-page="n" data-pages="c" data-blank-empty="b" data-blank-missing="b" data-thumbnails="b
    const QList<QStringView> values = grid.split(u'"');
    // Splitting at the quotes puts values at even places and names at odd ones: 3" data-page="2"
    // gives "3", " data-page=", "2" and so on. Six attributes make 11 pieces, and the two for web
    // copies add four more, 15 in all.
    const QStringView names[] = {u" data-page=", u" data-pages=", u" data-blank-empty=", u" data-blank-missing=",
                                 u" data-thumbnails="};
    // A page with web copies says so after them: data-web-copies="1600" data-link-originals="b.
    const bool copies = values.size() == 15 && values[11] == u" data-web-copies=" && values[13] == u" data-link-originals=";
    bool fits = values.size() == 11 || copies;
    // Name i stands at place 1 + 2 * i, so the five names are looked for at places 1, 3, 5, 7 and
    // 9; a changed order does not fit.
    for (int i = 0; fits && i < 5; ++i)
        fits = values[1 + 2 * i] == names[i];
    const QString expected = QCoreApplication::translate("ResponsivePageParser", "data-rows、data-page、data-pages、data-blank-empty、data-blank-missing、data-thumbnails の表");
    if (!fits)
        return FailAt(m_at - 1, expected);
    qint16 page = 0;
    qint16 pages = 0;
    if (!Number16(values[0], &s.Rows, QCoreApplication::translate("ResponsivePageParser", "行数")) || !Number16(values[2], &page, QCoreApplication::translate("ResponsivePageParser", "ページ番号"))
        || !Number16(values[4], &pages, QCoreApplication::translate("ResponsivePageParser", "ページ数")))
        return false;
    // Gives the value through on and returns whether the text was "1" or "0", so that any other
    // text is an error and not taken as off.
    const auto flag = [](QStringView text, bool* on) {
        *on = text == u"1";
        return text == u"1" || text == u"0";
    };
    if (!flag(values[6], &s.BlankEmptyCells) || !flag(values[8], &s.BlankMissingFiles) || !flag(values[10], &s.MakeThumbnails))
        return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "空白の規則と縮小画像 (\"1\" か \"0\")"));
    // The presence of the two attributes is itself the setting: without them MakeWebCopies is not
    // touched. The first value carries both the long side and KeepShootingInfo.
    if (copies) {
        s.MakeWebCopies = true;
        if (!PageFormat::ReadWebCopyValue(values[12], &s.WebCopyLongSide, &s.KeepShootingInfo) || !flag(values[14], &s.LinkOriginals))
            return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "公開用の写真の長辺と、元の写真にもリンクするかどうか (\"1\" か \"0\")"));
    }
    // The order of the tests gives 1 <= page <= pages; the upper bound is the number of entries a
    // list can hold.
    if (page < 1 || pages < page || pages > ImageList::MaxEntries)
        return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "1 からページ数までのページ番号"));
    // Tested before the first cell is read, since the loop below uses the same product as its
    // limit.
    if (s.GridCells() > PageWriter::MaxGridCells)
        return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "%1 個までのセル").arg(Number(PageWriter::MaxGridCells)));
    // The number in the grid and the one in the file's name must agree. A later page that was
    // renamed or copied to another name is refused here, because its first page could not be told.
    const std::optional<QString> first = FirstPageOf(m_page, page);
    if (!first) {
        return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "このページの名前 (「%1」) に合うページ番号 (%2 ページ目のページは、"
                                               "1 ページ目の名前の拡張子の前に「-%2」がつきます)")
                                    .arg(Paths::FileNameOf(m_page))
                                    .arg(page));
    }
    m_firstPage = *first;
    // The folder's closing separator is taken off first, or FileNameOf would find no name after
    // it. Cell adds the "/" again in the link it expects.
    m_photoFolder = Paths::FileNameOf(PhotoPages::FolderFor(m_firstPage).chopped(1));
    m_read.Parts.FirstPage = m_firstPage;
    m_read.Parts.Number = page;
    m_read.Parts.Count = pages;

    while (Starts(u"<figure class=\"cell\"")) {
        // Refuses the first cell too many before reading it: with 2 rows and 3 columns the seventh
        // figure fails.
        if (m_read.Value.Images.Count() >= s.GridCells() || m_read.Value.Images.IsFull())
            return Fail(QCoreApplication::translate("ResponsivePageParser", "%1 個までのセル (%2 行 × %3 列)").arg(Number(s.GridCells())).arg(s.Rows).arg(s.Columns));
        if (!Cell())
            return false;
    }
    const int entries = m_read.Value.Images.Count();
    // Only the last page may have room left. With 6 cells and 14 entries, pages 1 and 2 hold 6
    // each and page 3 holds 2.
    if (page < pages && entries < s.GridCells())
        return Fail(QCoreApplication::translate("ResponsivePageParser", "表の残りのセル (%1 ページ中 %2 ページ目の表はいっぱいです)").arg(pages).arg(page));
    // An empty grid is allowed only on an album of one page.
    if (pages > 1 && page == pages && entries == 0)
        return Fail(QCoreApplication::translate("ResponsivePageParser", "セル (最後のページにも画像があります)"));
    return Expect(u"</div>");
}

// Reads one figure into an entry and its cell. What the picture shows beyond the album's own data,
// its proportions and the made images in its place, goes to m_read.Views under the photo's path,
// for Verify to compose the same line again.
bool Parser::Cell()
{
    AlbumSettings& s = m_read.Value.Settings;
    ImageEntry entry;
    ResponsivePage::Cell cell;
    QStringView value;
    // The cell's number in the page is checked with the rest at the end.
    if (!Between(u"<figure class=\"cell\" id=\"p", u"\">", &value))
        return false;
    // 14 is the length of the text searched for, from the quote that ends the id to the one that
    // opens the path. Without the attribute the entry has no path.
    if (const qsizetype photo = value.indexOf(u"\" data-photo=\""); photo >= 0) {
        if (!Reference(value.mid(photo + 14), &entry.Path))
            return false;
        if (entry.Path.isEmpty())
            return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "空でない data-photo"));
    }
    // An empty box does not mean an empty entry: a path read above is kept while Picture stays
    // false, so a photo that was missing when the page was written remains in the list.
    if (Is(u"<div class=\"box\"></div>")) {
        ++m_at;
    } else {
        // The link has to lead into the photo page folder that belongs to the first page, also on
        // later pages.
        const QString opening = QStringLiteral("<div class=\"box\"><a href=\"%1/").arg(m_photoFolder);
        if (!Between(opening, u"></a></div>", &value))
            return false;
        // Views are kept by path, so a picture without a path would have no key.
        if (entry.Path.isEmpty())
            return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "写真のないセルの空の枠 %1").arg(Quote(u"<div class=\"box\"></div>")));
        // Before this mark stands the photo page's file name. The attributes start 6 characters
        // on, after "\"><img", so that the blank before the first one is kept and each pair begins
        // alike.
        const qsizetype nameEnd = value.indexOf(u"\"><img ");
        if (nameEnd < 0)
            return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "写真のページへのリンクと画像"));
        cell.Picture = true;
        cell.PhotoPage = value.left(nameEnd).toString();
        if (!PhotoPages::IsEngineFileName(cell.PhotoPage) || cell.PhotoPage.startsWith(u'.'))
            return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "写真のページの名前 (英数字と「-_~.」、「.html」で終わる)"));
        // name="value" pairs, each after a blank.
        QStringView attributes = value.mid(nameEnd + 6);
        QString src;
        QString srcset;
        QStringView width;
        QStringView height;
        QStringView style;
        // Takes one pair a turn: from ' src="a.jpg" width="120"' the first turn reads src and
        // leaves ' width="120"'. Attributes of other names are passed over here and left to
        // Verify. Each turn removes at least the closing quote, so the loop ends.
        while (!attributes.isEmpty()) {
            const qsizetype equals = attributes.indexOf(u"=\"");
            const qsizetype close = equals < 0 ? -1 : attributes.indexOf(u'"', equals + 2);
            if (!attributes.startsWith(u' ') || equals < 0 || close < 0)
                return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "画像の属性 (名前=\"値\")"));
            const QStringView name = attributes.mid(1, equals - 1);
            const QStringView text = attributes.mid(equals + 2, close - equals - 2);
            if (name == u"src")
                src = text.toString();
            else if (name == u"srcset")
                srcset = text.toString();
            else if (name == u"width")
                width = text;
            else if (name == u"height")
                height = text;
            else if (name == u"style")
                style = text;
            attributes = attributes.mid(close + 1);
        }
        qint16 w = 0;
        qint16 h = 0;
        if (!Number16(width, &w, QCoreApplication::translate("ResponsivePageParser", "画像の幅 (width)")) || !Number16(height, &h, QCoreApplication::translate("ResponsivePageParser", "画像の高さ (height)")))
            return false;
        if (!style.isEmpty()) {
            // The photo's proportions as the page gives them: a shape of those proportions
            // composes the page again exactly, wherever the rounded width and height came from.
            const QStringView prefix = u"aspect-ratio: ";
            const qsizetype slash = style.indexOf(u" / ");
            bool wide = false;
            bool high = false;
            // For "aspect-ratio: 3 / 2" the slash mark is found at 15, so one character from 14
            // gives 3, and the text from 18 gives 2. Whether the style begins with the prefix is
            // tested just after, before either number is used.
            const int rw = slash < 0 ? 0 : style.mid(prefix.size(), slash - prefix.size()).toInt(&wide);
            const int rh = slash < 0 ? 0 : style.mid(slash + 3).toInt(&high);
            if (!style.startsWith(prefix) || !wide || !high || rw <= 0 || rh <= 0)
                return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "写真の縦横比 (style=\"aspect-ratio: 幅 / 高さ\")"));
            m_read.Views.Shapes.insert(entry.Path, QSize(rw, rh));
        } else if (QSize(w, h) != QSize(s.ImageWidth, s.ImageHeight)) {
            // Without a style the image's own size serves as the shape. A size equal to the box is
            // not recorded; Verify then composes the cell with no shape and must reach the same
            // text.
            m_read.Views.Shapes.insert(entry.Path, QSize(w, h));
        }
        // src can name three things: the photo itself, its web copy, or a thumbnail. The first is
        // decided by comparing with the URL made from the entry's path, without decoding src.
        const bool own = src == WebFormat::Url(PageWriter::ReferenceOf(entry.Path, m_folder));
        QString copy;
        // A web copy counts only where the album makes copies and no thumbnails, and only from the
        // copies' folder. If any of this does not hold, src is judged as a thumbnail below and
        // refused there if it is none.
        if (!own && s.MakeWebCopies && !s.MakeThumbnails && Reference(src, &copy)
            && Paths::DirectoryOf(copy) == Paths::WebCopyFolderOf(m_firstPage)) {
            // The photo's web copy, shown in its place where there are no thumbnails.
            m_read.Views.WebCopies.insert(entry.Path, copy);
        } else if (!own) {
            // A picture made for the page stands in the photo's place: from the thumbnails'
            // folder beside the first page.
            const QString thumbnails = Paths::ThumbnailFolderOf(m_firstPage);
            QString small;
            if (!Reference(src, &small))
                return false;
            if (Paths::DirectoryOf(small) != thumbnails)
                return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "写真そのものか、縮小画像のフォルダー「%1」の画像").arg(Paths::FileNameOf(thumbnails.chopped(1))));
            // Without srcset there is only the 1x image. With it, "a.jpg 1x, b.jpg 2x" must repeat
            // src first; the 2x URL is what remains after that prefix and without the last three
            // characters, " 2x".
            if (srcset.isEmpty()) {
                m_read.Views.Thumbnails1x.insert(entry.Path, small);
            } else {
                const QString prefix = src + QStringLiteral(" 1x, ");
                QString large;
                if (!srcset.startsWith(prefix) || !srcset.endsWith(QStringLiteral(" 2x"))
                    || !Reference(QStringView(srcset).mid(prefix.size(), srcset.size() - prefix.size() - 3), &large))
                    return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "srcset=\"縮小画像 1x, 縮小画像 2x\""));
                m_read.Views.Thumbnails1x.insert(entry.Path, small);
                m_read.Views.Thumbnails.insert(entry.Path, large);
            }
            // Comes after the folder test, so a foreign image gets the message about the folder
            // and a real thumbnail on a page that says it has none gets this one.
            if (!s.MakeThumbnails)
                return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "写真そのもの (縮小画像を作らないページ)"));
        }
    }
    // Without a caption line the comment stays empty.
    if (Starts(u"<figcaption><span>")) {
        if (!Between(u"<figcaption><span>", u"</span></figcaption>", &value) || !Text(value, &entry.Comment, false))
            return false;
    }
    if (!Expect(u"</figure>"))
        return false;
    // Entry and cell are added together, also for an empty box, so that the same index means the
    // same cell in both lists, as ComposePage needs.
    m_read.Value.Images.Append(std::move(entry));
    m_read.Cells.push_back(std::move(cell));
    return true;
}

// Reads up to three links in the fixed order previous, home, next. A link that is absent is
// skipped; one out of order is not matched by a later turn and fails at the closing line.
bool Parser::Links()
{
    if (!Expect(u"<nav class=\"links\">"))
        return false;
    PageWriter::PageLinks& links = m_read.Parts.Links;
    struct Slot {
        const char16_t* Opening;
        LinkSettings* Link;
    };
    const Slot places[] = {{u"<a class=\"previous\" rel=\"prev\" href=\"", &links.Previous},
                          {u"<a class=\"home\" href=\"", &links.Home},
                          {u"<a class=\"next\" rel=\"next\" href=\"", &links.Next}};
    bool any = false;
    for (const Slot& slot : places) {
        const QStringView opening(slot.Opening);
        if (!Starts(opening))
            continue;
        const QStringView line = Current();
        // The search starts behind the opening text, so the mark found is the end of this link's
        // own tag. The target lies between the two.
        const qsizetype end = line.indexOf(u"\">", opening.size());
        if (end < 0 || !line.endsWith(u"</a>"))
            return Fail(Quote(opening.toString() + QStringLiteral("…\">…</a>")));
        ++m_at;
        if (!Target(line.mid(opening.size(), end - opening.size()), &slot.Link->Target))
            return false;
        if (slot.Link->Target.isEmpty())
            return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "空でないリンク先"));
        // What the link shows: from after "\">" up to the four characters of "</a>". Only an image
        // is taken from it; a text is left to Verify.
        const QStringView shown = line.mid(end + 2, line.size() - end - 2 - 4);
        if (shown.startsWith(u"<img src=\"")) {
            // 10 is the length of the opening '<img src="', so the search finds the quote that
            // closes the image's URL.
            const qsizetype close = shown.indexOf(u'"', 10);
            if (close < 0 || !Reference(shown.mid(10, close - 10), &slot.Link->Image))
                return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "リンクの画像"));
            if (slot.Link->Image.isEmpty())
                return FailAt(m_at - 1, QCoreApplication::translate("ResponsivePageParser", "空でないリンクの画像"));
        }
        any = true;
    }
    // An empty block is refused, since a page without links has no block at all.
    if (!any)
        return Fail(Quote(u"<a class=\"…\" href=\"…\">…</a>"));
    return Expect(u"</nav>");
}

// The page composed again from what was read is the page read.
bool Parser::Verify()
{
    Album& album = m_read.Value;
    album.Settings.OutputFile = m_firstPage;
    album.Settings.Style = PageStyle::Responsive;
    // The list holds only this page's entries, so they begin at 0 even on a later page, where the
    // whole album would have others before them.
    m_read.Parts.First = 0;
    m_read.Parts.Entries = album.Images.Count();

    // The title: as typed, escaped, and the page's number after it on a page of several.
    QStringView title(m_rawTitle);
    if (m_read.Parts.Count > 1) {
        const QString suffix = QStringLiteral(" (%1 / %2)").arg(m_read.Parts.Number).arg(m_read.Parts.Count);
        // On page 2 of 5 the title ends in " (2 / 5)". ComposePage puts the number there again, so
        // it must not stay in the title. If it is missing, nothing is cut and the comparison below
        // finds the difference.
        if (title.endsWith(suffix))
            title.chop(suffix.size());
    }
    const qsizetype at = m_at;
    // Text reports failures at m_at - 1, and the title is the line with index 6: five lines of the
    // common start, then the viewport. The position is put back afterwards.
    m_at = 7;  // the title's line
    if (!Text(title, &album.Settings.PageTitle, true))
        return false;
    m_at = at;

    // This comparison is what allows the steps before it to skip lines and attributes: whatever
    // they did not look at has to come out the same here. Code that starts to skip more stays
    // correct only as long as this step follows.
    const QString again = ResponsivePage::ComposePage(album, m_read.Parts, m_read.Cells, &m_read.Views);
    if (again == m_text)
        return true;
    // The first line that differs.
    qsizetype line = 0;
    qsizetype from = 0;
    for (; line < qsizetype(m_lines.size()); ++line) {
        const qsizetype end = again.indexOf(QLatin1StringView("\r\n"), from);
        const QStringView expected = end < 0 ? QStringView() : QStringView(again).mid(from, end - from);
        const QStringView actual = LineAt(line);
        // The composed page has ended while the page read still has lines.
        if (end < 0)
            return FailAt(line, QCoreApplication::translate("ResponsivePageParser", "ページの終わり"));
        if (expected != actual) {
            // Both lines from a little before where they part: a long line shows its difference.
            qsizetype same = 0;
            while (same < expected.size() && same < actual.size() && expected[same] == actual[same])
                ++same;
            // If the lines part at 50, both are shown from 30. Problem uses the same column for
            // the line found, so the two excerpts can be laid side by side.
            m_column = std::max<qsizetype>(0, same - 20);
            // Starting on the second half of a surrogate pair would show a broken character, so
            // the cut moves one back to take the whole pair.
            if (m_column > 0 && m_column < expected.size() && expected[m_column].isLowSurrogate())
                --m_column;
            return FailAt(line, Quote(Excerpt(expected, m_column)));
        }
        from = end + 2;
    }
    // All lines of the page agree, but the composed page goes on: the place reported is the one
    // after the last line, with the line that should stand there.
    return FailAt(line, Quote(PageParser::ShownLine(QStringView(again).mid(from, again.indexOf(u'\r', from) - from))));
}

bool Parser::Run(PageRead* read)
{
    // Gives every setting a value before reading, so those the page does not show keep the start
    // values; NotesOf tells the user about the headings' ones.
    m_read.Value = AlbumDefaults::StartAlbum(m_page);
    // The order is needed: Body uses what Head read, and Verify needs both. read is written only
    // after all have succeeded, so a failed page leaves the caller's value alone.
    if (!SplitLines(MaxPageLines) || !Head() || !Body() || !Verify())
        return false;
    *read = std::move(m_read);
    return true;
}

// Meant for after a Run that returned false. Indexes count from 0 and messages from 1. One form
// shows the line found and the one expected; the other is for a page that ends too early and has
// no line to show.
QString Parser::Problem() const
{
    const qsizetype index = FailIndex();
    if (FailsOnALine()) {
        return NotThisLayout(m_page)
               + QCoreApplication::translate("ResponsivePageParser", "\n%1 行目が合いません: 「%2」\nここには %3 が来るはずです。")
                     .arg(Number(index + 1), Excerpt(LineAt(index), m_column), Expected());
    }
    return NotThisLayout(m_page)
           + QCoreApplication::translate("ResponsivePageParser", "\nページが %1 行目で終わっています。ここには %2 が来るはずです。").arg(Number(index + 1), Expected());
}

// The notes of what the pages could not tell, for the album assembled from them.
QStringList NotesOf(const std::vector<PageRead>& pages, const Album& album)
{
    QStringList notes;
    const PageRead& first = pages.front();
    QStringList unshown;
    const char* names[] = {QT_TRANSLATE_NOOP("ResponsivePageParser", "見出し上段"),
                           QT_TRANSLATE_NOOP("ResponsivePageParser", "見出し下段")};
    for (int i = 0; i < 2; ++i) {
        const QString name = QCoreApplication::translate("ResponsivePageParser", names[i]);
        // A heading's text and style can only be read where the heading shows text; otherwise both
        // are the start album's values, and the user is told so.
        if (!first.TextShown[i])
            unshown << name + QCoreApplication::translate("ResponsivePageParser", "の文章と文字の形");
        if (first.IllustrationOnly[i])
            notes << QCoreApplication::translate("ResponsivePageParser", "%1は画像の行だけなので、画像が見出しの上か下かは分かりません。"
                                    "「見出しの上」にしました。").arg(name);
    }
    if (!unshown.isEmpty())
        notes.prepend(QCoreApplication::translate("ResponsivePageParser", "ページにない次の設定は初期値にしました: %1。").arg(unshown.join(QCoreApplication::translate("ResponsivePageParser", "、"))));
    // A break on any one page is enough for the note, which appears once.
    if (std::any_of(pages.begin(), pages.end(), [](const PageRead& page) { return page.HadBreak; }))
        notes << QCoreApplication::translate("ResponsivePageParser", "文章の <br> は改行として読みました (入力された <br> と改行は、ページでは区別できません)。");
    PageInference::RangeNotes(album.Settings, &notes);
    return notes;
}

// Reads the file and then parses it. failure is filled by whichever of the two fails; Parse is not
// reached when the file could not be read.
bool Load(const QString& page, PageRead* read, ReadResult* failure)
{
    QByteArray content;
    return PageParser::Load(page, &content, failure) && Parse(content, page, read, failure);
}

// Why page (number, from 2) is no page of the album whose pages before it are pages; empty
// when it is one.
QString WhyNotJoined(const std::vector<PageRead>& pages, const PageRead& page, int number)
{
    const PageRead& first = pages.front();
    if (page.Parts.Number != number || page.Parts.Count != first.Parts.Count)
        return QCoreApplication::translate("ResponsivePageParser", "ページ番号が合わない");
    // Verify has put the first page's path into the settings, so equal settings also mean pages of
    // the same first page.
    if (!(first.Value.Settings == page.Value.Settings) || !(first.Value.Styles == page.Value.Styles))
        return QCoreApplication::translate("ResponsivePageParser", "ほかのページと設定が違う");
    const PageWriter::PageLinks& links = page.Parts.Links;
    const PageWriter::PageLinks& firstLinks = first.Parts.Links;
    if (!(links.Home == firstLinks.Home))
        return QCoreApplication::translate("ResponsivePageParser", "「ホームページ」のリンクがほかのページと違う");
    // Page 3 of "album.html" has to lead back to "album-2.html", exactly as PagePath names it.
    if (links.Previous.Target != PageSet::PagePath(first.Parts.FirstPage, number - 1))
        return QCoreApplication::translate("ResponsivePageParser", "「前のページ」が前のページに戻らない");
    // Compared with page 2, the first page with a link back inside the album; Previous on page 1
    // is the album's own link. While only page 1 is joined there is nothing to compare yet.
    if (pages.size() > 1 && links.Previous.Image != pages[1].Parts.Links.Previous.Image)
        return QCoreApplication::translate("ResponsivePageParser", "「前のページ」の画像がほかのページと違う");
    // The last page is left out here and in the next test, because its Next leads out of the album
    // and may differ.
    if (number < page.Parts.Count && links.Next.Target != PageSet::PagePath(first.Parts.FirstPage, number + 1))
        return QCoreApplication::translate("ResponsivePageParser", "「次のページ」が次のページに進まない");
    if (links.Next.Image != first.Parts.Links.Next.Image && number < page.Parts.Count)
        return QCoreApplication::translate("ResponsivePageParser", "「次のページ」の画像がほかのページと違う");
    return QString();
}

// The album of pages read and joined, the first at firstPage.
ReadResult Assemble(const std::vector<PageRead>& pages, const QString& firstPage, QStringList joinNotes)
{
    // pages must not be empty. Settings and styles are taken from the first page; entries, views
    // and links are gathered from all the pages that hold them.
    const PageRead& first = pages.front();
    const PageRead& last = pages.back();
    Album album = first.Value;
    AlbumSettings& s = album.Settings;
    s.OutputFile = firstPage;
    // Follows from the pages really joined, so a later page read alone makes an unsplit album.
    s.SplitIntoPages = pages.size() > 1;
    ReadResult result;
    for (const PageRead& page : pages) {
        result.Views.Thumbnails.insert(page.Views.Thumbnails);
        result.Views.Thumbnails1x.insert(page.Views.Thumbnails1x);
        result.Views.Shapes.insert(page.Views.Shapes);
        result.Views.WebCopies.insert(page.Views.WebCopies);
    }
    // The copy of the first page brought its entries along; without clearing, they would be in the
    // list twice.
    album.Images.Clear();
    for (const PageRead& page : pages) {
        for (const ImageEntry& entry : page.Value.Images.Entries())
            album.Images.Append(entry);
    }
    // The album's own links: Previous on the first page, Next on the last; their images also on
    // the links between the pages.
    s.Home = first.Parts.Links.Home;
    s.Previous = first.Parts.Links.Previous;
    s.Next = last.Parts.Links.Next;
    if (pages.size() > 1) {
        // The first page's Previous and the last page's Next give the targets, but the images come
        // from links between pages, which are there even when the album has no links of its own.
        s.Previous.Image = pages[1].Parts.Links.Previous.Image;
        s.Next.Image = first.Parts.Links.Next.Image;
        // If the last page joined is really the album's last and has a Next of its own, its image
        // is preferred. When reading stopped earlier, that link only leads to the next page, and
        // the image from page 1 stays.
        if (last.Parts.Number == last.Parts.Count && !last.Parts.Links.Next.Target.isEmpty())
            s.Next.Image = last.Parts.Links.Next.Image;
    }
    QStringList notes = NotesOf(pages, album);
    // Put before the notes of NotesOf, and joinNotes after them, so the user first reads which
    // pages make up the album.
    if (pages.size() > 1)
        notes.prepend(QCoreApplication::translate("ResponsivePageParser", "%1 ページに分けて書かれたアルバムとして、%2 から %3 までを読みました。")
                          .arg(pages.size())
                          .arg(Paths::FileNameOf(firstPage), Paths::FileNameOf(PageSet::PagePath(firstPage, int(pages.size())))));
    notes << joinNotes;
    result.Ok = true;
    result.Value = std::move(album);
    result.Notes = std::move(notes);
    return result;
}

}  // namespace

// Looks only at the start of the file; the rest of the page may still be refused by Parse.
bool IsResponsive(const QByteArray& content)
{
    return content.startsWith(ResponsivePage::Signature());
}

// The tests go from cheap to costly: size, signature, encoding, then the lines. failure is written
// only when the result is false.
bool Parse(const QByteArray& content, const QString& page, PageRead* read, ReadResult* failure)
{
    if (content.size() > PageReader::MaxPageBytes) {
        failure->Problem = QCoreApplication::translate("ResponsivePageParser", "「%1」は大きすぎるため開けません (%2 バイト、最大 %3 バイト)。")
                               .arg(QDir::toNativeSeparators(page), Number(content.size()), Number(PageReader::MaxPageBytes));
        return false;
    }
    if (!IsResponsive(content)) {
        failure->Line = 1;
        failure->Problem = NotThisLayout(page) + QCoreApplication::translate("ResponsivePageParser", "\n1 行目が合いません。");
        return false;
    }
    const QString text = QString::fromUtf8(content);
    // Decoding puts a replacement character for bytes that are no UTF-8, so encoding again gives
    // other bytes exactly when there were such.
    if (text.toUtf8() != content) {
        // The first line with bytes that are no UTF-8.
        qsizetype line = 0;
        // Cutting at line feeds is sound because in UTF-8 the byte of a line feed is no part of a
        // longer character. If the third line is the bad one, line is 2 at the break and 3 is
        // reported.
        for (qsizetype from = 0; from < content.size();) {
            qsizetype end = content.indexOf('\n', from);
            end = end < 0 ? content.size() : end + 1;
            const QByteArray piece = content.mid(from, end - from);
            if (QString::fromUtf8(piece).toUtf8() != piece)
                break;
            ++line;
            from = end;
        }
        failure->Line = int(std::min<qsizetype>(line + 1, INT_MAX));
        failure->Problem = NotThisLayout(page)
                           + QCoreApplication::translate("ResponsivePageParser", "\n%1 行目に、UTF-8 の文字ではないバイトがあります。").arg(Number(line + 1));
        return false;
    }
    Parser parser(text, page);
    if (!parser.Run(read)) {
        failure->Line = parser.Line();
        failure->Problem = parser.Problem();
        return false;
    }
    return true;
}

// Uses the path given and not the first page's, so a later page read alone becomes an album with
// its own file as output.
ReadResult AlbumOf(const PageRead& read, const QString& page)
{
    // Links to the pages before and after it are its own, on a page read without them.
    return Assemble({read}, page, {});
}

// Any page of the album may be opened. The result is the whole album as far as its pages fit from
// page 1 on, or the opened page alone when it cannot be reached that way.
ReadResult Read(const QString& page)
{
    ReadResult failure;
    PageRead read;
    if (!Load(page, &read, &failure))
        return failure;
    const int count = read.Parts.Count;
    if (count == 1)
        return AlbumOf(read, page);

    // Copied before read may be moved from below.
    const QString firstPage = read.Parts.FirstPage;
    const int opened = read.Parts.Number;
    std::vector<PageRead> pages;
    QStringList notes;
    if (opened > 1) {
        PageRead first;
        ReadResult firstFailure;
        // A first page that counts another number of pages belongs to another state of the album
        // and is treated like one that cannot be read.
        if (!Load(firstPage, &first, &firstFailure) || first.Parts.Count != count) {
            // Without its first page, the page opened is an album of its own.
            ReadResult alone = AlbumOf(read, page);
            alone.Notes.prepend(QCoreApplication::translate("ResponsivePageParser", "開いた「%1」は %2 ページ目ですが、1 ページ目の「%3」を読めないため、"
                                               "このページだけを読みました。")
                                    .arg(Paths::FileNameOf(page))
                                    .arg(opened)
                                    .arg(Paths::FileNameOf(firstPage)));
            return alone;
        }
        notes << QCoreApplication::translate("ResponsivePageParser", "開いた「%1」は %2 ページ目なので、1 ページ目の「%3」からアルバム全体を読みました。")
                     .arg(Paths::FileNameOf(page))
                     .arg(opened)
                     .arg(Paths::FileNameOf(firstPage));
        pages.push_back(std::move(first));
    } else {
        // Only page 1 is moved from. The later uses of read, in the loop and after it, are reached
        // only when opened is above 1, where it is still whole.
        pages.push_back(std::move(read));
    }
    QStringList joinNotes;
    // Stops at the first page that is missing, unreadable or does not fit, so pages holds an
    // unbroken run: place i is page i + 1.
    for (int number = 2; number <= count; ++number) {
        const QString path = PageSet::PagePath(firstPage, number);
        const QString name = Paths::FileNameOf(path);
        PageRead next;
        ReadResult nextFailure;
        if (number == opened) {
            // The opened page is already parsed and is not loaded a second time, but it has to
            // pass WhyNotJoined like the others.
            next = read;
        } else if (!QFileInfo::exists(path)) {
            joinNotes << QCoreApplication::translate("ResponsivePageParser", "%1 ページ目の「%2」がないため、%3 ページまでを読みました。").arg(number).arg(name).arg(number - 1);
            break;
        } else if (!Load(path, &next, &nextFailure)) {
            // A line above 0 means that the content did not fit at that line; otherwise the note
            // says only that the page could not be read.
            joinNotes << (nextFailure.Line > 0
                              ? QCoreApplication::translate("ResponsivePageParser", "%1 ページ目の「%2」は %3 行目がこのプログラムのページの形と合わないため、"
                                               "%4 ページまでを読みました。").arg(number).arg(name).arg(nextFailure.Line).arg(number - 1)
                              : QCoreApplication::translate("ResponsivePageParser", "%1 ページ目の「%2」を読めないため、%3 ページまでを読みました。")
                                    .arg(number).arg(name).arg(number - 1));
            break;
        }
        if (const QString why = WhyNotJoined(pages, next, number); !why.isEmpty()) {
            joinNotes << QCoreApplication::translate("ResponsivePageParser", "%1 ページ目の「%2」は%3ため、このアルバムのページとして読みませんでした。")
                             .arg(number).arg(name, why);
            break;
        }
        pages.push_back(std::move(next));
    }
    // If page 4 was opened and page 3 is missing, only two pages are joined and the album would
    // lack the page the user asked for. It is then read alone, with the reason from joinNotes; the
    // note that reading began at page 1 is dropped, as it no longer holds.
    if (opened > int(pages.size())) {
        // The page opened did not join its album's first pages: it is read on its own.
        ReadResult alone = AlbumOf(read, page);
        alone.Notes << joinNotes;
        return alone;
    }
    notes << joinNotes;
    return Assemble(pages, firstPage, notes);
}

}  // namespace ResponsivePageParser
