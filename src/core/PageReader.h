#pragma once
// Reading a page back: the album that a page in the writer's layout describes. That layout is
// fixed line by line, so a page carries nearly its whole album: every setting it shows, both
// heading styles, and the images with their comments. What the page does not state is
// inferred where the page shows it (a cell written with empty references says that both blank
// rules were off) and otherwise takes its start value; what could not be recovered is told in
// the notes. A page in any other layout is refused with the first line that does not fit.
//
// Pages come from outside: the file's size is checked before it is read, every number against
// its type and the grid against the writer's limit, every text and path against the limits of
// album files; nothing is allocated from a size that the page claims.
//
// For any album, writing its page (or pages), reading them and writing again gives the same
// bytes.
//
// This is the front of the reader: PageParser reads one page, PageInference makes the album of
// the pages read, and PageSetReader joins the pages of an album written on several.

#include "core/AlbumModel.h"
#include "core/PhotoViews.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace PageReader {

// Larger files are refused before they are read.
inline constexpr qint64 MaxPageBytes = 256ll * 1024 * 1024;

struct ReadResult {
    bool Ok = false;
    // The album: its output file is the page itself, so that the next Create rewrites it.
    Album Value;
    // What the pages showed of their photos beyond their paths (the thumbnails in their place,
    // the shapes they were shown in): with these, the pages composed again are the pages read.
    // A Create makes them anew from the photos.
    PageWriter::PhotoViews Views;
    // What the page could not tell, one sentence each, in Japanese; for one message.
    QStringList Notes;
    // When not Ok: a sentence for the user naming the page, the first line that does not fit
    // (its number and its text, shortened) and what was expected there.
    QString Problem;
    // The number of that line, from 1; 0 when the file could not be read at all.
    int Line = 0;

    // The notes as one message for the user; empty when there are none.
    QString NotesMessage() const;
};

// The album of one page's content. pagePath is where the page lies: references are taken from
// its folder, and the files they name are looked at where the page shows nothing else about
// the blank rules. The pages it may lead to are not looked for.
ReadResult Parse(const QByteArray& content, const QString& pagePath);

// Reads the page file at path, and the pages of the same album that it leads to: an album
// written on several pages ("index.htm", "index-2.htm", ...) is read whole as one album, also
// when path is one of its later pages, as long as each page leads to the next by its name and
// back to the one before, with the same settings. A page that does not join is left out, and
// the notes say why.
ReadResult Read(const QString& path);

// Whether the open command takes path as a page rather than as an album file: a name that ends
// in .htm or .html, or any name but the album files' own whose content does not begin as an
// album file does (a JSON object).
bool IsPage(const QString& path);

}  // namespace PageReader
