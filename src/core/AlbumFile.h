#pragma once
// Album files: everything a Create uses (every setting, both heading styles, the images with
// their comments, the output file) and where 公開 sends the pages, as JSON in UTF-8, with a
// format name and version, indented so that it reads and diffs well.
//
// Paths of files in or under the album file's folder are stored relative to it, with "/"
// between folders, others as they are; so a folder of photos moved or copied whole with its
// album file still works. Reading checks everything before it gives an album: a file that is
// not an album, of a newer format, with a value of the wrong type or out of its range, with
// too many images, an overlong text or a path with a NUL character is refused whole, with a
// message that says what is wrong. Missing image files are no reason to refuse.

#include "core/AlbumModel.h"

#include <QByteArray>
#include <QString>

namespace AlbumFile {

// The extension of album files, without its dot, and their MIME type.
inline constexpr char Extension[] = "quillory";
inline constexpr char MimeType[] = "application/x-quillory-album";
// The format version this program writes and reads up to.
inline constexpr int FormatVersion = 1;
// Larger files are refused before they are read.
inline constexpr qint64 MaxFileBytes = 256ll * 1024 * 1024;
// The longest text of any one field (title, heading text, comment), and the longest path.
inline constexpr int MaxTextLength = 100'000;
inline constexpr int MaxPathLength = 4096;

// The bytes every album file begins with: how an interrupted save is told from other files.
QByteArray Signature();

// The file's content for album, saved at albumPath (whose folder relative paths start from).
QByteArray Compose(const Album& album, const QString& albumPath);

struct ReadResult {
    bool Ok = false;
    Album Value;
    QString Problem;  // what is wrong, in Japanese, when not Ok
};

// The album in content, read from albumPath.
ReadResult Parse(const QByteArray& content, const QString& albumPath);

struct FileResult {
    bool Ok = false;
    QString Message;  // a sentence for the user naming the file and what went wrong
};

// Reads the album file at path.
ReadResult Read(const QString& path);
// Saves album at path atomically: a failed save leaves the earlier file as it was.
FileResult Save(const Album& album, const QString& path);

// "Name" of "/folder/Name.quillory": how the window's caption names an album.
QString DisplayName(const QString& path);

}  // namespace AlbumFile
