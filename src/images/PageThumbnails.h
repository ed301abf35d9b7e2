#pragma once
// The thumbnails of an album's pages: one for each grid photo that is a JPEG, PNG or BMP, at
// most twice the page's image size, in a folder of the album's own beside its first page. The
// page shows the thumbnail and links the photo. Making them runs on every core; a thumbnail
// made for the photo's file as it is (the same size and modification time) and for the same
// size and quality is kept as it is, so a Create with no photo changed decodes nothing. Files
// of that folder that the pages no longer use are removed once the pages are in place; nothing
// else is ever touched. The folder is reached by its name inside the page's folder only: a
// symbolic link, something else than a folder, or another user's folder in its place is
// refused, and nothing is written or removed there.
//
// Pages of the responsive style show the thumbnail to screens of high density and a 1x
// thumbnail, at most the page's image size and made from the same decode, to the others; the
// classic page has only the thumbnail.
//
// With MakeWebCopies, the same work makes the web copy of every such photo for its large view
// (Thumbnail.h), in a folder of its own beside the first page ("index.htm" -> "index_web/"),
// with the same rules: its name, the up-to-date rule, the folder reached by its name only, the
// clean-up, the progress and the memory budget. A photo whose thumbnail and copy are both due
// is read and decoded once.

#include "core/AlbumModel.h"
#include "core/PageSet.h"
#include "core/PageWriter.h"

#include <QSize>
#include <QString>
#include <QStringList>

namespace PageThumbnails {

// The folder of the album's thumbnails beside its first page: "index.htm" -> "<dir>/index_thumbs/"
// (the page file name's stem + "_thumbs"; a name without extension likewise), with trailing '/'
// as core/PathHelpers' DirectoryOf style uses.
QString FolderFor(const QString& firstPage);
// The folder of the album's web copies beside its first page: "index.htm" -> "<dir>/index_web/".
QString WebFolderFor(const QString& firstPage);

// Twice the page's image size; empty when the image size has no area.
QSize BoxFor(const AlbumSettings& settings);

// The grid's photos that get thumbnails, distinct, in list order: shown on some page, existing.
// missing (may be null) gets those shown on some page that are no file.
QStringList PhotosOf(const Album& album, QStringList* missing = nullptr);

struct Made {
    bool Thumbnails = false;           // thumbnails were due...
    bool WebCopies = false;            // ...and web copies
    PageWriter::ImageSources Sources;  // photo -> thumbnail, for every photo that has one
    // Responsive pages: photo -> its 1x thumbnail, for every photo of Sources (a photo shown
    // as it is has neither). Where the thumbnail is no larger than the image size, the 1x
    // thumbnail is a file of its own with the same bytes. Empty for the classic page.
    PageWriter::ImageSources Sources1x;
    PageWriter::ImageSources Copies;   // photo -> web copy, for every photo that has one
    QStringList Unreadable;            // photos that could not be read, with...
    QStringList UnreadableReasons;     // ...the reason of each (same order)
    QStringList Missing;               // photos shown on a page that are not there
    QString WriteFailure;              // set when a thumbnail could not be written: the sentence
    QString FailedPath;                //   naming the path and the OS reason, and that path
    int Decoded = 0;                   // photos decoded now for their thumbnails or copies
    int Reused = 0;                    // photos whose thumbnail and copy were up to date
    int AsIs = 0;                      // photos shown as they are (GIF, ICO, small JPEGs...)
    bool Cancelled = false;

    bool Ok() const { return WriteFailure.isEmpty() && !Cancelled; }
    // After a Create that succeeded with unreadable photos: a Japanese sentence naming them
    // (file names, at most 20 listed then "ほか N 件"); empty otherwise.
    QString UnreadableMessage() const;
    // Likewise for the photos that are not there.
    QString MissingMessage() const;
};

// Makes every thumbnail of the album's pages on all cores (threads = 0: as many as the machine
// has), with their 1x thumbnails for the responsive style, and every web copy, creating the
// folders as needed inside the page's folder (which must exist). A thumbnail is up to date
// (kept) with its 1x thumbnail beside it when the page needs one; a photo whose thumbnail and
// copy are both up to date is counted in Reused. No thumbnail is made with MakeThumbnails off
// or with an image size of no area, no copy with MakeWebCopies off, nothing without an output
// file. On success every file it names is on disk, and so is its name. May run on any thread;
// progress (may be null) counts photos (Total set here); a set Cancel stops it soon (running
// decodes stop at their next read). After a write failure the photos not yet begun are left
// alone.
Made MakeFor(const Album& album, PageSet::Progress* progress = nullptr, int threads = 0);

// After the pages are in place: removes from FolderFor(firstPage) the files this engine names
// (matching its name pattern) that made.Sources and made.Sources1x do not use, and from
// WebFolderFor(firstPage) those that made.Copies does not use, that none of keptPages shows (pages
// of an earlier, longer run, kept and named to the user: a thumbnail's name is unique to its
// photo, so a page that names it shows it). Only regular files of this user; never anything
// else, never outside the folder, never a subfolder, nothing at all when the folder is a link
// or not this user's; removes either folder when it ends empty. Returns what it removed.
QStringList RemoveUnused(const QString& firstPage, const Made& made, const QStringList& keptPages = {});

}  // namespace PageThumbnails
