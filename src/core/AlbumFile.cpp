#include "core/AlbumFile.h"

#include "core/AlbumDefaults.h"
#include "core/AlbumListReader.h"
#include "core/AtomicFile.h"
#include "core/PathHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>
#include <optional>
#include <type_traits>

namespace AlbumFile {

namespace {

const QString FormatName = QStringLiteral("quillory-album");

// The names of the alignments (across: centre, left, right; down: middle, top, bottom) and of
// the illustration's places, each at its value.
const char* const AcrossNames[] = {"center", "left", "right"};
const char* const DownNames[] = {"middle", "top", "bottom"};
const char* const PlacementNames[] = {"none", "above", "below"};
// The page styles by name, in the order of PageStyle.
const char* const StyleNames[] = {"classic", "responsive"};

template <typename Enum, size_t N>
QString NameOf(Enum value, const char* const (&names)[N])
{
    const auto index = size_t(value);
    return QString::fromLatin1(names[index < N ? index : 0]);
}

// Album files hold a colour as "#" and six lower-case hexadecimal digits, two for each
// channel: blue first, then green, then red. Albums have been saved in this order from the
// first version of the format, so it stays.
QString ColorText(Rgb color)
{
    return QString::asprintf("#%02x%02x%02x", unsigned(color.Blue), unsigned(color.Green), unsigned(color.Red));
}

int HexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// The colour of ColorText's text; digits of either case are read, as they always were.
std::optional<Rgb> ColorOf(const QString& text)
{
    if (text.size() != 7 || text.at(0) != u'#')
        return std::nullopt;
    quint8 channels[3] = {};  // blue, green, red
    for (int i = 0; i < 3; ++i) {
        const int high = HexDigit(text.at(1 + 2 * i));
        const int low = HexDigit(text.at(2 + 2 * i));
        if (high < 0 || low < 0)
            return std::nullopt;
        channels[i] = quint8(high << 4 | low);
    }
    return Rgb{channels[2], channels[1], channels[0]};
}

// A destination written as an address ("sftp://..."), which is no path of this machine.
bool IsAddress(const QString& destination)
{
    return destination.contains(QLatin1String("://"));
}

// ---- writing ---------------------------------------------------------------------------------

// text as a JSON string, quotation marks included, appended to out in UTF-8. Characters other
// than the ones JSON must escape stay as they are; a lone surrogate, which UTF-8 cannot carry,
// is written as its escape, so that it reads back as itself.
void AppendJsonString(QByteArray& out, QStringView text)
{
    static const char Hex[] = "0123456789abcdef";
    const qsizetype size = text.size();
    const char16_t* const units = text.utf16();
    // No character takes more than six bytes (an escape), two quotation marks around them.
    const qsizetype start = out.size();
    out.resize(start + 6 * size + 2);
    char* const begin = out.data() + start;
    char* o = begin;
    *o++ = '"';
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = units[i];
        if (u < 0x80) {
            if (u == u'"' || u == u'\\') {
                *o++ = '\\';
                *o++ = char(u);
            } else if (u >= 0x20) {
                *o++ = char(u);
            } else {
                *o++ = '\\';
                switch (u) {
                case u'\n': *o++ = 'n'; break;
                case u'\r': *o++ = 'r'; break;
                case u'\t': *o++ = 't'; break;
                case u'\b': *o++ = 'b'; break;
                case u'\f': *o++ = 'f'; break;
                default:
                    *o++ = 'u';
                    *o++ = '0';
                    *o++ = '0';
                    *o++ = Hex[u >> 4];
                    *o++ = Hex[u & 0xF];
                    break;
                }
            }
        } else if (u < 0x800) {
            *o++ = char(0xC0 | (u >> 6));
            *o++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            const char32_t code = QChar::surrogateToUcs4(u, units[++i]);
            *o++ = char(0xF0 | (code >> 18));
            *o++ = char(0x80 | ((code >> 12) & 0x3F));
            *o++ = char(0x80 | ((code >> 6) & 0x3F));
            *o++ = char(0x80 | (code & 0x3F));
        } else if (QChar::isSurrogate(u)) {
            *o++ = '\\';
            *o++ = 'u';
            *o++ = Hex[u >> 12];
            *o++ = Hex[(u >> 8) & 0xF];
            *o++ = Hex[(u >> 4) & 0xF];
            *o++ = Hex[u & 0xF];
        } else {
            *o++ = char(0xE0 | (u >> 12));
            *o++ = char(0x80 | ((u >> 6) & 0x3F));
            *o++ = char(0x80 | (u & 0x3F));
        }
    }
    *o++ = '"';
    out.resize(start + (o - begin));
}

// Whether a path holds "/." (a "." or ".." step, or a hidden folder), "//" or, when asked for, a
// backslash: what cleaning may change. One look at its characters instead of a search for each.
bool MayNeedCleaning(QStringView path, bool backslashes)
{
    const qsizetype size = path.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = path[i].unicode();
        if (c == u'/') {
            if (i + 1 < size && (path[i + 1] == u'.' || path[i + 1] == u'/'))
                return true;
        } else if (c == u'\\' && backslashes) {
            return true;
        }
    }
    return false;
}

