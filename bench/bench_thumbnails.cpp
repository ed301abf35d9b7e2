// The page's thumbnails for a 16 × 8 grid of camera photos, against the floor of the work: the
// same files decoded by libjpeg-turbo alone at the same DCT scale, on the same number of
// threads, in the same run, alternating with the thumbnails (each made into a fresh folder).
//
//   bench_thumbnails [--runs N] [--photos N] [--distinct N] [--dir FOLDER]
//
// The photos (6000 × 4000 JPEGs, 4:2:0 at quality 92, gradients with patches of detail and
// sensor-like grain on every channel, so that they weigh what a camera's weigh and their
// thumbnails what a scene's weigh; one in eight carries an orientation tag of a quarter turn)
// are written into FOLDER (a temporary folder by default, removed at the end): --distinct
// pictures made in parallel, copied to --photos files.
// Printed, as medians over --runs repetitions: the floor and the thumbnails on all cores and on
// 2, with their ratio; the page's weight today (every photo the grid shows) against the
// thumbnails' weight at the default image size of 150 × 100; a second Create with nothing
// changed; and writing the thumbnails' bytes with the durable replacement of core (synced file
// and folder) against the rename that the thumbnails use, 128 files on all cores.

#include "BenchRuns.h"
#include "Fixture.h"
#include "PreviewFixture.h"
#include "core/AtomicFile.h"
#include "images/PageThumbnails.h"
#include "images/Thumbnail.h"
#include "images/ThumbnailCodec.h"
#include "app/PageCreation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <climits>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <csetjmp>
extern "C" {
#include <jpeglib.h>
}

