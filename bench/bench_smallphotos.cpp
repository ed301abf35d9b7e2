// The thumbnails of 1,024 small photos (640 × 427 JPEGs, as a phone's or a web page's pictures
// are) made by the Create's thumbnail engine against vipsthumbnail (libvips) making the same size
// from the same files on the same number of threads, in turns in one run, on all cores and on 2.
//
//   bench_smallphotos [--runs N] [--photos N] [--dir FOLDER] [--thumbnails-only]
//
// The photos (PreviewFixture::CameraJpeg at 640 × 427, each one of its own, one in eight turned by
// its tag) are written into FOLDER (a temporary folder by default). For vipsthumbnail, xargs
// starts one process for every 64 photos, as many at once as
// there are threads, each with VIPS_CONCURRENCY=1, writing JPEGs of the thumbnails' quality into
// the thumbnails' box (twice the default image size of 150 × 100); it turns the photos by their
// tag as the thumbnails are turned. Each Create writes into a fresh page folder, each turn of
// vipsthumbnail into a fresh folder, all removed at the end. Printed for each
// turn: both wall times and the load average; then the medians of --runs turns: wall time, the
// CPU time over the wall time (cores busy: this process's own for the thumbnails, the children's
// for vipsthumbnail, from getrusage and wait4), the ratio of the wall times and the goal.
// --thumbnails-only runs the thumbnails' turns alone, for a profiler.

#include "BenchRuns.h"
#include "Fixture.h"
#include "PreviewFixture.h"
#include "images/PageThumbnails.h"
#include "images/Thumbnail.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int PhotoWidth = 640;
constexpr int PhotoHeight = 427;
constexpr int PhotosPerProcess = 64;

using BenchRuns::OnThreads;

double Seconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double CpuMs(const rusage& usage)
{
    return (Seconds(usage.ru_utime) + Seconds(usage.ru_stime)) * 1000.0;
}

QString Load()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() >= 3 ? QString::fromLatin1(fields[0] + ' ' + fields[1] + ' ' + fields[2]) : QStringLiteral("?");
}

struct Turn {
    double WallMs = -1;
    double CpuMs = 0;
    double SystemMs = 0;
};

// xargs running vipsthumbnail on the photos listed in list, PhotosPerProcess to a process and
// threads processes at once, into folder; the wall time and the CPU time of all of them (wait4
// gives the child's and what it waited for). WallMs is negative when something failed.
Turn Vips(const QString& program, const QString& list, QSize box, int threads, const QString& folder)
{
    QDir().mkpath(folder);
    const QByteArray xargs = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("xargs")));
    const QList<QByteArray> arguments{
        xargs, "-a", QFile::encodeName(list), "-d", "\n", "-P", QByteArray::number(threads), "-n",
        QByteArray::number(PhotosPerProcess), QFile::encodeName(program), "-s",
        QByteArray::number(box.width()) + 'x' + QByteArray::number(box.height()), "-o",
        QFile::encodeName(folder) + "/%s.jpg[Q=" + QByteArray::number(Thumbnails::Quality) + "]"};
    std::vector<char*> argv;
    for (const QByteArray& argument : arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);
    Turn turn;
    QElapsedTimer timer;
    timer.start();
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("VIPS_CONCURRENCY", "1", 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (child < 0)
        return turn;
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child)
        return turn;
    const double ms = Fixture::Ms(timer);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return turn;
    turn.WallMs = ms;
    turn.CpuMs = CpuMs(usage);
    turn.SystemMs = Seconds(usage.ru_stime) * 1000.0;
    return turn;
}

