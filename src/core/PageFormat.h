#pragma once
// The value formatters of the album page.

#include "core/AlbumModel.h"

#include <QString>

namespace PageFormat {

// A double quotation mark, the value, a double quotation mark; nothing is escaped.
QString Quoted(const QString& value);
QString Quoted(qint16 value);

// Every CR LF pair becomes "<br>", except a pair at the very end of the text, which is dropped.
// Lone CR and lone LF stay. Works on texts of any length.
QString TextToHtml(const QString& text);

// The double-quoted "#rrggbb" of a colour (lower-case hexadecimal digits).
QString ColorToHtml(Rgb color);

// The word of an alignment, double-quoted: "center", "left", "right" across; "middle", "top",
// "bottom" down.
QString AlignValue(HorizontalAlign align);
QString AlignValue(VerticalAlign align);

// A path as it may stand inside an attribute: '%', '"', '#', '&' and '?' percent-escaped, since
// they would otherwise end the attribute or change what the URL names.
QString EscapeAttributePath(const QString& path);

// A web address as it may stand inside an attribute: as typed, but for '"', which would end the
// attribute and is written "%22". Its '%', '#', '&' and '?' already say what the address names.
QString EscapeAttributeAddress(const QString& address);

// What a cell (or a photo page) that shows a photo's web copy says of the copies in its
// data-web-copy attribute, unquoted: their long side, and " exif" when they keep the shooting
// information ("1600", "2048 exif").
QString WebCopyValue(const AlbumSettings& settings);
// Reads such a value back; false for any other text (a long side as the writer writes numbers).
bool ReadWebCopyValue(QStringView value, qint16* longSide, bool* keepShootingInfo);

// The text of the link to a photo's own file beside its web copy.
inline constexpr QStringView OriginalLinkText = u"元の写真";

}  // namespace PageFormat
