#pragma once
// The preview of the selected image: the hidden work surface LoadPIC that holds the last
// picture loaded, the PNG loader, the loader for every other kind of picture, and the stretched
// copy into the preview box VIEW.
//
// A preview comes in two halves. DecodePreview reads the file and makes the picture; it touches
// no widget and may run on any thread, on a copy of what it needs (PreviewRequest).
// ApplyPreviewOutcome, on the interface thread, puts what it found into LoadPIC and VIEW: a PNG
// that cannot be shown clears VIEW, any other failure shows LoadPIC's previous picture again.
// ShowPreview does both at once; PreviewController runs the first half on a worker.
//
// LoadPIC is never larger than the preview needs: a picture is decoded directly at the size it
// will be drawn, while the surface records the picture's natural size, from which the drawn
// rectangle is computed.

#include "core/AlbumModel.h"
#include "images/PreviewStop.h"

#include <QColor>
#include <QImage>
#include <QImageIOHandler>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class PreviewCanvas;

// LoadPIC: the work surface, never shown itself, that a picture is loaded into before it is
// drawn into VIEW.
struct PreviewSurface {
    // The size of the blank surface at start: 137 × 161 pixels.
    static constexpr int DesignWidth = 137;
    static constexpr int DesignHeight = 161;

    PreviewSurface();

    // The picture's natural width and height in pixels (pw, ph): the source rectangle of the
    // copy into VIEW.
    int Width = DesignWidth;
    int Height = DesignHeight;

    // The picture, opaque, decoded at the size it is drawn (or smaller than Width × Height in
    // any case). A null image means the surface is blank: it shows BlankColor over its whole
    // area. A blank surface costs no memory however large its natural size.
    QImage Picture;

    // The surface's own background: the face colour of controls (palette Button role), which
    // shows through transparent parts of a picture and fills a blank surface.
    QColor BlankColor;
};

// Where a picture of pw × ph is drawn in a box of vw × vh pixels inside.
struct PreviewRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    friend bool operator==(const PreviewRect&, const PreviewRect&) = default;
};

// Unscaled when smaller than the box in both directions; otherwise scaled to the box's width
// (wider than high) or height (higher than wide, or square), with the ratio held as a 32-bit
// float and the product with it formed exactly before its fraction is dropped; centred with
// the remainder of the halving dropped. Defined for every argument: a negative side counts as
// no size at all.
PreviewRect PreviewPlacement(int pw, int ph, int vw, int vh);

// The path names a PNG: its last four characters, in upper case, are ".PNG".
bool IsPngPath(const QString& path);

// The first 24 bytes of a PNG file: signature and the lower halves of the header's width and
// height (bytes 19–20 and 23–24, counting from 1). Bytes beyond the end of the file read as 0.
struct PngHeaderSize {
    bool Opened = false;     // the file could be opened and read as a regular file
    bool Signature = false;  // its first eight bytes are the PNG signature
    int Width = 0;
    int Height = 0;
};
PngHeaderSize ReadPngHeaderSize(const QString& path);

// Pictures larger than this, by the size their header claims, are refused before decoding.
inline constexpr std::int64_t PreviewMaxPixels = 200'000'000;

// The header claims more than PreviewMaxPixels; a negative side counts by its size.
bool ClaimsTooManyPixels(qint64 width, qint64 height);

// A picture decoded as stored, turned and mirrored as its orientation tag says, the way Qt's
// reader does it: mirror and flip first, then a quarter turn clockwise.
QImage Oriented(QImage picture, QImageIOHandler::Transformations transformation);

// What a decode needs, copied on the interface thread: the file, the inner size of VIEW and
// LoadPIC's own background colour.
struct PreviewRequest {
    QString Path;
    QSize ViewSize;  // empty: decode at the natural size
    QColor BlankColor;
};

// What LoadPIC holds after a load: natural size and the picture (null for a blank surface).
struct PreviewPicture {
    int Width = 0;
    int Height = 0;
    QImage Picture;
};

// What a decode found, to be applied to LoadPIC and VIEW.
struct PreviewOutcome {
    enum class Result {
        Loaded,      // the picture stands in Surface
        PngFailed,   // a PNG that cannot be shown: VIEW is cleared
        LoadFailed,  // any other file that cannot be shown: LoadPIC's picture is shown again
        Stopped,     // the request was superseded before the decode ended: nothing to apply
    };
    Result Outcome = Result::LoadFailed;
    bool Png = false;  // went through the PNG loader (LoadPIC's auto-size off)
    // What LoadPIC holds afterwards, when the load changed it. A PNG whose signature passed
    // sizes the surface from its header even when it then fails to draw.
    std::optional<PreviewPicture> Surface;
    // Memory the decode used and no longer needs, released when the last copy of the outcome
    // that holds it goes. Whoever hands the outcome on drops it right after (a worker, once the
    // outcome is posted), so that the release costs no time before the picture is drawn.
    std::shared_ptr<void> Leftover;
};

// Reads the picture for request and decodes it at the size it will be drawn. Touches no widget
// and no shared state: safe on any thread. stop is asked while the file is read and decoded; once
// it says true the decode gives up early and the result is Stopped.
//
// A path that names a PNG goes through the PNG loader (LoadPngPreview). Every other file goes
// through the loader for GIF, JPEG, BMP and icons, told by their content (a PNG whose name does
// not say so is not taken): on success the surface takes the picture's size, as oriented by its
// orientation tag. That loader refuses before decoding pictures over PreviewMaxPixels, JPEGs in
// several scans whose coefficients would exceed JpegCoefficientBudget, and icons holding a PNG
// that the PNG loader would refuse; on failure the surface is left as it was.
PreviewOutcome DecodePreview(const PreviewRequest& request, const PreviewStop& stop = {});

// Applies outcome to LoadPIC and VIEW, and repaints VIEW; false (and nothing changed) for a
// Stopped outcome. The drawn rectangle follows from LoadPIC's natural size and VIEW's inner size
// as they are now.
bool ApplyPreviewOutcome(PreviewSurface& LoadPIC, PreviewCanvas& VIEW, const PreviewOutcome& outcome);

// The PNG loader: tests the signature, sizes box from the header and draws the PNG into it.
// True when the picture now stands in the box. viewSize is the inner size of the box the
// picture is meant for; the picture is decoded just as large as it will be drawn there. An
// empty viewSize decodes at the natural size. Refused before decoding: pictures over
// PreviewMaxPixels, and files with a chunk that claims more bytes than the file holds or more
// than an ancillary chunk may take.
bool LoadPngPreview(PreviewSurface& box, const ImageEntry& entry, QSize viewSize = QSize());

// Shows the picture of entry (only its Path is read) scaled and centred in VIEW, decoding it on
// the calling thread. A PNG that cannot be shown leaves VIEW cleared; any other file that
// cannot be loaded shows the surface's previous picture again. Nothing is reported.
void ShowPreview(PreviewSurface& LoadPIC, PreviewCanvas& VIEW, const ImageEntry& entry);
