#pragma once
// What a web copy carries of its photo's metadata. A copy is always a new picture, encoded from
// pixels, so nothing of the photo's file comes along by itself: by default it carries its colour
// profile alone (written by the encoder). With "撮影情報を残す" it also gets a short list of the
// photo's Exif tags, taken one by one by name: the date it was taken, the camera's make and
// model and the exposure. Everything else stays behind, whatever the photo holds: the location
// (GPS), the maker's notes, serial numbers, owner and artist names, embedded previews, XMP and
// its history, IPTC, comments, and the orientation (a copy is stored turned).

#include <QByteArray>
#include <QStringList>

namespace Exiv2 {
class ExifData;
}

namespace WebCopyMetadata {

// The Exif keys (exiv2's names) that a copy keeps with the option, and no other.
const QStringList& KeptKeys();

// The tags of exif that KeptKeys names, encoded as Exif (a TIFF structure); empty when it has
// none of them.
QByteArray KeptExif(const Exiv2::ExifData& exif);

// The same, of the Exif that exiv2 reads from a photo's bytes; empty when there is none or the
// bytes are no picture it reads.
QByteArray KeptExifOf(const QByteArray& photo);

// encoded (a JPEG or PNG this program has just written) with the tags of keptExif (KeptExif's
// encoding) added, written with exiv2, its colour profile kept; encoded itself when keptExif
// is empty. Empty when exiv2 could not write it.
QByteArray WithExif(const QByteArray& encoded, const QByteArray& keptExif);

}  // namespace WebCopyMetadata
