#pragma once
// Shared by the page writer's tests: a small folder tree of pictures around a page, byte-level
// file helpers, an independent code page 932 decoder and a readable first difference of two
// pages.

#include "Fixture.h"

#include "core/AlbumModel.h"

#include <QByteArray>
#include <QMap>
#include <QString>

namespace PageWriterTestSupport {

// <root>/album/page.htm is the page; pictures lie beside it, in album/sub/ and in the sister
// folder pics/. Every picture file holds a few bytes unless its name says otherwise:
//   album/a.gif, album/empty.gif (0 bytes), album/dir.gif (a folder), album/sub/b.gif,
//   album/a%b"c#d&e?f.gif, pics/c.gif, pics/写真.jpg; album/missing.gif does not exist.
struct AlbumTree {
    QString Root;   // without trailing "/"
    QString Page;   // <root>/album/page.htm

    // <root>/relative
    QString At(const QString& relative) const { return Root + QLatin1Char('/') + relative; }
};

// Builds the tree under root (which must exist); false with *error on failure.
bool MakeAlbumTree(const QString& root, AlbumTree* tree, QString* error);

using Fixture::ReadFile;
using Fixture::WriteFile;

// tests/data/pages/<name>
QString GoldenPagePath(const QString& name);

// Decodes code page 932 with the C library's own table, refusing any byte sequence that is not
// valid code page 932 (*ok false).
QString DecodeCodePage932(const QByteArray& bytes, bool* ok);

// Empty when the two pages are equal; otherwise the number of the first line that differs and
// both versions of it, readable in a failure message.
QString FirstDifference(const QByteArray& expected, const QByteArray& actual);

// Every entry under root, by relative path: the bytes of a file, "<dir>" for a folder and
// "<link>target" for a symbolic link (never followed). Used to show that a failed write left
// everything as it was.
QMap<QString, QByteArray> Snapshot(const QString& root);

// Makes directory the current one for the life of the guard and then restores the one before.
class CurrentDirectoryGuard {
public:
    explicit CurrentDirectoryGuard(const QString& directory);
    ~CurrentDirectoryGuard();
    CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
    CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;

    const QString& Before() const { return m_before; }

private:
    QString m_before;
};

// Albums of the expected pages (tests/data/pages), shared by the tests of one page and of
// several. The album of the start values, its page at tree.Page:
Album StartAlbum(const AlbumTree& tree);
// Appends an image; a full list fails the test.
void AddImage(Album& album, const QString& path, const QString& comment);
// Two rows of three cells: a missing file, a present one, one of 0 bytes, a folder, one in
// sub/, and a sixth cell without an image (blank-rules-*.htm).
Album BlankRulesAlbum(const AlbumTree& tree, bool blankEmptyCells, bool blankMissingFiles);
// Links with an image and a target, a target only, an image only (links.htm).
Album LinksAlbum(const AlbumTree& tree);

}  // namespace PageWriterTestSupport