// The album's folder with a "/" at its end: paths under it are stored relative to it.
QString FolderPrefix(const QString& albumPath)
{
    return QDir::cleanPath(QFileInfo(albumPath).absolutePath()) + u'/';
}

class Writer {
public:
    explicit Writer(const QString& albumPath)
        : m_prefix(FolderPrefix(albumPath))
    {
    }

    // In or under the album's folder: relative, with "/"; elsewhere (or empty): as it is.
    QString StoredPath(const QString& path) const
    {
        QString cleaned;
        const QStringView stored = StoredPathOf(path, cleaned);
        // Only a relative path is shorter than the path it stands for.
        return stored.size() == path.size() ? path : stored.toString();
    }

    // StoredPath's text, in path itself or in cleaned (which holds path cleaned, when that was
    // needed), made without a copy of its own.
    QStringView StoredPathOf(const QString& path, QString& cleaned) const
    {
        if (path.isEmpty())
            return path;
        cleaned = QDir::fromNativeSeparators(path);
        // Most paths are clean already; only those with "." or ".." steps or doubled
        // separators need cleaning before the comparison.
        if (MayNeedCleaning(cleaned, false))
            cleaned = QDir::cleanPath(cleaned);
        if (!QDir::isAbsolutePath(cleaned) || !cleaned.startsWith(m_prefix) || cleaned.size() == m_prefix.size())
            return path;
        return QStringView(cleaned).mid(m_prefix.size());
    }

    QString StoredDestination(const QString& destination) const
    {
        return IsAddress(destination) ? destination : StoredPath(destination);
    }

    QJsonObject Link(const LinkSettings& link) const
    {
        return {{"target", StoredPath(link.Target)}, {"image", StoredPath(link.Image)}};
    }

    QJsonObject Heading(const HeadingSettings& h, const FontStyle& f) const
    {
        const QJsonObject font{{"name", f.FontName},
                               {"size", f.Size},
                               {"bold", f.Bold},
                               {"textColor", ColorText(f.TextColor)},
                               {"useTextColor", f.UseTextColor},
                               {"backColor", ColorText(f.BackColor)},
                               {"useBackColor", f.UseBackColor}};
        return {{"writeText", h.WriteText},
                {"align", NameOf(h.Align, AcrossNames)},
                {"text", h.Text},
                {"illustration", NameOf(h.Placement, PlacementNames)},
                {"illustrationImage", StoredPath(h.Illustration)},
                {"font", font}};
    }

private:
    QString m_prefix;  // the album's folder with a "/" at its end
};

// ---- reading ---------------------------------------------------------------------------------

// Reads one object's members, remembering the first problem; every getter names the member by
// its path in the file ("page.rows") when it is missing, of the wrong type or out of range.
class Reader {
public:
    Reader(const QString& albumPath, QString& problem)
        : m_prefix(FolderPrefix(albumPath)), m_problem(problem)
    {
    }