namespace {

constexpr int PhotoWidth = 6000;
constexpr int PhotoHeight = 4000;

using BenchRuns::OnThreads;

QByteArray CameraPhoto(int seed)
{
    return PreviewFixture::CameraJpeg(seed, PhotoWidth, PhotoHeight);
}

// The floor: libjpeg-turbo decoding the file, read whole, at the DCT scale the thumbnail uses,
// to RGB rows that are thrown away.
struct FloorDecoder {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    std::jmp_buf jump{};
};

[[noreturn]] void FloorError(j_common_ptr cinfo)
{
    std::longjmp(static_cast<FloorDecoder*>(cinfo->client_data)->jump, 1);
}

bool FloorDecode(FloorDecoder& d, const QByteArray& bytes, int eighths, unsigned char* row)
{
    if (setjmp(d.jump)) {
        jpeg_destroy_decompress(&d.cinfo);
        return false;
    }
    jpeg_create_decompress(&d.cinfo);
    jpeg_mem_src(&d.cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
    jpeg_read_header(&d.cinfo, TRUE);
    d.cinfo.scale_num = unsigned(eighths);
    d.cinfo.scale_denom = 8;
    d.cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d.cinfo);
    JSAMPROW rows[1] = {row};
    while (d.cinfo.output_scanline < d.cinfo.output_height)
        jpeg_read_scanlines(&d.cinfo, rows, 1);
    jpeg_finish_decompress(&d.cinfo);
    jpeg_destroy_decompress(&d.cinfo);
    return true;
}

double Floor(const QStringList& photos, QSize box, int threads)
{
    QElapsedTimer timer;
    timer.start();
    std::atomic<int> failures{0};
    OnThreads(threads, int(photos.size()), [&](int i) {
        QFile file(photos.at(i));
        if (!file.open(QIODevice::ReadOnly)) {
            ++failures;
            return;
        }
        const QByteArray bytes = file.readAll();
        const ThumbnailCodec::JpegHeader header = ThumbnailCodec::ReadJpegHeader(bytes);
        // The same target as the thumbnail's: the picture fitted into the box, as stored.
        const QSize target = Thumbnails::FitInside(QSize(header.Width, header.Height), box);
        const int eighths = ThumbnailCodec::ScaleEighths(header.Width, header.Height, target);
        auto d = std::make_unique<FloorDecoder>();
        d->cinfo.err = jpeg_std_error(&d->errors);
        d->errors.error_exit = FloorError;
        d->cinfo.client_data = d.get();
        std::vector<unsigned char> row(size_t(header.Width) * 3 + 64);
        if (!FloorDecode(*d, bytes, eighths, row.data()))
            ++failures;
    });
    const double ms = Fixture::Ms(timer);
    if (failures > 0)
        std::printf("  floor: %d files could not be decoded\n", failures.load());
    return ms;
}

struct Timed {
    double Ms = 0;
    PageThumbnails::Made Made;
};

Timed MakeThumbnails(const Album& album, int threads)
{
    QElapsedTimer timer;
    timer.start();
    Timed timed;
    timed.Made = PageThumbnails::MakeFor(album, nullptr, threads);
    timed.Ms = Fixture::Ms(timer);
    if (!timed.Made.Ok() || !timed.Made.Unreadable.isEmpty())
        std::printf("  thumbnails failed: %s %d unreadable\n", qPrintable(timed.Made.WriteFailure),
                    int(timed.Made.Unreadable.size()));
    return timed;
}

qint64 BytesOf(const QStringList& paths)
{
    qint64 total = 0;
    for (const QString& path : paths)
        total += QFileInfo(path).size();
    return total;
}

double WriteAll(const QString& folder, const std::vector<QByteArray>& contents, bool durable, int threads)
{
    QDir().mkpath(folder);
    QElapsedTimer timer;
    timer.start();
    std::atomic<int> failures{0};
    OnThreads(threads, int(contents.size()), [&](int i) {
        const QString path = folder + QStringLiteral("t%1.jpg").arg(i);
        if (durable) {
            if (!Files::ReplaceFile(path, contents[size_t(i)], QByteArray("\xFF\xD8", 2), Files::Existing::AnyRegular).Ok())
                ++failures;
            return;
        }
        const QString temporary = path + QStringLiteral(".part");
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly) || file.write(contents[size_t(i)]) != contents[size_t(i)].size()) {
            ++failures;
            return;
        }
        file.close();
        if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
            ++failures;
    });
    const double ms = Fixture::Ms(timer);
    if (failures > 0)
        std::printf("  %d writes failed\n", failures.load());
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 7;
    int photoCount = 128;
    int distinct = 16;
    QString dirArg;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--runs")
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == "--photos")
            photoCount = std::max(1, args[++i].toInt());
        else if (args[i] == "--distinct")
            distinct = std::max(1, args[++i].toInt());
        else if (args[i] == "--dir")
            dirArg = args[++i];
    }
    QTemporaryDir temporary;
    const QString root = dirArg.isEmpty() ? temporary.path() : QDir(dirArg).absolutePath();
    QDir().mkpath(root + "/photos");
    const int cores = std::max(1, QThread::idealThreadCount());

    // The photos: a few distinct pictures made in parallel, then copied.
    QElapsedTimer made;
    made.start();
    distinct = std::min(distinct, photoCount);
    std::vector<QByteArray> pictures(static_cast<size_t>(distinct));
    OnThreads(cores, distinct, [&](int i) { pictures[size_t(i)] = CameraPhoto(i); });
    QStringList photos;
    for (int i = 0; i < photoCount; ++i) {
        const QString path = QStringLiteral("%1/photos/IMG_%2.JPG").arg(root).arg(1000 + i);
        if (!QFileInfo::exists(path))
            Fixture::WriteFile(path, pictures[size_t(i % distinct)]);
        photos << path;
    }
    qint64 smallest = LLONG_MAX, largest = 0;
    for (const QByteArray& p : pictures) {
        smallest = std::min<qint64>(smallest, p.size());
        largest = std::max<qint64>(largest, p.size());
    }
    std::printf("%d photos of %d x %d (%d distinct), %.1f to %.1f MB each, %.0f MB in all; made in %.1f s\n",
                photoCount, PhotoWidth, PhotoHeight, distinct, smallest / 1e6, largest / 1e6,
                BytesOf(photos) / 1e6, made.nsecsElapsed() / 1e9);
    pictures.clear();

    Album album;
    album.Settings.Rows = 16;
    album.Settings.Columns = 8;
    album.Settings.ImageWidth = 150;
    album.Settings.ImageHeight = 100;
    album.Settings.MakeThumbnails = true;
    for (const QString& photo : photos)
        album.Images.Append(ImageEntry{photo, QFileInfo(photo).fileName()});
    const QSize box = PageThumbnails::BoxFor(album.Settings);

    // Warm the page cache and the libraries once.
    Floor(photos, box, cores);
    const int threadCounts[] = {cores, 2};
    std::vector<double> floorMs[2], thumbMs[2];
    int serial = 0;
    PageThumbnails::Made last;
    for (int run = 0; run < runs; ++run) {
        for (int t = 0; t < 2; ++t) {
            floorMs[t].push_back(Floor(photos, box, threadCounts[t]));
            album.Settings.OutputFile = QStringLiteral("%1/page%2/index.htm").arg(root).arg(serial++);
            QDir().mkpath(QFileInfo(album.Settings.OutputFile).absolutePath());
            Timed timed = MakeThumbnails(album, threadCounts[t]);
            thumbMs[t].push_back(timed.Ms);
            last = timed.Made;
            // Only the last folder is kept.
            if (!(run == runs - 1 && t == 1))
                QDir(QFileInfo(album.Settings.OutputFile).absolutePath()).removeRecursively();
        }
    }
    std::printf("\n%-34s %12s %12s %8s\n", qPrintable(QStringLiteral("medians of %1 runs").arg(runs)), "floor ms",
                "thumbs ms", "ratio");
    for (int t = 0; t < 2; ++t) {
        const double f = Fixture::Median(floorMs[t]);
        const double m = Fixture::Median(thumbMs[t]);
        std::printf("%-34s %12.1f %12.1f %8.2f\n",
                    qPrintable(QStringLiteral("%1 photos on %2 threads").arg(photoCount).arg(threadCounts[t])), f, m,
                    m / f);
    }
    std::printf("(made %d, reused %d in the last run)\n", last.Decoded, last.Reused);

    // The weight of the page: every picture the grid loads.
    const QStringList shown = PageThumbnails::PhotosOf(album);
    qint64 thumbnailBytes = 0;
    for (const QString& photo : shown)
        thumbnailBytes += QFileInfo(last.Sources.value(photo, photo)).size();
    const qint64 photoBytes = BytesOf(shown);
    std::printf("\npage weight, %d cells at 150 x 100: photos %.1f MB, thumbnails %.2f MB (%.1f KB each): %.0fx lighter\n",
                int(shown.size()), photoBytes / 1e6, thumbnailBytes / 1e6, thumbnailBytes / 1e3 / shown.size(),
                double(photoBytes) / double(thumbnailBytes));

    // A second Create with nothing changed.
    std::vector<double> again;
    int decodedAgain = 0;
    for (int run = 0; run < std::max(runs, 9); ++run) {
        const Timed timed = MakeThumbnails(album, cores);
        again.push_back(timed.Ms);
        decodedAgain += timed.Made.Decoded;
    }
    std::printf("second Create, nothing changed: %.2f ms median (%d decoded over %d runs)\n", Fixture::Median(again),
                decodedAgain, int(again.size()));

    // The same through the whole Create: the thumbnails looked at, the page composed, written and
    // synced, the folder cleared of what the page does not use.
    std::vector<double> whole;
    for (int run = 0; run < std::max(runs, 9); ++run) {
        QElapsedTimer timer;
        timer.start();
        QString written;
        const PageCreation::Outcome outcome = PageCreation::Run(album, QString(), written);
        whole.push_back(Fixture::Ms(timer));
        if (!outcome.Ok()) {
            std::fprintf(stderr, "the Create failed: %s\n", qPrintable(outcome.ErrorMessage()));
            return 1;
        }
        decodedAgain += outcome.Thumbnails.Decoded;
    }
    std::printf("second Create, nothing changed, page written too: %.2f ms median (%d decoded over %d runs; goal under 50)\n",
                Fixture::Median(whole), decodedAgain, int(whole.size()));

    // Writing the thumbnails: synced replacement against the plain rename.
    std::vector<QByteArray> contents;
    for (const QString& thumbnail : last.Sources)
        contents.push_back(Fixture::ReadFile(thumbnail));
    std::vector<double> durable, renamed;
    for (int run = 0; run < runs; ++run) {
        durable.push_back(WriteAll(QStringLiteral("%1/durable%2/").arg(root).arg(run), contents, true, cores));
        renamed.push_back(WriteAll(QStringLiteral("%1/renamed%2/").arg(root).arg(run), contents, false, cores));
    }
    std::printf("writing %d thumbnails on %d threads: synced replacement %.1f ms, write and rename %.1f ms\n",
                int(contents.size()), cores, Fixture::Median(durable), Fixture::Median(renamed));
    return 0;
}
