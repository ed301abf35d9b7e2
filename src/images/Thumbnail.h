#pragma once
// One photo's thumbnail for the page: the picture turned as its orientation tag says, fitted
// into a box with its aspect kept and never enlarged, written as a JPEG when no pixel is
// transparent and as a PNG otherwise, with the photo's colour profile. The kind of photo is told
// by its content: JPEG, PNG and BMP get thumbnails, anything else is shown as it is.
//
// A JPEG is decoded at the smallest of libjpeg's reduced sizes (M/8) that is still at least as
// large as the thumbnail, and then brought to the thumbnail's size by area averaging (Qt's
// smooth downscale). Orientation and colour profile are read with exiv2.
//
// Each thumbnail has a name of its own for (photo's absolute path, box, quality, engine
// version), so two photos of the same name in different folders never meet. It is written to
// a temporary file in the folder and renamed into place, and is not synced: a thumbnail is
// taken as up to date only when it is newer than its photo and ends as a complete file ends,
// so one cut short by a crash is made again.

#include "images/PreviewStop.h"

#include <QByteArray>
#include <QSize>
#include <QString>

namespace Thumbnails {

// The quality of every JPEG thumbnail.
inline constexpr int Quality = 88;
// Raised whenever the thumbnails this code makes change, so that older ones are made again.
inline constexpr int EngineVersion = 1;
// Photo files larger than this are not read.
inline constexpr qint64 MaxPhotoBytes = 512LL * 1024 * 1024;

enum class Kind { Jpeg, Png, Bmp, Other };
// The kind of picture that the first bytes of a file show.
Kind KindOf(const QByteArray& head);

// The size of a picture of size picture fitted into box: aspect kept, never larger than the
// picture, at least 1 × 1. Empty when either has no area.
QSize FitInside(QSize picture, QSize box);

// The thumbnail's file name for the photo at photoPath, without extension: up to 40 letters,
// digits, '-' and '_' of the photo's base name, '-', and 16 lower-case hexadecimal digits of a
// hash of the photo's absolute path, the box, the quality and EngineVersion.
QString BaseNameFor(const QString& photoPath, QSize box, int quality = Quality);
// A name this code gives a file in a thumbnail folder: a thumbnail (BaseNameFor + ".jpg" or
// ".png") or the temporary file of one being written.
bool IsEngineFileName(const QString& fileName);

// The thumbnail of the photo in folder (ending in '/') that needs not be made again: a regular
// file of either extension, newer than the photo and complete. Empty when there is none.
// Decodes nothing.
QString UpToDate(const QString& photoPath, const QString& folder, QSize box);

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
};

// Makes the thumbnail of the photo at photoPath in folder (which exists; ending in '/') for box.
// Touches nothing in the folder but the thumbnail's own name (and its temporary file; the
// other extension's file of the same name, an older thumbnail, is removed once the new one is
// in place). stop is asked at every read and every few rows of the decode.
Outcome Make(const QString& photoPath, const QString& folder, QSize box, const PreviewStop& stop = {});

}  // namespace Thumbnails
