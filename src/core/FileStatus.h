#pragma once
// The file status test: whether a path names a present, empty or missing file.

#include <QString>
#include <QtGlobal>

namespace Files {

// Results of FileStatus.
enum : qint16 {
    FilePresent = 0,   // present and not empty
    FileBlankPath = 1, // the path is empty or blanks only
    FileNotFound = 2,  // missing (a folder, or a path through something that is no folder, too)
    FileEmpty = 3,     // present with 0 bytes
    FileError = -1     // the query failed for another reason; see FileStatusError
};

struct FileStatusError {
    int Number = 0;        // the operating system's error number
    QString Description;   // its description

    // "number:description", as the system error message shows it.
    QString Message() const;
};

// Tests the file that path names. A relative path is tested against baseDirectory (the page's
// folder), never against the process's current directory; an empty baseDirectory means the
// path is taken as it stands. On FileError, *error (when given) says why.
qint16 FileStatus(const QString& path, const QString& baseDirectory = QString(),
                  FileStatusError* error = nullptr);

}  // namespace Files
