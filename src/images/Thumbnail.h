#pragma once
// One photo's thumbnail for the page: the picture turned as its orientation tag says, fitted
// into a box with its aspect kept and never enlarged, written as a JPEG when no pixel is
// transparent and as a PNG otherwise, with the photo's colour profile. The kind of photo is told
// by its content: JPEG, PNG and BMP get thumbnails, anything else is shown as it is.
//
// A JPEG is decoded at the smallest of libjpeg's reduced sizes (M/8) that is still at least as
// large as the thumbnail, and then brought to the thumbnail's size by area averaging (Qt's
// smooth downscale). A PNG is decoded with libpng row by row, each row averaged into the
// thumbnail and the web copy as it comes (PngScaledDecoder.h), so that the picture at its full
// size never exists; an interlaced PNG, whose rows come in passes over the whole picture, is
// decoded whole by Qt's reader. Orientation and colour profile are read with exiv2.
//
// Each thumbnail has a name of its own for (photo's absolute path, the photo file's size and
// modification time, box, quality, engine version), so two photos of the same name in different
// folders never meet, and a photo replaced by another (even by an older one, as a copy that
// keeps times or an unpacked archive gives) gets a new thumbnail. Size and time are taken from
// the open photo before its bytes are read: a photo saved while it is read gets a new name at
// the next Create. A thumbnail is written to a new file in the folder (unnamed where the file
// system allows it, else under a temporary name), put on disk and only then given its name; it is
// up to date when the file of its name is there and ends as a complete file ends, so one cut
// short is made again. All of it goes through the folder's Files::OwnFolder: nothing is written
// or read through a symbolic link. Many photos' files may be put on disk together (Placement):
// then each is written without a sync of its own, and one sync of the file system puts all that
// wait on disk before any of them gets its name.
//
// Beside it, when asked, a 1x thumbnail for screens of normal density: the same picture fitted
// into half the box, brought down from the thumbnail's own pixels (the photo is decoded once),
// in the same format and with the same profile. Its name is the thumbnail's with "-1x" before
// the extension; it is made, kept and written as the thumbnail is, and written before it, so
// that a thumbnail in place has its 1x beside it.
//
// The web copy of a photo, for its large view, is made by the same code, from the same decode
// when a thumbnail is due too: the picture turned, fitted into a square of the copy's long side
// (never enlarged), written as a JPEG of CopyQuality or a PNG where a pixel is transparent, with
// the colour profile and, when asked, the shooting information (WebCopyMetadata.h), nothing
// else. Every JPEG, PNG and BMP gets one, also one that is small already: a copy is what a
// visitor downloads in the photo's place, without what the photo's file carries. Its name is
// made as a thumbnail's, for the long side, its quality and what it keeps, in a folder of its
// own. A JPEG's copy (in colour, with the thumbnail made from it or none) is brought down to
// its size row by row as it is decoded (AreaReducer), without the decode's whole picture; a
// thumbnail made from a copy in RGB32 is averaged down from it the same way.

#include "images/PreviewStop.h"

#include <QByteArray>
#include <QSet>
#include <QSize>
#include <QString>

#include "core/OwnFolder.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace Thumbnails {

// The quality of every JPEG thumbnail.
inline constexpr int Quality = 88;
// Raised whenever the thumbnails this code makes change, so that older ones are made again.
inline constexpr int EngineVersion = 2;
// The quality of every JPEG web copy.
inline constexpr int CopyQuality = 85;
// Raised whenever the web copies this code makes change.
inline constexpr int CopyVersion = 1;
// Photo files larger than this are not read.
inline constexpr qint64 MaxPhotoBytes = 512LL * 1024 * 1024;

enum class Kind { Jpeg, Png, Bmp, Other };
// The kind of picture that the first bytes of a file show.
Kind KindOf(const QByteArray& head);

// The size of a picture of size picture fitted into box: aspect kept, never larger than the
// picture, at least 1 × 1. Empty when either has no area.
QSize FitInside(QSize picture, QSize box);