    bool Failed() const { return !m_problem.isEmpty(); }

    QJsonObject Object(const QJsonObject& parent, const QString& key, const QString& where)
    {
        const QJsonValue v = parent.value(key);
        if (!v.isObject())
            Fail(Member(where, key), v.isUndefined() ? QCoreApplication::translate("AlbumFile", "がありません") : QCoreApplication::translate("AlbumFile", "はオブジェクトではありません"));
        return v.toObject();
    }

    // A whole number from min to max, which a 16-bit field holds as it is.
    qint16 Number(const QJsonObject& o, const QString& key, const QString& where, qint16 min, qint16 max)
    {
        const QJsonValue v = o.value(key);
        if (!v.isDouble()) {
            Fail(Member(where, key), v.isUndefined() ? QCoreApplication::translate("AlbumFile", "がありません") : QCoreApplication::translate("AlbumFile", "は数ではありません"));
            return qint16(min);
        }
        const double d = v.toDouble();
        // The range first: a huge number has no integer to compare it with.
        if (!(d >= min && d <= max) || d != std::floor(d)) {
            Fail(Member(where, key), QCoreApplication::translate("AlbumFile", "の値 %1 は %2〜%3 の整数ではありません")
                                  .arg(QString::number(d, 'g', 17)).arg(min).arg(max));
            return qint16(min);
        }
        return qint16(d);
    }

    bool Flag(const QJsonObject& o, const QString& key, const QString& where)
    {
        const QJsonValue v = o.value(key);
        if (!v.isBool())
            Fail(Member(where, key), v.isUndefined() ? QCoreApplication::translate("AlbumFile", "がありません") : QCoreApplication::translate("AlbumFile", "は true か false ではありません"));
        return v.toBool();
    }

    template <typename Where>
    QString Text(const QJsonObject& o, const QString& key, const Where& where)
    {
        const QJsonValue v = o.value(key);
        if (!v.isString()) {
            Fail(Member(where, key), v.isUndefined() ? QCoreApplication::translate("AlbumFile", "がありません") : QCoreApplication::translate("AlbumFile", "は文字列ではありません"));
            return {};
        }
        return CheckedText(v.toString(), key, where);
    }

    // A text as stored in the member key: refused when it is too long.
    template <typename Where>
    QString CheckedText(QString text, const QString& key, const Where& where)
    {
        if (text.size() > MaxTextLength) {
            Fail(Member(where, key), QCoreApplication::translate("AlbumFile", "が長すぎます (%1 文字、最大 %2 文字)").arg(text.size()).arg(MaxTextLength));
            return {};
        }
        return text;
    }

    // A path as stored: relative ones are made absolute against the album's folder.
    template <typename Where>
    QString Path(const QJsonObject& o, const QString& key, const Where& where)
    {
        const QJsonValue v = o.value(key);
        if (!v.isString()) {
            Fail(Member(where, key), v.isUndefined() ? QCoreApplication::translate("AlbumFile", "がありません") : QCoreApplication::translate("AlbumFile", "は文字列ではありません"));
            return {};
        }
        return StoredPath(v.toString(), key, where);
    }

    // The path stored in the member key, made absolute against the album's folder when it is
    // relative; refused when it is too long or holds a NUL character.
    template <typename Where>
    QString StoredPath(const QString& stored, const QString& key, const Where& where)
    {
        if (stored.size() > MaxPathLength) {
            Fail(Member(where, key), QCoreApplication::translate("AlbumFile", "のパスが長すぎます (%1 文字)").arg(stored.size()));
            return {};
        }
        if (stored.contains(QChar(u'\0'))) {
            Fail(Member(where, key), QCoreApplication::translate("AlbumFile", "のパスに NUL 文字があります"));
            return {};
        }
        // A link to a web address is no file: it stands as typed.
        if (stored.isEmpty() || QDir::isAbsolutePath(stored) || Paths::IsWebAddress(stored))
            return stored;
        QString path = m_prefix + stored;
        if (stored.startsWith(u'.') || MayNeedCleaning(stored, true))
            path = QDir::cleanPath(QDir::fromNativeSeparators(path));
        return QDir::toNativeSeparators(path);
    }

