/*
 * Tracks which file an album belongs to and the copy that unsaved changes are measured against.
 * Reset records all of it on opening, SaveTo replaces it only once the save has succeeded, and the
 * question about the page's place rests on what Reset recorded.
 */
#include "app/AlbumDocument.h"

#include "core/PageTargets.h"

#include <QFileInfo>

void AlbumDocument::Reset(const Album& saved, const QString& albumFile, const QString& openedFrom)
{
    m_albumFile = albumFile;
    m_openedFolder = openedFrom.isEmpty() ? QString() : QFileInfo(openedFrom).absolutePath();
    m_openedOutput = openedFrom.isEmpty() ? QString() : saved.Settings.OutputFile;
    // An openedFrom without an albumFile means a page was read; Name falls back to that page's
    // file name.
    m_openedPage = openedFrom.isEmpty() || !albumFile.isEmpty() ? QString() : QFileInfo(openedFrom).absoluteFilePath();
    m_agreedOutput.clear();
    m_saved = saved;
}

AlbumFile::FileResult AlbumDocument::SaveTo(const Album& album, const QString& path)
{
    const AlbumFile::FileResult result = AlbumFile::Save(album, path);
    if (!result.Ok)
        return result;
    m_albumFile = QFileInfo(path).absoluteFilePath();
    // Saved by the user, the album's page is the user's choice.
    m_openedFolder.clear();
    m_openedOutput.clear();
    m_openedPage.clear();
    m_saved = album;
    m_recent.Add(m_albumFile);
    return result;
}

QString AlbumDocument::Name() const
{
    if (!m_albumFile.isEmpty())
        return AlbumFile::DisplayName(m_albumFile);
    return m_openedPage.isEmpty() ? QString() : QFileInfo(m_openedPage).fileName();
}

bool AlbumDocument::PlaceNeedsConfirmation(const QString& page) const
{
    // Paths are compared as exact strings, so a place changed since opening is not asked about.
    return !page.isEmpty() && !m_openedFolder.isEmpty() && page == m_openedOutput && page != m_agreedOutput
           && PageTargets::NeedsConfirmation(page, m_openedFolder);
}

QString AlbumDocument::PlaceQuestion(const QString& page) const
{
    return PageTargets::ConfirmationQuestion(page, m_openedFolder);
}