// What tells one content of a photo's file from another without reading it: its size and its
// modification time to the nanosecond (as far as the file system keeps it).
struct PhotoStamp {
    qint64 Size = 0;
    qint64 Seconds = 0;      // since the epoch
    qint64 Nanoseconds = 0;  // within that second
    bool operator==(const PhotoStamp&) const = default;
};
// The stamp of the file at photoPath as it is now (links followed); nothing when it is not a
// regular file.
std::optional<PhotoStamp> StampOf(const QString& photoPath);

// The thumbnail's file name for the photo at photoPath with that stamp, without extension: up
// to 40 letters, digits, '-' and '_' of the photo's base name, '-', and 16 lower-case
// hexadecimal digits of a hash of the photo's absolute path, the stamp, the box, the quality
// and EngineVersion, and variant when it is not empty (a kind of file other than a thumbnail).
QString BaseNameFor(const QString& photoPath, QSize box, const PhotoStamp& stamp, int quality = Quality,
                    const QString& variant = QString());
// The box of a web copy of that long side: a square; empty for 0 or less.
QSize CopyBox(int longSide);
// The web copy's file name without extension: as BaseNameFor, for CopyBox(longSide) and
// CopyQuality, told apart from a thumbnail and by whether it keeps the shooting information.
QString CopyBaseNameFor(const QString& photoPath, int longSide, bool keepShootingInfo, const PhotoStamp& stamp);
// The box of the 1x thumbnail beside a thumbnail for box: half of it (at least 1 × 1).
QSize OneXBox(QSize box);
// The 1x thumbnail's name without extension beside the thumbnail of that name.
QString OneXBaseName(const QString& baseName);
// A name this code gives a file in a thumbnail folder: a thumbnail (BaseNameFor + ".jpg" or
// ".png"), a 1x thumbnail (OneXBaseName of it, likewise) or the temporary file of either
// being written.
bool IsEngineFileName(const QString& fileName);

// The thumbnail of the photo in folder that needs not be made again: a regular file (not a
// link) of either extension with the name of the photo's present stamp, complete. Its path
// (folder.Path() + name); empty when there is none. Decodes nothing. With oneX given, the
// thumbnail counts only when its 1x thumbnail (the same extension) is there and complete
// too, whose path *oneX is then set to.
// With listed, the names the folder held when it was listed (for many photos at once, whose
// files nobody else writes meanwhile): a name not among them is not looked for in the folder.
QString UpToDate(const QString& photoPath, const Files::OwnFolder& folder, QSize box, QString* oneX = nullptr,
                 const QSet<QString>* listed = nullptr);

// The web copy of the photo in folder that needs not be made again, as UpToDate: its path, or
// empty.
QString CopyUpToDate(const QString& photoPath, const Files::OwnFolder& folder, int longSide, bool keepShootingInfo,
                     const QSet<QString>* listed = nullptr);

struct Outcome {
    enum class Status {
        Made,         // Path is the thumbnail, written now
        AsIs,         // the photo itself is shown: not a JPEG, PNG or BMP, or a JPEG that
                      // already fits the box and is not turned
        Unreadable,   // the photo could not be read or decoded: Reason says why
        WriteFailed,  // the thumbnail could not be written: Path and the system's Reason
        Stopped,      // stop said true; nothing was left in the folder
    };
    Status State = Status::Unreadable;
    QString Path;
    QString Reason;
    QSize Size;       // Made: the thumbnail's size
    QString Path1x;   // Made with oneX: the 1x thumbnail, written now
    QSize Size1x;     //   and its size
    // With a web copy asked, Made, or AsIs for a photo that is its own thumbnail: the copy,
    // written now, and its size. Empty for a photo shown as it is (not a JPEG, PNG or BMP).
    QString CopyPath;
    QSize CopySize;
};

