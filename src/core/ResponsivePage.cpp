/*
 * Builds the HTML text of one album page in the responsive style and decides beforehand what its
 * cells show. DecideCells runs once over the shown entries of the whole album; its cells then go
 * to ComposePage together with the PageParts that PartsOf works out for one page number. A
 * Composer lives for one such call and appends line by line to the caller's string, through Lines.
 * PartsOf and DecideCells both take their limit from ShownEntries, so that a page's entries have a
 * cell in the list. Encoded turns the finished text into the bytes of the page.
 */
#include "core/ResponsivePage.h"

#include "core/FileStatus.h"
#include "core/PageFormat.h"
#include "core/PageSet.h"
#include "core/PathHelpers.h"
#include "core/PhotoPages.h"
#include "core/WebFormat.h"

#include <QStringList>

#include <algorithm>
#include <numeric>

namespace ResponsivePage {

namespace {

constexpr QLatin1StringView LineEnd{"\r\n"};

// The page line by line; every line ends in CR LF.
class Lines {
public:
    // Keeps a reference to text, which must outlive this object; nothing is buffered here, so the
    // string is up to date after each call.
    explicit Lines(QString& text) : m_text(text) {}

    template <typename... Parts>
    void Line(const Parts&... parts)
    {
        (Append(parts), ...);
        // The parts are appended from left to right before this; callers leave the line end out of
        // their parts.
        m_text += LineEnd;
    }

private:
    void Append(const QString& part) { m_text += part; }
    void Append(QLatin1StringView part) { m_text += part; }
    void Append(QStringView part) { m_text += part; }
    // Plain literals are read as Latin-1, so text beyond that, such as the Japanese link labels,
    // has to come in as a QString.
    void Append(const char* part) { m_text += QLatin1StringView(part); }

    QString& m_text;
};

// The lines every page of the style begins with.
void Opening(Lines& page)
{
    // Signature returns exactly these lines, so a change here changes the beginning of new pages
    // and the signature together.
    page.Line("<!DOCTYPE html>");
    page.Line("<html lang=\"ja\">");
    page.Line("<head>");
    page.Line("<meta charset=\"utf-8\">");
    page.Line("<meta name=\"generator\" content=\"Quillory\">");
}

QString Number(int value)
{
    return QString::number(value);
}

QString Hex(Rgb color)
{
    return color.Html();
}

class Composer {
public:
    // The later members are built from the earlier ones: the page's path gives its folder, and the
    // folder gives the references. FolderFor ends in a separator, which chopped(1) takes off so
    // that FileNameOf finds a name: "<dir>/index_photos/" becomes "index_photos".
    Composer(const Album& album, const PageParts& parts, const std::vector<Cell>& cells,
             const PageWriter::PhotoViews* views, QString& text)
        : m_album(album), m_s(album.Settings), m_parts(parts), m_cells(cells), m_views(views), m_page(text),
          m_pagePath(PageSet::PagePath(parts.FirstPage, parts.Number)),
          m_folder(Paths::DirectoryOf(m_pagePath)),
          m_photoFolder(Paths::FileNameOf(PhotoPages::FolderFor(parts.FirstPage).chopped(1))), m_references(m_folder)
    {
        // The way to each folder of the page's photos and of the pictures made for them, once.
        for (int i = 0; i < parts.Entries; ++i)
            m_references.Learn(album.Images[parts.First + i].Path);
        if (views) {
            // One picture of each map stands for the rest, which relies on the pictures of a map
            // lying in the same folder. The emptiness test must come first, as cbegin() of an
            // empty map has no value to read.
            for (const PageWriter::ImageSources* made : {&views->Thumbnails, &views->Thumbnails1x, &views->WebCopies}) {
                if (!made->isEmpty())
                    m_references.Learn(made->cbegin().value());
            }
        }
    }

