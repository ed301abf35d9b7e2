/*
 * Picks the reader for a path and brings either reader's result into one Opened, whose album is
 * filled only when the read succeeded.
 */
#include "app/AlbumSource.h"

#include "core/AlbumFile.h"
#include "core/PageReader.h"

#include <QFileInfo>

namespace AlbumSource {

QString Opened::NotesMessage() const
{
    // PageReader words the message: a result holding only the notes is built just to ask it.
    PageReader::ReadResult read;
    read.Notes = Notes;
    return read.NotesMessage();
}

Opened Open(const QString& path)
{
    Opened opened;
    if (PageReader::IsPage(path)) {
        opened.Source = Kind::Page;
        PageReader::ReadResult page = PageReader::Read(path);
        opened.Ok = page.Ok;
        opened.Problem = std::move(page.Problem);
        if (page.Ok) {
            opened.Value = std::move(page.Value);
            opened.Notes = std::move(page.Notes);
        }
        return opened;
    }
    AlbumFile::ReadResult read = AlbumFile::Read(path);
    opened.Ok = read.Ok;
    opened.Problem = std::move(read.Problem);
    if (read.Ok) {
        opened.Value = std::move(read.Value);
        opened.AlbumPath = QFileInfo(path).absoluteFilePath();
    }
    return opened;
}

}  // namespace AlbumSource
