// A first Create with thumbnails of a set of camera photos with a few PNGs among them: its peak
// memory, in a process of its own for each turn so that no earlier turn counts, and its wall
// time against vipsthumbnail making thumbnails of the same box from the same files on the same
// number of threads, in turns in one run.
//
//   bench_photoset [--runs N] [--photos N] [--pngs N] [--distinct N] [--threads N] [--copies]
//                  [--dir FOLDER]
//
// The photos: --photos camera-like 6000 × 4000 JPEGs (PreviewFixture::CameraJpeg, --distinct
// pictures copied) and --pngs PNGs of 4000 × 3000 (a camera-like JPEG of that size decoded and
// written by Qt's PNG writer: 8-bit RGB, the grain of a photo), in FOLDER (a temporary folder by
// default). Each turn runs vipsthumbnail (one process for each thread, each on its share of the
// files, VIPS_CONCURRENCY=1, JPEGs of the thumbnails' quality without metadata) and then this
// program again as a child that makes the page's thumbnails in a fresh folder (with --copies, the
// web copies of long side 1600 too, and vipsthumbnail then makes copies of that size) and
// prints its time and its peak resident size. The load average is printed beside each turn;
// figures are medians over --runs turns, beside the goals.

#include "BenchRuns.h"
#include "Fixture.h"
#include "PreviewFixture.h"
#include "app/PageCreation.h"
#include "images/PageThumbnails.h"
#include "images/Thumbnail.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int JpegWidth = 6000;
constexpr int JpegHeight = 4000;
constexpr int PngWidth = 4000;
constexpr int PngHeight = 3000;
constexpr int CopyLongSide = 1600;
constexpr double PeakGoalMiB = 200;
constexpr double WallGoal = 0.5;

using BenchRuns::OnThreads;

QString Load()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() >= 3 ? QString::fromLatin1(fields[0] + ' ' + fields[1] + ' ' + fields[2]) : QStringLiteral("?");
}

QStringList PhotosIn(const QString& root, int jpegs, int pngs)
{
    QStringList photos;
    for (int i = 0; i < jpegs; ++i)
        photos << QStringLiteral("%1/photos/IMG_%2.JPG").arg(root).arg(1000 + i);
    for (int i = 0; i < pngs; ++i)
        photos << QStringLiteral("%1/photos/SCAN_%2.png").arg(root).arg(100 + i);
    return photos;
}

Album AlbumOf(const QStringList& photos, bool copies)
{
    Album album;
    album.Settings.Rows = 16;
    album.Settings.Columns = std::max(8, int((photos.size() + 15) / 16));
    album.Settings.ImageWidth = 150;
    album.Settings.ImageHeight = 100;
    album.Settings.MakeThumbnails = true;
    album.Settings.MakeWebCopies = copies;
    album.Settings.WebCopyLongSide = qint16(CopyLongSide);
    for (const QString& photo : photos)
        album.Images.Append(ImageEntry{photo, QFileInfo(photo).fileName()});
    return album;
}

// The child's work: a first Create of the photos into page (a fresh folder) on threads threads;
// prints its time in ms and its peak resident size in KiB.
int CreateChild(const QStringList& arguments)
{
    const QString root = arguments.at(2);
    const int jpegs = arguments.at(3).toInt();
    const int pngs = arguments.at(4).toInt();
    const int threads = arguments.at(5).toInt();
    const bool copies = arguments.at(6) == QLatin1String("copies");
    const QString page = arguments.at(7);
    Album album = AlbumOf(PhotosIn(root, jpegs, pngs), copies);
    album.Settings.OutputFile = page;
    QDir().mkpath(QFileInfo(page).absolutePath());
    QElapsedTimer timer;
    timer.start();
    const PageThumbnails::Made made = PageThumbnails::MakeFor(album, nullptr, threads);
    const double ms = Fixture::Ms(timer);
    if (!made.Ok() || !made.Unreadable.isEmpty()) {
        std::fprintf(stderr, "the thumbnails failed: %s, %d unreadable\n", qPrintable(made.WriteFailure),
                     int(made.Unreadable.size()));
        return 1;
    }
    std::printf("%.1f %lld %d\n", ms, static_cast<long long>(Fixture::PeakResidentKiB()), made.Decoded);
    return 0;
}

struct ChildTurn {
    bool Ok = false;
    double Ms = 0;
    double PeakMiB = 0;
    int Decoded = 0;
};

