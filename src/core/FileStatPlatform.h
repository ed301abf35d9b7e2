#pragma once
// The system calls of the file status test, per platform (FileStat_posix.cpp, FileStat_win.cpp;
// CMake picks one).

#include <QString>
#include <QtGlobal>

namespace Files {

struct StatResult {
    int Error = 0;          // the operating system's error number; 0 when the query succeeded
    bool IsDirectory = false;
    qint64 Size = 0;
};

StatResult StatPath(const QString& path);

// A folder kept open, so that the files in it are looked up by their names alone rather than
// along their whole paths again (POSIX: a descriptor of the folder's path; Windows: none, and
// each file is tested along its whole path).
struct OpenedFolder {
    int Error = 0;        // the operating system's error number when it could not be opened
    qintptr Handle = -1;  // -1: none
};
OpenedFolder OpenFolder(const QString& folder);
void CloseFolder(const OpenedFolder& folder);
// The file name (no separator in it) in folder, which OpenFolder opened from folderPath (with
// its separator at the end): what StatPath(folderPath + name) answers.
StatResult StatIn(const OpenedFolder& folder, const QString& folderPath, QStringView name);

}  // namespace Files