// The thumbnails of album on threads threads, and this process's CPU time meanwhile.
Turn MakeThumbnails(const Album& album, int threads, int expected)
{
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    QElapsedTimer timer;
    timer.start();
    const PageThumbnails::Made made = PageThumbnails::MakeFor(album, nullptr, threads);
    const double ms = Fixture::Ms(timer);
    ::getrusage(RUSAGE_SELF, &after);
    Turn turn;
    if (!made.Ok() || !made.Unreadable.isEmpty() || made.Decoded != expected) {
        std::printf("  thumbnails failed: %s; %d unreadable, %d made of %d (%d reused, %d as they are)%s\n",
                    qPrintable(made.WriteFailure), int(made.Unreadable.size()), made.Decoded, expected, made.Reused,
                    made.AsIs, made.Cancelled ? ", cancelled" : "");
        return turn;
    }
    turn.WallMs = ms;
    turn.CpuMs = CpuMs(after) - CpuMs(before);
    turn.SystemMs = (Seconds(after.ru_stime) - Seconds(before.ru_stime)) * 1000.0;
    return turn;
}

struct Medians {
    double Wall = 0;
    double Cores = 0;
    double SystemShare = 0;
};

Medians MediansOf(const std::vector<Turn>& turns)
{
    std::vector<double> wall, cores, system;
    for (const Turn& turn : turns) {
        wall.push_back(turn.WallMs);
        cores.push_back(turn.CpuMs / turn.WallMs);
        system.push_back(turn.CpuMs > 0 ? turn.SystemMs / turn.CpuMs : 0);
    }
    return {Fixture::Median(wall), Fixture::Median(cores), Fixture::Median(system)};
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 7;
    int photoCount = 1024;
    QString dirArg;
    const QStringList args = app.arguments();
    const bool thumbnailsOnly = args.contains(QStringLiteral("--thumbnails-only"));
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--runs")
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == "--photos")
            photoCount = std::max(1, args[++i].toInt());
        else if (args[i] == "--dir")
            dirArg = args[++i];
    }
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (vips.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xargs")).isEmpty()) {
        std::fprintf(stderr, "vipsthumbnail or xargs is not installed (Debian: apt-get install libvips-tools)\n");
        return 2;
    }
    QTemporaryDir temporary;
    const QString root = dirArg.isEmpty() ? temporary.path() : QDir(dirArg).absolutePath();
    QDir().mkpath(root + "/photos");
    const int cores = std::max(1, QThread::idealThreadCount());

    QElapsedTimer made;
    made.start();
    QStringList photos;
    for (int i = 0; i < photoCount; ++i)
        photos << QStringLiteral("%1/photos/IMG_%2.JPG").arg(root).arg(10000 + i);
    std::atomic<qint64> bytes{0};
    OnThreads(cores, photoCount, [&](int i) {
        const QString& path = photos.at(i);
        if (!QFileInfo::exists(path))
            Fixture::WriteFile(path, PreviewFixture::CameraJpeg(i, PhotoWidth, PhotoHeight));
        bytes += QFileInfo(path).size();
    });
    const QString list = root + QStringLiteral("/photos.txt");
    Fixture::WriteFile(list, photos.join(QLatin1Char('\n')).toLocal8Bit() + '\n');
    std::printf("%d photos of %d x %d, %.1f MB in all (%.0f KB each), made in %.1f s; %d cores; load %s\n",
                photoCount, PhotoWidth, PhotoHeight, bytes / 1e6, bytes / 1e3 / photoCount, made.nsecsElapsed() / 1e9,
                cores, qPrintable(Load()));

    Album album = PreviewFixture::ThumbnailAlbum(QString(), photos, 32, std::max(1, (photoCount + 31) / 32));
    const QSize box = PageThumbnails::BoxFor(album.Settings);
    int serial = 0;
    const auto freshPage = [&] {
        const QString page = QStringLiteral("%1/page%2/index.htm").arg(root).arg(serial++);
        // (One left by an earlier run in the same FOLDER would hold its thumbnails.)
        QDir(QFileInfo(page).absolutePath()).removeRecursively();
        QDir().mkpath(QFileInfo(page).absolutePath());
        return page;
    };
    // What every turn writes stays until the end: ext4 without a journal does not use an inode
    // again for minutes after it was freed, and a turn that followed the removal of the last
    // one's files would pay for looking past them (in the kernel, a fifth of its CPU time).
    QStringList outputs;
    const auto setAside = [&outputs](const QString& page) { outputs << QFileInfo(page).absolutePath(); };
    const auto removeOutputs = [&outputs] {
        for (const QString& folder : outputs)
            QDir(folder).removeRecursively();
    };

    // Warm the page cache and the libraries once.
    album.Settings.OutputFile = freshPage();
    if (MakeThumbnails(album, cores, photoCount).WallMs < 0)
        return 1;
    setAside(album.Settings.OutputFile);
    if (thumbnailsOnly) {
        for (const int threads : {cores, 2}) {
            std::vector<Turn> turns;
            for (int run = 0; run < runs; ++run) {
                album.Settings.OutputFile = freshPage();
                turns.push_back(MakeThumbnails(album, threads, photoCount));
                setAside(album.Settings.OutputFile);
            }
            const Medians ours = MediansOf(turns);
            std::printf("%d threads: thumbnails %.1f ms, %.2f cores, %.0f%% kernel; load %s\n", threads, ours.Wall,
                        ours.Cores, ours.SystemShare * 100, qPrintable(Load()));
        }
        removeOutputs();
        return 0;
    }
    if (Vips(vips, list, box, cores, root + "/vips-warm").WallMs < 0) {
        std::fprintf(stderr, "vipsthumbnail failed\n");
        return 1;
    }
    outputs << root + "/vips-warm";

    const int threadCounts[] = {cores, 2};
    std::vector<Turn> vipsTurns[2], ownTurns[2];
    for (int t = 0; t < 2; ++t) {
        for (int run = 0; run < runs; ++run) {
            const QString folder = QStringLiteral("%1/vips%2").arg(root).arg(serial++);
            QDir(folder).removeRecursively();
            const Turn theirs = Vips(vips, list, box, threadCounts[t], folder);
            outputs << folder;
            album.Settings.OutputFile = freshPage();
            const Turn ours = MakeThumbnails(album, threadCounts[t], photoCount);
            setAside(album.Settings.OutputFile);
            if (theirs.WallMs < 0 || ours.WallMs < 0) {
                std::fprintf(stderr, "a turn failed\n");
                return 1;
            }
            std::printf("  %2d threads, turn %d: vipsthumbnail %7.1f ms (%5.2f cores), thumbnails %7.1f ms "
                        "(%5.2f cores); load %s\n",
                        threadCounts[t], run + 1, theirs.WallMs, theirs.CpuMs / theirs.WallMs, ours.WallMs,
                        ours.CpuMs / ours.WallMs, qPrintable(Load()));
            vipsTurns[t].push_back(theirs);
            ownTurns[t].push_back(ours);
        }
    }

    std::printf("\n%-26s %10s %7s %10s %7s %7s %7s  %s\n", qPrintable(QStringLiteral("medians of %1 turns").arg(runs)),
                "vips ms", "cores", "thumbs ms", "cores", "kernel", "ratio", "goal");
    for (int t = 0; t < 2; ++t) {
        const Medians theirs = MediansOf(vipsTurns[t]);
        const Medians ours = MediansOf(ownTurns[t]);
        // The goal: a fifth of vipsthumbnail's wall time on every core with four in five of the
        // cores busy, half of it on 2 threads.
        const QString goal = t == 0 ? QStringLiteral("ratio <= 0.20, cores >= %1").arg(cores * 0.8, 0, 'f', 1)
                                    : QStringLiteral("ratio <= 0.50");
        std::printf("%-26s %10.1f %7.2f %10.1f %7.2f %6.0f%% %7.3f  %s\n",
                    qPrintable(QStringLiteral("%1 photos on %2 threads").arg(photoCount).arg(threadCounts[t])),
                    theirs.Wall, theirs.Cores, ours.Wall, ours.Cores, ours.SystemShare * 100, ours.Wall / theirs.Wall,
                    qPrintable(goal));
    }
    std::printf("(cores: CPU time over wall time; kernel: the thumbnails' system time of their CPU time); load %s\n",
                qPrintable(Load()));
    removeOutputs();
    return 0;
}
