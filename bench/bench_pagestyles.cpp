// The responsive page style against the classic one, and against a floor.
//
// 1. A Create of 128 photos (camera-shaped JPEGs of a few shapes, 16 x 8 on one page, thumbnails
//    on and already made) as the window's Create makes it (PageCreation::Run: thumbnails checked,
//    shapes read, pages and photo pages written), the classic style and the responsive one in
//    turns, each in a folder of its own; the responsive one also with its photo pages gone
//    before each Create, so that all 128 are written anew, beside what that cannot go below:
//    the classic Create and as many files of the photo pages' sizes written as durably.
// 2. 32,768 photos on 256 pages (16 x 8) in the responsive style, 32,768 photo pages written
//    anew, against a floor: a small program writing as many files of the same sizes into the
//    same folders with the same durability (each file whole on disk before it is put in place,
//    with one syncfs for all of them: written beside its name, synced, renamed, the folders
//    synced). The same for 8,192 and 16,384 photos, to show that the time grows with the photos
//    and no faster; and a second Create with nothing changed.
// 3. The bytes of the first page of an album of 100 photos (10 x 10) in either style, and those
//    of the responsive page's style sheet.
//
// bench_pagestyles [RUNS [PART]]   (7 runs, every part when not given)

#include "Fixture.h"
#include "app/PageCreation.h"
#include "core/AlbumDefaults.h"
#include "core/PageSet.h"
#include "core/PhotoPages.h"
#include "core/ResponsivePage.h"

#include <QCoreApplication>
#include <QDir>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const char* what, const QString& message)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(message));
    std::exit(1);
}

// count JPEGs of width x height (landscape, portrait and square in turn), each a different
// picture, in folder.
QStringList MakePhotos(const QString& folder, int count, int width, int height)
{
    QDir().mkpath(folder);
    QStringList paths;
    const QSize shapes[] = {QSize(width, height), QSize(height, width), QSize(height, height)};
    std::vector<QByteArray> encoded;
    for (const QSize& shape : shapes) {
        QImage image(shape, QImage::Format_RGB32);
        for (int y = 0; y < shape.height(); ++y)
            for (int x = 0; x < shape.width(); ++x)
                image.setPixel(x, y, qRgb(x * 255 / shape.width(), y * 255 / shape.height(), (x ^ y) & 0xFF));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 85);
        encoded.push_back(bytes);
    }
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        if (!Fixture::WriteFile(path, encoded[size_t(i % 3)]))
            Fail("cannot write", path);
        paths << path;
    }
    return paths;
}

Album AlbumOf(const QString& page, const QStringList& photos, PageStyle style, bool thumbnails)
{
    Album album = AlbumDefaults::StartAlbum(page);
    AlbumSettings& s = album.Settings;
    s.Rows = AlbumDefaults::RowsMax;
    s.Columns = AlbumDefaults::ColumnsMax;
    s.SplitIntoPages = true;
    s.MakeThumbnails = thumbnails;
    s.Style = style;
    s.ImageWidth = 160;
    s.ImageHeight = 120;
    s.Home.Target = QFileInfo(page).absolutePath() + QStringLiteral("/../home.htm");
    for (const QString& photo : photos)
        album.Images.Append(ImageEntry{photo, QStringLiteral("%1 の写真").arg(QFileInfo(photo).baseName())});
    return album;
}

double Create(const Album& album)
{
    QElapsedTimer timer;
    timer.start();
    QString outputPath;
    const PageCreation::Outcome outcome = PageCreation::Run(album, QString(), outputPath);
    const double ms = Fixture::Ms(timer);
    if (!outcome.Ok())
        Fail("create failed", outcome.ErrorMessage());
    return ms;
}

void RemoveFolder(const QString& path)
{
    QDir(path).removeRecursively();
}

// The sizes of the files of folder (not its subfolders) whose names pass keep.
std::vector<qint64> SizesIn(const QString& folder, bool (*keep)(const QString&))
{
    std::vector<qint64> sizes;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
    for (const QFileInfo& file : files) {
        if (keep(file.fileName()))
            sizes.push_back(file.size());
    }
    return sizes;
}

