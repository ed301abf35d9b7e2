#pragma once
// One page read: the writer's layout checked line by line and everything the page says taken
// from it, before an album is put together from one page or several (PageInference) and the
// pages of one album are joined (PageSetReader). No file but the page itself is looked at here.

#include "core/AlbumModel.h"
#include "core/PageReader.h"
#include "core/PhotoViews.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace PageParser {

// One image cell of the grid and the comment under it.
struct Cell {
    qsizetype Line = 0;  // index of the line where the cell's link stands or would stand
    bool Written = false;
    QString Reference;   // decoded and unescaped; only when written
    QString Path;        // the path it names, absolute; only when written
    QString Comment;     // as typed
    bool WebCopy = false;  // the cell links the photo's web copy (Reference is the photo's own)
};

struct Heading {
    int Rows = 0;
    bool Text = false;
    bool Illustration = false;
    bool IllustrationFirst = false;
    HorizontalAlign Align = HorizontalAlign::Centre;
    FontStyle Style;
    QString TextValue;
    QString IllustrationPath;

    friend bool operator==(const Heading&, const Heading&) = default;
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

// Which place (0 previous, 1 home, 2 next) each link of a link row has.
using Placement = std::array<int, 3>;

// Everything one page says, before the album is put together from one page or several.
struct PageRead {
    QString Title;
    Rgb Background;
    bool UseBackgroundImage = false;
    QString BackgroundImage;
    qint16 Border = 0;
    qint16 Spacing = 0;
    qint16 Padding = 0;
    Heading Upper;
    Heading Lower;
    Repeated<HorizontalAlign> UpperAlign;
    Repeated<HorizontalAlign> LowerAlign;
    // Columns: the colspan of the full-width rows, or the number of cells of a grid row. A
    // grid of rows without cells says only that the number is 0 or less.
    Repeated<qint16> Columns;
    bool CellessRows = false;
    qint16 Rows = 0;  // the grid's rows: the reader takes no more than a 16-bit number holds
    Repeated<qint16> Width;
    Repeated<qint16> Height;
    Repeated<HorizontalAlign> CommentAlign;
    Repeated<VerticalAlign> CommentVAlign;
    std::vector<Cell> Cells;
    std::vector<LinkRead> Links;  // as they stand
    std::vector<LinkSlot> Slots;  // each link's place, as far as the page tells it
    std::vector<Placement> Fitting;  // the placements that fit, the likeliest first
    bool LinkRow = false;
    // The links in their places (previous, home, next); Shown says which the page has.
    std::array<LinkSettings, 3> Placed;
    std::array<bool, 3> Shown = {};
    QStringList GuessedPlaces;  // the places taken by links that could have had another
    bool HadBreak = false;
    bool Thumbnails = false;  // a cell shows a smaller picture made for the page
    bool KeepAspect = false;  // a cell shows its picture smaller than the cell, in its shape
    // The pictures the cells show in place of their photos, and the shapes they show them in
    // where that is not the cell's: for writing the page again as it was.
    PageWriter::PhotoViews Views;
    // A cell links a web copy of its photo, made for the page; the cells that do say the
    // copies' long side, whether they keep the shooting information and (under their comments)
    // whether the photos themselves are linked too.
    bool WebCopies = false;
    Repeated<qint16> WebCopyLongSide;
    Repeated<bool> KeepShootingInfo;
    Repeated<bool> LinkOriginals;

    qint64 CellCount() const
    {
        return Columns.Value ? qint64(Rows) * std::max<qint64>(*Columns.Value, 0) : 0;
    }
};

// Puts a page's links in the places of placement; guessed: the page fits another placement too.
void ApplyPlacement(PageRead& page, const Placement& placement, bool guessed);

// The home link of a page with its links placed so; none when it has none.
std::optional<LinkSettings> HomeUnder(const PageRead& page, const Placement& placement);

// A number as the messages show it: decimal digits, no grouping.
QString Number(qint64 value);

// What the readers of both styles share of how values stand in a page:
// a 16-bit number as the writer writes it (decimal digits, a minus sign before a negative one,
// no leading zeros);
bool NumberOf(QStringView text, qint16* value);
// a colour as "#rrggbb" in lower-case digits;
bool ColorOf(QStringView text, Rgb* color);
// the path that a reference of a page in folder names, absolute: of the paths whose reference
// it is, the plain one (".." and "." resolved) where there is one, else folder and the
// reference as it stands, which always gives the reference back;
QString AbsolutePath(const QString& reference, const QString& folder);
// a heading or comment as typed, from its text in the page: each "<br>" a CR LF, and one more
// after a text that ended in one (which the writer drops); *hadBreak is set when there was any;
QString TypedText(const QString& text, bool* hadBreak);
// a line of the page as a message shows it, shortened.
QString ShownLine(QStringView line);

// The content of the page file at page; false with failure's problem.
bool Load(const QString& page, QByteArray* content, PageReader::ReadResult* failure);

// The page's content decoded and parsed as page number of the pages whose first is firstPage
// (the page itself for a page on its own): the writer's names of the pages before and after it
// tell which links lead there. False with failure's problem and line.
bool Parse(const QByteArray& content, const QString& page, const QString& firstPage, int number,
           PageRead* read, PageReader::ReadResult* failure);

}  // namespace PageParser
