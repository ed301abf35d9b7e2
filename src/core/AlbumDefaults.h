#pragma once
// The start values of the album and the ranges of its numbers, defined once. The main window
// loads StartAlbum() into its panels at start-up; tests and the writer's callers build albums
// from them.

#include "core/AlbumModel.h"

namespace AlbumDefaults {

inline constexpr Rgb White{0xFF, 0xFF, 0xFF};

inline constexpr qint16 Rows = 6;
inline constexpr qint16 RowsMin = 1;
inline constexpr qint16 RowsMax = 16;
inline constexpr qint16 Columns = 2;
inline constexpr qint16 ColumnsMin = 1;
inline constexpr qint16 ColumnsMax = 8;
inline constexpr qint16 CellSpacing = 0;
inline constexpr qint16 CellPadding = 0;
inline constexpr qint16 Border = 0;
inline constexpr qint16 TableMin = 0;   // spacing, padding and border
inline constexpr qint16 TableMax = 16;
inline constexpr qint16 ImageWidth = 150;
inline constexpr qint16 ImageWidthMin = 1;
inline constexpr qint16 ImageWidthMax = 640;
inline constexpr qint16 ImageHeight = 100;
inline constexpr qint16 ImageHeightMin = 1;
inline constexpr qint16 ImageHeightMax = 480;
inline constexpr qint16 WebCopyLongSide = 1600;  // as AlbumSettings starts
inline constexpr qint16 WebCopyLongSideMin = 320;
inline constexpr qint16 WebCopyLongSideMax = 8192;
inline constexpr bool BlankEmptyCells = true;
inline constexpr bool BlankMissingFiles = false;
inline constexpr Rgb BackgroundColor = White;

inline const QString PageTitle = QStringLiteral("QUILLORY");
inline const QString UpperText = QStringLiteral("Hello");
inline const QString LowerText = QStringLiteral("GoodBye\r\n");
inline const QString OutputFileName = QStringLiteral("Sample.htm");

// The settings as they stand right after start-up; outputFile is the application directory
// with its trailing separator followed by OutputFileName.
AlbumSettings StartSettings(const QString& outputFile);

// Two empty records: no font name, size 0, both colours black with their switches off, not bold.
inline HeadingStyles StartStyles() { return HeadingStyles{}; }

// The whole album at start: the start settings, two empty styles and no images.
inline Album StartAlbum(const QString& outputFile)
{
    return Album{StartSettings(outputFile), StartStyles(), ImageList(), QString()};
}

}  // namespace AlbumDefaults