// The floor: as many files of those sizes into those folders, each written beside its name,
// all put on disk by one syncfs, renamed into place, the folders synced; as many writers as the
// Create's photo pages take. The files are removed again before the next run.
double Floor(const std::vector<std::pair<QString, std::vector<qint64>>>& folders)
{
    struct File {
        int Folder;
        qint64 Size;
        std::string Temporary;
        std::string Name;
    };
    std::vector<int> descriptors;
    std::vector<File> files;
    for (const auto& [path, sizes] : folders) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            Fail("cannot open", path);
        descriptors.push_back(fd);
        for (size_t i = 0; i < sizes.size(); ++i) {
            const std::string name = "floor-" + std::to_string(i) + ".html";
            files.push_back({fd, sizes[i], "." + name + ".part", name});
        }
    }
    const QByteArray content(4 << 20, 'x');
    QElapsedTimer timer;
    timer.start();
    std::atomic<size_t> next{0};
    const auto write = [&] {
        for (size_t i = next++; i < files.size(); i = next++) {
            const File& f = files[i];
            const int fd = ::openat(f.Folder, f.Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 || ::write(fd, content.constData(), size_t(f.Size)) != f.Size || ::close(fd) != 0)
                Fail("floor write failed", QString::fromStdString(f.Temporary));
        }
    };
    std::vector<std::thread> writers;
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
    for (int t = 1; t < threads; ++t)
        writers.emplace_back(write);
    write();
    for (std::thread& writer : writers)
        writer.join();
    if (::syncfs(descriptors.front()) != 0)
        Fail("syncfs failed", QString());
    for (const File& f : files) {
        if (::renameat(f.Folder, f.Temporary.c_str(), f.Folder, f.Name.c_str()) != 0)
            Fail("floor rename failed", QString::fromStdString(f.Name));
    }
    for (const int fd : descriptors) {
        if (::fsync(fd) != 0)
            Fail("floor folder sync failed", QString());
    }
    const double ms = Fixture::Ms(timer);
    for (const File& f : files)
        ::unlinkat(f.Folder, f.Name.c_str(), 0);
    for (const int fd : descriptors) {
        ::fsync(fd);
        ::close(fd);
    }
    return ms;
}

bool IsPage(const QString& name)
{
    return name.endsWith(QLatin1String(".htm"));
}

