// The shapes of a grid's photos read from their headers (PhotoShape::ShownSizes, on every core
// and on one), against the plain loop of Qt's readers over the same files: QImageReader's size
// alone, and its size with the orientation that the shape needs too. Taking turns in one run,
// medians of --runs turns, every file read once before the first turn (the page cache warm,
// as on a second Create).
//
//   bench_photoshape [--runs N] [--photos N]
//
// Two sets of --photos JPEGs each (4,096 by default): small ones (64 × 48 and thereabouts, one
// in eight turned by its orientation tag), and ones with a camera's header: a 60 KB Exif block
// (the camera's own thumbnail) before the frame header, the picture itself small. Before the
// turns, every shape is checked against Qt's size turned as Qt reads the orientation.

#include "Fixture.h"
#include "PreviewFixture.h"
#include "images/PhotoShape.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageIOHandler>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

QByteArray ExifBlock(quint16 orientation, int padding)
{
    QByteArray tiff("MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 18);
    tiff.append(char(orientation >> 8));
    tiff.append(char(orientation & 0xFF));
    tiff.append("\0\0\0\0\0\0", 6);
    tiff += QByteArray(padding, 't');
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1\0\0", 4);
    qToBigEndian(quint16(payload.size() + 2), segment.data() + 2);
    return segment + payload;
}

struct PhotoSet {
    const char* Name;
    QStringList Paths;
    qint64 Bytes = 0;
};

PhotoSet Write(const char* name, const QString& folder, int count, int exifPadding)
{
    PhotoSet set{name, {}, 0};
    QDir().mkpath(folder);
    std::vector<QByteArray> pictures;
    for (int i = 0; i < 16; ++i) {
        PreviewFixture::JpegOptions options;
        options.Quality = 80;
        const QByteArray jpeg =
            PreviewFixture::SolidJpeg(64 + i, 48 + i / 2, QColor::fromHsv(i * 22, 180, 200), options);
        const quint16 orientation = i % 8 == 7 ? 6 : 1;
        pictures.push_back(jpeg.left(2) + ExifBlock(orientation, exifPadding) + jpeg.mid(2));
    }
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("%1/IMG_%2.JPG").arg(folder).arg(i, 5, 10, QLatin1Char('0'));
        const QByteArray& bytes = pictures[size_t(i) % pictures.size()];
        if (!Fixture::WriteFile(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        set.Paths << path;
        set.Bytes += bytes.size();
    }
    return set;
}

// Qt's reading of the shape: the size, turned when the orientation turns by 90°.
QSize QtShape(const QString& path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    return reader.transformation() & QImageIOHandler::TransformationRotate90 ? size.transposed() : size;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 9;
    int count = 4096;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--runs")
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == "--photos")
            count = std::max(1, args[++i].toInt());
    }
    QTemporaryDir temporary;
    if (!temporary.isValid())
        qFatal("no temporary folder");
    const int cores = std::max(1, QThread::idealThreadCount());
    const std::vector<PhotoSet> sets = {
        Write("small JPEGs", temporary.filePath("small"), count, 0),
        Write("camera headers (60 KB Exif first)", temporary.filePath("camera"), count, 60000),
    };
    std::printf("%d photos a set, %d turns, %d cores\n\n", count, runs, cores);

    for (const PhotoSet& set : sets) {
        // Every shape as Qt reads it, which also reads every file once.
        const QHash<QString, QSize> shapes = PhotoShape::ShownSizes(set.Paths);
        int differ = 0;
        for (const QString& path : set.Paths)
            differ += shapes.value(path) != QtShape(path) ? 1 : 0;
        std::printf("%s: %lld files, %.1f MB, shapes that differ from Qt's: %d\n", set.Name,
                    static_cast<long long>(set.Paths.size()), double(set.Bytes) / 1e6, differ);

        struct Way {
            const char* Name;
            std::function<qint64()> Run;  // returns a count so that nothing is left out
            std::vector<double> Ms;
        };
        std::vector<Way> ways = {
            {"ShownSizes, every core", [&] { return qint64(PhotoShape::ShownSizes(set.Paths).size()); }, {}},
            {"ShownSizes, 1 thread", [&] { return qint64(PhotoShape::ShownSizes(set.Paths, 1).size()); }, {}},
            {"QImageReader(path).size()",
             [&] {
                 qint64 n = 0;
                 for (const QString& path : set.Paths)
                     n += QImageReader(path).size().isValid() ? 1 : 0;
                 return n;
             },
             {}},
            {"QImageReader size + transformation",
             [&] {
                 qint64 n = 0;
                 for (const QString& path : set.Paths)
                     n += QtShape(path).isValid() ? 1 : 0;
                 return n;
             },
             {}},
        };
        for (int run = 0; run < runs; ++run) {
            for (size_t k = 0; k < ways.size(); ++k) {
                Way& way = ways[(k + size_t(run)) % ways.size()];
                QElapsedTimer timer;
                timer.start();
                const qint64 n = way.Run();
                way.Ms.push_back(Fixture::Ms(timer));
                if (n != set.Paths.size())
                    qFatal("%s read %lld of %lld", way.Name, static_cast<long long>(n),
                           static_cast<long long>(set.Paths.size()));
            }
        }
        const double floor = Fixture::Median(ways[2].Ms);
        for (const Way& way : ways) {
            const double ms = Fixture::Median(way.Ms);
            std::printf("  %-36s %9.2f ms  %7.2f us a photo  %6.2fx the Qt loop\n", way.Name, ms,
                        1000.0 * ms / double(set.Paths.size()), ms / floor);
        }
        std::printf("\n");
    }
    return 0;
}
