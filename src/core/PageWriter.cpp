/*
 * Composes the HTML text of an album page and, for an album written as one page, puts it on disk.
 * A composer appends the page from top to bottom to one string, taking images and comments from
 * the album through two cursors that belong to the caller, so that a further page can go on where
 * this one stopped. Text that cannot be finished is reported through a WriteResult, which callers
 * must test before they use the string. The file is replaced after the whole text is made, and the
 * fixed first lines of a page double as the signature by which leftovers of a stopped Create are
 * known.
 */
#include "core/PageWriter.h"

#include "core/PageFormat.h"
#include "core/ResponsivePage.h"
#include "core/TextEncoding.h"
#include "core/PathHelpers.h"
#include "core/FileStatus.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>


using namespace PageFormat;

namespace PageWriter {

namespace {

// Builds the page line by line; every line ends in CR LF.
class PageText {
public:
    // Keeps a reference to the caller's string, which must outlive this object; the lines are
    // added after whatever the string already holds.
    explicit PageText(QString& text) : m_text(text) {}

    // Any text: a QString, a literal, or a concatenation appended without a temporary.
    template <typename Text>
    void Line(const Text& line)
    {
        m_text += line;
        m_text += QLatin1String("\r\n");
    }
    void Empty() { m_text += QLatin1String("\r\n"); }

private:
    QString& m_text;
};

// Serves for one page: it holds references to the album, the links, the cursors and the text, all
// of which must outlive it, and Compose appends to that text, so a second call would add a second
// page.
class Composer {
public:
    // A map that is absent, empty or switched off by its setting becomes a null pointer, so the
    // cells test one pointer and not the setting again. With MakeWebCopies off, for example,
    // m_copies is null even when views brings copies, and the cells link the photos themselves.
    Composer(const Album& album, const QString& outputPath, const PageLinks& links,
             GridCursors& cursors, const PhotoViews* views, QString& text)
        : m_album(album), m_s(album.Settings), m_pageDirectory(Paths::DirectoryOf(outputPath)),
          m_page(text), m_links(links),
          m_sources(views && !views->Thumbnails.isEmpty() ? &views->Thumbnails : nullptr),
          m_shapes(views && album.Settings.KeepAspect && !views->Shapes.isEmpty() ? &views->Shapes : nullptr),
          m_copies(views && album.Settings.MakeWebCopies && !views->WebCopies.isEmpty() ? &views->WebCopies : nullptr),
          m_imageCursor(cursors.Image), m_commentCursor(cursors.Comment)
    {
    }

    bool Compose(WriteResult* error);

private:
    // The text the page carries for a picked file: relative to the page's folder.
    QString Reference(const QString& path) const { return ReferenceOf(path, m_pageDirectory); }
    static QString Attribute(const QString& path) { return Quoted(EscapeAttributePath(path)); }
    // A link target: a web address as typed, a file relative to the page's folder.
    QString TargetAttribute(const QString& target) const
    {
        return Paths::IsWebAddress(target) ? Quoted(EscapeAttributeAddress(target)) : Attribute(Reference(target));
    }

    void Head(const QString& title);
    void BodyOpening();
    void HeadingRows(const HeadingSettings& heading, const FontStyle& style, const QString& text);
    void TextRow(const FontStyle& style, HorizontalAlign align, const QString& text);
    void IllustrationRow(HorizontalAlign align, const QString& illustration);
    bool Grid(WriteResult* error);
    bool ImageCell(WriteResult* error);
    void CommentCell();
    void LinkRow();
    void Link(const LinkSettings& link, const QString& textLine);
    void End();

