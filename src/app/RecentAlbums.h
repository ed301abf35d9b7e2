#pragma once
// What the program remembers between runs (QSettings): the albums opened or saved last, newest
// first, and the folder the last album was in.

#include <QString>
#include <QStringList>

class RecentAlbums {
public:
    static constexpr int MaxEntries = 8;

    QStringList List() const;
    // Puts path first, dropping an earlier mention of it and the oldest beyond MaxEntries; the
    // folder of path becomes the last folder.
    void Add(const QString& path);

    // The folder of the last album opened or saved; the home folder before the first.
    QString LastFolder() const;
};