    void Compose();

private:
    QString Url(const QString& path) const { return WebFormat::Url(m_references.Of(path)); }
    // The photo's web copy, with MakeWebCopies; empty when it has none.
    QString Copy(const QString& photo) const
    {
        // The setting is asked as well as the map, so copies left in views are not used when
        // MakeWebCopies is off.
        return m_views && m_s.MakeWebCopies ? m_views->WebCopies.value(photo) : QString();
    }
    // What the grid says of the web copies, for the reader: their long side and whether they
    // keep the shooting information, and whether the photo pages link the photos too; nothing
    // without copies, so that such a page is as it was before there were any.
    QString WebCopies() const
    {
        if (!m_s.MakeWebCopies)
            return QString();
        // The text starts by closing the attribute value before it and leaves its own last value
        // open; Grid writes it inside data-thumbnails and closes what is left open.
        return QStringLiteral("\" data-web-copies=\"%1\" data-link-originals=\"%2")
            .arg(PageFormat::WebCopyValue(m_s), m_s.LinkOriginals ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // A link's target: a web address as typed (but for its quotation marks, which no address
    // holds as they are), a file by its reference.
    QString TargetUrl(const QString& target) const
    {
        return Paths::IsWebAddress(target) ? WebFormat::Escaped(PageFormat::EscapeAttributeAddress(target)) : Url(target);
    }

    void Head();
    void StyleSheet();
    void HeadingStyle(const char* selector, const FontStyle& style);
    void Heading(const char* name, const char* tag, const HeadingSettings& heading);
    void Grid();
    void GridCell(int entry, int index);
    void LinkRow();
    void Link(const char* name, const char* rel, const LinkSettings& link, const QString& text);
    void PageRow();

    // An empty heading is no heading: a text that the page shows as nothing is not written.
    static bool ShowsText(const HeadingSettings& heading)
    {
        return heading.WriteText && !PageFormat::TextToHtml(heading.Text).isEmpty();
    }
    static bool HasRows(const HeadingSettings& heading)
    {
        // An illustration alone is enough, without text. Compose leaves out the whole block when
        // this is false, so no empty header is written.
        return ShowsText(heading) || (heading.Placement != IllustrationPlacement::None && !heading.Illustration.isEmpty());
    }
    bool HasLinks() const
    {
        // Tests the same targets as Link does, so that LinkRow is not written with nothing in it.
        return !m_parts.Links.Previous.Target.isEmpty() || !m_parts.Links.Home.Target.isEmpty()
               || !m_parts.Links.Next.Target.isEmpty();
    }

    // The album, parts, cells and views are borrowed, not copied, and must stay unchanged and
    // alive until Compose returns.
    const Album& m_album;
    const AlbumSettings& m_s;
    const PageParts& m_parts;
    const std::vector<Cell>& m_cells;
    const PageWriter::PhotoViews* m_views;
    Lines m_page;
    // Members are initialised in the order they are declared here, whatever the constructor's list
    // says: keep m_pagePath before m_folder and m_folder before m_references.
    const QString m_pagePath;
    const QString m_folder;
    const QString m_photoFolder;  // its name, beside the first page
    PageWriter::References m_references;
};

void Composer::Head()
{
    // Has to come before any other line, since a page is expected to begin with the text of
    // Signature.
    Opening(m_page);
    m_page.Line("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
    QString title = WebFormat::Escaped(PageFormat::TextToHtml(m_s.PageTitle));
    // The second of five pages titled "Trip" gets "Trip (2 / 5)"; a single page keeps the bare
    // title.
    if (m_parts.Count > 1)
        title += QStringLiteral(" (%1 / %2)").arg(m_parts.Number).arg(m_parts.Count);
    m_page.Line("<title>", title, "</title>");
    StyleSheet();
    m_page.Line("</head>");
}

void Composer::StyleSheet()
{
    const AlbumSettings& s = m_s;
    m_page.Line("<style>");
    // The settings become custom properties here, and the rules below mostly refer to these
    // instead of repeating the numbers.
    m_page.Line(":root {");
    m_page.Line("  --columns: ", Number(s.Columns), ";");
    m_page.Line("  --box-width: ", Number(s.ImageWidth), "px;");
    m_page.Line("  --box-height: ", Number(s.ImageHeight), "px;");
    m_page.Line("  --box-ratio: ", Number(s.ImageWidth), " / ", Number(s.ImageHeight), ";");
    m_page.Line("  --gap: ", Number(s.CellSpacing), "px;");
    m_page.Line("  --padding: ", Number(s.CellPadding), "px;");
    m_page.Line("  --border: ", Number(s.Border), "px;");
    m_page.Line("  --upper-align: ", HorizontalValue(s.Upper.Align), ";");
    m_page.Line("  --lower-align: ", HorizontalValue(s.Lower.Align), ";");
    m_page.Line("  --comment-align: ", HorizontalValue(s.CommentAlign), ";");
    m_page.Line("  --comment-valign: ", VerticalValue(s.CommentVAlign), ";");
    // The cell's border is counted as at most 1px on each side, as the .cell rule draws it. With a
    // box of 200, padding 5 and border 3 the cell is 200 + 10 + 2 = 212px wide.
    m_page.Line("  --cell-width: calc(var(--box-width) + 2 * var(--padding) + 2 * min(var(--border), 1px));");
    m_page.Line("}");
    // Widths then include padding and border, which the sums of --cell-width and the grid's
    // max-width rely on; without it the cells would come out wider than planned.
    m_page.Line("* { box-sizing: border-box; }");
    m_page.Line("body {");
    m_page.Line("  margin: 0;");
    m_page.Line("  padding: 8px;");
    m_page.Line("  overflow-wrap: anywhere;");
    m_page.Line("  background-color: ", Hex(s.BackgroundColor), ";");
    if (s.UseBackgroundImage && !s.BackgroundImage.isEmpty())
        m_page.Line("  background-image: url(\"", Url(s.BackgroundImage), "\");");
    m_page.Line("}");
    m_page.Line("img { max-width: 100%; height: auto; }");
    m_page.Line(".upper { text-align: var(--upper-align); }");
    m_page.Line(".lower { text-align: var(--lower-align); }");
    m_page.Line(".illustration { margin: 0; }");
    // The style is written under the same condition as the heading's text, so no rule stands for a
    // heading that is not there.
    if (ShowsText(s.Upper))
        HeadingStyle(".upper h1", m_album.Styles[0]);
    if (ShowsText(s.Lower))
        HeadingStyle(".lower h2", m_album.Styles[1]);
    m_page.Line(".page-number { margin: 8px 0; text-align: center; }");
    m_page.Line(".grid {");
    m_page.Line("  display: grid;");
    // As many columns are made as there is room for. On a screen narrower than one cell, min()
    // with 100% lets the single column shrink instead of running over the edge.
    m_page.Line("  grid-template-columns: repeat(auto-fill, minmax(min(var(--cell-width), 100%), var(--cell-width)));");
    m_page.Line("  justify-content: center;");
    m_page.Line("  gap: var(--gap);");
    // This is what holds the grid to the set number of columns. The gap counts once more than the
    // columns: the gaps between them and the padding at both sides. Four columns of 212px, gap 4
    // and border 3 give 848 + 20 + 6 = 874px.
    m_page.Line("  max-width: calc(var(--columns) * var(--cell-width) + (var(--columns) + 1) * var(--gap) + 2 * var(--border));");
    m_page.Line("  margin: 8px auto;");
    m_page.Line("  padding: var(--gap);");
    m_page.Line("  border: var(--border) outset #808080;");
    m_page.Line("}");
    m_page.Line(".cell {");
    m_page.Line("  display: flex;");
    m_page.Line("  flex-direction: column;");
    m_page.Line("  min-width: 0;");
    m_page.Line("  margin: 0;");
    m_page.Line("  padding: var(--padding);");
    m_page.Line("  border: min(var(--border), 1px) inset #808080;");
    m_page.Line("}");
    // The box keeps its shape from the ratio alone, so a cell without a picture takes the same
    // room, and a photo that is still loading does not move the page.
    m_page.Line(".box { position: relative; width: 100%; aspect-ratio: var(--box-ratio); }");
    m_page.Line(".box img { position: absolute; inset: 0; margin: auto; width: auto; height: auto; max-width: 100%; max-height: 100%; object-fit: contain; }");
    m_page.Line(".cell figcaption {");
    m_page.Line("  flex: 1;");
    m_page.Line("  display: flex;");
    m_page.Line("  flex-direction: column;");
    // The caption is a flex column, so the vertical place of the comment is set by
    // justify-content; this is why VerticalValue gives flex words.
    m_page.Line("  justify-content: var(--comment-valign);");
    m_page.Line("  text-align: var(--comment-align);");
    m_page.Line("}");
    m_page.Line(".links, .pages { margin: 8px 0; text-align: var(--upper-align); }");
    m_page.Line(".links a, .pages a, .pages span { display: inline-block; margin: 0.2em 0.4em; }");
    m_page.Line("</style>");
}

void Composer::HeadingStyle(const char* selector, const FontStyle& style)
{
    m_page.Line(selector, " {");
    m_page.Line("  margin: 0;");
    m_page.Line("  font-weight: ", style.Bold ? "bold" : "normal", ";");
    if (style.UseTextColor)
        m_page.Line("  color: ", Hex(style.TextColor), ";");
    if (style.UseBackColor)
        m_page.Line("  background-color: ", Hex(style.BackColor), ";");
    // The font's name is free text, so it goes through CssString rather than into the rule as it
    // is.
    if (!style.FontName.isEmpty())
        m_page.Line("  font-family: ", WebFormat::CssString(style.FontName), ";");
    m_page.Line("  font-size: ", FontSizeValue(style.Size), ";");
    m_page.Line("}");
}

void Composer::Heading(const char* name, const char* tag, const HeadingSettings& heading)
{
    m_page.Line("<div class=\"", name, "\">");
    const bool illustration = !heading.Illustration.isEmpty();
    // The same row serves both placements. A placement other than Above and Below writes no
    // illustration, even when a file is set.
    const QString row = QStringLiteral("<p class=\"illustration\"><img src=\"%1\" alt=\"\"></p>");
    if (heading.Placement == IllustrationPlacement::Above && illustration)
        m_page.Line(row.arg(Url(heading.Illustration)));
    if (ShowsText(heading))
        m_page.Line("<", tag, ">", PageFormat::TextToHtml(heading.Text), "</", tag, ">");
    if (heading.Placement == IllustrationPlacement::Below && illustration)
        m_page.Line(row.arg(Url(heading.Illustration)));
    m_page.Line("</div>");
}

void Composer::Grid()
{
    m_page.Line("<main>");
    if (m_parts.Count > 1)
        m_page.Line("<p class=\"page-number\">", Number(m_parts.Number), " / ", Number(m_parts.Count), "</p>");
    // The style sheet uses none of these attributes; they record settings that cannot be told from
    // the layout, such as the rows, or whether missing files are left blank.
    m_page.Line("<div class=\"grid\" data-rows=\"", Number(m_s.Rows), "\" data-page=\"", Number(m_parts.Number),
                "\" data-pages=\"", Number(m_parts.Count), "\" data-blank-empty=\"", m_s.BlankEmptyCells ? "1" : "0",
                "\" data-blank-missing=\"", m_s.BlankMissingFiles ? "1" : "0", "\" data-thumbnails=\"",
                m_s.MakeThumbnails ? "1" : "0", WebCopies(), "\">");
    // Passes the place in the album and the place on the page: on the second page of a 12-cell
    // grid the first cell is entry 12 with index 0, and its id is "p1".
    for (int i = 0; i < m_parts.Entries; ++i)
        GridCell(m_parts.First + i, i);
    m_page.Line("</div>");
    m_page.Line("</main>");
}

void Composer::GridCell(int entry, int index)
{
    // entry counts through the whole album, and cells must have been decided for the same album,
    // since neither list is checked for its length here.
    const ImageEntry& image = m_album.Images[entry];
    const Cell& cell = m_cells[size_t(entry)];
    if (image.Path.isEmpty())
        m_page.Line("<figure class=\"cell\" id=\"p", Number(index + 1), "\">");
    else
        m_page.Line("<figure class=\"cell\" id=\"p", Number(index + 1), "\" data-photo=\"", Url(image.Path), "\">");
    // A photo left blank because its file is missing comes here too: its figure still names it in
    // data-photo, though nothing is shown.
    if (!cell.Picture) {
        m_page.Line("<div class=\"box\"></div>");
    } else {
        const QSize box(m_s.ImageWidth, m_s.ImageHeight);
        QSize size = box;
        // The photo's own proportions, exactly: the width and height in whole pixels hold them
        // only roughly (a panorama 37.5 pixels high is 38), and so does a thumbnail.
        QString ratio;
        QString large;
        QString small;
        if (m_views) {
            if (const auto shape = m_views->Shapes.constFind(image.Path);
                shape != m_views->Shapes.constEnd() && shape->width() > 0 && shape->height() > 0) {
                // A 4000 × 3000 photo in a 200 × 200 box becomes 200 × 150. Without a known shape
                // the size stays that of the box.
                size = PageWriter::FitInside(*shape, box);
                // Both sides are above zero by the test before, so the divisor is at least 1. For
                // 4000 × 3000 it is 1000, and the ratio reads 4 / 3.
                const int common = std::gcd(shape->width(), shape->height());
                // Begins by closing the height attribute and leaves style open; the quotation mark
                // before alt closes it, and closes height instead when ratio is empty.
                ratio = QStringLiteral("\" style=\"aspect-ratio: %1 / %2").arg(shape->width() / common).arg(shape->height() / common);
            }
            large = m_views->Thumbnails.value(image.Path);
            small = m_views->Thumbnails1x.value(image.Path);
        }
        QString sources;
        if (!small.isEmpty() && !large.isEmpty()) {
            const QString one = Url(small);
            // Both addresses go into one arg() call, which replaces the markers in a single pass.
            // In chained calls a "%20" inside the first address would be taken for a marker.
            sources = QStringLiteral("%1\" srcset=\"%1 1x, %2 2x").arg(one, Url(large));
        } else if (!small.isEmpty() || !large.isEmpty()) {
            // With one thumbnail there is nothing to choose between, so it is a plain src without
            // srcset.
            sources = Url(small.isEmpty() ? large : small);
        } else if (const QString copy = Copy(image.Path); !copy.isEmpty()) {
            // No photo's own file is shown where it has a web copy.
            sources = Url(copy);
        } else {
            sources = Url(image.Path);
        }
        // The comment is turned to HTML first and then to plain text, so that alt holds the words
        // without tags; it is escaped when it is written below.
        QString alt = WebFormat::PlainText(PageFormat::TextToHtml(image.Comment));
        // A comment that shows no text, or none, leaves the photo its file's name.
        if (alt.isEmpty())
            alt = Paths::FileNameOf(image.Path);
        // The first row is on the first screen; the browser fetches the others as they come near.
        const bool lazy = index >= std::max<int>(1, m_s.Columns);
        // The link leads to the photo page, not to the photo. PhotoPage is written as it is
        // because NamesFor gives only characters that a URL takes. With four columns, indexes 0 to
        // 3 load at once and those from 4 on are lazy; a column count of 0 still loads the first.
        m_page.Line("<div class=\"box\"><a href=\"", m_photoFolder, "/", cell.PhotoPage, "\"><img src=\"", sources,
                    "\" width=\"", Number(size.width()), "\" height=\"", Number(size.height()), ratio, "\" alt=\"",
                    WebFormat::Escaped(alt), lazy ? "\" loading=\"lazy\"></a></div>" : "\"></a></div>");
    }
    // Stands outside the picture's branch, so a comment is shown under an empty box too.
    if (const QString comment = PageFormat::TextToHtml(image.Comment); !comment.isEmpty())
        m_page.Line("<figcaption><span>", comment, "</span></figcaption>");
    m_page.Line("</figure>");
}

void Composer::LinkRow()
{
    m_page.Line("<nav class=\"links\">");
    Link("previous", "prev", m_parts.Links.Previous, QStringLiteral("前のページ"));
    // The home link passes no rel, and Link then leaves the attribute out.
    Link("home", nullptr, m_parts.Links.Home, QStringLiteral("ホームページ"));
    Link("next", "next", m_parts.Links.Next, QStringLiteral("次のページ"));
    m_page.Line("</nav>");
}

void Composer::Link(const char* name, const char* rel, const LinkSettings& link, const QString& text)
{
    if (link.Target.isEmpty())
        return;
    // One arg() call with all three values, as the target's address may hold percent signs that a
    // further call would take for markers.
    const QString opening = QStringLiteral("<a class=\"%1\"%2 href=\"%3\">")
                                .arg(QLatin1StringView(name),
                                     rel ? QStringLiteral(" rel=\"%1\"").arg(QLatin1StringView(rel)) : QString(),
                                     TargetUrl(link.Target));
    // With an image, the label becomes its alt text, so the link keeps a name when the image is
    // not shown.
    if (link.Image.isEmpty())
        m_page.Line(opening, text, "</a>");
    else
        m_page.Line(opening, "<img src=\"", Url(link.Image), "\" alt=\"", text, "\"></a>");
}

void Composer::PageRow()
{
    m_page.Line("<nav class=\"pages\">");
    for (int number = 1; number <= m_parts.Count; ++number) {
        if (number == m_parts.Number) {
            m_page.Line("<span aria-current=\"page\">", Number(number), "</span>");
        } else {
            // The file name alone is enough for the link, as it is relative to the folder of the
            // page it stands on.
            const QString name = Paths::FileNameOf(PageSet::PagePath(m_parts.FirstPage, number));
            m_page.Line("<a href=\"", WebFormat::Url(name), "\">", Number(number), "</a>");
        }
    }
    m_page.Line("</nav>");
}

void Composer::Compose()
{
    Head();
    m_page.Line("<body>");
    if (HasRows(m_s.Upper)) {
        m_page.Line("<header>");
        Heading("upper", "h1", m_s.Upper);
        m_page.Line("</header>");
    }
    Grid();
    // The footer is written when at least one of its three parts is; each part is tested again
    // inside, since the others may be missing.
    if (HasRows(m_s.Lower) || HasLinks() || m_parts.Count > 1) {
        m_page.Line("<footer>");
        if (HasRows(m_s.Lower))
            Heading("lower", "h2", m_s.Lower);
        if (HasLinks())
            LinkRow();
        if (m_parts.Count > 1)
            PageRow();
        m_page.Line("</footer>");
    }
    m_page.Line("</body>");
    m_page.Line("</html>");
}

}  // namespace

QByteArray Signature()
{
    // Composed by the same function as a page's head, not kept as a second copy, so the two cannot
    // drift apart.
    QString text;
    Lines lines(text);
    Opening(lines);
    return text.toUtf8();
}

int ShownEntries(const AlbumSettings& settings, int imageCount)
{
    // The entries shown are what the pages can hold, but no more than there are images: 3 pages of
    // 12 cells hold 36, so 30 images are all shown, while 2 pages show 24. The product is taken in
    // 64 bits so that a large grid does not overflow.
    const qint64 cells = settings.GridCells();
    return int(std::min<qint64>(imageCount, qint64(PageSet::PageCount(settings, imageCount)) * cells));
}

bool DecideCells(const Album& album, std::vector<Cell>* cells, PageWriter::WriteResult* error, int* failedEntry)
{
    const AlbumSettings& s = album.Settings;
    const int shown = ShownEntries(s, album.Images.Count());
    // One cell for each shown entry of the album, not of one page: the index into cells is the
    // index into the images.
    cells->assign(size_t(shown), Cell());
    const QString folder = Paths::DirectoryOf(Paths::PlacedPagePath(s.OutputFile));
    QStringList photos;
    std::vector<int> pictures;
    for (int i = 0; i < shown; ++i) {
        const QString& path = album.Images[i].Path;
        if (path.isEmpty())
            continue;
        if (s.BlankMissingFiles) {
            Files::FileStatusError statusError;
            // Asked only with BlankMissingFiles. FileError ends the whole run, a status above zero
            // leaves the cell without a picture, and other values let it through. With the setting
            // off, a path counts as a picture without a look at the disk.
            const qint16 status = Files::FileStatus(PageWriter::ReferenceOf(path, folder), folder, &statusError);
            if (status == Files::FileError) {
                if (error) {
                    error->Error = PageWriter::WriteError::SystemError;
                    error->Reason = statusError.Message();
                }
                if (failedEntry)
                    *failedEntry = i;
                // The cells decided so far are dropped, so a caller finds an empty list and not
                // half an album.
                cells->clear();
                return false;
            }
            if (status > 0)
                continue;
        }
        (*cells)[size_t(i)].Picture = true;
        photos << path;
        // Filled in step with photos: photos[k] belongs to entry pictures[k], and both must be
        // added to together.
        pictures.push_back(i);
    }
    // The names are made for the whole album in one call, so that photos with the same file stem
    // on different pages still get different names. If entries 0 and 2 have pictures and entry 1
    // has none, pictures is {0, 2} and the second name goes to cell 2.
    const QStringList names = PhotoPages::NamesFor(photos);
    for (size_t k = 0; k < pictures.size(); ++k)
        (*cells)[size_t(pictures[k])].PhotoPage = names[qsizetype(k)];
    return true;
}

PageParts PartsOf(const Album& album, int number, int count)
{
    const AlbumSettings& s = album.Settings;
    PageParts parts;
    parts.FirstPage = Paths::PlacedPagePath(s.OutputFile);
    parts.Number = number;
    parts.Count = count;
    parts.Links = PageSet::LinksOfPage(s, number, count);
    const qint64 cells = s.GridCells();
    const int shown = ShownEntries(s, album.Images.Count());
    // number counts from 1. With 12 cells and 30 shown entries, page 3 starts at min(24, 30) = 24
    // and has min(12, 6) = 6 entries; a number past the last page gives no entries rather than a
    // start beyond the end.
    parts.First = int(std::min<qint64>(cells * (number - 1), shown));
    parts.Entries = int(std::min<qint64>(cells, shown - parts.First));
    return parts;
}

QString ComposePage(const Album& album, const PageParts& parts, const std::vector<Cell>& cells,
                    const PageWriter::PhotoViews* views)
{
    QString text;
    // Room reserved by estimate to save regrowing; a longer page still fits, as the string grows
    // when needed.
    text.reserve(6144 + qsizetype(parts.Entries) * 400);
    Composer(album, parts, cells, views, text).Compose();
    return text;
}

QByteArray Encoded(const QString& text)
{
    return text.toUtf8();
}

QString HorizontalValue(HorizontalAlign align)
{
    // Centre leaves the switch for the return below, which also gives a value outside the enum a
    // valid CSS word.
    switch (align) {
    case HorizontalAlign::Left: return QStringLiteral("left");
    case HorizontalAlign::Right: return QStringLiteral("right");
    case HorizontalAlign::Centre: break;
    }
    return QStringLiteral("center");
}

QString VerticalValue(VerticalAlign align)
{
    // The words are those of justify-content in a flex column, where top is the start and bottom
    // the end.
    switch (align) {
    case VerticalAlign::Top: return QStringLiteral("flex-start");
    case VerticalAlign::Bottom: return QStringLiteral("flex-end");
    case VerticalAlign::Middle: break;
    }
    return QStringLiteral("center");
}

QString FontSizeValue(qint16 size)
{
    static const char* const sizes[] = {"x-small", "small", "medium", "large", "x-large", "xx-large", "xxx-large"};
    // No size is the size of the text around, as a font tag without one shows it.
    if (size == 0)
        return QStringLiteral("1em");
    // Sizes 1 to 7 pick from the list, so 3 is "medium"; the clamp keeps others inside it: 9 gives
    // "xxx-large" and -2 gives "x-small".
    return QLatin1StringView(sizes[std::clamp<int>(size, 1, 7) - 1]);
}

}  // namespace ResponsivePage
