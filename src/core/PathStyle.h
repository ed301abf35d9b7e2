#pragma once
// The two path styles of the path helpers. Windows style: backslash separator and drive-rooted
// directories ("C:\Album\"). POSIX style: "/" wherever Windows style has a backslash, rooted at "/".

#include <QChar>
#include <QString>

enum class PathStyle { Windows, Posix };

// QUILLORY_WINDOWS_PATHS is set by the build: 1 on Windows, 0 elsewhere.
inline constexpr PathStyle NativePathStyle = QUILLORY_WINDOWS_PATHS ? PathStyle::Windows : PathStyle::Posix;

inline QChar SeparatorOf(PathStyle style)
{
    return style == PathStyle::Windows ? QLatin1Char('\\') : QLatin1Char('/');
}

inline QString SeparatorTextOf(PathStyle style)
{
    return QString(SeparatorOf(style));
}
