#pragma once
// The album a window shows, as a document: the album file it is kept in (none for a new album
// or one read from a page), the album as it was last opened or saved (the measure of unsaved
// changes), the page it was read from, the place of its page that came with it and whether the
// user has agreed to that place, and the albums used last.

#include "app/RecentAlbums.h"
#include "core/AlbumFile.h"
#include "core/AlbumModel.h"

#include <QString>

class AlbumDocument {
public:
    // A new album (opened empty) or the one opened from openedFrom (an album file, or a page when
    // albumFile is empty); saved is the album as the window shows it now.
    void Reset(const Album& saved, const QString& albumFile = QString(), const QString& openedFrom = QString());

    // Saves album to path; on success path is the document's file, album the measure of
    // changes, the page's place the user's own, and path the newest of the recent albums.
    AlbumFile::FileResult SaveTo(const Album& album, const QString& path);

    // The album file; empty for a new album and for one read from a page.
    const QString& FilePath() const { return m_albumFile; }
    // The album file's name, or the page's it was read from; empty for a new album.
    QString Name() const;
    bool HasChanges(const Album& shown) const { return !(shown == m_saved); }

    // Whether page, the page's place of album, must be shown to the user before it is written:
    // the place came with the album from its file, is unusual there, and has not been agreed to.
    bool PlaceNeedsConfirmation(const QString& page) const;
    QString PlaceQuestion(const QString& page) const;
    void AgreeToPlace(const QString& page) { m_agreedOutput = page; }

    RecentAlbums& Recent() { return m_recent; }
    const RecentAlbums& Recent() const { return m_recent; }

private:
    QString m_albumFile;
    QString m_openedFolder;  // the folder of the album file or page opened; empty otherwise
    QString m_openedOutput;  // the page's place as it was opened
    QString m_openedPage;    // the page the album was read from, until it is saved
    QString m_agreedOutput;  // the place the user agreed to
    Album m_saved;
    RecentAlbums m_recent;
};