    const Album& m_album;
    const AlbumSettings& m_s;
    // The folder that Reference makes paths relative to, and the one the file test in ImageCell
    // starts from.
    const QString m_pageDirectory;
    PageText m_page;
    const PageLinks& m_links;
    // Looked up by the image's path as the album's list holds it, not by the reference written to
    // the page; the value is the file to show in its place.
    const ImageSources* m_sources;
    const ImageShapes* m_shapes;  // with KeepAspect only
    const ImageSources* m_copies;  // with MakeWebCopies only
    // References into the caller's GridCursors. A page of 2 rows and 3 columns moves both on by 6
    // while images remain, and the next page composed with the same cursors starts there.
    int& m_imageCursor;
    int& m_commentCursor;
};

// The lines that begin every page, up to the title. A file that begins with them (or with a
// part of them) is how the writer knows what an interrupted Create left behind.
void FixedHead(PageText& page)
{
    // Nothing here may depend on the album: PageSignature runs these same lines to know a page by
    // its first bytes. A changed line changes the signature too, so leftovers begun with the
    // earlier lines would no longer match it.
    page.Line(QLatin1String("<html>"));
    page.Empty();
    page.Line(QLatin1String("<!-- ------------------------------ --"));
    page.Line(QLatin1String("  --  Head                          --"));
    page.Line(QLatin1String("  -- ------------------------------ -->"));
    page.Empty();
    page.Line(QLatin1String("<head>"));
    page.Empty();
    // The charset named here has to agree with ToCodePage932, through which WriteAlbumPage passes
    // the text.
    page.Line(QLatin1String("  <meta http-equiv=") + Quoted(QStringLiteral("Content-Type"))
              + QLatin1String(" content=") + Quoted(QStringLiteral("text/html; charset=shift_jis"))
              + QLatin1Char('>'));
    page.Line(QLatin1String("  <meta content=") + Quoted(QStringLiteral("Kestrune")) + QLatin1Char('>'));
    page.Empty();
    // The fixed part stops here because the title on the next line is the first thing that differs
    // between albums.
    page.Line(QLatin1String("  <title>"));
}

// Expects title as HTML already, as Compose passes it; nothing is escaped here.
void Composer::Head(const QString& title)
{
    FixedHead(m_page);
    m_page.Line(QLatin1String("    ") + title);
    m_page.Line(QLatin1String("  </title>"));
    m_page.Empty();
    m_page.Line(QLatin1String("</head>"));
    m_page.Empty();
    m_page.Line(QLatin1String("<!-- ------------------------------ --"));
    m_page.Line(QLatin1String("  --  Body                          --"));
    m_page.Line(QLatin1String("  -- ------------------------------ -->"));
    m_page.Empty();
}

// Opens the body and the table, which stay open for the rows that follow until End closes them.
// The closing ">" of a tag has a line to itself, so an optional attribute such as the background
// can be left out without touching its neighbours.
void Composer::BodyOpening()
{
    m_page.Line(QLatin1String("<body bgcolor=") + ColorToHtml(m_s.BackgroundColor));
    if (m_s.UseBackgroundImage)
        m_page.Line(QLatin1String("      background=") + Attribute(m_s.BackgroundImage));
    m_page.Line(QLatin1String("      >"));
    m_page.Empty();
    m_page.Line(QLatin1String("  <table align=") + Quoted(QStringLiteral("center")));
    m_page.Line(QLatin1String("         border=") + Quoted(m_s.Border));
    m_page.Line(QLatin1String("         cellspacing=") + Quoted(m_s.CellSpacing));
    m_page.Line(QLatin1String("         cellpadding=") + Quoted(m_s.CellPadding));
    m_page.Line(QLatin1String("         >"));
    m_page.Line(QLatin1String("  <!-- Head Row -->"));
}

// Writes at most two rows, the illustration before or after the text as Placement says. With no
// illustration and WriteText off it writes none.
void Composer::HeadingRows(const HeadingSettings& heading, const FontStyle& style, const QString& text)
{
    const bool illustration = !heading.Illustration.isEmpty();
    if (heading.Placement == IllustrationPlacement::Above && illustration)
        IllustrationRow(heading.Align, heading.Illustration);
    if (heading.WriteText)
        TextRow(style, heading.Align, text);
    if (heading.Placement == IllustrationPlacement::Below && illustration)
        IllustrationRow(heading.Align, heading.Illustration);
}

// The row is one cell across all columns of the grid. A colour that is not in use, an empty font
// name and a size of 0 each leave their attribute out, so the browser's own value applies. The
// text must be HTML already.
void Composer::TextRow(const FontStyle& style, HorizontalAlign align, const QString& text)
{
    m_page.Line(QLatin1String("    <tr>"));
    m_page.Line(QLatin1String("      <td colspan=") + Quoted(m_s.Columns));
    m_page.Line(QLatin1String("          align=") + AlignValue(align));
    if (style.UseBackColor)
        m_page.Line(QLatin1String("          bgcolor =") + ColorToHtml(style.BackColor));
    m_page.Line(QLatin1String("          >"));
    m_page.Line(QLatin1String("        <font "));
    if (style.UseTextColor)
        m_page.Line(QLatin1String("              color=") + ColorToHtml(style.TextColor));
    if (!style.FontName.isEmpty())
        m_page.Line(QLatin1String("              face=") + Quoted(style.FontName));
    if (style.Size != 0)
        m_page.Line(QLatin1String("              size=") + Quoted(style.Size));
    m_page.Line(QLatin1String("              >"));
    if (style.Bold)
        m_page.Line(QLatin1String("          <b>"));
    m_page.Line(QLatin1String("          ") + text);
    if (style.Bold)
        m_page.Line(QLatin1String("          </b>"));
    m_page.Line(QLatin1String("        </font>"));
    m_page.Line(QLatin1String("      </td>"));
    m_page.Line(QLatin1String("    </tr>"));
}

void Composer::IllustrationRow(HorizontalAlign align, const QString& illustration)
{
    m_page.Line(QLatin1String("    <tr>"));
    m_page.Line(QLatin1String("      <td colspan=") + Quoted(m_s.Columns));
    m_page.Line(QLatin1String("          align=") + AlignValue(align));
    m_page.Line(QLatin1String("          >"));
    m_page.Line(QLatin1String("        <img src=") + Attribute(Reference(illustration)));
    m_page.Line(QLatin1String("             border=") + Quoted(QStringLiteral("0")));
    m_page.Line(QLatin1String("             >"));
    m_page.Line(QLatin1String("      </td>"));
    m_page.Line(QLatin1String("    </tr>"));
}

// One row of the grid makes two table rows, the images and below them their comments. With 3
// columns, images 0 to 2 are written before comments 0 to 2, which is why the two have separate
// cursors. Rows of 0 or less write nothing. On false the text ends inside an open table row.
bool Composer::Grid(WriteResult* error)
{
    for (int r = 1; r <= m_s.Rows; ++r) {
        m_page.Empty();
        m_page.Line(QLatin1String("  <!-- ") + QString::number(r) + QLatin1String(" Row -->"));
        m_page.Line(QLatin1String("    <tr>"));
        for (int c = 0; c < m_s.Columns; ++c) {
            if (!ImageCell(error))
                return false;
        }
        m_page.Line(QLatin1String("    </tr>"));
        m_page.Line(QLatin1String("    <tr>"));
        for (int c = 0; c < m_s.Columns; ++c)
            CommentCell();
        m_page.Line(QLatin1String("    </tr>"));
    }
    return true;
}

// Writes the cell for the image at the cursor and moves the cursor on. Past the end of the list
// the cursor stays and the reference is empty, so the last rows of a grid that is not full still
// get their cells.
bool Composer::ImageCell(WriteResult* error)
{
    const ImageList& images = m_album.Images;
    QString reference;
    QString shown;  // the file the cell shows in place of the image, if any
    QSize size(m_s.ImageWidth, m_s.ImageHeight);  // the picture's, inside the cell's
    QString copy;   // the web copy the cell links in place of the image, if any
    if (m_imageCursor <= images.UpperBound()) {
        const QString& path = images[m_imageCursor].Path;
        reference = Reference(path);
        if (m_sources) {
            if (const auto found = m_sources->constFind(path); found != m_sources->constEnd())
                shown = Reference(*found);
        }
        if (m_shapes) {
            // The fitted size goes to the picture alone; the cell keeps ImageWidth and
            // ImageHeight, so photos of different shapes do not shift the grid.
            if (const auto found = m_shapes->constFind(path); found != m_shapes->constEnd())
                size = FitInside(*found, size);
        }
        if (m_copies) {
            if (const auto found = m_copies->constFind(path); found != m_copies->constEnd())
                copy = Reference(*found);
        }
        ++m_imageCursor;
    }

    // Tested where the page will look for the file: against the page's own folder.
    Files::FileStatusError statusError;
    const qint16 status = Files::FileStatus(reference, m_pageDirectory, &statusError);
    // A test that could not be carried out is no answer about the file, so it ends the page and
    // does not count as a missing image. The reason is stored if the caller passed somewhere to
    // put it.
    if (status == Files::FileError) {
        if (error) {
            error->Error = WriteError::SystemError;
            error->Reason = statusError.Message();
        }
        return false;
    }
    // The status is that of the photo itself, not of its thumbnail or web copy: with
    // BlankMissingFiles on, a cell whose photo is missing stays blank even when a copy was found.
    // A blank cell still gets its td, or the cells after it would move to the left.
    const bool blank = (reference.isEmpty() && m_s.BlankEmptyCells)
                       || (status > 0 && m_s.BlankMissingFiles);

    m_page.Line(QLatin1String("      <td "));
    m_page.Line(QLatin1String("          width=") + Quoted(m_s.ImageWidth));
    m_page.Line(QLatin1String("          height=") + Quoted(m_s.ImageHeight));
    m_page.Line(QLatin1String("          >"));
    if (!blank && !copy.isEmpty()) {
        // The copy stands in for the photo wherever the page would name it: a visitor gets the
        // copy, never the photo's own file. Its own reference stays in a data attribute, which
        // nothing loads and which tells the reader what the cell is of, with the copies' size.
        const QString attribute = Attribute(copy);
        m_page.Line(QLatin1String("        <a href=") + attribute);
        m_page.Line(QLatin1String("           data-web-copy=") + Quoted(WebCopyValue(m_s)));
        m_page.Line(QLatin1String("           data-photo=") + Attribute(reference));
        // Without a thumbnail the copy is both the link's target and the picture shown.
        m_page.Line(QLatin1String("           ><img src=") + (shown.isEmpty() ? attribute : Attribute(shown)));
        // QSize holds int and the cast narrows it to 16 bits, so a width above 32767 would not
        // come through unchanged.
        m_page.Line(QLatin1String("                 width=") + Quoted(qint16(size.width())));
        m_page.Line(QLatin1String("                 height=") + Quoted(qint16(size.height())));
        m_page.Line(QLatin1String("                 border=") + Quoted(QStringLiteral("0")));
        m_page.Line(QLatin1String("                 ></a>"));
    } else if (!blank) {
        // No copy for this photo: the link leads to the photo, and the picture is the thumbnail if
        // there is one, otherwise the photo again.
        const QString attribute = Attribute(reference);
        m_page.Line(QLatin1String("        <a href=") + attribute);
        m_page.Line(QLatin1String("           ><img src=") + (shown.isEmpty() ? attribute : Attribute(shown)));
        m_page.Line(QLatin1String("                 width=") + Quoted(qint16(size.width())));
        m_page.Line(QLatin1String("                 height=") + Quoted(qint16(size.height())));
        m_page.Line(QLatin1String("                 border=") + Quoted(QStringLiteral("0")));
        m_page.Line(QLatin1String("                 ></a>"));
    }
    m_page.Line(QLatin1String("      </td>"));
    return true;
}

// Must be called as often as ImageCell for each row of the grid, or comments would stand under the
// wrong images. Past the end of the list it writes a cell without a comment and leaves the cursor
// where it is.
void Composer::CommentCell()
{
    const ImageList& images = m_album.Images;
    QString comment;
    QString original;  // the photo's own file, linked under its comment
    if (m_commentCursor <= images.UpperBound()) {
        comment = TextToHtml(images[m_commentCursor].Comment);
        // The extra link is for photos that have a web copy; without one, the image cell's own
        // link already leads to the photo.
        if (m_copies && m_s.LinkOriginals && m_copies->contains(images[m_commentCursor].Path))
            original = Reference(images[m_commentCursor].Path);
        ++m_commentCursor;
    }
    m_page.Line(QLatin1String("      <td colspan=") + Quoted(QStringLiteral("1")));
    m_page.Line(QLatin1String("          rowspan=") + Quoted(QStringLiteral("1")));
    m_page.Line(QLatin1String("          align=") + AlignValue(m_s.CommentAlign));
    m_page.Line(QLatin1String("          valign=") + AlignValue(m_s.CommentVAlign));
    m_page.Line(QLatin1String("          >"));
    m_page.Line(QLatin1String("        ") + comment);
    if (!original.isEmpty()) {
        m_page.Line(QLatin1String("        <br><a href=") + Attribute(original));
        m_page.Line(QLatin1String("          >") + OriginalLinkText.toString() + QLatin1String("</a>"));
    }
    m_page.Line(QLatin1String("      </td>"));
}

// Without a target in any of the three links there is no row at all, not even an empty one.
void Composer::LinkRow()
{
    if (m_links.Previous.Target.isEmpty() && m_links.Home.Target.isEmpty() && m_links.Next.Target.isEmpty())
        return;
    m_page.Line(QLatin1String("  <!-- HyperLink Row -->"));
    m_page.Line(QLatin1String("    <tr>"));
    m_page.Line(QLatin1String("      <td colspan=") + Quoted(m_s.Columns));
    m_page.Line(QLatin1String("          align=") + AlignValue(m_s.Upper.Align));
    m_page.Line(QLatin1String("          >"));
    // These texts bring the ">" that ends the opening tag and the closing "</a>", because Link
    // adds neither when it writes a text line.
    Link(m_links.Previous, QStringLiteral("          >前のページ</a>"));
    Link(m_links.Home, QStringLiteral("          >ホームページ</a>"));
    Link(m_links.Next, QStringLiteral("          >次のページ</a>"));
    m_page.Line(QLatin1String("      </td>"));
    m_page.Line(QLatin1String("    </tr>"));
}

// A link without a target is left out even if it has an image. With an image the picture takes the
// place of the text; the first line leaves the tag open, and both branches close it.
void Composer::Link(const LinkSettings& link, const QString& textLine)
{
    if (link.Target.isEmpty())
        return;
    m_page.Line(QLatin1String("        <a href=") + TargetAttribute(link.Target));
    if (!link.Image.isEmpty()) {
        m_page.Line(QLatin1String("          ><img src=") + Attribute(Reference(link.Image)));
        m_page.Line(QLatin1String("               border=") + Quoted(QStringLiteral("0")));
        m_page.Line(QLatin1String("               ></a>"));
    } else {
        m_page.Line(textLine);
    }
}

void Composer::End()
{
    m_page.Empty();
    m_page.Line(QLatin1String("  </table>"));
    m_page.Empty();
    m_page.Line(QLatin1String("</body>"));
    m_page.Empty();
    m_page.Line(QLatin1String("</html>"));
    m_page.Empty();
}

// The order of the calls is the order of the page, and each part relies on the tags the parts
// before it left open. The texts are turned into HTML here, once, so the methods below must not
// escape them again. Style 0 belongs to the upper heading, style 1 to the lower.
bool Composer::Compose(WriteResult* error)
{
    const QString title = TextToHtml(m_s.PageTitle);
    const QString upperText = TextToHtml(m_s.Upper.Text);
    const QString lowerText = TextToHtml(m_s.Lower.Text);

    Head(title);
    BodyOpening();
    HeadingRows(m_s.Upper, m_album.Styles[0], upperText);
    // The lines written so far are not taken back; the caller finds them in the string it passed
    // in.
    if (!Grid(error))
        return false;
    m_page.Empty();
    m_page.Line(QLatin1String("  <!-- Foot Row -->"));
    HeadingRows(m_s.Lower, m_album.Styles[1], lowerText);
    LinkRow();
    End();
    return true;
}

}  // namespace

namespace {

// What the user can rely on after a failed Create, in one sentence.
QString StateSentence(Files::PathState state)
{
    switch (state) {
    case Files::PathState::EarlierFileKept:
        return QCoreApplication::translate("PageWriter", "以前のファイルはそのまま残っています。");
    case Files::PathState::NothingBefore:
        return QCoreApplication::translate("PageWriter", "ページは作成されていません。");
    case Files::PathState::FolderGone:
        return QCoreApplication::translate("PageWriter", "作成中にページのフォルダがなくなったため、以前のファイルがどうなったかは分かりません。");
    case Files::PathState::NewFileInPlace:
        return QCoreApplication::translate("PageWriter", "新しいページは置かれましたが、ディスクに書き込まれたことを確かめられませんでした。"
                              "停電などのときは以前のページに戻ることがあります。");
    // Leaves the switch for the sentence at the end, which promises nothing about the earlier
    // file.
    case Files::PathState::Unknown:
        break;
    }
    return QCoreApplication::translate("PageWriter", "以前のファイルが残っているかどうかは確かめられませんでした。");
}

}  // namespace

// Gives an empty text when there is no error. Path, Reason and State have to be filled in
// beforehand by whoever set Error.
QString WriteResult::Message() const
{
    switch (Error) {
    case WriteError::None:
        return QString();
    case WriteError::NoOutputFile:
        return QCoreApplication::translate("PageWriter", "出力ファイルが指定されていません。\n"
                              "「ページ全体の設定」の「ファイル名」で出力ファイルを選んでください。");
    case WriteError::CannotWrite:
        // The three values are put in by one call, so a file name that contains "%2" does not
        // swallow the reason.
        return QCoreApplication::translate("PageWriter", "ページを書き込めませんでした。\n%1\n\n理由: %2\n\n%3")
            .arg(Path, Reason, StateSentence(State));
    case WriteError::SystemError:
        return QCoreApplication::translate("PageWriter", "%1\n\n画像ファイルを調べられなかったため、ページの作成を中止しました。\n"
                              "ページ: %2\n%3").arg(Reason, Path, StateSentence(State));
    case WriteError::GridTooLarge:
        // Reason is not a system message here but the size that ComposeAlbumPage stored, such as
        // "300 行 × 200 列".
        return QCoreApplication::translate("PageWriter", "表が大きすぎるため、ページを作成できません (%1)。\n"
                              "表のセル (行数 × 列数) は %2 個までです。\nページ: %3\n%4")
            .arg(Reason, QLocale::c().toString(MaxGridCells), Path, StateSentence(State));
    }
    return QString();
}

// Meant for failures: a result without an error would get the "cannot create" title as well.
QString WriteResult::Title() const
{
    return Error == WriteError::SystemError ? QCoreApplication::translate("PageWriter", "システムエラー")
                                            : QCoreApplication::translate("PageWriter", "作成できません");
}

// The name is appended directly, so RelativeDirectory has to end its way with a separator unless
// the way is empty.
QString ReferenceOf(const QString& path, const QString& pageDirectory)
{
    return Paths::RelativeDirectory(pageDirectory, Paths::DirectoryOf(path)) + Paths::FileNameOf(path);
}

// Works out the way to a folder the first time a path in it is seen, so a thousand photos in one
// folder cost one calculation and not a thousand.
void References::Learn(const QString& path)
{
    const QString folder = Paths::DirectoryOf(path);
    if (!m_ways.contains(folder))
        m_ways.insert(folder, Paths::RelativeDirectory(m_pageDirectory, folder));
}

// Gives the same reference as ReferenceOf. A folder that was not learnt is worked out on the spot
// and not remembered, since this method does not change the map.
QString References::Of(const QString& path) const
{
    const QString folder = Paths::DirectoryOf(path);
    if (const auto way = m_ways.constFind(folder); way != m_ways.constEnd())
        return *way + Paths::FileNameOf(path);
    return Paths::RelativeDirectory(m_pageDirectory, folder) + Paths::FileNameOf(path);
}

// Encoded as WriteAlbumPage encodes a page, because the signature is compared with bytes and not
// with text.
QByteArray PageSignature()
{
    QString text;
    PageText page(text);
    FixedHead(page);
    return TextEncoding::ToCodePage932(text);
}

// Names the beginnings of both kinds of page, so what is left of either kind can be recognised,
// whichever kind is being written now.
Files::Signature OwnPageSignature()
{
    return Files::Signature{PageSignature(), ResponsivePage::Signature()};
}

// For a page that stands alone: the links are the album's own, and the cursors are new and dropped
// afterwards, so the caller does not learn how far the grid got.
QString ComposeAlbumPage(const Album& album, const QString& outputPath, WriteResult* error)
{
    const AlbumSettings& s = album.Settings;
    GridCursors cursors;
    return ComposeAlbumPage(album, outputPath, PageLinks{s.Previous, s.Home, s.Next}, cursors, error);
}

QString ComposeAlbumPage(const Album& album, const QString& outputPath, const PageLinks& links,
                         GridCursors& cursors, WriteResult* error, const PhotoViews* views)
{
    // Every value the settings can hold is taken: rows or columns of 0 or less make no cells,
    // and a grid beyond MaxGridCells is refused before anything is made, so the sizes below
    // stay far inside their types.
    const qint64 cells = album.Settings.GridCells();
    if (cells > MaxGridCells) {
        if (error) {
            error->Error = WriteError::GridTooLarge;
            error->Reason = QCoreApplication::translate("PageWriter", "%1 行 × %2 列").arg(album.Settings.Rows).arg(album.Settings.Columns);
        }
        return QString();
    }
    QString text;
    // An estimate that saves repeated growing, not a limit: 12 cells reserve 8192 + 12 × 700 =
    // 16592 characters, and long comments may still make the string grow.
    text.reserve(8192 + cells * 700);
    Composer composer(album, outputPath, links, cursors, views, text);
    // The result is not passed on, so a failure shows in error alone, and the text returned then
    // ends at the cell that failed.
    composer.Compose(error);
    return text;
}

// Leaves Path as it is; it must already name the page, since Message shows it.
void WriteResult::SetCannotWrite(const Files::ReplaceResult& replaced)
{
    Error = WriteError::CannotWrite;
    Reason = replaced.Reason();
    State = replaced.State;
}

// Expects error without a failure in it: composing sets an error but does not clear an old one,
// which would make a good page look failed. The text is returned in either case, so test error
// first.
QString ComposeCheckedPage(const Album& album, const QString& outputPath, const PageLinks& links,
                           GridCursors& cursors, WriteResult& error, const PhotoViews* views)
{
    error.Path = outputPath;
    QString text = ComposeAlbumPage(album, outputPath, links, cursors, &error, views);
    if (!error.Ok()) {
        // Nothing has been written at this point, so the state follows from what stands at the
        // path now.
        error.State = Files::UntouchedPathState(outputPath);
    } else if (QFileInfo(outputPath).isDir()) {
        error.Error = WriteError::CannotWrite;
        error.Reason = QCoreApplication::translate("PageWriter", "同じ名前のフォルダがあります (Is a directory)");
        error.State = Files::PathState::EarlierFileKept;
    }
    return text;
}

// Sets outputPath before anything can fail, so the caller has the path in use even when the result
// is an error. An empty path ends the call before any text is made.
WriteResult WriteAlbumPage(const Album& album, QString& outputPath, const PhotoViews* views,
                           Files::Existing existing)
{
    // A bare name is written where its references are made from, not in the current folder.
    outputPath = Paths::PlacedPagePath(album.Settings.OutputFile);
    WriteResult result;
    result.Path = outputPath;
    if (outputPath.isEmpty()) {
        result.Error = WriteError::NoOutputFile;
        return result;
    }

    // The whole page is made before the file is touched, so a failed file test loses nothing.
    const AlbumSettings& s = album.Settings;
    GridCursors cursors;
    const QString text =
        ComposeCheckedPage(album, outputPath, PageLinks{s.Previous, s.Home, s.Next}, cursors, result, views);
    // Covers a failed file test, a grid that is too large and a folder that has the page's name;
    // in these cases the files on disk have not been touched.
    if (!result.Ok())
        return result;

    // Before the replacement removes the leftovers, which would take away the new pages that
    // a stopped Create of several pages still has to put in place.
    const Files::Signature signature = OwnPageSignature();
    Files::FinishInterruptedCommit(outputPath, signature);
    // The signature is given in the same encoding as the text, and existing is handed on
    // unchanged. If the replacement fails, its reason and its state go into the result, so Message
    // can say what became of the earlier file.
    const Files::ReplaceResult replaced =
        Files::ReplaceFile(outputPath, TextEncoding::ToCodePage932(text), signature, existing);
    if (!replaced.Ok())
        result.SetCannotWrite(replaced);
    return result;
}

}  // namespace PageWriter
