#pragma once
// Reading a page of the responsive style (ResponsivePage.h) back into its album. The page
// carries every setting it needs in its style sheet and on its grid, so the reader takes the
// values from the lines that hold them and then composes the page again from what it read: a
// page is taken only when that gives it back byte for byte, and otherwise refused with the
// first line that differs. So every page it takes writes again as the same bytes, and what is
// not written by this program, or was changed by hand, is never half read.
//
// An album on several pages is read whole from any of its pages: each page says its number
// and the number of pages, and leads to the others by the writer's names for them.
//
// Pages come from outside: the file's size is checked before it is read, every number against
// its type and the grid against the writer's limits, every text and path against the limits of
// album files; nothing is allocated from a size that the page claims.

#include "core/AlbumModel.h"
#include "core/PageReader.h"
#include "core/PhotoViews.h"
#include "core/ResponsivePage.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace ResponsivePageParser {

// Whether content begins as every page of the responsive style begins.
bool IsResponsive(const QByteArray& content);

// Everything one page says.
struct PageRead {
    Album Value;  // its settings and heading styles, and the images its grid shows
    PageWriter::PhotoViews Views;             // the thumbnails and shapes its cells show
    std::vector<ResponsivePage::Cell> Cells;  // the cell of each of its images
    ResponsivePage::PageParts Parts;          // its number, the number of pages, its links
    bool HadBreak = false;                    // a text held a "<br>"
    // A heading shown by its illustration alone, which tells not whether it stood above or
    // below the text that is not written (upper, lower); a heading without its text row.
    bool IllustrationOnly[2] = {false, false};
    bool TextShown[2] = {false, false};
};

// The page's content, the page at page (an absolute path). False with failure's problem and
// line.
bool Parse(const QByteArray& content, const QString& page, PageRead* read, PageReader::ReadResult* failure);

// The album of one page read on its own: its output file is the page, its links are its own.
PageReader::ReadResult AlbumOf(const PageRead& read, const QString& page);

// The album of the page file at page (an absolute path) and of the other pages of its album.
PageReader::ReadResult Read(const QString& page);

}  // namespace ResponsivePageParser
