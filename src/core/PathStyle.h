#pragma once
// The two path styles of the path helpers. Windows style: backslash separator and drive-rooted
// directories ("C:\Album\"). POSIX style: "/" wherever Windows style has a backslash, rooted at "/".

#include <QChar>
#include <QString>

enum class PathStyle { Windows, Posix };

#ifdef Q_OS_WIN
inline constexpr PathStyle NativePathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle NativePathStyle = PathStyle::Posix;
#endif

inline QChar SeparatorOf(PathStyle style)
{
    return style == PathStyle::Windows ? QLatin1Char('\\') : QLatin1Char('/');
}

inline QString SeparatorTextOf(PathStyle style)
{
    return QString(SeparatorOf(style));
}
