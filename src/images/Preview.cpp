#include "images/Preview.h"

#include "images/JpegScanBuffer.h"
#include "images/PreviewBox.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPainter>
#include <QPalette>
#include <QRect>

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
};

bool ClaimsTooManyPixels(qint64 width, qint64 height)
{
    return width * height > PreviewMaxPixels;
}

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
qint16 DCReadPNG(const QString& path, PreviewSurface& box, QSize decodeSize)
{
    if (box.Width <= 0 || box.Height <= 0)
        return PngNoArea;
    if (ClaimsTooManyPixels(box.Width, box.Height))
        return PngTooLarge;

    QImageReader reader(path, "png");
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(false);
    const QSize fileSize = reader.size();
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
    if (!ReadAt(reader, decodeSize, picture))
        return PngDecodeFailed;
    box.Picture = Flattened(picture, box.BlankColor);
    return PngDrawn;
}

// The formats that the picture loader takes, told by content, not by name.
bool IsLoaderFormat(const QByteArray& format)
{
    static const QByteArray formats[] = {"gif", "jpeg", "jpg", "bmp", "dib", "ico", "cur"};
    return std::find(std::begin(formats), std::end(formats), format.toLower()) != std::end(formats);
}

}  // namespace

PreviewSurface::PreviewSurface()
    : BlankColor(QCoreApplication::instance() ? QGuiApplication::palette().color(QPalette::Button)
                                              : QColor(Qt::lightGray))
{
}

PreviewRect PreviewPlacement(int pw, int ph, int vw, int vh)
{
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

bool LoadPngPreview(PreviewSurface& box, const ImageEntry& entry, QSize viewSize)
{
    const PngHeaderSize header = ReadPngHeaderSize(entry.Path);
    if (!header.Opened || !header.Signature)
        return false;

    // The box takes the header's size; its old picture is gone. A blank surface holds no
    // pixels, so a huge claimed size allocates nothing.
    box.Width = header.Width;
    box.Height = header.Height;
    box.Picture = QImage();

    const QSize decodeSize = DecodeSize(QSize(header.Width, header.Height), viewSize);
    return DCReadPNG(entry.Path, box, decodeSize) == PngDrawn;
}

bool LoadPicturePreview(PreviewSurface& box, const QString& path, QSize viewSize)
{
    if (!QFileInfo(path).isFile())
        return false;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // Browsers turn a camera photo by its orientation tag; the preview shows it the same way.
    reader.setAutoTransform(true);
    if (!reader.canRead() || !IsLoaderFormat(reader.format()))
        return false;

    // The decoder would claim this memory for itself, unchecked by Qt's allocation limit: a
    // few hundred bytes can ask for gigabytes. The same limit as for a whole decoded picture
    // applies.
    if (reader.format() == "jpeg" && QImageReader::allocationLimit() > 0
        && JpegScanBufferBytes(path) > qint64(QImageReader::allocationLimit()) * 1024 * 1024)
        return false;

    const QSize fileSize = reader.size();
    QSize natural;
    QSize decodeSize;
    if (fileSize.isValid()) {
        if (ClaimsTooManyPixels(fileSize.width(), fileSize.height()))
            return false;
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        natural = turned ? fileSize.transposed() : fileSize;
        decodeSize = DecodeSize(natural, viewSize);
        // The scaled size applies before the picture is turned.
        if (decodeSize != natural)
            reader.setScaledSize(turned ? decodeSize.transposed() : decodeSize);
    }

    QImage picture;
    if (!ReadAt(reader, decodeSize, picture))
        return false;
    if (!natural.isValid())
        natural = picture.size();
    box.Width = natural.width();
    box.Height = natural.height();
    box.Picture = Flattened(picture, box.BlankColor);
    return true;
}

void ShowPreview(PreviewSurface& LoadPIC, PreviewBox& VIEW, const ImageEntry& entry)
{
    const QSize viewSize(VIEW.InnerWidth(), VIEW.InnerHeight());
    if (IsPngPath(entry.Path)) {
        LoadPIC.AutoSize = false;
        if (!LoadPngPreview(LoadPIC, entry, viewSize)) {
            VIEW.Clear();
            return;
        }
    } else {
        LoadPIC.AutoSize = true;
        // A picture that does not load leaves the surface as it was: its previous picture is
        // shown again.
        LoadPicturePreview(LoadPIC, entry.Path, viewSize);
    }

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
}