// The files of many photos put on disk and in place together. Each photo hands over its new
// files at once, written but neither synced nor named (a group); a thread of the placement's own
// takes whatever waits, puts it all on disk with one sync of the file system (a sync for each
// file would wait on the disk once for every file, and each photo's thread with it), then gives
// each group's files their names in the group's order and removes what they replace. A group
// whose sync or naming fails leaves none of its files (the ones named already are removed again);
// the others are not held up by it. Only where OwnFolder::SyncsFileSystem().
class Placement {
public:
    struct File {
        const Files::OwnFolder* Folder = nullptr;
        Files::OwnFolder::NewFile New;
        QString Name;
    };
    struct Group {
        QString Photo;  // the photo the files are of, by which a failure is told
        std::vector<File> Files;
        // The files of these names (of the folder) are removed once the group is in place.
        std::vector<std::pair<const Files::OwnFolder*, QString>> Replaced;
    };

    Placement();
    ~Placement();
    Placement(const Placement&) = delete;
    Placement& operator=(const Placement&) = delete;

    // Hands the group over.
    void Add(Group group);
    // So many unnamed files wait (each holding a descriptor) that new ones are to be written
    // under a temporary name instead (OwnFolder::WriteNew's named), which holds none: the
    // photos' threads never wait for the disk, however long its sync takes.
    bool Crowded() const;
    // Some group could not be put in place.
    bool Failed() const;
    // Puts everything handed over in place and ends the thread; the groups that failed, by their
    // photo: WriteFailed with the path and the system's reason. Once only.
    std::vector<std::pair<QString, Outcome>> Finish();

private:
    void Run();
    void Place(std::vector<Group>& batch);

    mutable std::mutex m_mutex;
    std::condition_variable m_waiting;  // something to place, or the end
    std::vector<Group> m_groups;
    std::atomic<int> m_unnamed{0};      // unnamed files handed over and not yet placed
    bool m_ending = false;
    bool m_failed = false;
    std::vector<std::pair<QString, Outcome>> m_failures;
    std::thread m_thread;
};

// What one decode of a photo is to make: its thumbnail (with a ThumbnailFolder and a Box that
// is not empty) with its 1x thumbnail or not, and its web copy (with a CopyFolder and a long
// side above 0). Each folder must be open. With a Placer, the files are handed to it instead of
// being synced and put in place one by one: the outcome's paths are where they will be.
struct Request {
    const Files::OwnFolder* ThumbnailFolder = nullptr;
    QSize Box;
    bool OneX = false;
    const Files::OwnFolder* CopyFolder = nullptr;
    int LongSide = 0;
    bool KeepShootingInfo = false;
    Placement* Placer = nullptr;
};

// Makes the thumbnail of the photo at photoPath in folder (open) for box, and has it on disk
// before it is renamed into place. Touches nothing in the folder but the thumbnail's own name
// (and its temporary file; the other extension's file of the same name, an older thumbnail,
// is removed once the new one is in place). The photo's bytes and what its decode will take
// are held of DecodeMemory::Shared() from before the bytes are read until the decode ends.
// stop is asked at every read, while waiting for memory and every few rows of the decode.
// With oneX, the 1x thumbnail is made from the same decode and written first; a stop or a
// failure leaves neither.
Outcome Make(const QString& photoPath, const Files::OwnFolder& folder, QSize box, const PreviewStop& stop = {},
             bool oneX = false);

// Makes what request asks of the photo from one read and one decode, at the scale that serves
// the larger of the thumbnail and the copy; the thumbnail is brought down from the copy's pixels
// when they are at least its size. State is about the thumbnail when one is asked (AsIs: the
// photo is its own, and only the copy is made), about the copy otherwise. The copy's bytes,
// and its pictures while they are made, count in the memory held (as Make's). Every file is
// written as Make writes it, the copy last; a stop or a failure leaves none of the photo's new
// files.
Outcome MakeViews(const QString& photoPath, const Request& request, const PreviewStop& stop = {});

}  // namespace Thumbnails