    Rgb Color(const QJsonObject& o, const QString& key, const QString& where)
    {
        const QString text = Text(o, key, where);
        if (Failed())
            return {};
        const std::optional<Rgb> color = ColorOf(text);
        if (!color) {
            Fail(Member(where, key), QCoreApplication::translate("AlbumFile", "の色 \"%1\" は #rrggbb の形ではありません").arg(text.left(20)));
            return {};
        }
        return *color;
    }

    // The value whose name the member holds; names holds them in the order of their values.
    template <typename Enum, size_t N>
    Enum Named(const QJsonObject& o, const QString& key, const QString& where, const char* const (&names)[N])
    {
        const QString text = Text(o, key, where);
        if (Failed())
            return Enum(0);
        for (size_t i = 0; i < N; ++i)
            if (text == QLatin1String(names[i]))
                return Enum(i);
        QStringList allowed;
        for (const char* name : names)
            allowed.append(QString::fromLatin1(name));
        Fail(Member(where, key), QCoreApplication::translate("AlbumFile", "の値 \"%1\" は %2 のどれでもありません")
                              .arg(text.left(40), allowed.join(QStringLiteral(", "))));
        return Enum(0);
    }

    LinkSettings Link(const QJsonObject& links, const QString& key)
    {
        const QString where = QStringLiteral("links.") + key + u'.';
        const QJsonObject o = Object(links, key, QStringLiteral("links."));
        if (Failed())
            return {};
        return {Path(o, QStringLiteral("target"), where), Path(o, QStringLiteral("image"), where)};
    }

    void Heading(const QJsonObject& headings, const QString& key, HeadingSettings& h, FontStyle& f)
    {
        const QString where = QStringLiteral("headings.") + key + u'.';
        const QJsonObject o = Object(headings, key, QStringLiteral("headings."));
        if (Failed())
            return;
        h.WriteText = Flag(o, QStringLiteral("writeText"), where);
        h.Align = Named<HorizontalAlign>(o, QStringLiteral("align"), where, AcrossNames);
        h.Text = Text(o, QStringLiteral("text"), where);
        h.Placement = Named<IllustrationPlacement>(o, QStringLiteral("illustration"), where, PlacementNames);
        h.Illustration = Path(o, QStringLiteral("illustrationImage"), where);
        const QJsonObject font = Object(o, QStringLiteral("font"), where);
        if (Failed())
            return;
        const QString fw = where + QStringLiteral("font.");
        f.FontName = Text(font, QStringLiteral("name"), fw);
        f.Size = Number(font, QStringLiteral("size"), fw, 0, 7);
        f.Bold = Flag(font, QStringLiteral("bold"), fw);
        f.TextColor = Color(font, QStringLiteral("textColor"), fw);
        f.UseTextColor = Flag(font, QStringLiteral("useTextColor"), fw);
        f.BackColor = Color(font, QStringLiteral("backColor"), fw);
        f.UseBackColor = Flag(font, QStringLiteral("useBackColor"), fw);
    }

    // The member's name: where is its object's path ("page.") or a function that makes it.
    template <typename Where>
    static QString Member(const Where& where, const QString& key)
    {
        if constexpr (std::is_invocable_v<Where>)
            return where() + key;
        else
            return QString(where) + key;
    }

    // where is the member's path ("page.") or a function that makes it.
    template <typename Where>
    void Fail(const Where& where, const QString& what)
    {
        if (m_problem.isEmpty())
            m_problem = Member(where, what) + u'。';
    }

private:
    QString m_prefix;  // the album's folder with a "/" at its end
    QString& m_problem;
};

}  // namespace

QByteArray Signature()
{
    return QByteArrayLiteral("{\n    \"format\": \"quillory-album\",");
}

