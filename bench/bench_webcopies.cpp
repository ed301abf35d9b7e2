// The web copies of 128 camera-like 24-megapixel JPEGs at a long side of 1600, against
// vipsthumbnail (libvips) making the same size from the same files on the same number of threads,
// in turns in one run, on all cores and on 2; then the thumbnails and the copies made together
// against the thumbnails alone, what a click costs (the mean bytes of a copy against those of its
// photo) and the peak memory of a whole Create of those photos on all cores beside the decode
// budget. Last, what the together figure cannot go below: on one thread, photo by photo in
// turns, the decode at the thumbnails' scale (1/8) against the decode at the copy's (4/8, the
// smallest that is not below the copy's size), beside the whole work of a photo for each.
//
//   bench_webcopies [--runs N] [--photos N] [--distinct N] [--dir FOLDER] [--long-side N] [--part N]
//
// --part runs one part alone: 1 the copies against vipsthumbnail, 2 together against alone,
// 3 what a click costs, 4 the peak memory, 5 the floor of part 2.
//
// The photos are the thumbnail benchmark's (PreviewFixture::CameraJpeg, 6000 × 4000, one in eight
// turned by its tag), --distinct pictures copied to --photos files in FOLDER (a temporary folder
// by default). vipsthumbnail runs as one process for each thread, each on its share of the files
// with VIPS_CONCURRENCY=1, writing JPEGs of the same quality without metadata; it turns the
// photos by their tag as the copies are turned. Figures are medians over --runs repetitions.

#include "BenchRuns.h"
#include "Fixture.h"
#include "PreviewFixture.h"
#include "app/PageCreation.h"
#include "images/DecodeMemory.h"
#include "images/PageThumbnails.h"
#include "images/Thumbnail.h"
#include "images/ThumbnailCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <ctime>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int PhotoWidth = 6000;
constexpr int PhotoHeight = 4000;

using BenchRuns::OnThreads;

qint64 BytesOf(const QStringList& paths)
{
    qint64 total = 0;
    for (const QString& path : paths)
        total += QFileInfo(path).size();
    return total;
}

// The processor time of the whole process (all its threads, Qt's pool too), in ms.
double ProcessMs()
{
    return 1e3 * double(std::clock()) / CLOCKS_PER_SEC;
}

struct Timed {
    double Ms = 0;
    double ProcessorMs = 0;  // of every thread of the process
    PageThumbnails::Made Made;
};

Timed Make(const Album& album, int threads)
{
    QElapsedTimer timer;
    timer.start();
    const double processor = ProcessMs();
    Timed timed;
    timed.Made = PageThumbnails::MakeFor(album, nullptr, threads);
    timed.Ms = Fixture::Ms(timer);
    timed.ProcessorMs = ProcessMs() - processor;
    if (!timed.Made.Ok() || !timed.Made.Unreadable.isEmpty())
        std::printf("  failed: %s %d unreadable\n", qPrintable(timed.Made.WriteFailure), int(timed.Made.Unreadable.size()));
    return timed;
}

// A fresh page in a folder of its own under root, for one run.
QString FreshPage(const QString& root, int& serial)
{
    const QString page = QStringLiteral("%1/page%2/index.htm").arg(root).arg(serial++);
    QDir().mkpath(QFileInfo(page).absolutePath());
    return page;
}

void RemovePageFolder(const QString& page)
{
    QDir(QFileInfo(page).absolutePath()).removeRecursively();
}

