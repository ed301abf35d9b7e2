#pragma once
// Path helpers: string functions that take paths apart and put them together, in either path
// style. Positions are 1-based, as everywhere in the album's vocabulary.

#include "core/PathStyle.h"

#include <QString>

namespace Paths {

// 1-based position of the last occurrence of find in text; 0 when there is none, or when
// text or find is empty.
int LastIndexOf(const QString& text, const QString& find);

// The folder that holds the executable, without trailing separator (as the platform reports
// it). Tests may replace it; an empty text restores the real one.
QString ApplicationDirectory();
void SetApplicationDirectoryForTesting(const QString& directory);

// The text, ending in one separator; an empty text gives the separator alone.
QString WithTrailingBackslash(const QString& text, PathStyle style = NativePathStyle);

// The directory part of path, up to and including its last separator; the application
// directory with its separator when path has none.
QString DirectoryOf(const QString& path, PathStyle style = NativePathStyle);

// Where a page named path is written: a path without any folder is in the application
// directory, as DirectoryOf (and so every reference the page makes) takes it; any other path,
// and an empty one, unchanged.
QString PlacedPagePath(const QString& path, PathStyle style = NativePathStyle);

// The part of path after its last separator; path unchanged when it has none.
QString FileNameOf(const QString& path, PathStyle style = NativePathStyle);

// Number of non-overlapping occurrences of find (never empty) in text.
int CountOccurrences(const QString& text, const QString& find);

// Field n (from 1; below 1 counts as 1) of text, fields being the stretches between
// separators; empty when the text has fewer fields or the field is empty.
QString FieldAt(const QString& text, int n, const QString& separator);

// The path that leads from directory from to directory to, both as DirectoryOf gives them.
// Windows style: to unchanged when the drives differ. POSIX style: to unchanged when either
// does not begin with "/".
QString RelativeDirectory(const QString& from, const QString& to, PathStyle style = NativePathStyle);

// A file name split before its extension, at the last dot, unless that dot starts the name
// (".htm" is a name without an extension): "index.htm" gives "index" and ".htm".
void SplitExtension(const QString& fileName, QString* stem, QString* extension);

// Whether text is a web address rather than a file's path: it begins with "http://",
// "https://" or "mailto:", in any letter case. A path of files never does ("//" names no
// folder, and the writer writes no reference that begins with a scheme and a colon).
bool IsWebAddress(const QString& text);

// The folder beside a page that holds the smaller pictures made for it (and for the pages that
// follow it): the page's file name without its extension, then "_thumbs" ("index.htm" gives
// "index_thumbs"); as DirectoryOf gives folders, with its separator.
QString ThumbnailFolderOf(const QString& firstPage, PathStyle style = NativePathStyle);
// The suffix every such folder's name ends in.
inline constexpr QLatin1StringView ThumbnailFolderSuffix{"_thumbs"};
// The folder beside a page that holds the web copies of its photos, named the same way with
// "_web" ("index.htm" gives "index_web").
QString WebCopyFolderOf(const QString& firstPage, PathStyle style = NativePathStyle);
inline constexpr QLatin1StringView WebCopyFolderSuffix{"_web"};

}  // namespace Paths
