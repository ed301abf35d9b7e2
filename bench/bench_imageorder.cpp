// Putting the images in order, measured. Prints, each as the median of several runs:
// - with 32,768 images in the list of a shown window: one move (Ctrl+Down in the middle of the
//   list), a sort by file name, and the undo of each; every figure includes the list view's
//   handling of the change;
// - a sort by date taken of 1,000 real-sized JPEGs (generated here, each with its own Exif
//   DateTimeOriginal): the metadata reads alone, and the whole sort from the menu's action to
//   the sorted list (the reads run on workers, the window answers meanwhile);
// - scrolling the thumbnail view from the top of 2,000 photos to the bottom: the longest gap
//   between two beats of a 5 ms timer, i.e. how long the window was at most unable to answer.
//
// Run with QT_QPA_PLATFORM=offscreen, or on a display. The generated files go into a temporary
// folder that is removed at the end; the JPEGs were just written, so they are read from the
// page cache, as after any recent copy from a camera.

#include "Fixture.h"
#include "ScriptedDialogs.h"
#include "images/ImageListModel.h"
#include "images/ImageOrder.h"
#include "images/PhotoDate.h"
#include "images/ThumbnailLoader.h"
#include "ui/MainWindow.h"
#include "ui/panels/ImageListPanel.h"
#include "ui/widgets/ImageListView.h"

#include <QAction>
#include <QBuffer>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int Runs = 7;

// Names as a camera and a person give them: numbered, with and without leading zeros, and
// Japanese, in a shuffled order.
QStringList ManyPaths(int count)
{
    QStringList paths;
    paths.reserve(count);
    QRandomGenerator random(14);
    for (int i = 0; i < count; ++i) {
        switch (i % 4) {
        case 0: paths.append(QStringLiteral("/home/user/写真/2023/DSC_%1.JPG").arg(i, 5, 10, QLatin1Char('0'))); break;
        case 1: paths.append(QStringLiteral("/home/user/写真/旅行/img%1.jpg").arg(i)); break;
        case 2: paths.append(QStringLiteral("/home/user/写真/家族/夏休み %1.png").arg(i)); break;
        default: paths.append(QStringLiteral("/mnt/camera/P%1.jpg").arg(random.bounded(100000))); break;
        }
    }
    std::shuffle(paths.begin(), paths.end(), std::mt19937(14));
    return paths;
}

struct Window {
    ScriptedDialogs dialogs;
    MainWindow window;
    ImageListPanel* panel = nullptr;

    Window()
    {
        window.show();
        window.findChild<QComboBox*>(QStringLiteral("FCMB"))->setCurrentIndex(4);
        panel = &window.Images();
        QApplication::processEvents();
    }
};

void BenchListOfFullSize()
{
    const QStringList paths = ManyPaths(ImageList::MaxEntries);
    Window w;
    w.panel->AddPaths(paths);
    QApplication::processEvents();
    if (w.panel->Model().Count() != ImageList::MaxEntries)
        std::exit(1);

    std::vector<double> move, moveUndo, sort, sortUndo, redo;
    ImageListView& list = w.panel->List();
    for (int run = 0; run < Runs; ++run) {
        w.panel->Load(w.panel->Images());  // the same list, a fresh history
        QApplication::processEvents();
        list.setFocus();
        list.selectionModel()->setCurrentIndex(w.panel->Model().index(ImageList::MaxEntries / 2),
                                               QItemSelectionModel::ClearAndSelect);
        QApplication::processEvents();

        QElapsedTimer timer;
        timer.start();
        w.panel->MoveSelected(+1);
        QApplication::processEvents();
        move.push_back(Fixture::Ms(timer));

        timer.start();
        w.panel->Undo();
        QApplication::processEvents();
        moveUndo.push_back(Fixture::Ms(timer));

        timer.start();
        w.panel->Sort(ImageListPanel::SortKey::FileName, run % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
        QApplication::processEvents();
        sort.push_back(Fixture::Ms(timer));

        timer.start();
        w.panel->Undo();
        QApplication::processEvents();
        sortUndo.push_back(Fixture::Ms(timer));

        timer.start();
        w.panel->Redo();
        QApplication::processEvents();
        redo.push_back(Fixture::Ms(timer));
        if (w.panel->UndoStack().index() != 1)
            std::exit(1);
    }
    std::printf("\n%d images in a shown window, median of %d runs (goal: each under 100 ms)\n",
                ImageList::MaxEntries, Runs);
    std::printf("  move one line (Ctrl+Down)      %8.2f ms\n", Fixture::Median(move));
    std::printf("  undo of the move               %8.2f ms\n", Fixture::Median(moveUndo));
    std::printf("  sort by file name              %8.2f ms\n", Fixture::Median(sort));
    std::printf("  undo of the sort               %8.2f ms\n", Fixture::Median(sortUndo));
    std::printf("  redo of the sort               %8.2f ms\n", Fixture::Median(redo));

    std::vector<double> bare;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const std::vector<int> order = ImageOrder::ByFileName(w.panel->Model().Images(), Qt::AscendingOrder);
        bare.push_back(Fixture::Ms(timer));
        if (order.size() != size_t(ImageList::MaxEntries))
            std::exit(1);
    }
    std::printf("  of the sort, the order alone   %8.2f ms\n", Fixture::Median(bare));
}

// A photo-like JPEG of 4000 x 3000: gradients with grain, so that it compresses as a photo does.
QByteArray RealSizedJpeg()
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator random(3);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = int(random.bounded(24));
            line[x] = qRgb((x / 16 + grain) & 255, (y / 12 + grain) & 255, ((x + y) / 28 + grain) & 255);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

