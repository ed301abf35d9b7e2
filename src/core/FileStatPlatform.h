#pragma once
// The one system call of the file status test, per platform (FileStat_posix.cpp,
// FileStat_win.cpp; CMake picks one).

#include <QString>
#include <QtGlobal>

namespace Files {

struct StatResult {
    int Error = 0;          // the operating system's error number; 0 when the query succeeded
    bool IsDirectory = false;
    qint64 Size = 0;
};

StatResult StatPath(const QString& path);

}  // namespace Files