QByteArray Compose(const Album& album, const QString& albumPath)
{
    const Writer w(albumPath);
    const AlbumSettings& s = album.Settings;

    QJsonObject page{{"title", s.PageTitle},
                           {"rows", s.Rows},
                           {"columns", s.Columns},
                           {"cellSpacing", s.CellSpacing},
                           {"cellPadding", s.CellPadding},
                           {"border", s.Border},
                           {"backgroundColor", ColorText(s.BackgroundColor)},
                           {"useBackgroundImage", s.UseBackgroundImage},
                           {"backgroundImage", w.StoredPath(s.BackgroundImage)},
                           {"outputFile", w.StoredPath(s.OutputFile)},
                           {"splitIntoPages", s.SplitIntoPages}};
    const QJsonObject headings{{"upper", w.Heading(s.Upper, album.Styles[0])},
                               {"lower", w.Heading(s.Lower, album.Styles[1])}};
    QJsonObject images{{"width", s.ImageWidth},
                             {"height", s.ImageHeight},
                             {"blankEmptyCells", s.BlankEmptyCells},
                             {"blankMissingFiles", s.BlankMissingFiles},
                             {"commentAlign", NameOf(s.CommentAlign, AcrossNames)},
                             {"commentVerticalAlign", NameOf(s.CommentVAlign, DownNames)},
                             {"makeThumbnails", s.MakeThumbnails}};
    // The options of the page's style are saved when they are used: an album that uses neither
    // is saved in the same bytes as before there were two styles, which any version reads.
    if (s.Style != PageStyle::Classic)
        page.insert(QStringLiteral("style"), NameOf(s.Style, StyleNames));
    if (s.KeepAspect)
        images.insert(QStringLiteral("keepAspect"), true);
    // The web copies' settings are saved once any of them is away from its start value: an
    // album that never used them is saved in the same bytes as before there were copies.
    if (s.MakeWebCopies || s.WebCopyLongSide != AlbumDefaults::WebCopyLongSide || s.KeepShootingInfo
        || s.LinkOriginals) {
        images.insert(QStringLiteral("webCopies"), QJsonObject{{"make", s.MakeWebCopies},
                                                               {"longSide", s.WebCopyLongSide},
                                                               {"keepShootingInfo", s.KeepShootingInfo},
                                                               {"linkOriginals", s.LinkOriginals}});
    }
    const QJsonObject links{{"home", w.Link(s.Home)}, {"next", w.Link(s.Next)}, {"previous", w.Link(s.Previous)}};

    // Members are written in the order of their names ("format" first), then the list of
    // images, which is written here directly: it can hold tens of thousands of entries.
    QJsonObject root{{"format", FormatName}, {"version", FormatVersion}, {"page", page},
                     {"headings", headings}, {"images", images},         {"links", links}};
    // Where 公開 sends the pages: an address as typed, a folder as the other paths are stored.
    // Albums without one are written as they were before there was publishing.
    if (!album.Destination.isEmpty())
        root.insert(QStringLiteral("publish"), QJsonObject{{"destination", w.StoredDestination(album.Destination)}});
    QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Indented);
    text.chop(3);  // "\n}\n"
    // Entries of the files the program writes take a hundred bytes or more each.
    text.reserve(text.size() + qsizetype(album.Images.Count()) * 128 + 16);
    text += ",\n    \"list\": [";
    bool first = true;
    QString cleaned;
    for (const ImageEntry& entry : album.Images.Entries()) {
        text += first ? "\n        {\n            \"comment\": " : ",\n        {\n            \"comment\": ";
        first = false;
        AppendJsonString(text, entry.Comment);
        text += ",\n            \"path\": ";
        AppendJsonString(text, w.StoredPathOf(entry.Path, cleaned));
        text += "\n        }";
    }
    text += first ? "]\n}\n" : "\n    ]\n}\n";
    return text;
}