ChildTurn RunChild(const QString& root, int jpegs, int pngs, int threads, bool copies, const QString& page)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--create-child"), root, QString::number(jpegs), QString::number(pngs),
                 QString::number(threads), copies ? QStringLiteral("copies") : QStringLiteral("thumbnails"), page});
    child.waitForFinished(-1);
    ChildTurn turn;
    const QList<QByteArray> said = child.readAllStandardOutput().trimmed().split(' ');
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || said.size() != 3)
        return turn;
    turn.Ok = true;
    turn.Ms = said[0].toDouble();
    turn.PeakMiB = said[1].toDouble() / 1024.0;
    turn.Decoded = said[2].toInt();
    return turn;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 8 && args.at(1) == QLatin1String("--create-child"))
        return CreateChild(args);
    int runs = 5;
    int jpegs = 128;
    int pngs = 4;
    int distinct = 16;
    int threads = std::max(1, QThread::idealThreadCount());
    bool copies = false;
    QString dirArg;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--copies")
            copies = true;
        else if (i + 1 >= args.size())
            break;
        else if (args[i] == "--runs")
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == "--photos")
            jpegs = std::max(0, args[++i].toInt());
        else if (args[i] == "--pngs")
            pngs = std::max(0, args[++i].toInt());
        else if (args[i] == "--distinct")
            distinct = std::max(1, args[++i].toInt());
        else if (args[i] == "--threads")
            threads = std::max(1, args[++i].toInt());
        else if (args[i] == "--dir")
            dirArg = args[++i];
    }
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (vips.isEmpty()) {
        std::fprintf(stderr, "vipsthumbnail is not installed (Debian: apt-get install libvips-tools)\n");
        return 2;
    }
    QTemporaryDir temporary;
    const QString root = dirArg.isEmpty() ? temporary.path() : QDir(dirArg).absolutePath();
    QDir().mkpath(root + "/photos");
    const int cores = std::max(1, QThread::idealThreadCount());

    // The photos, made once (kept in FOLDER between runs of the program).
    QElapsedTimer made;
    made.start();
    const QStringList photos = PhotosIn(root, jpegs, pngs);
    distinct = std::min(distinct, jpegs);
    std::vector<QByteArray> pictures(static_cast<size_t>(distinct));
    OnThreads(cores, distinct, [&](int i) {
        if (!QFileInfo::exists(photos.at(i)))
            pictures[size_t(i)] = PreviewFixture::CameraJpeg(i, JpegWidth, JpegHeight);
    });
    for (int i = 0; i < jpegs; ++i) {
        if (!QFileInfo::exists(photos.at(i))) {
            if (pictures[size_t(i % distinct)].isEmpty())
                pictures[size_t(i % distinct)] = Fixture::ReadFile(photos.at(i % distinct));
            Fixture::WriteFile(photos.at(i), pictures[size_t(i % distinct)]);
        }
    }
    pictures.clear();
    OnThreads(cores, pngs, [&](int i) {
        const QString path = photos.at(jpegs + i);
        if (QFileInfo::exists(path))
            return;
        const QImage picture = QImage::fromData(PreviewFixture::CameraJpeg(100 + i, PngWidth, PngHeight), "jpeg");
        Fixture::WriteFile(path, PreviewFixture::Encoded(picture.convertToFormat(QImage::Format_RGB888), "png"));
    });
    qint64 jpegBytes = 0, pngBytes = 0;
    for (int i = 0; i < int(photos.size()); ++i)
        (i < jpegs ? jpegBytes : pngBytes) += QFileInfo(photos.at(i)).size();
    const QSize box = PageThumbnails::BoxFor(AlbumOf(photos, copies).Settings);
    const QString vipsSize = copies ? QString::number(CopyLongSide) : QStringLiteral("%1x%2").arg(box.width()).arg(box.height());
    std::printf("%d JPEGs of %d x %d (%.0f MB) and %d PNGs of %d x %d (%.0f MB), %.0f MB in all, ready in %.1f s\n"
                "thumbnails into %d x %d%s on %d threads; vipsthumbnail -s %s\n",
                jpegs, JpegWidth, JpegHeight, jpegBytes / 1e6, pngs, PngWidth, PngHeight, pngBytes / 1e6,
                (jpegBytes + pngBytes) / 1e6, made.nsecsElapsed() / 1e9, box.width(), box.height(),
                copies ? qPrintable(QStringLiteral(" and web copies of long side %1").arg(CopyLongSide)) : "", threads,
                qPrintable(vipsSize));

    // Warm the page cache and the libraries once.
    if (BenchRuns::Vipsthumbnail(vips, photos, vipsSize, Thumbnails::Quality, threads, root + "/vips-warm") < 0) {
        std::fprintf(stderr, "vipsthumbnail failed\n");
        return 1;
    }
    QDir(root + "/vips-warm").removeRecursively();

    std::vector<double> vipsMs, createMs, peaks;
    std::printf("\n%-6s %16s %12s %8s %10s %8s   %s\n", "turn", "vipsthumbnail ms", "Create ms", "ratio", "peak MiB",
                "decoded", "load (1, 5, 15 min)");
    for (int run = 0; run < runs; ++run) {
        const QString load = Load();
        const QString vipsFolder = QStringLiteral("%1/vips%2").arg(root).arg(run);
        const double v = BenchRuns::Vipsthumbnail(vips, photos, vipsSize, Thumbnails::Quality, threads, vipsFolder);
        QDir(vipsFolder).removeRecursively();
        const QString page = QStringLiteral("%1/page%2/index.htm").arg(root).arg(run);
        const ChildTurn turn = RunChild(root, jpegs, pngs, threads, copies, page);
        QDir(QFileInfo(page).absolutePath()).removeRecursively();
        if (v < 0 || !turn.Ok) {
            std::fprintf(stderr, "turn %d failed (%s)\n", run + 1, v < 0 ? "vipsthumbnail" : "the Create");
            return 1;
        }
        vipsMs.push_back(v);
        createMs.push_back(turn.Ms);
        peaks.push_back(turn.PeakMiB);
        std::printf("%-6d %16.1f %12.1f %8.2f %10.1f %8d   %s\n", run + 1, v, turn.Ms, turn.Ms / v, turn.PeakMiB,
                    turn.Decoded, qPrintable(load));
    }
    const double v = Fixture::Median(vipsMs);
    const double c = Fixture::Median(createMs);
    std::printf("\nmedians of %d turns on %d threads (load now %s):\n", runs, threads, qPrintable(Load()));
    std::printf("  wall: Create %.1f ms, vipsthumbnail %.1f ms: %.2fx (goal <= %.2fx)\n", c, v, c / v, WallGoal);
    std::printf("  peak resident of the Create: %.1f MiB (goal <= %.0f MiB)\n", Fixture::Median(peaks), PeakGoalMiB);
    return 0;
}
