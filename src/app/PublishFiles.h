#pragma once
// What a publish sends: exactly the files the album's pages use. The pages a Create has just
// written are read back, and every file a page refers to (href, src, srcset, background, and
// url() in a style) is taken, with the pages themselves; a page it refers to that this program
// wrote (the album's other pages, its photo pages) is read in turn. Nothing else goes.
//
// The destination's folder stands for the folder of the album's first page: a file at
// "index_thumbs/a.jpg" beside the page goes to "index_thumbs/a.jpg" there. So every file a page
// uses must lie in that folder or below it: a reference that leads out of it ("../photos/a.jpg")
// or that is an absolute path would point at nothing once published, and a hidden file or folder
// (".ssh/...") is never sent; a publish with any of these is refused, naming them. Web addresses
// (http:, https:, mailto: ...) and references within a page ("#top") are no files.

#include "core/AlbumModel.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

class QFileInfo;

namespace Publish {

// One reference of a page, as the browser reads it: character references decoded, then, for a
// path, the percent escapes.
struct Reference {
    enum class Kind { Relative, Absolute };
    Kind Type = Kind::Relative;
    QString Written;  // as the page writes it (character references decoded)
    QString Path;     // Relative: the path from the page's folder, query and fragment cut off
};

// Every reference to a file in page, a page of HTML as text: the values of href, src, srcset,
// background and poster attributes and the url() of style attributes and style elements, in the
// order they stand; scripts and comments are skipped.
std::vector<Reference> PageReferences(const QString& page);

// Whether content is a page this program wrote (a classic page, which begins as every one does,
// or a page of today's style, which names the program as its generator at its start), and its
// text: code page 932 for a classic page, UTF-8 for any other.
bool IsOwnPage(const QByteArray& content);
QString PageText(const QByteArray& content);

struct LocalFile {
    QString Path;    // at the destination, from its folder, "/" between names
    QString Source;  // the file on this machine
    // 0 for a picture or any other file the pages use; 1 for a page of this program; 2 for the
    // album's first page. Files are sent in this order.
    int Rank = 0;
    qint64 Size = 0;
    QByteArray Sha256;
};

struct FileSet {
    QString Root;  // the folder of the album's first page, with "/" at its end
    std::vector<LocalFile> Files;
    // Refused: references leading out of Root, absolute references, hidden names, names the
    // destination keeps for the publish itself; each "page: reference".
    QStringList Outside;
    QStringList Absolute;
    QStringList Hidden;
    QStringList Reserved;
    // Not sent, and said so: references to nothing (or to a folder), by their path in Root.
    QStringList Missing;
    // A page or file that could not be read: the sentence.
    QString ReadFailure;

    bool Ok() const
    {
        return Outside.isEmpty() && Absolute.isEmpty() && Hidden.isEmpty() && Reserved.isEmpty()
               && ReadFailure.isEmpty();
    }
    // Why the publish is refused, when not Ok.
    QString Problem() const;
    // The files referred to that are not there, for the user; empty when there are none.
    QString MissingMessage() const;
};

// The files of the album whose pages are pages (first page first, as PageTargets::PagePaths
// gives them), all in one folder. Sizes and digests are not filled in yet.
FileSet CollectFiles(const QStringList& pages);

// The digests of files already read, by path, size, modification and change times: a second
// publish with nothing changed reads no photo again. Kept in a file of the user's cache.
class DigestCache {
public:
    // file: where the digests are kept; empty keeps them in memory only.
    explicit DigestCache(const QString& file = QString());
    QByteArray Find(const QString& path, const QFileInfo& info) const;
    void Store(const QString& path, const QFileInfo& info, const QByteArray& digest);
    // Writes the digests stored since the cache was made (nothing else: files no longer
    // published drop out). Failing to write it changes nothing but speed.
    void Save() const;
    // The cache's file for the album whose first page's folder is root, in cacheFolder.
    static QString FileFor(const QString& cacheFolder, const QString& root);

private:
    struct Entry {
        qint64 Size = 0;
        qint64 Modified = 0;
        qint64 Changed = 0;
        QByteArray Digest;
    };
    QString m_file;
    QHash<QString, Entry> m_known;
    QHash<QString, Entry> m_used;
};

// Fills in the size and SHA-256 of every file, the files the cache does not know read on every
// core; false with set.ReadFailure when one cannot be read. read is told the bytes read so far
// (one call at a time, from any of the threads); stop, asked from any of them, ends it when it
// says true (false, no failure told).
bool DigestFiles(FileSet& set, DigestCache& cache, const std::function<void(qint64)>& read = {},
                 const std::function<bool()>& stop = {});

}  // namespace Publish
