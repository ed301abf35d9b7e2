#pragma once
// What a Create knows of the grid's photos beyond their paths, for a page to show them: smaller
// copies made beside the page, web copies for their large view, and each photo's shape.

#include <QHash>
#include <QSize>
#include <QString>

namespace PageWriter {

// For the full path of a grid photo, the full path of a picture made for the page to show in
// its place. A photo without an entry is shown as it is.
using ImageSources = QHash<QString, QString>;

// For the full path of a grid photo, its size in pixels as a browser shows it (its orientation
// applied). A photo without an entry has an unknown shape.
using ImageShapes = QHash<QString, QSize>;

struct PhotoViews {
    ImageSources Thumbnails;    // at most twice the page's image size
    ImageSources Thumbnails1x;  // at most the page's image size (responsive pages only)
    ImageShapes Shapes;
    ImageSources WebCopies;     // the photo's copy for its large view, with MakeWebCopies
};

// The size at which a photo of size photo is shown inside a box of size box: its aspect kept,
// as large as the box allows in one dimension (a small photo is enlarged, as a browser
// stretches it), rounded to the nearest pixel and at least 1 × 1. A photo of unknown or empty
// size fills the box.
QSize FitInside(QSize photo, QSize box);

}  // namespace PageWriter
