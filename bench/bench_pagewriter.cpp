// Times the writing of album pages: a full 16 x 8 grid whose 128 images exist, and a list of
// 10,000 entries of which only the 128 of the grid are written. Prints the median per page.

#include "Fixture.h"
#include "core/AlbumDefaults.h"
#include "core/PageWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double WriteMilliseconds(const Album& album)
{
    QString outputPath;
    QElapsedTimer timer;
    timer.start();
    const PageWriter::WriteResult result = PageWriter::WriteAlbumPage(album, outputPath);
    const double ms = Fixture::Ms(timer);
    if (!result.Ok()) {
        std::fprintf(stderr, "write failed: %s\n", qPrintable(result.Message()));
        std::exit(1);
    }
    return ms;
}

Album FullGridAlbum(const QString& pageFolder, int entries)
{
    Album album;
    album.Settings = AlbumDefaults::StartSettings(pageFolder + "/album.htm");
    album.Settings.Rows = AlbumDefaults::RowsMax;
    album.Settings.Columns = AlbumDefaults::ColumnsMax;
    album.Settings.BlankMissingFiles = true;
    album.Images.Reserve(entries);
    for (int i = 0; i < entries; ++i) {
        const QString name = QStringLiteral("写真%1.jpg").arg(i % 128, 3, 10, QLatin1Char('0'));
        album.Images.Append({pageFolder + "/pics/" + name, QStringLiteral("コメント %1\r\n二行目").arg(i)});
    }
    return album;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir(dir.path()).mkdir("pics"))
        return 1;
    for (int i = 0; i < 128; ++i) {
        QFile picture(dir.filePath(QStringLiteral("pics/写真%1.jpg").arg(i, 3, 10, QLatin1Char('0'))));
        if (!picture.open(QIODevice::WriteOnly) || picture.write("JFIF") != 4)
            return 1;
    }
    const int runs = 201;
    const Album full = FullGridAlbum(dir.path(), 128);
    const Album large = FullGridAlbum(dir.path(), 10000);
    // One unmeasured run warms the caches of the file system and the converter; then the two
    // albums take turns, so that both meet the same machine.
    WriteMilliseconds(full);
    std::vector<double> fullTimes;
    std::vector<double> largeTimes;
    for (int i = 0; i < runs; ++i) {
        fullTimes.push_back(WriteMilliseconds(full));
        largeTimes.push_back(WriteMilliseconds(large));
    }
    const double fullMs = Fixture::Median(fullTimes);
    const double largeMs = Fixture::Median(largeTimes);
    const qint64 bytes = QFileInfo(dir.filePath("album.htm")).size();
    std::printf("page writer, median of %d runs\n", runs);
    std::printf("  16 x 8 grid, 128 images present:   %7.3f ms per page (%lld bytes)\n", fullMs,
                static_cast<long long>(bytes));
    std::printf("  16 x 8 grid, 10,000 list entries:  %7.3f ms per page\n", largeMs);
    std::printf("  growth with entries beyond the grid: %+.1f %%\n", (largeMs / fullMs - 1.0) * 100.0);
    return 0;
}
