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

}  // namespace PageFormat
