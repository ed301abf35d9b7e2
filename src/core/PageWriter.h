#pragma once
// WriteAlbumPage turns an album into its HTML page at OutputFile. The page is written whole
// and atomically: on any failure the file that stood at the path before is left as it was.

#include "core/AlbumModel.h"
#include "core/PathStyle.h"

#include <QString>

namespace PageWriter {

enum class WriteError {
    None,
    NoOutputFile,   // OutputFile is empty (a cancelled choice)
    CannotWrite,    // the page could not be created, written or put in place
    SystemError     // a file test of a grid image failed for a reason other than a missing file
};

struct WriteResult {
    WriteError Error = WriteError::None;
    QString Path;     // the page's path
    QString Reason;   // the operating system's reason, or "number:description" for SystemError

    bool Ok() const { return Error == WriteError::None; }
    // A complete sentence for the user, in Japanese, naming the path and the reason.
    QString Message() const;
    // The message box title for this error.
    QString Title() const;
};

// The whole page as text, lines joined by CR LF, before encoding. outputPath is the page's
// path (every reference is made against its folder). When a file test fails for a reason other
// than a missing file, the text stops there and *error is set.
QString ComposeAlbumPage(const Album& album, const QString& outputPath, WriteResult* error = nullptr);

// Sets outputPath to album.Settings.OutputFile and writes the page there in code page 932.
// The process's current directory is never changed.
WriteResult WriteAlbumPage(const Album& album, QString& outputPath);

}  // namespace PageWriter