// The child's work: a whole Create of the photos that root/photos holds (as the parent made
// them) with thumbnails and copies on every core, and its peak resident size.
int CreatePeak(const QString& root, int photoCount, int longSide)
{
    const qint64 before = Fixture::ResidentKiB();
    Album album;
    album.Settings.Rows = 16;
    album.Settings.Columns = 8;
    album.Settings.ImageWidth = 150;
    album.Settings.ImageHeight = 100;
    album.Settings.MakeThumbnails = true;
    album.Settings.MakeWebCopies = true;
    album.Settings.WebCopyLongSide = qint16(longSide);
    for (int i = 0; i < photoCount; ++i) {
        const QString path = QStringLiteral("%1/photos/IMG_%2.JPG").arg(root).arg(1000 + i);
        album.Images.Append(ImageEntry{path, QFileInfo(path).fileName()});
    }
    album.Settings.OutputFile = QStringLiteral("%1/peak/index.htm").arg(root);
    // An earlier run's thumbnails and copies (in a --dir used again) would be up to date.
    QDir(QFileInfo(album.Settings.OutputFile).absolutePath()).removeRecursively();
    QDir().mkpath(QFileInfo(album.Settings.OutputFile).absolutePath());
    QString written;
    QElapsedTimer timer;
    timer.start();
    const PageCreation::Outcome outcome = PageCreation::Run(album, QString(), written);
    const double ms = Fixture::Ms(timer);
    if (!outcome.Ok()) {
        std::fprintf(stderr, "the Create failed: %s\n", qPrintable(outcome.ErrorMessage()));
        return 1;
    }
    std::printf("a Create of the %d photos with thumbnails and copies on %d cores, in a process of its own: %.0f ms, "
                "peak resident %.0f MB (%.0f MB at its start)",
                photoCount, std::max(1, QThread::idealThreadCount()), ms, Fixture::PeakResidentKiB() / 1024.0,
                before / 1024.0);
    return 0;
}

// The processor time this thread has used, in ms: the floor's parts are timed on one thread of
// a shared machine, where wall time would count the other processes' turns too.
double ThreadMs()
{
#ifdef CLOCK_THREAD_CPUTIME_ID
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
#else
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return double(timer.nsecsElapsed()) / 1e6;
#endif
}

