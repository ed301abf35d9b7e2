// Album files at their largest, and the command line's writer against the window's Create.
//  1. Save and open of an album of 32,768 images: the file alone (AlbumFile::Save, ::Read) and
//     through the window (its save command, and opening the file into its panels); beside the
//     file's open, Qt's plain parse of the same bytes (QJsonDocument::fromJson, the bytes in
//     memory) in the same turn, as the floor that reading an album file is measured against.
//  2. The page of a full 16 × 8 album written by `quillory --write` (a process of its own,
//     start to end) against the same page written by a process that starts the window, opens
//     the album and presses Create (start-up included). The two are started in turn.
// Prints medians of several runs.

#include "Fixture.h"
#include "ScriptedDialogs.h"
#include "core/AlbumDefaults.h"
#include "core/AlbumFile.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr int Runs = 9;

Album LargeAlbum(const QString& folder, int images)
{
    Album album = AlbumDefaults::StartAlbum(folder + QStringLiteral("/index.htm"));
    album.Settings.Rows = 16;
    album.Settings.Columns = 8;
    for (int i = 0; i < images; ++i)
        album.Images.Append({folder + QStringLiteral("/photos/2026-08/IMG_%1.JPG").arg(i, 5, 10, QLatin1Char('0')),
                             QStringLiteral("写真 %1 のコメント").arg(i)});
    return album;
}

// The window's Create in a process of its own: start-up, open, Create, end.
int CreateInWindow(const QString& albumPath)
{
    int argc = 1;
    char name[] = "bench_albumfile";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    MainWindow window;
    if (!window.OpenAlbumFile(albumPath))
        return 1;
    window.Create();
    // A Create with thumbnails or several pages ends later, behind its progress dialog.
    while (window.CreateRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 2 && qstrcmp(argv[1], "--create") == 0)
        return CreateInWindow(QString::fromLocal8Bit(argv[2]));
    QApplication app(argc, argv);
    QTemporaryDir dir;

    // 1. The largest album.
    const Album large = LargeAlbum(dir.path(), ImageList::MaxEntries);
    const QString path = dir.filePath(QStringLiteral("large.quillory"));
    std::vector<double> save, open, parse, openRatios, windowSave, windowOpen;
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        window.BuildPanels();
        for (int run = 0; run < Runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            if (!AlbumFile::Save(large, path).Ok)
                return 1;
            save.push_back(Fixture::Ms(timer));
            const QByteArray bytes = Fixture::ReadFile(path);
            timer.restart();
            const QJsonDocument plain = QJsonDocument::fromJson(bytes);
            parse.push_back(Fixture::Ms(timer));
            if (!plain.isObject())
                return 1;
            timer.restart();
            const AlbumFile::ReadResult read = AlbumFile::Read(path);
            open.push_back(Fixture::Ms(timer));
            openRatios.push_back(open.back() / parse.back());
            if (!read.Ok || read.Value.Images.Count() != ImageList::MaxEntries)
                return 1;

            timer.restart();
            if (!window.OpenAlbumFile(path))
                return 1;
            QApplication::processEvents();
            windowOpen.push_back(Fixture::Ms(timer));
            window.LoadAlbum(large);  // a change, so that the save has something to do
            timer.restart();
            if (!window.Save())
                return 1;
            windowSave.push_back(Fixture::Ms(timer));
        }
    }
    std::printf("album of %d images (%lld bytes), median of %d runs:\n", ImageList::MaxEntries,
                qlonglong(QFileInfo(path).size()), Runs);
    std::printf("  file:   save %7.1f ms, open %7.1f ms\n", Fixture::Median(save), Fixture::Median(open));
    std::printf("  Qt's plain parse of the same bytes (QJsonDocument::fromJson) %7.1f ms\n", Fixture::Median(parse));
    std::printf("  file open / plain parse, median of the per-run ratios: %.2f (goal: within 1.50)\n",
                Fixture::Median(openRatios));
    std::printf("  window: save %7.1f ms, open %7.1f ms (goal: each under 100 ms)\n", Fixture::Median(windowSave),
                Fixture::Median(windowOpen));

    // 2. --write against Create, each a process from start to end.
    const QString fullPath = dir.filePath(QStringLiteral("full.quillory"));
    if (!AlbumFile::Save(LargeAlbum(dir.path(), 128), fullPath).Ok)
        return 1;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../quillory");
    const auto timeProcess = [](const QString& executable, const QStringList& arguments) {
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        process.start(executable, arguments);
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            std::fprintf(stderr, "%s failed: %s\n", qPrintable(executable), process.readAllStandardError().constData());
            return -1.0;
        }
        return Fixture::Ms(timer);
    };
    std::vector<double> writes, creates, ratios;
    for (int run = 0; run < Runs; ++run) {
        const double write = timeProcess(program, {QStringLiteral("--write"), fullPath});
        const double create = timeProcess(QCoreApplication::applicationFilePath(), {QStringLiteral("--create"), fullPath});
        if (write < 0 || create < 0)
            return 1;
        writes.push_back(write);
        creates.push_back(create);
        ratios.push_back(write / create);
    }
    std::printf("page of a full 16 x 8 album, process start to end, median of %d runs in turn:\n", Runs);
    std::printf("  quillory --write %7.1f ms\n  window + Create  %7.1f ms\n", Fixture::Median(writes),
                Fixture::Median(creates));
    std::printf("  --write / Create, median of the per-run ratios: %.2f (goal: within 1.50)\n", Fixture::Median(ratios));
    return 0;
}