bool IsPhotoPage(const QString& name)
{
    return PhotoPages::IsEngineFileName(name) && !name.startsWith(u'.');
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int part = argc > 2 ? std::atoi(argv[2]) : 0;
    QTemporaryDir root;
    if (!root.isValid())
        Fail("no temporary folder", QString());
    std::printf("%u cores, median of %d runs\n\n", std::thread::hardware_concurrency(), runs);

    // --- 1. 128 photos, thumbnails made -------------------------------------------------------
    if (part == 0 || part == 1) {
        const QStringList photos = MakePhotos(root.filePath(QStringLiteral("camera")), 128, 1600, 1200);
        QDir().mkpath(root.filePath(QStringLiteral("classic")));
        QDir().mkpath(root.filePath(QStringLiteral("responsive")));
        const Album classic = AlbumOf(root.filePath(QStringLiteral("classic/index.htm")), photos, PageStyle::Classic, true);
        const Album responsive =
            AlbumOf(root.filePath(QStringLiteral("responsive/index.htm")), photos, PageStyle::Responsive, true);
        Create(classic);  // the thumbnails, made once
        Create(responsive);
        // What writing the photo pages anew cannot go below: files of their sizes written into
        // their folder as durably.
        const QString photoFolder = PhotoPages::FolderFor(responsive.Settings.OutputFile);
        const std::vector<std::pair<QString, std::vector<qint64>>> photoPages = {
            {photoFolder.chopped(1), SizesIn(photoFolder, &IsPhotoPage)}};
        std::vector<double> classicMs, responsiveMs, freshMs, floorMs;
        for (int run = 0; run < runs; ++run) {
            classicMs.push_back(Create(classic));
            responsiveMs.push_back(Create(responsive));
            RemoveFolder(photoFolder);
            freshMs.push_back(Create(responsive));
        }
        // Apart: the floor's removals and syncs of the file system would weigh on the Creates
        // that came after them.
        for (int run = 0; run < runs; ++run)
            floorMs.push_back(Floor(photoPages));
        const double c = Fixture::Median(classicMs);
        const double r = Fixture::Median(responsiveMs);
        const double f = Fixture::Median(freshMs);
        const double w = Fixture::Median(floorMs);
        std::printf("1. A Create of 128 photos on one page, thumbnails already made (PageCreation::Run)\n");
        std::printf("   classic                                    %8.1f ms\n", c);
        std::printf("   responsive, its photo pages as they were   %8.1f ms  (%.2f x the classic; goal 1.5)\n", r, r / c);
        std::printf("   responsive, all 128 photo pages anew       %8.1f ms  (%.2f x the classic)\n", f, f / c);
        std::printf("   their floor: the classic Create and 128 files of the photo pages' sizes written as durably\n"
                    "                                              %8.1f ms  (%.2f x the classic; anew %.2f x the floor)\n\n",
                    c + w, (c + w) / c, f / (c + w));
    }

    // --- 2. 32,768 photos on 256 pages --------------------------------------------------------
    if (part == 0 || part == 2) {
        const QStringList photos = MakePhotos(root.filePath(QStringLiteral("many")), ImageList::MaxEntries, 64, 48);
        std::printf("2. A Create of the responsive style, photo pages written anew, against the floor\n");
        std::printf("   photos  pages  create ms  floor ms  create/floor  create us/photo  again ms\n");
        for (const int count : {8192, 16384, 32768}) {
            const QString site = root.filePath(QStringLiteral("site-%1").arg(count));
            QDir().mkpath(site);
            const Album album =
                AlbumOf(site + QStringLiteral("/index.htm"), photos.mid(0, count), PageStyle::Responsive, false);
            Create(album);  // the first Create of these pages, not timed: the sizes for the floor
            const QString photoFolder = PhotoPages::FolderFor(album.Settings.OutputFile);
            const std::vector<std::pair<QString, std::vector<qint64>>> folders = {
                {site, SizesIn(site, &IsPage)}, {photoFolder.chopped(1), SizesIn(photoFolder, &IsPhotoPage)}};
            std::vector<double> createMs, floorMs, againMs;
            for (int run = 0; run < runs; ++run) {
                RemoveFolder(photoFolder);
                createMs.push_back(Create(album));
                againMs.push_back(Create(album));
                floorMs.push_back(Floor(folders));
            }
            const double create = Fixture::Median(createMs);
            const double floor = Fixture::Median(floorMs);
            std::printf("   %6d  %5zu  %9.1f  %8.1f  %12.2f  %15.1f  %8.1f\n", count, folders[0].second.size(), create,
                        floor, create / floor, 1000 * create / count, Fixture::Median(againMs));
        }
        std::printf("   goal: create/floor within 1.5, the time per photo the same for every count\n\n");
    }

    // --- 3. The first page of 100 photos --------------------------------------------------------
    if (part == 0 || part == 3) {
        const QStringList photos = MakePhotos(root.filePath(QStringLiteral("hundred")), 100, 64, 48);
        QDir().mkpath(root.filePath(QStringLiteral("weight")));
        std::printf("3. The first page of an album of 100 photos, 10 x 10\n");
        for (const PageStyle style : {PageStyle::Classic, PageStyle::Responsive}) {
            Album album = AlbumOf(root.filePath(QStringLiteral("weight/index.htm")), photos, style, false);
            album.Settings.Rows = 10;
            album.Settings.Columns = 10;
            QString outputPath;
            PageSet::ComposedPages composed;
            if (!PageSet::ComposePages(album, outputPath, composed).Ok())
                Fail("compose failed", QString());
            const QByteArray& page = composed.Contents.front();
            const qsizetype css = page.indexOf("</style>") - page.indexOf("<style>");
            if (style == PageStyle::Classic)
                std::printf("   classic     %7lld bytes (no style sheet)\n", qlonglong(page.size()));
            else
                std::printf("   responsive  %7lld bytes, of which %lld the style sheet\n", qlonglong(page.size()),
                            qlonglong(css > 0 ? css + 8 : 0));
        }
    }
    return 0;
}
