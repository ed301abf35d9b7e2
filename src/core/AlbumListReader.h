#pragma once
// The list of an album file's images, read straight from the file's bytes. The list is nearly
// all of a large album file, and a whole-document JSON parser builds a tree of it first that
// takes longer to make and to walk than the file takes to read; this reader puts the stored
// paths and comments into place in one pass over their bytes.
//
// It reads the list only as far as it is sure to read it as a JSON parser does: the root object
// once through to find its "list" member (a key without escapes, once), and that member an
// array of objects that hold exactly a "path" and a "comment", each a string of well-formed
// UTF-8 without control characters and not beginning with a byte order mark, whose escapes are
// JSON's own, between JSON's white space.
// That is every list the program writes. Anything else it gives up on (Found::Ok is false), and
// the file goes to the whole-document parser, whose verdict and message stand: a syntax error
// anywhere, a list of another shape, more entries than the list may hold. What lies outside the
// list's value it does not check; the caller parses that with the whole-document parser.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <vector>

namespace AlbumListReader {

// One entry of the list, as the file stores it.
struct StoredEntry {
    QString Path;
    QString Comment;
};

struct Found {
    bool Ok = false;  // false: the list is left to the whole-document parser
    // The list's value in the content: from its "[" to just past its "]".
    qsizetype ValueBegin = 0;
    qsizetype ValueEnd = 0;
    std::vector<StoredEntry> Entries;
};

// The list of the album file content, when it has at most maxEntries entries.
Found Read(const QByteArray& content, int maxEntries);

}  // namespace AlbumListReader
