// The preview, timed and weighed: for each kind of large picture, the time from the call of
// ShowPreview to the picture on screen in VIEW, against a plain full decode followed by a
// scaled draw, and the peak memory of each.
//
//   bench_preview [--runs N] [--dir FOLDER]
//
// The pictures are generated into FOLDER (a temporary folder by default, removed at the end).
// Each measurement runs in a child process of this program, so that each peak memory figure
// (VmHWM, the resident high-water mark) belongs to one way of showing one picture; the child
// that shows nothing gives the program's own baseline.

#include "Fixture.h"
#include "GifFixture.h"
#include "images/Preview.h"
#include "images/PreviewBox.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Case {
    const char* name;
    const char* file;
    const char* description;
};

const Case Cases[] = {
    {"jpeg24", "camera24.jpg", "JPEG 6000 x 4000 baseline, grain"},
    {"jpeg48", "camera48.jpg", "JPEG 8000 x 6000 baseline, grain"},
    {"jpegprog", "progressive.jpg", "JPEG 6000 x 4000 progressive"},
    {"png4k", "large4k.png", "PNG 4000 x 4000"},
    {"png8k", "large8k.png", "PNG 8000 x 8000"},
    {"gif2k", "large2k.gif", "GIF 2000 x 2000"},
    {"bmp", "large.bmp", "BMP 4000 x 3000"},
    {"ico", "icon.ico", "ICO 256 x 256"},
};

// Cheap deterministic noise.
struct Noise {
    quint32 state = 2463534242u;
    int Next(int range)  // -range .. range
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<int>(state % static_cast<quint32>(2 * range + 1)) - range;
    }
};

