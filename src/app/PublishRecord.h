#pragma once
// The record a publish leaves at its destination (".quillory-publish.json" in the destination's
// folder): every file the program put there, by its path from that folder, with its size and
// SHA-256, and the folders it made. It is how the next publish knows what it may skip, replace
// or remove: a file the record does not list is never touched.
//
// While a publish changes the site the record says so ("complete": false) and lists, for each
// path, both what stood there and what the publish puts there (a path may then be listed
// twice); the record of the finished publish replaces it. A publish that is interrupted leaves
// the first, so the next one still knows every file as its own.
//
// The record comes from the destination, which anyone with access to it may have written: it
// is read as untrusted input, and refused whole unless every path in it is a plain relative
// path that stays inside the destination's folder.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

namespace Publish {

// The record's name in the destination's folder.
inline constexpr QLatin1StringView RecordName{".quillory-publish.json"};
// Larger records are refused before they are read.
inline constexpr qint64 MaxRecordBytes = 64ll * 1024 * 1024;
inline constexpr int MaxRecordFiles = 1'000'000;
// The longest path in a record, in UTF-8 bytes, and the longest name of one file or folder.
inline constexpr int MaxPathBytes = 4096;
inline constexpr int MaxNameBytes = 255;

struct RecordedFile {
    QString Path;       // from the destination's folder, "/" between folders
    qint64 Size = 0;
    QByteArray Sha256;  // 32 bytes

    friend bool operator==(const RecordedFile&, const RecordedFile&) = default;
};

struct Record {
    bool Complete = true;
    std::vector<RecordedFile> Files;  // in the order of their paths
    QStringList Folders;              // the folders the program made, in order

    friend bool operator==(const Record&, const Record&) = default;
};

// The names a publish gives its files while it puts them in place, beside their final names:
// "." + the name + "." + eight lower-case hexadecimal digits + ".quillory-sending" for a file on
// its way (renamed to the name once it is whole), and the same with ".quillory-aside" for the
// old file while it is replaced on a destination that cannot replace a file in one step. A name
// too long for a file system is cut first. Files of these names are the program's own: the next
// publish removes what an interrupted one left of them (an old file set aside goes back to its
// name when nothing stands there).
inline constexpr QLatin1StringView SendingSuffix{".quillory-sending"};
inline constexpr QLatin1StringView AsideSuffix{".quillory-aside"};
QString SendingName(const QString& name, quint32 nonce);
QString AsideName(const QString& name, quint32 nonce);
// Whether name is one of those; *aside tells which, *original the name it was made from (empty
// when that was cut).
bool IsPublishLeftover(const QString& name, bool* aside = nullptr, QString* original = nullptr);

// Whether path is a path a record may hold: relative, "/" between names, no empty name, no
// "." or "..", no backslash, no control character, within the limits above.
bool IsPlainPath(const QString& path);

// The record as its file holds it: UTF-8 JSON, its files and folders in order.
QByteArray ComposeRecord(const Record& record);

struct ParsedRecord {
    bool Ok = false;
    Record Value;
    QString Problem;  // what is wrong, in Japanese, when not Ok
};
ParsedRecord ParseRecord(const QByteArray& content);

}  // namespace Publish