namespace {

// The album in content, into result. With list, the list's entries are the ones read straight
// from the file's bytes, and content is the file with the list's value emptied ("[]"): false,
// and result untouched, when that does not parse as such, so that the whole file is parsed
// instead. Without list, everything is read from the document and the answer is true.
bool ParseDocument(const QByteArray& content, const QString& albumPath, AlbumListReader::Found* list,
                   ReadResult& result)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (list && (error.error != QJsonParseError::NoError || !document.isObject()))
        return false;
    if (error.error != QJsonParseError::NoError) {
        result.Problem = QCoreApplication::translate("AlbumFile", "JSON として読めません (%1 バイト目: %2)。")
                             .arg(error.offset + 1)
                             .arg(error.errorString());
        return true;
    }
    const QJsonObject root = document.object();
    if (list) {
        const QJsonValue emptied = root.value(QStringLiteral("list"));
        if (!emptied.isArray() || !emptied.toArray().isEmpty())
            return false;
    }
    if (!document.isObject() || root.value(QStringLiteral("format")).toString() != FormatName) {
        result.Problem = QCoreApplication::translate("AlbumFile", "Quillory のアルバムファイルではありません。");
        return true;
    }
    const QJsonValue version = root.value(QStringLiteral("version"));
    const double versionNumber = version.toDouble();
    if (!version.isDouble() || !(versionNumber >= 1 && versionNumber < 1e9) || versionNumber != std::floor(versionNumber)) {
        result.Problem = QCoreApplication::translate("AlbumFile", "形式の版 (version) が正しくありません。");
        return true;
    }
    if (versionNumber > FormatVersion) {
        result.Problem = QCoreApplication::translate("AlbumFile", "新しい形式 (版 %1) のファイルです。このプログラムが読めるのは版 %2 までです。")
                             .arg(qint64(versionNumber))
                             .arg(FormatVersion);
        return true;
    }

    using namespace AlbumDefaults;
    QString problem;
    Reader r(albumPath, problem);
    Album album;
    AlbumSettings& s = album.Settings;

    const QString pw = QStringLiteral("page.");
    const QJsonObject page = r.Object(root, QStringLiteral("page"), QString());
    if (!r.Failed()) {
        s.PageTitle = r.Text(page, QStringLiteral("title"), pw);
        s.Rows = r.Number(page, QStringLiteral("rows"), pw, RowsMin, RowsMax);
        s.Columns = r.Number(page, QStringLiteral("columns"), pw, ColumnsMin, ColumnsMax);
        s.CellSpacing = r.Number(page, QStringLiteral("cellSpacing"), pw, TableMin, TableMax);
        s.CellPadding = r.Number(page, QStringLiteral("cellPadding"), pw, TableMin, TableMax);
        s.Border = r.Number(page, QStringLiteral("border"), pw, TableMin, TableMax);
        s.BackgroundColor = r.Color(page, QStringLiteral("backgroundColor"), pw);
        s.UseBackgroundImage = r.Flag(page, QStringLiteral("useBackgroundImage"), pw);
        s.BackgroundImage = r.Path(page, QStringLiteral("backgroundImage"), pw);
        s.OutputFile = r.Path(page, QStringLiteral("outputFile"), pw);
        // Albums saved before there were several pages have no such member: one page.
        if (page.contains(QStringLiteral("splitIntoPages")))
            s.SplitIntoPages = r.Flag(page, QStringLiteral("splitIntoPages"), pw);
        // Albums saved before there were two page styles: the classic page.
        if (page.contains(QStringLiteral("style")))
            s.Style = r.Named<PageStyle>(page, QStringLiteral("style"), pw, StyleNames);
    }
    const QJsonObject headings = r.Failed() ? QJsonObject() : r.Object(root, QStringLiteral("headings"), QString());
    if (!r.Failed())
        r.Heading(headings, QStringLiteral("upper"), s.Upper, album.Styles[0]);
    if (!r.Failed())
        r.Heading(headings, QStringLiteral("lower"), s.Lower, album.Styles[1]);