// A smooth scene (gradients and soft bands) with sensor-like grain on every channel.
QImage CameraLike(int w, int h, int grain)
{
    QImage image(w, h, QImage::Format_RGB32);
    Noise noise;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int band = (y * 7 / h) * 20;
        for (int x = 0; x < w; ++x) {
            const int r = 40 + 160 * x / w + noise.Next(grain);
            const int g = 60 + 120 * y / h + band / 2 + noise.Next(grain);
            const int b = 200 - 150 * (x + y) / (w + h) + noise.Next(grain);
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return image;
}

QImage IndexedLike(int w, int h)
{
    QImage image(w, h, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.append(qRgb(i, (i * 3) & 0xff, 255 - i));
    image.setColorTable(table);
    Noise noise;
    for (int y = 0; y < h; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < w; ++x)
            line[x] = static_cast<uchar>(std::clamp((x + y) * 255 / (w + h) + noise.Next(6), 0, 255));
    }
    return image;
}

bool Save(const QImage& image, const QString& path, const char* format, int quality, bool progressive = false)
{
    QImageWriter writer(path, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

bool Generate(const QDir& dir)
{
    auto path = [&dir](const char* file) { return dir.filePath(QString::fromLatin1(file)); };
    std::fprintf(stderr, "generating pictures in %s ...\n", qPrintable(dir.path()));
    bool ok = true;
    {
        const QImage photo = CameraLike(6000, 4000, 10);
        ok = ok && Save(photo, path("camera24.jpg"), "jpeg", 90);
        ok = ok && Save(photo, path("progressive.jpg"), "jpeg", 90, true);
    }
    ok = ok && Save(CameraLike(8000, 6000, 10), path("camera48.jpg"), "jpeg", 90);
    ok = ok && Save(CameraLike(4000, 4000, 3), path("large4k.png"), "png", 50);
    ok = ok && Save(CameraLike(8000, 8000, 3), path("large8k.png"), "png", 50);
    ok = ok && Save(CameraLike(4000, 3000, 10), path("large.bmp"), "bmp", -1);
    ok = ok && Save(CameraLike(256, 256, 10), path("icon.ico"), "ico", -1);
    QFile gif(path("large2k.gif"));
    ok = ok && gif.open(QIODevice::WriteOnly) && gif.write(GifFixture::GifBytes(IndexedLike(2000, 2000))) > 0;
    return ok;
}

// The plain way: the whole picture decoded at its natural size, then drawn into the computed
// rectangle with a smooth stretch.
void PlainPreview(PreviewBox& view, const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    view.Clear();
    if (!picture.isNull()) {
        const PreviewRect r =
            PreviewPlacement(picture.width(), picture.height(), view.InnerWidth(), view.InnerHeight());
        QPainter painter(&view.Canvas());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(r.x, r.y, r.w, r.h), picture);
    }
    view.Refresh();
}

// The centre of VIEW shows a picture: neither the box's background nor the blank work surface.
bool Shown(const PreviewBox& view, const PreviewSurface& surface)
{
    const QImage& image = view.Image();
    const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
    return centre != view.BackgroundColor().rgb() && centre != surface.BlankColor.rgb();
}

// Child: mode "time" alternates both ways runs times; "preview", "plain" and "none" show the
// picture once that way (or not at all) and report the peak memory.
int Child(const QString& mode, const QString& path, int runs)
{
    QWidget window;
    window.resize(400, 200);
    auto* view = new PreviewBox(&window);
    view->move(240, 16);
    window.show();
    QApplication::processEvents();
    PreviewSurface surface;
    QTextStream out(stdout);

    auto timed = [&](bool preview) {
        QElapsedTimer timer;
        timer.start();
        if (preview)
            ShowPreview(surface, *view, ImageEntry{path, QString()});
        else
            PlainPreview(*view, path);
        view->repaint();
        return timer.nsecsElapsed() / 1e6;
    };

    if (mode == QLatin1String("time")) {
        std::vector<double> fast, plain, ratio;
        bool fastShown = true, plainShown = true;
        for (int i = 0; i < runs; ++i) {
            double f = 0, p = 0;
            // Alternate which goes first, so that neither always finds the file warmer.
            if (i % 2 == 0) {
                f = timed(true);
                fastShown = fastShown && Shown(*view, surface);
                p = timed(false);
                plainShown = plainShown && Shown(*view, surface);
            } else {
                p = timed(false);
                plainShown = plainShown && Shown(*view, surface);
                f = timed(true);
                fastShown = fastShown && Shown(*view, surface);
            }
            fast.push_back(f);
            plain.push_back(p);
            ratio.push_back(p / f);
        }
        out << "preview_ms=" << Fixture::Median(fast) << " plain_ms=" << Fixture::Median(plain) << " ratio=" << Fixture::Median(ratio)
            << " preview_shown=" << int(fastShown) << " plain_shown=" << int(plainShown) << "\n";
        return 0;
    }
    if (mode == QLatin1String("preview"))
        timed(true);
    else if (mode == QLatin1String("plain"))
        timed(false);
    out << "hwm_kib=" << Fixture::PeakResidentKiB() << " shown=" << int(mode != QLatin1String("none") && Shown(*view, surface))
        << "\n";
    return 0;
}

QMap<QString, QString> RunChild(const QStringList& arguments)
{
    QProcess child;
    // The children's warnings (the plain decode's refusals under the allocation limit) would
    // only clutter the table.
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + arguments);
    QMap<QString, QString> result;
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "child failed: %s\n", qPrintable(arguments.join(' ')));
        return result;
    }
    const QString text = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
    for (const QString& pair : text.split(' ', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf('=');
        if (eq > 0)
            result.insert(pair.left(eq), pair.mid(eq + 1));
    }
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    auto option = [&args](const char* name, const QString& fallback) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
    };
    const int runs = std::max(1, option("--runs", QStringLiteral("7")).toInt());

    if (args.contains(QLatin1String("--child")))
        return Child(option("--mode", QString()), option("--file", QString()), runs);

    QTemporaryDir temporary;
    const QString folder = option("--dir", temporary.path());
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")) || !Generate(dir))
        return 1;

    const QMap<QString, QString> baseline =
        RunChild({QStringLiteral("--mode"), QStringLiteral("none"), QStringLiteral("--file"), QString()});
    const double base = baseline.value(QStringLiteral("hwm_kib")).toDouble() / 1024;
    std::printf("Median of %d runs, each from the call to the picture painted in VIEW; plain = full decode\n"
                "then a smooth stretch into the same rectangle. Peak memory: VmHWM of a child that shows\n"
                "the picture once, and above the baseline of a child that shows nothing (%.1f MiB).\n\n",
                runs, base);
    std::printf("%-34s %10s %10s %7s %6s %6s  %9s %9s %7s\n", "picture", "preview", "plain", "ratio", "shown",
                "plain", "peak MiB", "plain", "extra");
    std::printf("%-34s %10s %10s %7s %6s %6s  %9s %9s %7s\n", "", "ms", "ms", "", "", "shown", "preview",
                "MiB", "ratio");
    for (const Case& c : Cases) {
        const QString file = dir.filePath(QString::fromLatin1(c.file));
        const auto t = RunChild({QStringLiteral("--mode"), QStringLiteral("time"), QStringLiteral("--file"), file,
                                 QStringLiteral("--runs"), QString::number(runs)});
        const auto mp = RunChild({QStringLiteral("--mode"), QStringLiteral("preview"), QStringLiteral("--file"), file});
        const auto mq = RunChild({QStringLiteral("--mode"), QStringLiteral("plain"), QStringLiteral("--file"), file});
        const double peakPreview = mp.value(QStringLiteral("hwm_kib")).toDouble() / 1024;
        const double peakPlain = mq.value(QStringLiteral("hwm_kib")).toDouble() / 1024;
        const double extraPreview = peakPreview - base;
        const double extraPlain = peakPlain - base;
        const bool previewShown = t.value(QStringLiteral("preview_shown")) == QLatin1String("1");
        const bool plainShown = t.value(QStringLiteral("plain_shown")) == QLatin1String("1");
        // A plain decode that shows nothing has no time worth comparing.
        const QString ratio = previewShown && plainShown
            ? QString::number(t.value(QStringLiteral("ratio")).toDouble(), 'f', 2)
            : QStringLiteral("-");
        std::printf("%-34s %10.2f %10.2f %7s %6s %6s  %9.1f %9.1f %7s\n", c.description,
                    t.value(QStringLiteral("preview_ms")).toDouble(), t.value(QStringLiteral("plain_ms")).toDouble(),
                    qPrintable(ratio), previewShown ? "yes" : "NO", plainShown ? "yes" : "NO", peakPreview,
                    peakPlain,
                    extraPlain > 2 ? qPrintable(QString::number(extraPreview / extraPlain, 'f', 3))
                                     : "-");
        std::fflush(stdout);
    }
    std::printf("\nratio: plain time / preview time, the median of the pairs; '-' where the plain decode\n"
                "showed nothing. extra ratio: (preview peak - baseline) / (plain peak - baseline); '-' where\n"
                "the plain decode added next to nothing (it gave up under the reader's allocation limit).\n");
    return 0;
}
