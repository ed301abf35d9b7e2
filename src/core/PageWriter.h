#pragma once
// WriteAlbumPage turns an album into its HTML page at OutputFile. The page is written whole,
// atomically and durably: it is on disk when the Create reports success, and on any failure
// the file that stood at the path before is left as it was.

#include "core/AlbumModel.h"
#include "core/AtomicFile.h"
#include "core/PathStyle.h"
#include "core/PhotoViews.h"

#include <QHash>
#include <QString>

#include <utility>

namespace PageWriter {

// PhotoViews: what the page knows of its grid photos (PhotoViews.h). The classic page shows the
// thumbnails in place of the photos, the cell's link still leading to the photo itself, or to
// the photo's web copy where the album makes them (which the cell shows too when it has no
// thumbnail; with LinkOriginals the comment under it then links the photo itself), and, with
// KeepAspect, each photo's shape fitted inside the image size.

// The most cells a page's grid may have: as many as the image list can hold entries. Rows or
// columns of 0 or less make a grid of no cells.
inline constexpr qint64 MaxGridCells = ImageList::MaxEntries;

enum class WriteError {
    None,
    NoOutputFile,   // OutputFile is empty (a cancelled choice)
    CannotWrite,    // the page could not be created, written, synced or put in place
    SystemError,    // a file test of a grid image failed for a reason other than a missing file
    GridTooLarge    // Rows x Columns is more than MaxGridCells
};

struct WriteResult {
    WriteError Error = WriteError::None;
    QString Path;     // the page's path
    // The operating system's reason (after what failed), "number:description" for
    // SystemError, the grid's size for GridTooLarge.
    QString Reason;
    // What stands at Path after a failure; the message says so.
    Files::PathState State = Files::PathState::Unknown;

    bool Ok() const { return Error == WriteError::None; }
    // A page that could not be put on disk: CannotWrite with the replacement's reason and what
    // stands at the path since.
    void SetCannotWrite(const Files::ReplaceResult& replaced);
    // A complete sentence for the user, in Japanese, naming the path and the reason.
    QString Message() const;
    // The message box title for this error.
    QString Title() const;
};

// The whole page as text, lines joined by CR LF, before encoding. outputPath is the page's
// path (every reference is made against its folder). When a file test fails for a reason other
// than a missing file, the text stops there and *error is set; a grid of more than
// MaxGridCells cells gives no text and GridTooLarge. Any album gives one of these.
QString ComposeAlbumPage(const Album& album, const QString& outputPath, WriteResult* error = nullptr);

// Where the grid's image cursor and comment cursor stand: at the start of a page, the entries
// its first cells take; after it, where the next page of the same album takes up the list.
struct GridCursors {
    int Image = 0;
    int Comment = 0;
};

// The three links of a page's link row.
struct PageLinks {
    LinkSettings Previous;
    LinkSettings Home;
    LinkSettings Next;
};

// One page of an album that is shown on several: as ComposeAlbumPage, with the cursors
// starting where cursors stand (and left where this page's grid stopped them) and links in
// place of the album's own three.
QString ComposeAlbumPage(const Album& album, const QString& outputPath, const PageLinks& links,
                         GridCursors& cursors, WriteResult* error = nullptr,
                         const PhotoViews* views = nullptr);

// A page as the overload above composes it, with the tests its Create makes before any file is
// touched: a failed file test or a folder standing at outputPath is told in error (whose Path
// is outputPath), with what stands at the path.
QString ComposeCheckedPage(const Album& album, const QString& outputPath, const PageLinks& links,
                           GridCursors& cursors, WriteResult& error, const PhotoViews* views = nullptr);

// The start that every classic page has in common: what a left-over temporary file of an
// interrupted replacement is recognised by.
QByteArray PageSignature();

// The starts of the pages of both styles (PageSignature and ResponsivePage::Signature): a file
// at a page's path that begins with either is a page this program wrote, which a Create of
// either style may replace, and so is what an interrupted replacement of either left.
Files::Signature OwnPageSignature();

// The reference a page in pageDirectory (as DirectoryOf gives it) carries for the file at path:
// the way from the page's folder to the file's, then its name.
QString ReferenceOf(const QString& path, const QString& pageDirectory);

// ReferenceOf for many files from one page's folder: the way to each folder that Learn was told
// of is made once (an album's photos lie in a few folders). Of may be called from several
// threads at once.
class References {
public:
    explicit References(QString pageDirectory) : m_pageDirectory(std::move(pageDirectory)) {}
    void Learn(const QString& path);
    QString Of(const QString& path) const;

private:
    QString m_pageDirectory;
    QHash<QString, QString> m_ways;  // a file's folder -> the way to it
};

// Sets outputPath to album.Settings.OutputFile and writes the classic page there in code page
// 932, showing the grid images through views where given. existing: which file standing at the
// path may be replaced (a page this program wrote, unless the user has agreed to more). An
// earlier Create of several pages from the same first page, stopped while its pages were put
// in place, is finished first. The process's current directory is never changed.
WriteResult WriteAlbumPage(const Album& album, QString& outputPath, const PhotoViews* views = nullptr,
                           Files::Existing existing = Files::Existing::Own);

}  // namespace PageWriter