    const QString iw = QStringLiteral("images.");
    const QJsonObject images = r.Failed() ? QJsonObject() : r.Object(root, QStringLiteral("images"), QString());
    if (!r.Failed()) {
        s.ImageWidth = r.Number(images, QStringLiteral("width"), iw, ImageWidthMin, ImageWidthMax);
        s.ImageHeight = r.Number(images, QStringLiteral("height"), iw, ImageHeightMin, ImageHeightMax);
        s.BlankEmptyCells = r.Flag(images, QStringLiteral("blankEmptyCells"), iw);
        s.BlankMissingFiles = r.Flag(images, QStringLiteral("blankMissingFiles"), iw);
        // Albums saved before the page could have thumbnails have no such member: none.
        if (images.contains(QStringLiteral("makeThumbnails")))
            s.MakeThumbnails = r.Flag(images, QStringLiteral("makeThumbnails"), iw);
        // Albums saved before the classic page could keep the photos' aspect: stretched.
        if (images.contains(QStringLiteral("keepAspect")))
            s.KeepAspect = r.Flag(images, QStringLiteral("keepAspect"), iw);
        // Albums saved before there were web copies, or that never used them: none, of the
        // start value's long side.
        if (images.contains(QStringLiteral("webCopies"))) {
            const QString cw = iw + QStringLiteral("webCopies.");
            const QJsonObject copies = r.Object(images, QStringLiteral("webCopies"), iw);
            if (!r.Failed())
                s.MakeWebCopies = r.Flag(copies, QStringLiteral("make"), cw);
            if (!r.Failed())
                s.WebCopyLongSide = r.Number(copies, QStringLiteral("longSide"), cw, WebCopyLongSideMin, WebCopyLongSideMax);
            if (!r.Failed())
                s.KeepShootingInfo = r.Flag(copies, QStringLiteral("keepShootingInfo"), cw);
            if (!r.Failed())
                s.LinkOriginals = r.Flag(copies, QStringLiteral("linkOriginals"), cw);
        }
        s.CommentAlign = r.Named<HorizontalAlign>(images, QStringLiteral("commentAlign"), iw, AcrossNames);
        s.CommentVAlign = r.Named<VerticalAlign>(images, QStringLiteral("commentVerticalAlign"), iw, DownNames);
    }
    const QJsonObject links = r.Failed() ? QJsonObject() : r.Object(root, QStringLiteral("links"), QString());
    if (!r.Failed()) {
        s.Home = r.Link(links, QStringLiteral("home"));
        s.Next = r.Link(links, QStringLiteral("next"));
        s.Previous = r.Link(links, QStringLiteral("previous"));
    }

    // Albums saved before there was publishing have no such member: no destination.
    if (!r.Failed() && root.contains(QStringLiteral("publish"))) {
        const QJsonObject publish = r.Object(root, QStringLiteral("publish"), QString());
        if (!r.Failed()) {
            // Checked as a path (its length, no NUL); an address stands as it is stored.
            const QString destination = r.Path(publish, QStringLiteral("destination"), QStringLiteral("publish."));
            const QString stored = publish.value(QStringLiteral("destination")).toString();
            if (!r.Failed())
                album.Destination = IsAddress(stored) ? stored : destination;
        }
    }

