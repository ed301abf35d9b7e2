#pragma once
// The album page of the responsive style: an HTML page in UTF-8 that fits any screen, from a
// phone's to a desktop's. Its grid shows at most the album's columns and wraps to fewer on a
// narrow screen; every photo keeps its own shape inside the box of the image size, and links
// to a page of its own (PhotoPages.h). It shows what the classic page shows: the title, both
// headings with their font styles and illustrations, the grid with its comments, the background,
// the three links, and on an album of several pages a row of page numbers.
//
// The page is written in one fixed form, line by line, every line ending in CR LF. What the page
// needs of the album's settings to look as it does stands in its one style sheet (custom
// properties: the columns, the box, the gap, padding, border and the alignments) and on its grid
// (data attributes: the rows, the blank rules, the page's number), so that the page, read back
// (ResponsivePageParser.h), gives its album whole: writing it again gives the same bytes.

#include "core/AlbumModel.h"
#include "core/PageWriter.h"
#include "core/PhotoViews.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace ResponsivePage {

// The start every page of this style has in common, album pages and photo pages alike: what
// tells a file as a page this program wrote, and what an interrupted replacement left.
QByteArray Signature();

// What the cell of one entry of the list shows, decided once for the whole album before any
// page is composed: the album pages and the photo pages show the same.
struct Cell {
    bool Picture = false;  // its photo, as a link to its photo page; else an empty box
    QString PhotoPage;     // that page's file name in the photo folder, with Picture

    friend bool operator==(const Cell&, const Cell&) = default;
};

// The number of entries the album's pages show: those of the list that fall into the grids of
// its pages (all of them on several pages, at most one grid's on one).
int ShownEntries(const AlbumSettings& settings, int imageCount);

// Decides the cell of every shown entry. An entry without a path shows no picture; one whose
// reference names no file, or an empty file, shows none with BlankMissingFiles on (the test the
// classic page makes, against the page's folder). Every picture gets its photo page's name
// (PhotoPages::NamesFor). False when a file test fails for another reason than a missing file:
// error then says why (SystemError) and failedEntry (may be null) is the entry.
bool DecideCells(const Album& album, std::vector<Cell>* cells, PageWriter::WriteResult* error = nullptr,
                 int* failedEntry = nullptr);

// One page of an album's pages, besides the album's settings.
struct PageParts {
    QString FirstPage;    // where the first page lies, placed (Paths::PlacedPagePath)
    int Number = 1;       // from 1
    int Count = 1;
    PageWriter::PageLinks Links;
    int First = 0;        // the page's first entry in the list...
    int Entries = 0;      // ...and how many it shows
};

// The parts of page number of the album's count pages (PageSet::PageCount).
PageParts PartsOf(const Album& album, int number, int count);

// The page's text, lines joined by CR LF, before encoding. cells holds the cell of every entry
// the page shows (index as in the album's list); views: thumbnails (1x and 2x) and shapes of
// the grid's photos, or null. Looks at no file.
QString ComposePage(const Album& album, const PageParts& parts, const std::vector<Cell>& cells,
                    const PageWriter::PhotoViews* views = nullptr);

// The text of the page in the file: UTF-8.
QByteArray Encoded(const QString& text);

// The names that the page's style sheet gives the alignment codes (horizontal, then vertical):
// shared with the reader.
QString HorizontalValue(HorizontalAlign align);
QString VerticalValue(VerticalAlign align);
// The CSS font size of an HTML font size 1 to 7 (the nearest for others); for 0, no size, the
// size of the text around.
QString FontSizeValue(qint16 size);

}  // namespace ResponsivePage