// 5. On one thread, for each of the distinct photos in turn, the decode at the thumbnail's
// scale and at the copy's (this thread's processor time), and the whole work of the photo for the
// thumbnail alone and for both (one photo's page through PageThumbnails on one thread; the
// processor time of all threads, since Qt may scale a picture on its thread pool).
void Floor(const QStringList& photos, int distinct, int runs, const Album& thumbnails, const Album& both,
           const QString& root, int& serial)
{
    std::vector<double> eighth, half, alone, together, decodeRatio, workRatio;
    const QSize thumbnailBox(2 * thumbnails.Settings.ImageWidth, 2 * thumbnails.Settings.ImageHeight);
    const QSize copyTarget = Thumbnails::FitInside(QSize(PhotoWidth, PhotoHeight), Thumbnails::CopyBox(both.Settings.WebCopyLongSide));
    for (int run = 0; run < runs; ++run) {
        for (int i = 0; i < distinct; ++i) {
            const QByteArray bytes = Fixture::ReadFile(photos.at(i));
            double start = ThreadMs();
            const bool small = !ThumbnailCodec::DecodeJpegScaled(bytes, Thumbnails::FitInside(QSize(PhotoWidth, PhotoHeight), thumbnailBox)).Picture.isNull();
            eighth.push_back(ThreadMs() - start);
            start = ThreadMs();
            const bool large = !ThumbnailCodec::DecodeJpegScaled(bytes, copyTarget, {}, true).Picture.isNull();
            half.push_back(ThreadMs() - start);
            if (!small || !large)
                std::printf("  a decode failed\n");
            decodeRatio.push_back(half.back() / eighth.back());
            for (const bool copies : {false, true}) {
                Album one = copies ? both : thumbnails;
                one.Images = ImageList();
                one.Images.Append(ImageEntry{photos.at(i), QFileInfo(photos.at(i)).fileName()});
                one.Settings.OutputFile = FreshPage(root, serial);
                start = ProcessMs();
                const PageThumbnails::Made made = PageThumbnails::MakeFor(one, nullptr, 1);
                (copies ? together : alone).push_back(ProcessMs() - start);
                if (!made.Ok() || !made.Unreadable.isEmpty())
                    std::printf("  failed: %s\n", qPrintable(made.WriteFailure));
                RemovePageFolder(one.Settings.OutputFile);
            }
            workRatio.push_back(together.back() / alone.back());
        }
    }
    std::printf("\nthe floor, one thread, processor time, medians of %d photos x %d runs:\n"
                "  decode at 1/8 (the thumbnails') %.1f ms, at 4/8 (the copy's) %.1f ms: %.2fx\n"
                "  a photo's whole work (all threads): thumbnail alone %.1f ms, thumbnail and copy %.1f ms: %.2fx\n",
                distinct, runs, Fixture::Median(eighth), Fixture::Median(half), Fixture::Median(decodeRatio),
                Fixture::Median(alone), Fixture::Median(together), Fixture::Median(workRatio));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() == 5 && app.arguments().at(1) == QLatin1String("--create-peak"))
        return CreatePeak(app.arguments().at(2), app.arguments().at(3).toInt(), app.arguments().at(4).toInt());
    int runs = 5;
    int photoCount = 128;
    int distinct = 16;
    int longSide = 1600;
    int part = 0;
    QString dirArg;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--runs")
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == "--photos")
            photoCount = std::max(1, args[++i].toInt());
        else if (args[i] == "--distinct")
            distinct = std::max(1, args[++i].toInt());
        else if (args[i] == "--long-side")
            longSide = std::clamp(args[++i].toInt(), 320, 8192);
        else if (args[i] == "--dir")
            dirArg = args[++i];
        else if (args[i] == "--part")
            part = args[++i].toInt();
    }
    const auto wanted = [&part](int which) { return part == 0 || part == which; };
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (vips.isEmpty() && wanted(1)) {
        std::fprintf(stderr, "vipsthumbnail is not installed (Debian: apt-get install libvips-tools)\n");
        return 2;
    }
    QTemporaryDir temporary;
    const QString root = dirArg.isEmpty() ? temporary.path() : QDir(dirArg).absolutePath();
    QDir().mkpath(root + "/photos");
    const int cores = std::max(1, QThread::idealThreadCount());

    QElapsedTimer made;
    made.start();
    distinct = std::min(distinct, photoCount);
    std::vector<QByteArray> pictures(static_cast<size_t>(distinct));
    OnThreads(cores, distinct, [&](int i) { pictures[size_t(i)] = PreviewFixture::CameraJpeg(i, PhotoWidth, PhotoHeight); });
    QStringList photos;
    for (int i = 0; i < photoCount; ++i) {
        const QString path = QStringLiteral("%1/photos/IMG_%2.JPG").arg(root).arg(1000 + i);
        if (!QFileInfo::exists(path))
            Fixture::WriteFile(path, pictures[size_t(i % distinct)]);
        photos << path;
    }
    pictures.clear();
    std::printf("%d photos of %d x %d (%d distinct), %.0f MB in all, made in %.1f s; copies of long side %d on %d cores\n",
                photoCount, PhotoWidth, PhotoHeight, distinct, BytesOf(photos) / 1e6, made.nsecsElapsed() / 1e9,
                longSide, cores);

    Album album;
    album.Settings.Rows = 16;
    album.Settings.Columns = 8;
    album.Settings.ImageWidth = 150;
    album.Settings.ImageHeight = 100;
    album.Settings.WebCopyLongSide = qint16(longSide);
    for (const QString& photo : photos)
        album.Images.Append(ImageEntry{photo, QFileInfo(photo).fileName()});
    Album copies = album;
    copies.Settings.MakeWebCopies = true;
    Album thumbnails = album;
    thumbnails.Settings.MakeThumbnails = true;
    Album both = copies;
    both.Settings.MakeThumbnails = true;

    // Warm the page cache and the libraries once.
    int serial = 0;
    {
        copies.Settings.OutputFile = FreshPage(root, serial);
        Make(copies, cores);
        RemovePageFolder(copies.Settings.OutputFile);
        if (wanted(1) && BenchRuns::Vipsthumbnail(vips, photos, QString::number(longSide), Thumbnails::CopyQuality, cores, root + "/vips-warm") < 0) {
            std::fprintf(stderr, "vipsthumbnail failed\n");
            return 1;
        }
        QDir(root + "/vips-warm").removeRecursively();
    }

    // 1. The copies against vipsthumbnail, in turns.
    const int threadCounts[] = {cores, 2};
    std::vector<double> vipsMs[2], copyMs[2];
    PageThumbnails::Made last;
    QString lastPage;
    for (int run = 0; run < runs && wanted(1); ++run) {
        for (int t = 0; t < 2; ++t) {
            const QString vipsFolder = QStringLiteral("%1/vips%2").arg(root).arg(serial++);
            vipsMs[t].push_back(BenchRuns::Vipsthumbnail(vips, photos, QString::number(longSide), Thumbnails::CopyQuality, threadCounts[t], vipsFolder));
            QDir(vipsFolder).removeRecursively();
            copies.Settings.OutputFile = FreshPage(root, serial);
            const Timed timed = Make(copies, threadCounts[t]);
            copyMs[t].push_back(timed.Ms);
            if (!lastPage.isEmpty())
                RemovePageFolder(lastPage);
            lastPage = copies.Settings.OutputFile;
            last = timed.Made;
        }
    }
    if (wanted(1))
        std::printf("\n%-30s %14s %14s %8s %8s\n", qPrintable(QStringLiteral("medians of %1 runs").arg(runs)),
                    "vipsthumbnail ms", "copies ms", "ratio", "goal");
    for (int t = 0; t < 2 && wanted(1); ++t) {
        const double v = Fixture::Median(vipsMs[t]);
        const double c = Fixture::Median(copyMs[t]);
        std::printf("%-30s %14.1f %14.1f %8.2f %8s\n",
                    qPrintable(QStringLiteral("%1 photos on %2 threads").arg(photoCount).arg(threadCounts[t])), v, c,
                    c / v, "<= 0.70");
    }
    if (wanted(1))
        std::printf("(%d copies made in the last run, %d unreadable)\n", int(last.Copies.size()), int(last.Unreadable.size()));

    // 2. Thumbnails and copies together against the thumbnails alone, in turns, on all cores
    // and on 2.
    for (int t = 0; t < 2 && wanted(2); ++t) {
        std::vector<double> thumbMs, bothMs, thumbCpu, bothCpu;
        for (int run = 0; run < runs; ++run) {
            thumbnails.Settings.OutputFile = FreshPage(root, serial);
            const Timed alone = Make(thumbnails, threadCounts[t]);
            thumbMs.push_back(alone.Ms);
            thumbCpu.push_back(alone.ProcessorMs);
            RemovePageFolder(thumbnails.Settings.OutputFile);
            both.Settings.OutputFile = FreshPage(root, serial);
            const Timed together = Make(both, threadCounts[t]);
            bothMs.push_back(together.Ms);
            bothCpu.push_back(together.ProcessorMs);
            RemovePageFolder(both.Settings.OutputFile);
        }
        const double alone = Fixture::Median(thumbMs);
        const double together = Fixture::Median(bothMs);
        std::printf("%s%d threads: thumbnails alone %.1f ms, thumbnails and copies %.1f ms: %.2fx (goal <= 1.30)\n",
                    t == 0 ? "\n" : "", threadCounts[t], alone, together, together / alone);
        // What a shared machine's other processes change least: the processor time it took.
        const double aloneCpu = Fixture::Median(thumbCpu);
        const double togetherCpu = Fixture::Median(bothCpu);
        std::printf("   processor time of all threads: %.0f ms and %.0f ms: %.2fx\n", aloneCpu, togetherCpu,
                    togetherCpu / aloneCpu);
    }

    // 3. What a click costs.
    if (wanted(3) && last.Copies.isEmpty()) {
        copies.Settings.OutputFile = FreshPage(root, serial);
        last = Make(copies, cores).Made;
    }
    qint64 copyBytes = 0;
    for (const QString& copy : last.Copies)
        copyBytes += QFileInfo(copy).size();
    const qint64 photoBytes = BytesOf(photos);
    const int shown = std::max<int>(1, int(last.Copies.size()));
    QImageReader reader(last.Copies.value(photos.first()));
    if (wanted(3))
        std::printf("\na click: the photo %.0f KB on average, its copy %.0f KB (%d x %d): %.1fx lighter\n",
                photoBytes / 1e3 / photos.size(), copyBytes / 1e3 / shown, reader.size().width(),
                reader.size().height(), double(photoBytes) / photos.size() / (double(copyBytes) / shown));

    // 4. The peak memory of a whole Create of the photos (thumbnails, copies, the page) on all
    // cores, in a process of its own that does nothing else, so that its peak is the Create's.
    if (wanted(4)) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--create-peak"), root, QString::number(photoCount), QString::number(longSide)});
        child.waitForFinished(-1);
        const QString said = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
        std::printf("\n%s; the decode budget is %.0f MB\n", qPrintable(said), DecodeMemory::Shared().Budget() / 1048576.0);
    }

    // 5. The floor of part 2.
    if (wanted(5))
        Floor(photos, distinct, runs, thumbnails, both, root, serial);
    return 0;
}
