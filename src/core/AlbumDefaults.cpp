/*
 * Builds a new album's settings from the header's constants; members not assigned here keep the
 * values AlbumSettings itself starts with.
 */
#include "core/AlbumDefaults.h"

namespace AlbumDefaults {

AlbumSettings StartSettings(const QString& outputFile)
{
    AlbumSettings s;
    s.PageTitle = PageTitle;
    s.Rows = Rows;
    s.Columns = Columns;
    s.CellSpacing = CellSpacing;
    s.CellPadding = CellPadding;
    s.Border = Border;
    s.BackgroundColor = BackgroundColor;
    s.UseBackgroundImage = false;
    s.OutputFile = outputFile;
    s.Upper.WriteText = true;
    s.Upper.Text = UpperText;
    s.Lower.WriteText = true;
    s.Lower.Text = LowerText;
    s.ImageWidth = ImageWidth;
    s.ImageHeight = ImageHeight;
    s.BlankEmptyCells = BlankEmptyCells;
    s.BlankMissingFiles = BlankMissingFiles;
    // AlbumFile::Compose compares with this same constant, so an untouched album is saved without
    // webCopies.
    s.WebCopyLongSide = WebCopyLongSide;
    return s;
}

}  // namespace AlbumDefaults
