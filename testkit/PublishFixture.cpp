/*
 * Writes JPEG photos to disk and builds an album over them, and reads a folder back as a map of
 * relative path to bytes, so that maps taken before and after a step can be compared directly.
 */
#include "PublishFixture.h"

#include "PreviewFixture.h"
#include "core/AlbumDefaults.h"

#include <QDir>
#include <QDirIterator>

namespace PublishFixture {

Album MakeAlbum(const QString& folder, const QStringList& names, bool thumbnails, bool split)
{
    QDir().mkpath(folder + QStringLiteral("/photos"));
    Album album = AlbumDefaults::StartAlbum(folder + QStringLiteral("/index.htm"));
    album.Settings.Rows = 2;
    album.Settings.Columns = 2;
    album.Settings.ImageWidth = 60;
    album.Settings.ImageHeight = 40;
    album.Settings.MakeThumbnails = thumbnails;
    album.Settings.SplitIntoPages = split;
    // The hue grows by 37 a photo: 37, 74, up to 333 for the ninth, then 370 % 360 = 10. As 37 and
    // 360 share no factor, no hue repeats within 360 photos.
    int shade = 0;
    for (const QString& name : names) {
        const QString path = folder + QStringLiteral("/photos/") + name;
        // Each photo of its own colour, large enough to get a thumbnail.
        const QImage image = PreviewFixture::Solid(320, 240, QColor::fromHsv((shade += 37) % 360, 200, 200));
        Fixture::WriteFile(path, PreviewFixture::JpegBytes(image, PreviewFixture::JpegOptions()));
        album.Images.Append({QDir::toNativeSeparators(path), name});
    }
    return album;
}

QMap<QString, QByteArray> Tree(const QString& folder)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys leave out folder itself, so two folders with the same files give equal trees.
        tree.insert(QDir(folder).relativeFilePath(path), Fixture::ReadFile(path));
    }
    return tree;
}

QStringList Paths(const QString& folder)
{
    return Tree(folder).keys();
}

}  // namespace PublishFixture
