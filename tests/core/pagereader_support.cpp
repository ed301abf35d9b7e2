/*
 * Builds albums for page tests, composes their pages as code page 932 bytes and tells in words
 * where two albums differ. A test first calls MakePlace, which sets up a temporary folder tree and
 * points the program's directory into it; the sample albums take their paths from that Place, and
 * RemovePlace undoes both. PageOf and PagesOf turn an album into the bytes of its pages, and
 * AlbumDifference compares a wanted album with the one obtained, using Show to make invisible
 * characters readable. The program's directory is state outside the Place, so one Place should be
 * in use at a time.
 */
#include "pagereader_support.h"

#include "core/AlbumDefaults.h"
#include "core/PageSet.h"
#include "core/PathHelpers.h"
#include "core/TextEncoding.h"

#include <QDir>
#include <QStringList>

using namespace PageWriterTestSupport;

namespace PageReaderTestSupport {

QString Show(const QString& text)
{
    QString shown;
    for (const QChar c : text) {
        if (c == u'\r')
            shown += QStringLiteral("\\r");
        else if (c == u'\n')
            shown += QStringLiteral("\\n");
        else if (c.isSurrogate())
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return QLatin1Char('[') + shown + QLatin1Char(']');
}

// On false, *root still holds the folder object and the program's directory may already be
// redirected, so RemovePlace is the way to clean up after a failure as well. MakeAlbumTree has to
// come first, as the steps after it use the tree it fills in.
bool MakePlace(std::unique_ptr<QTemporaryDir>* root, Place* place, QString* error)
{
    *root = std::make_unique<QTemporaryDir>();
    if (!(*root)->isValid()) {
        *error = QStringLiteral("no temporary folder: %1").arg((*root)->errorString());
        return false;
    }
    if (!MakeAlbumTree((*root)->path(), &place->Tree, error))
        return false;
    // The slash at the end is part of the value, so a file name can be appended directly.
    place->Folder = place->At(QStringLiteral("album/"));
    Paths::SetApplicationDirectoryForTesting(place->At(QStringLiteral("program")));
    if (!QDir(place->Tree.Root).mkpath(QStringLiteral("program"))) {
        *error = QStringLiteral("cannot make the program's folder");
        return false;
    }
    return true;
}

void RemovePlace(std::unique_ptr<QTemporaryDir>* root)
{
    // Taken back before the folder goes, so that the program's directory does not name a deleted
    // folder. Destroying the QTemporaryDir then removes the folder and what is in it.
    Paths::SetApplicationDirectoryForTesting(QString());
    root->reset();
}

// An empty array means that composing failed; the reason in result is not passed on.
QByteArray PageOf(const Album& album, const QString& pagePath)
{
    PageWriter::WriteResult result;
    const QString text = PageWriter::ComposeAlbumPage(album, pagePath, &result);
    return result.Ok() ? TextEncoding::ToCodePage932(text) : QByteArray();
}

// Returns one line for each field that differs, or an empty string when no compared field does. A
// field takes part only if it has a call below, so a new setting must be added here to be
// compared.
QString AlbumDifference(const Album& want, const Album& got)
{
    QStringList out;
    // The three values go into one arg() call, which fills all places in a single pass. Chained
    // calls would take a %1 inside a title or path for a place of their own.
    const auto text = [&out](const char* name, const QString& a, const QString& b) {
        if (a != b)
            out << QStringLiteral("%1: expected %2, got %3").arg(QLatin1String(name), Show(a), Show(b));
    };
    // Flags and enums come through here too, so a differing flag is reported as 1 or 0. Chaining
    // arg() does no harm, as the values put in are plain numbers.
    const auto number = [&out](const char* name, qint64 a, qint64 b) {
        if (a != b)
            out << QStringLiteral("%1: expected %2, got %3").arg(QLatin1String(name)).arg(a).arg(b);
    };
    const auto color = [&out](const char* name, Rgb a, Rgb b) {
        if (a != b)
            out << QStringLiteral("%1: expected %2, got %3").arg(QLatin1String(name), a.Html(), b.Html());
    };
    const AlbumSettings& a = want.Settings;
    const AlbumSettings& b = got.Settings;
    text("PageTitle", a.PageTitle, b.PageTitle);
    number("Rows", a.Rows, b.Rows);
    number("Columns", a.Columns, b.Columns);
    number("CellSpacing", a.CellSpacing, b.CellSpacing);
    number("CellPadding", a.CellPadding, b.CellPadding);
    number("Border", a.Border, b.Border);
    color("BackgroundColor", a.BackgroundColor, b.BackgroundColor);
    number("UseBackgroundImage", a.UseBackgroundImage, b.UseBackgroundImage);
    text("BackgroundImage", a.BackgroundImage, b.BackgroundImage);
    text("OutputFile", a.OutputFile, b.OutputFile);
    // Pairs each heading of want with the same one of got. The index also picks the font style:
    // Styles[0] belongs to Upper and Styles[1] to Lower.
    const HeadingSettings* headings[2][2] = {{&a.Upper, &b.Upper}, {&a.Lower, &b.Lower}};
    for (int i = 0; i < 2; ++i) {
        const char* which = i == 0 ? "Upper" : "Lower";
        const HeadingSettings& x = *headings[i][0];
        const HeadingSettings& y = *headings[i][1];
        // The text behind qPrintable lives until the end of the whole call, which is long enough
        // because the helpers use the name at once and do not keep the pointer.
        number(qPrintable(QStringLiteral("%1.WriteText").arg(which)), x.WriteText, y.WriteText);
        number(qPrintable(QStringLiteral("%1.Align").arg(which)), int(x.Align), int(y.Align));
        text(qPrintable(QStringLiteral("%1.Text").arg(which)), x.Text, y.Text);
        number(qPrintable(QStringLiteral("%1.Placement").arg(which)), int(x.Placement), int(y.Placement));
        text(qPrintable(QStringLiteral("%1.Illustration").arg(which)), x.Illustration, y.Illustration);
        const FontStyle& s = want.Styles[size_t(i)];
        const FontStyle& t = got.Styles[size_t(i)];
        text(qPrintable(QStringLiteral("Styles[%1].FontName").arg(i)), s.FontName, t.FontName);
        number(qPrintable(QStringLiteral("Styles[%1].Size").arg(i)), s.Size, t.Size);
        color(qPrintable(QStringLiteral("Styles[%1].TextColor").arg(i)), s.TextColor, t.TextColor);
        number(qPrintable(QStringLiteral("Styles[%1].UseTextColor").arg(i)), s.UseTextColor, t.UseTextColor);
        number(qPrintable(QStringLiteral("Styles[%1].Bold").arg(i)), s.Bold, t.Bold);
        color(qPrintable(QStringLiteral("Styles[%1].BackColor").arg(i)), s.BackColor, t.BackColor);
        number(qPrintable(QStringLiteral("Styles[%1].UseBackColor").arg(i)), s.UseBackColor, t.UseBackColor);
    }
    number("ImageWidth", a.ImageWidth, b.ImageWidth);
    number("ImageHeight", a.ImageHeight, b.ImageHeight);
    number("BlankEmptyCells", a.BlankEmptyCells, b.BlankEmptyCells);
    number("BlankMissingFiles", a.BlankMissingFiles, b.BlankMissingFiles);
    number("CommentAlign", int(a.CommentAlign), int(b.CommentAlign));
    number("CommentVAlign", int(a.CommentVAlign), int(b.CommentVAlign));
    const LinkSettings* links[3][2] = {{&a.Previous, &b.Previous}, {&a.Home, &b.Home}, {&a.Next, &b.Next}};
    const char* linkNames[3] = {"Previous", "Home", "Next"};
    for (int i = 0; i < 3; ++i) {
        text(qPrintable(QStringLiteral("%1.Target").arg(linkNames[i])), links[i][0]->Target, links[i][1]->Target);
        text(qPrintable(QStringLiteral("%1.Image").arg(linkNames[i])), links[i][0]->Image, links[i][1]->Image);
    }
    number("image count", want.Images.Count(), got.Images.Count());
    // Stops at the shorter list: with 3 images wanted and 2 obtained, the count line above tells
    // of the missing one and only the first 2 are compared.
    for (int i = 0; i < std::min(want.Images.Count(), got.Images.Count()); ++i) {
        text(qPrintable(QStringLiteral("Images[%1].Path").arg(i)), want.Images[i].Path, got.Images[i].Path);
        text(qPrintable(QStringLiteral("Images[%1].Comment").arg(i)), want.Images[i].Comment, got.Images[i].Comment);
    }
    return out.join(QLatin1Char('\n'));
}

// An album with many settings given distinct values, so that a value lost or swapped on the way
// shows up. Three pictures in a grid of 2 by 2 leave one cell empty.
Album RichAlbum(const Place& place)
{
    Album album = AlbumDefaults::StartAlbum(place.Tree.Page);
    AlbumSettings& s = album.Settings;
    s.PageTitle = QStringLiteral("夏のアルバム <i>2026</i>");
    s.Rows = 2;
    s.Columns = 2;
    s.CellSpacing = 1;
    s.CellPadding = 2;
    s.Border = 3;
    // Three different bytes, so that exchanged red and blue would be noticed.
    s.BackgroundColor = Rgb{0xEF, 0xCD, 0xAB};
    s.UseBackgroundImage = true;
    // Lies outside the place's tree and has a blank and a # in its name, which a URL must escape.
    s.BackgroundImage = QStringLiteral("/srv/bg/tile #1.gif");
    s.Upper = {true, HorizontalAlign::Left, QStringLiteral("ようこそ"), IllustrationPlacement::Above, place.At(QStringLiteral("album/top.gif"))};
    s.Lower = {true, HorizontalAlign::Right, QStringLiteral("またね"), IllustrationPlacement::Below, place.At(QStringLiteral("pics/foot.gif"))};
    s.ImageWidth = 120;
    s.ImageHeight = 90;
    s.BlankEmptyCells = false;
    s.BlankMissingFiles = false;
    s.CommentAlign = HorizontalAlign::Right;
    s.CommentVAlign = VerticalAlign::Top;
    // Previous and Next get a target alone and Home a target with an image, so both forms of link
    // occur.
    s.Previous.Target = place.At(QStringLiteral("prev.htm"));
    s.Home = {place.At(QStringLiteral("index.htm")), place.At(QStringLiteral("album/sub/home.gif"))};
    s.Next.Target = place.At(QStringLiteral("album/next.htm"));
    FontStyle& upper = album.Styles[0];
    upper.FontName = QStringLiteral("ＭＳ Ｐゴシック");
    upper.Size = 5;
    upper.UseTextColor = true;
    upper.TextColor = Rgb{0xFF, 0x00, 0x00};
    upper.Bold = true;
    upper.UseBackColor = true;
    upper.BackColor = Rgb{0x00, 0x80, 0xFF};
    album.Images.Append({place.At(QStringLiteral("album/a.gif")), QStringLiteral("一枚目")});
    album.Images.Append({place.At(QStringLiteral("pics/写真.jpg")), QStringLiteral("二枚目 <b>海</b>")});
    // The name holds characters with a meaning of their own in URLs or HTML: percent, quote, hash,
    // ampersand and question mark.
    album.Images.Append({place.At(QStringLiteral("album/a%b\"c#d&e?f.gif")), QStringLiteral("a%b\"c#d&e?f.gif")});
    return album;
}

// Holds no pictures yet; Add puts them in, and the single row has room for three.
Album SmallAlbum(const Place& place)
{
    Album album = AlbumDefaults::StartAlbum(place.Tree.Page);
    album.Settings.Rows = 1;
    album.Settings.Columns = 3;
    album.Settings.Lower.Text = QStringLiteral("GoodBye");  // its final CR LF is not on the page
    return album;
}

void Add(Album& album, const QString& path, const QString& comment)
{
    album.Images.Append({path, comment});
}

QList<QByteArray> PagesOf(const Album& album, const PageWriter::ImageSources* sources)
{
    // A null pointer stands for no sources. The PhotoViews built here selects the other overload,
    // which does the work.
    return PagesOf(album, PageWriter::PhotoViews{sources ? *sources : PageWriter::ImageSources(), {}, {}, {}});
}

// Gives one entry for each page in page order, so page n is at index n - 1. A page that fails
// stays in the list as an empty array and does not shift the others.
QList<QByteArray> PagesOf(const Album& album, const PageWriter::PhotoViews& views)
{
    const AlbumSettings& s = album.Settings;
    const int count = PageSet::PageCount(s, album.Images.Count());
    QList<QByteArray> pages;
    // Kept outside the loop, so that the same cursors go through all the pages, from page 1
    // upwards.
    PageWriter::GridCursors cursors;
    for (int number = 1; number <= count; ++number) {
        const QString path = PageSet::PagePath(s.OutputFile, number);
        PageWriter::WriteResult result;
        const QString text = PageWriter::ComposeAlbumPage(album, path, PageSet::LinksOfPage(s, number, count), cursors,
                                                          &result, &views);
        pages << (result.Ok() ? TextEncoding::ToCodePage932(text) : QByteArray());
    }
    return pages;
}

// Five pictures at two a page make three pages: a and missing, empty and b, then c beside a cell
// with no picture. The entries without a path thus fall at the end of page 1 and the start of page
// 2.
Album ThreePagesAsRead(const Place& place, bool ownLinks)
{
    Album album = AlbumDefaults::StartAlbum(place.Tree.Page);
    AlbumSettings& s = album.Settings;
    s.SplitIntoPages = true;
    s.Rows = 1;
    s.Columns = 2;
    s.ImageWidth = 40;
    s.ImageHeight = 30;
    s.BlankEmptyCells = true;
    s.BlankMissingFiles = true;
    s.Lower.Text = QStringLiteral("GoodBye");
    Add(album, place.At("album/a.gif"), "a");
    Add(album, QString(), "missing");
    Add(album, QString(), "empty");
    Add(album, place.At("album/sub/b.gif"), "b");
    Add(album, place.At("pics/c.gif"), "c");
    // Without ownLinks the three links keep what StartAlbum gave them.
    if (ownLinks) {
        s.Previous = {place.At("pics/prev.htm"), place.At("pics/c.gif")};
        s.Home.Target = place.At("index.htm");
        s.Next.Target = place.At("album/sub/next.htm");
    }
    return album;
}

}  // namespace PageReaderTestSupport
