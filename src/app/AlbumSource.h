#pragma once
// Opening a path as the window and the command line both do: a page (PageReader::IsPage) is
// read back into the album it was written from, with what it could not tell; any other file is
// read as an album file.

#include "core/AlbumModel.h"

#include <QString>
#include <QStringList>

namespace AlbumSource {

enum class Kind { AlbumFile, Page };

struct Opened {
    bool Ok = false;
    Kind Source = Kind::AlbumFile;  // also when not Ok: which reader refused the file
    Album Value;
    // The album file, absolute, as Save writes it again; empty for a page, which is no album
    // file (its album's output is the page itself).
    QString AlbumPath;
    // What a page could not tell, one sentence each; empty for an album file.
    QStringList Notes;
    // When not Ok: a sentence for the user naming the file and what is wrong.
    QString Problem;

    // The notes as one message for the user; empty when there are none.
    QString NotesMessage() const;
};

Opened Open(const QString& path);

}  // namespace AlbumSource