bool WriteTaken(const QString& path, const QDateTime& when)
{
    try {
        const std::unique_ptr<Exiv2::Image> file(Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString()).release());
        file->readMetadata();
        file->exifData()["Exif.Photo.DateTimeOriginal"] = when.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toStdString();
        file->exifData()["Exif.Image.Make"] = std::string("Bench");
        file->writeMetadata();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void BenchSortByDate(const QDir& folder)
{
    constexpr int Count = 1000;
    const QByteArray jpeg = RealSizedJpeg();
    QStringList paths;
    QRandomGenerator random(7);
    for (int i = 0; i < Count; ++i) {
        const QString path = folder.filePath(QStringLiteral("photo_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
            std::exit(1);
        file.close();
        // One in ten without a date of its own: those go by their modification time.
        if (i % 10 != 0
            && !WriteTaken(path, QDateTime(QDate(2023, 1, 1), QTime(8, 0)).addSecs(random.bounded(365 * 86400))))
            std::exit(1);
        paths.append(path);
    }

    Window w;
    w.panel->AddPaths(paths);
    QApplication::processEvents();
    std::vector<double> reads, sorts;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const auto dates = PhotoDate::DatesTaken(paths);
        reads.push_back(Fixture::Ms(timer));
        if (std::count_if(dates.begin(), dates.end(), [](const auto& d) { return d.has_value(); }) != Count)
            std::exit(1);

        timer.start();
        w.panel->Sort(ImageListPanel::SortKey::DateTaken, run % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
        // The dates are read on workers; the sort is made when they are in.
        while (w.panel->SortingByDate())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
        sorts.push_back(Fixture::Ms(timer));
    }
    std::printf("\nsort by date taken of %d JPEGs of 4000 x 3000 (%.1f MB each), median of %d runs "
                "(goal: under 1 s)\n", Count, double(jpeg.size()) / 1e6, Runs);
    std::printf("  the metadata of every file     %8.1f ms\n", Fixture::Median(reads));
    std::printf("  the whole sort in the window   %8.1f ms\n", Fixture::Median(sorts));
}

// A photo of 3000 x 2000 for the thumbnails: each line gets a file of its own name.
void BenchThumbnailScroll(const QDir& folder)
{
    constexpr int Distinct = 50;
    constexpr int Lines = 2000;
    QStringList originals;
    for (int i = 0; i < Distinct; ++i) {
        QImage image(3000, 2000, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor::fromHsv((i * 37) % 360, 180, 220));
        painter.fillRect(QRect(300, 300, 1200, 900), QColor::fromHsv((i * 71) % 360, 220, 120));
        painter.end();
        const QString path = folder.filePath(QStringLiteral("orig_%1.jpg").arg(i));
        if (!image.save(path, "JPEG", 90))
            std::exit(1);
        originals.append(path);
    }
    QStringList paths;
    for (int i = 0; i < Lines; ++i) {
        const QString path = folder.filePath(QStringLiteral("line_%1.jpg").arg(i));
        if (!QFile::link(originals[i % Distinct], path))
            std::exit(1);
        paths.append(path);
    }

    Window w;
    w.window.resize(w.window.width(), 600);
    w.panel->AddPaths(paths);
    ImageListView& list = w.panel->List();
    list.selectionModel()->setCurrentIndex(w.panel->Model().index(0), QItemSelectionModel::ClearAndSelect);
    w.window.findChild<QCheckBox*>(QStringLiteral("Thumbnails"))->setChecked(true);
    QApplication::processEvents();

    // The heartbeat: a 5 ms timer; every gap between two beats is the time the window could
    // not answer.
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    std::vector<double> gaps;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        gaps.push_back(double(now - last) / 1e6);
        last = now;
    });

    // Scrolling as a wheel does: a few lines every 16 ms, from the top to the bottom.
    QScrollBar* bar = list.verticalScrollBar();
    QTimer scroller;
    scroller.setTimerType(Qt::PreciseTimer);
    std::vector<double> steps;
    QObject::connect(&scroller, &QTimer::timeout, [&] {
        QElapsedTimer step;
        step.start();
        bar->setValue(bar->value() + 3 * bar->singleStep());
        list.viewport()->repaint();  // paint now, as a shown window does on each step
        steps.push_back(Fixture::Ms(step));
    });
    QElapsedTimer took;
    took.start();
    heartbeat.start(5);
    scroller.start(16);
    last = clock.nsecsElapsed();
    while (bar->value() < bar->maximum())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    scroller.stop();
    // The lines at the bottom get their pictures.
    while (list.Loader()->Outstanding() > 0)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    heartbeat.stop();
    const double seconds = Fixture::Ms(took) / 1000.0;

    std::vector<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    std::printf("\nscrolling the thumbnail view through %d lines (%d photos of 3000 x 2000), %.1f s, "
                "%zu beats (goal: every gap under 20 ms)\n", Lines, Distinct, seconds, gaps.size());
    std::printf("  longest gap between beats      %8.2f ms\n", sorted.back());
    std::printf("  99th percentile of the gaps    %8.2f ms\n", sorted[sorted.size() * 99 / 100]);
    std::printf("  median gap                     %8.2f ms\n", sorted[sorted.size() / 2]);
    std::sort(steps.begin(), steps.end());
    std::printf("  scroll step with its paint     %8.2f ms median, %.2f ms longest\n",
                steps[steps.size() / 2], steps.back());
    std::printf("  thumbnails made                %8d\n", list.Loader()->CachedCount());
}

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("putting images in order (platform %s)\n", qPrintable(QGuiApplication::platformName()));

    BenchListOfFullSize();
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    BenchSortByDate(QDir(folder.path()));
    BenchThumbnailScroll(QDir(folder.path()));
    return 0;
}
