#pragma once
// The file status test: whether a path names a present, empty or missing file.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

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

// The file status test of many paths at once, with FileStatus's answers: each folder the files
// are in is opened once, and each file is then looked up in its folder by its name alone, not
// along its whole path again. (A listing of the folder would not do: it cannot tell an empty
// file, and a file system that ignores the letters' case, or a folder that may be searched but
// not read, would answer otherwise.)
class FolderStatuses {
public:
    // paths as FileStatus takes them, relative ones against baseDirectory. The folders are
    // opened here.
    FolderStatuses(const QStringList& paths, const QString& baseDirectory);
    ~FolderStatuses();
    FolderStatuses(const FolderStatuses&) = delete;
    FolderStatuses& operator=(const FolderStatuses&) = delete;

    // FileStatus(paths[index], baseDirectory); may be asked from several threads at once.
    qint16 Status(qsizetype index) const;

private:
    struct Folder;
    struct Entry {
        qint32 Folder = -1;    // -1: the path is tested along its whole length (FileStatus)
        qsizetype Name = 0;    // where the file's name begins in the path
    };

    QStringList m_paths;
    QString m_base;
    std::vector<Folder> m_folders;
    std::vector<Entry> m_entries;
};

}  // namespace Files
