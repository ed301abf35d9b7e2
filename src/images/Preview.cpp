#include "images/Preview.h"

#include "images/JpegPreview.h"
#include "images/PngChunks.h"
#include "images/PreviewCanvas.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPainter>
#include <QPalette>
#include <QRect>
#include <QTransform>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <vector>

namespace {

constexpr std::array<unsigned char, 8> PngSignature = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr int PngHeaderBytes = 24;

// Results of DCReadPNG: 0 is the only success.
enum PngDrawResult : qint16 {
    PngDrawn = 0,
    PngNoArea = 1,
    PngTooLarge = 2,
    PngNotReadable = 3,
    PngDecodeFailed = 4,
    PngChunkRefused = 5,
    PngStopped = 6,  // not a result of the drawing: the preview is no longer wanted
};

// The whole part of n × ratio, with the product formed exactly: a float carries 24
// significant bits, so n × ratio fits the 53 bits of a double exactly for every n below 2^29
// (the size limit keeps picture sides far below that).
int TruncatedProduct(int n, float ratio)
{
    if (n <= 0 || !(ratio > 0.0f) || !std::isfinite(ratio))
        return 0;
    const double product = static_cast<double>(n) * static_cast<double>(ratio);
    return product >= INT_MAX ? INT_MAX : static_cast<int>(product);
}

float HeldRatio(int box, int picture)
{
    return static_cast<float>(static_cast<double>(box) / static_cast<double>(picture));
}

// The size to decode a picture of natural size at, for a box of viewSize: the drawn size,
// never larger than the picture itself (a picture drawn larger is enlarged when it is drawn).
QSize DecodeSize(QSize natural, QSize viewSize)
{
    if (viewSize.isEmpty() || natural.isEmpty())
        return natural;
    const PreviewRect drawn =
        PreviewPlacement(natural.width(), natural.height(), viewSize.width(), viewSize.height());
    return QSize(std::clamp(drawn.w, 1, natural.width()), std::clamp(drawn.h, 1, natural.height()));
}

// Opaque copy of a decoded picture: transparent parts show the surface's own background,
// as a picture loaded into a picture box does.
QImage Flattened(const QImage& picture, const QColor& background)
{
    if (!picture.hasAlphaChannel())
        return picture.convertToFormat(QImage::Format_RGB32);
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(background);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    painter.end();
    return flat;
}

// Reads the picture of reader, which has been given its scaled size (if any), and makes sure
// it comes out at exactly decodeSize: handlers that cannot scale while decoding, or that only
// come near the size, are brought to it by area averaging.
bool ReadAt(QImageReader& reader, QSize decodeSize, QImage& out)
{
    QImage picture;
    if (!reader.read(&picture) || picture.isNull())
        return false;
    if (decodeSize.isValid() && picture.size() != decodeSize)
        picture = picture.scaled(decodeSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    out = std::move(picture);
    return !out.isNull();
}

// DCReadPNG: draws the PNG file at path into box, which LoadPngPreview has sized from the
// header, as large as decodeSize. Returns 0 when the picture now stands in the box.
qint16 DCReadPNG(const QString& path, PreviewPicture& box, QSize decodeSize, const QColor& blank,
                 const PreviewStop& stop)
{
    if (box.Width <= 0 || box.Height <= 0)
        return PngNoArea;
    if (ClaimsTooManyPixels(box.Width, box.Height))
        return PngTooLarge;

    {
        // Eight bytes per chunk, unbuffered, so that the walk reads nothing of the data.
        QFile walk(path);
        if (!walk.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return PngNotReadable;
        switch (CheckPngChunks(walk, 0, walk.size(), stop)) {
        case PngChunkCheck::Fits:
            break;
        case PngChunkCheck::Refused:
            return PngChunkRefused;
        case PngChunkCheck::Stopped:
            return PngStopped;
        }
    }

    StoppableDevice file(path, stop);
    if (!file.open(QIODevice::ReadOnly))
        return PngNotReadable;
    QImageReader reader(&file, "png");
    reader.setAutoTransform(false);
    const QSize fileSize = reader.size();
    if (file.Stopped())
        return PngStopped;
    if (!fileSize.isValid())
        return PngNotReadable;
    // The header's full 32-bit size is checked as well: its lower halves alone can look small.
    if (ClaimsTooManyPixels(fileSize.width(), fileSize.height()))
        return PngTooLarge;

    const QSize boxSize(box.Width, box.Height);
    if (fileSize != boxSize) {
        // A side of 65,536 pixels or more: the box holds the top-left part of the picture.
        // Qt cannot clip while decoding a PNG, so this read is a full one and stays under the
        // reader's allocation limit.
        reader.setClipRect(QRect(QPoint(0, 0), boxSize).intersected(QRect(QPoint(0, 0), fileSize)));
    }
    if (decodeSize != boxSize)
        reader.setScaledSize(decodeSize);

    QImage picture;
    const bool read = ReadAt(reader, decodeSize, picture);
    // A read that failed because the preview is no longer wanted can still give part of a
    // picture: it is not shown.
    if (file.Stopped())
        return PngStopped;
    if (!read)
        return PngDecodeFailed;
    box.Picture = Flattened(picture, blank);
    return PngDrawn;
}

// The formats that the picture loader takes, told by content, not by name.
bool IsLoaderFormat(const QByteArray& format)
{
    static const QByteArray formats[] = {"gif", "jpeg", "jpg", "bmp", "dib", "ico", "cur"};
    return std::find(std::begin(formats), std::end(formats), format.toLower()) != std::end(formats);
}

PreviewOutcome StoppedOutcome(bool png)
{
    PreviewOutcome outcome;
    outcome.Outcome = PreviewOutcome::Result::Stopped;
    outcome.Png = png;
    return outcome;
}

PreviewOutcome DecodePng(const PreviewRequest& request, const PreviewStop& stop)
{
    PreviewOutcome outcome;
    outcome.Png = true;
    outcome.Outcome = PreviewOutcome::Result::PngFailed;
    const PngHeaderSize header = ReadPngHeaderSize(request.Path);
    if (!header.Opened || !header.Signature)
        return outcome;

    // The box takes the header's size; its old picture is gone. A blank surface holds no
    // pixels, so a huge claimed size allocates nothing.
    PreviewPicture box{header.Width, header.Height, QImage()};
    const QSize decodeSize = DecodeSize(QSize(header.Width, header.Height), request.ViewSize);
    const qint16 rc = DCReadPNG(request.Path, box, decodeSize, request.BlankColor, stop);
    if (rc == PngStopped)
        return StoppedOutcome(true);
    outcome.Surface = std::move(box);
    if (rc == PngDrawn)
        outcome.Outcome = PreviewOutcome::Result::Loaded;
    return outcome;
}

// A JPEG in several scans, decoded with libjpeg directly: the size it is drawn at as stored,
// then turned by its orientation tag. False when it cannot be shown; stopped tells why.
bool ReadMultiScanJpeg(const QString& path, QSize decodeSize, QImageIOHandler::Transformations transformation,
                       const PreviewStop& stop, QImage& out, bool& stopped, std::shared_ptr<void>& leftover)
{
    const bool turned = transformation & QImageIOHandler::TransformationRotate90;
    const QSize stored = turned ? decodeSize.transposed() : decodeSize;
    StoppableDevice file(path, stop);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    JpegPreviewResult result = DecodeJpegPreview(file, stored, JpegCoefficientBudget, stop);
    stopped = result.State == JpegPreviewResult::Status::Stopped || file.Stopped();
    if (stopped || result.State != JpegPreviewResult::Status::Decoded)
        return false;
    leftover = std::move(result.Memory);
    QImage picture = std::move(result.Picture);
    if (stored.isValid() && picture.size() != stored)
        picture = picture.scaled(stored, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    out = Oriented(std::move(picture), transformation);
    return !out.isNull();
}

PreviewOutcome DecodePicture(const PreviewRequest& request, const PreviewStop& stop)
{
    PreviewOutcome outcome;
    outcome.Outcome = PreviewOutcome::Result::LoadFailed;
    const QString& path = request.Path;
    if (!QFileInfo(path).isFile())
        return outcome;
    StoppableDevice file(path, stop);
    if (!file.open(QIODevice::ReadOnly))
        return outcome;
    QImageReader reader(&file);
    // Browsers turn a camera photo by its orientation tag; the preview shows it the same way.
    reader.setAutoTransform(true);
    const bool known = reader.canRead() && IsLoaderFormat(reader.format());
    if (file.Stopped())
        return StoppedOutcome(false);
    if (!known)
        return outcome;
    const QByteArray format = reader.format().toLower();

    if (format == "ico" || format == "cur") {
        // The icon reader hands an entry's PNG to the PNG decoder: the same checks apply.
        QFile walk(path);
        if (!walk.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return outcome;
        switch (CheckIconPngChunks(walk, stop)) {
        case PngChunkCheck::Fits:
            break;
        case PngChunkCheck::Refused:
            return outcome;
        case PngChunkCheck::Stopped:
            return StoppedOutcome(false);
        }
    }

    // The JPEG's frame as the decoder reads it, not as a look at its bytes would guess it.
    JpegFrame frame;
    if (format == "jpeg" || format == "jpg") {
        StoppableDevice header(path, stop);
        if (!header.open(QIODevice::ReadOnly))
            return outcome;
        frame = ReadJpegFrame(header, stop);
        if (header.Stopped())
            return StoppedOutcome(false);
        if (!frame.Read)
            return outcome;
    }

    QSize fileSize = reader.size();
    if (file.Stopped())
        return StoppedOutcome(false);
    // A BMP stored top row first gives its height as a negative number.
    if ((format == "bmp" || format == "dib") && fileSize.width() > 0 && fileSize.height() < 0)
        fileSize.setHeight(-fileSize.height());
    const QImageIOHandler::Transformations transformation = reader.transformation();
    const bool turned = transformation & QImageIOHandler::TransformationRotate90;
    QSize natural;
    QSize decodeSize;
    if (frame.Read)
        fileSize = QSize(frame.Width, frame.Height);
    if (fileSize.isValid()) {
        if (ClaimsTooManyPixels(fileSize.width(), fileSize.height()))
            return outcome;
        natural = turned ? fileSize.transposed() : fileSize;
        decodeSize = DecodeSize(natural, request.ViewSize);
    }

    QImage picture;
    if (frame.MultiScan) {
        // Qt's reader would decode every scan, with a whole-picture buffer it does not limit.
        bool stopped = false;
        const bool read =
            ReadMultiScanJpeg(path, decodeSize, transformation, stop, picture, stopped, outcome.Leftover);
        if (stopped)
            return StoppedOutcome(false);
        if (!read)
            return outcome;
    } else {
        // The scaled size applies before the picture is turned.
        if (decodeSize.isValid() && decodeSize != natural)
            reader.setScaledSize(turned ? decodeSize.transposed() : decodeSize);
        const bool read = ReadAt(reader, decodeSize, picture);
        if (file.Stopped())
            return StoppedOutcome(false);
        if (!read)
            return outcome;
    }
    if (!natural.isValid()) {
        // The size was not known before decoding: keep no more than is drawn.
        natural = picture.size();
        const QSize drawn = DecodeSize(natural, request.ViewSize);
        if (drawn != picture.size())
            picture = picture.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    outcome.Outcome = PreviewOutcome::Result::Loaded;
    outcome.Surface = PreviewPicture{natural.width(), natural.height(), Flattened(picture, request.BlankColor)};
    return outcome;
}

void TakeSurface(PreviewSurface& box, const PreviewOutcome& outcome)
{
    if (!outcome.Surface)
        return;
    box.Width = outcome.Surface->Width;
    box.Height = outcome.Surface->Height;
    box.Picture = outcome.Surface->Picture;
}

}  // namespace

PreviewSurface::PreviewSurface()
    : BlankColor(QCoreApplication::instance() ? QGuiApplication::palette().color(QPalette::Button)
                                              : QColor(Qt::lightGray))
{
}

PreviewRect PreviewPlacement(int pw, int ph, int vw, int vh)
{
    // A negative side is no size at all. With every side at least 0, the drawn sides stay
    // within the box's larger side or the picture's, and no difference below can overflow.
    pw = std::max(pw, 0);
    ph = std::max(ph, 0);
    vw = std::max(vw, 0);
    vh = std::max(vh, 0);
    PreviewRect r;
    if (vw > pw && vh > ph) {
        r.w = pw;
        r.h = ph;
    } else if (pw > ph) {
        r.w = vw;
        r.h = TruncatedProduct(ph, HeldRatio(vw, pw));
    } else if (ph > 0) {
        r.w = TruncatedProduct(pw, HeldRatio(vh, ph));
        r.h = vh;
    } else {
        // A picture of no size in a box of no size: nothing to draw.
        r.w = 0;
        r.h = 0;
    }
    r.x = (vw - r.w) / 2;
    r.y = (vh - r.h) / 2;
    return r;
}

bool ClaimsTooManyPixels(qint64 width, qint64 height)
{
    return qAbs(width) * qAbs(height) > PreviewMaxPixels;
}

QImage Oriented(QImage picture, QImageIOHandler::Transformations transformation)
{
    const bool mirror = transformation & QImageIOHandler::TransformationMirror;
    const bool flip = transformation & QImageIOHandler::TransformationFlip;
    if (mirror || flip)
        picture = picture.mirrored(mirror, flip);
    if (transformation & QImageIOHandler::TransformationRotate90)
        picture = picture.transformed(QTransform().rotate(90));
    return picture;
}

bool IsPngPath(const QString& path)
{
    return path.right(4).toUpper() == QLatin1String(".PNG");
}

PngHeaderSize ReadPngHeaderSize(const QString& path)
{
    PngHeaderSize header;
    // Only regular files are opened: a device or a pipe could block or never end.
    if (!QFileInfo(path).isFile())
        return header;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return header;
    std::array<unsigned char, PngHeaderBytes> bytes{};
    const qint64 got = file.read(reinterpret_cast<char*>(bytes.data()), PngHeaderBytes);
    file.close();
    if (got < 0)
        return header;
    header.Opened = true;
    header.Signature = std::equal(PngSignature.begin(), PngSignature.end(), bytes.begin());
    // Positions 19–20 and 23–24, counting from 1.
    header.Width = bytes[18] * 256 + bytes[19];
    header.Height = bytes[22] * 256 + bytes[23];
    return header;
}

PreviewOutcome DecodePreview(const PreviewRequest& request, const PreviewStop& stop)
{
    const bool png = IsPngPath(request.Path);
    if (stop && stop())
        return StoppedOutcome(png);
    return png ? DecodePng(request, stop) : DecodePicture(request, stop);
}

bool ApplyPreviewOutcome(PreviewSurface& LoadPIC, PreviewCanvas& VIEW, const PreviewOutcome& outcome)
{
    if (outcome.Outcome == PreviewOutcome::Result::Stopped)
        return false;
    // A picture that did not load leaves the surface as it was: its previous picture is shown
    // again. A PNG that passed the signature test has sized it from its header.
    TakeSurface(LoadPIC, outcome);
    if (outcome.Outcome == PreviewOutcome::Result::PngFailed) {
        VIEW.Clear();
        return true;
    }

    const QSize viewSize(VIEW.InnerWidth(), VIEW.InnerHeight());
    const PreviewRect drawn =
        PreviewPlacement(LoadPIC.Width, LoadPIC.Height, viewSize.width(), viewSize.height());
    VIEW.Clear();
    if (drawn.w > 0 && drawn.h > 0) {
        QPainter painter(&VIEW.Canvas());
        const QRect target(drawn.x, drawn.y, drawn.w, drawn.h);
        if (LoadPIC.Picture.isNull()) {
            painter.fillRect(target, LoadPIC.BlankColor);
        } else {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, LoadPIC.Picture);
        }
    }
    VIEW.Refresh();
    return true;
}

bool LoadPngPreview(PreviewSurface& box, const ImageEntry& entry, QSize viewSize)
{
    const PreviewOutcome outcome = DecodePng(PreviewRequest{entry.Path, viewSize, box.BlankColor}, {});
    TakeSurface(box, outcome);
    return outcome.Outcome == PreviewOutcome::Result::Loaded;
}

void ShowPreview(PreviewSurface& LoadPIC, PreviewCanvas& VIEW, const ImageEntry& entry)
{
    const PreviewRequest request{entry.Path, QSize(VIEW.InnerWidth(), VIEW.InnerHeight()), LoadPIC.BlankColor};
    ApplyPreviewOutcome(LoadPIC, VIEW, DecodePreview(request));
}
