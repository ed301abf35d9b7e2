#pragma once
// The photo pages of an album of the responsive style: a page for every photo its pages show,
// with the photo large, its comment, and links to the photo before it, the photo after it
// (rel="prev", rel="next") and the album page it is on; the arrow keys and Escape follow them
// through a short script, and every move is a link without it. The pages lie in a folder of the
// album's own beside its first page ("index.htm" -> "index_photos/"), reached only by its name
// inside the page's folder (Files::OwnFolder): a symbolic link, something else than a folder, or
// another user's folder in its place is refused, and nothing is written or removed there.
//
// A Create writes every photo page to a temporary file beside its name (a page that holds
// exactly what it would be written with is left as it is), puts them all on disk at once, and
// only then renames them into place; the album pages follow. Once every page is in place, the
// files of the folder that no page uses any more are removed (only files named as photo pages
// are, and only this user's regular files of them); nothing outside the folder is touched.

#include "core/AlbumModel.h"
#include "core/OwnFolder.h"
#include "core/PhotoViews.h"
#include "core/ResponsivePage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace PageSet {
struct Progress;
}

namespace PhotoPages {

// The folder of the photo pages beside the first page: "<dir>/index_photos/" for
// "<dir>/index.htm" (the page file name's stem + "_photos"), with its separator.
QString FolderFor(const QString& firstPage);
inline constexpr QLatin1StringView FolderSuffix{"_photos"};

// The file names of the photo pages of photos (full paths, one for each picture the pages show,
// in the order of the list): the photo's file stem, its characters that a URL takes as they are
// (ASCII letters and digits, '-', '_', '~' and, but first, '.') kept and every other one made
// '_', then ".html"; a stem that comes again (in any letter case) gets "-2", "-3" and so on.
// The same list gives the same names.
QStringList NamesFor(const QStringList& photos);

// Whether name is one that NamesFor gives, or the temporary file of such a page being written:
// the only files of the folder that are ever removed.
bool IsEngineFileName(const QString& name);

// The photo page of entry (a picture of cells, DecideCells), between the pictures previous and
// next (entries, or -1 at the ends); views: the photos' shapes. Looks at no file.
QString ComposePhotoPage(const Album& album, const std::vector<ResponsivePage::Cell>& cells, int entry,
                         int previous, int next, const PageWriter::PhotoViews* views = nullptr);

// What went wrong: nothing in place has changed.
struct Failure {
    QString Path;     // the photo page (or folder) that could not be written
    QString Reason;   // why, for the user
    bool Ok() const { return Reason.isEmpty(); }
};

// The photo pages of a Create, written beside their names and on disk, not yet in place.
class Prepared {
public:
    Prepared();
    ~Prepared();  // removes what was not put in place
    Prepared(Prepared&&) noexcept;
    Prepared& operator=(Prepared&&) noexcept;

    // Every photo page's name, the ones left as they were too.
    const QStringList& Names() const { return m_names; }
    // Pages written now (the others already held what they would be written with).
    int Written() const { return int(m_temporaries.size()); }

    // Puts the photo pages in place and their names on disk.
    Failure Commit();
    // Removes the temporary files; nothing in place changes.
    void Abandon();

private:
    friend Failure Prepare(const Album&, const std::vector<ResponsivePage::Cell>&, const PageWriter::PhotoViews*,
                           PageSet::Progress*, Prepared*);
    Files::OwnFolder m_folder;
    QStringList m_names;
    std::vector<std::pair<QString, QString>> m_temporaries;  // temporary file, its name
};

// Composes the photo page of every picture of cells and writes each one that differs from what
// stands at its name to a temporary file in FolderFor(the first page), which is made when
// missing (the page's folder never is); then puts them all on disk. progress (may be null)
// is advanced once for each photo page; a set Cancel stops it (Failure with no reason, nothing
// left). With no picture nothing is made and nothing is opened.
Failure Prepare(const Album& album, const std::vector<ResponsivePage::Cell>& cells, const PageWriter::PhotoViews* views,
                PageSet::Progress* progress, Prepared* prepared);

// After the pages are in place: removes from FolderFor(firstPage) the files named as photo
// pages that used does not hold and none of keptPages (pages of an earlier, longer run, kept
// and named to the user) links; only regular files of this user, never anything outside the
// folder, nothing at all when the folder is a link or not this user's; removes the folder when
// it ends empty. Returns what it removed.
QStringList RemoveUnused(const QString& firstPage, const QStringList& used, const QStringList& keptPages = {});

}  // namespace PhotoPages