    if (!r.Failed() && list) {
        album.Images.Reserve(int(list->Entries.size()));
        const QString path = QStringLiteral("path");
        const QString comment = QStringLiteral("comment");
        for (size_t i = 0; i < list->Entries.size() && !r.Failed(); ++i) {
            const auto where = [i] { return QStringLiteral("list[%1].").arg(i); };
            AlbumListReader::StoredEntry& stored = list->Entries[i];
            ImageEntry image{r.StoredPath(stored.Path, path, where),
                             r.CheckedText(std::move(stored.Comment), comment, where)};
            album.Images.Append(std::move(image));
        }
    } else if (!r.Failed()) {
        const QJsonValue listValue = root.value(QStringLiteral("list"));
        if (!listValue.isArray()) {
            r.Fail(QStringLiteral("list"), listValue.isUndefined() ? QCoreApplication::translate("AlbumFile", "がありません") : QCoreApplication::translate("AlbumFile", "は配列ではありません"));
        } else {
            const QJsonArray list = listValue.toArray();
            if (list.size() > ImageList::MaxEntries) {
                r.Fail(QStringLiteral("list"), QCoreApplication::translate("AlbumFile", "の画像が多すぎます (%1 件、最大 %2 件)")
                                                   .arg(list.size())
                                                   .arg(ImageList::MaxEntries));
            } else {
                album.Images.Reserve(int(list.size()));
                const QString path = QStringLiteral("path");
                const QString comment = QStringLiteral("comment");
                for (qsizetype i = 0; i < list.size() && !r.Failed(); ++i) {
                    // The name of an entry is made only for a message: most lists are long.
                    const auto where = [i] { return QStringLiteral("list[%1].").arg(i); };
                    const QJsonValue value = list.at(i);
                    if (!value.isObject()) {
                        r.Fail(QStringLiteral("list[%1]").arg(i), QCoreApplication::translate("AlbumFile", "はオブジェクトではありません"));
                        break;
                    }
                    const QJsonObject entry = value.toObject();
                    ImageEntry image{r.Path(entry, path, where), r.Text(entry, comment, where)};
                    album.Images.Append(std::move(image));
                }
            }
        }
    }

    if (r.Failed()) {
        result.Problem = problem;
        return true;
    }
    result.Ok = true;
    result.Value = std::move(album);
    return true;
}

}  // namespace

ReadResult Parse(const QByteArray& content, const QString& albumPath)
{
    ReadResult result;
    // The list, nearly all of a large file, straight from the bytes; the rest, with the list's
    // value emptied, through the document parser.
    AlbumListReader::Found list = AlbumListReader::Read(content, ImageList::MaxEntries);
    if (list.Ok) {
        QByteArray rest;
        rest.reserve(content.size() - (list.ValueEnd - list.ValueBegin) + 2);
        rest.append(content.constData(), list.ValueBegin);
        rest.append("[]");
        rest.append(content.constData() + list.ValueEnd, content.size() - list.ValueEnd);
        if (ParseDocument(rest, albumPath, &list, result))
            return result;
    }
    ParseDocument(content, albumPath, nullptr, result);
    return result;
}

ReadResult Read(const QString& path)
{
    ReadResult result;
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.Problem = QCoreApplication::translate("AlbumFile", "アルバムファイルを開けません。\n%1\n%2").arg(shown, file.errorString());
        return result;
    }
    if (file.size() > MaxFileBytes) {
        result.Problem = QCoreApplication::translate("AlbumFile", "アルバムファイルが大きすぎます (%1 バイト)。\n%2").arg(file.size()).arg(shown);
        return result;
    }
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.Problem = QCoreApplication::translate("AlbumFile", "アルバムファイルを読めません。\n%1\n%2").arg(shown, file.errorString());
        return result;
    }
    result = Parse(content, path);
    if (!result.Ok)
        result.Problem = QCoreApplication::translate("AlbumFile", "アルバムファイルを読めません。\n%1\n%2").arg(shown, result.Problem);
    return result;
}

FileResult Save(const Album& album, const QString& path)
{
    FileResult result;
    // The save dialog has asked before an existing file is replaced.
    const Files::ReplaceResult replaced =
        Files::ReplaceFile(path, Compose(album, path), Signature(), Files::Existing::AnyRegular);
    if (!replaced.Ok()) {
        const QString kept = replaced.State == Files::PathState::EarlierFileKept
                                 ? QCoreApplication::translate("AlbumFile", "\n元のファイルはそのまま残っています。")
                                 : QString();
        result.Message = QCoreApplication::translate("AlbumFile", "アルバムを保存できませんでした。\n%1\n%2%3")
                             .arg(QDir::toNativeSeparators(path), replaced.Reason(), kept);
        return result;
    }
    result.Ok = true;
    return result;
}

QString DisplayName(const QString& path)
{
    return QFileInfo(path).completeBaseName();
}

}  // namespace AlbumFile
