/*
 * Keeps the list and the last folder in QSettings under two keys, read afresh on each call.
 */
#include "app/RecentAlbums.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString RecentKey = QStringLiteral("albums/recent");
const QString FolderKey = QStringLiteral("albums/lastFolder");

}  // namespace

QStringList RecentAlbums::List() const
{
    QStringList list = QSettings().value(RecentKey).toStringList();
    list.removeAll(QString());
    return list.mid(0, MaxEntries);
}

void RecentAlbums::Add(const QString& path)
{
    // Made absolute first, so that one album named in two ways stays one entry.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList list = List();
    list.removeAll(absolute);
    list.prepend(absolute);
    QSettings settings;
    settings.setValue(RecentKey, list.mid(0, MaxEntries));
    settings.setValue(FolderKey, QFileInfo(absolute).absolutePath());
}

QString RecentAlbums::LastFolder() const
{
    const QString folder = QSettings().value(FolderKey).toString();
    // A folder that is gone since gives way to the home folder.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}
