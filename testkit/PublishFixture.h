#pragma once
// Test only: what the publishing tests of every area share: an album of real photos made in a
// test's folder, and the files of a folder as a map, to compare what stands at a destination
// before and after a publish.

#include "core/AlbumModel.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace PublishFixture {

// An album whose page is folder/index.htm, showing a small JPEG for each of names (made in
// folder/photos/, with its name as its comment) on a grid of 2 x 2, with thumbnails when
// thumbnails is set and on several pages when split is set.
Album MakeAlbum(const QString& folder, const QStringList& names, bool thumbnails = true, bool split = false);

// Every file under folder (hidden ones too) by its path from folder, with its content.
QMap<QString, QByteArray> Tree(const QString& folder);
// The paths of Tree(folder) only, in order.
QStringList Paths(const QString& folder);

}  // namespace PublishFixture
