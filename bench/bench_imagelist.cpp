// Times one "追加" of a selection of many files: the open dialog's answer (scripted) added to
// the image list, the last line selected and previewed. Prints the median of several runs for
// 1,000 and 10,000 files, and the bare list operation alone.

#include "Fixture.h"
#include "ScriptedDialogs.h"
#include "images/ImageListModel.h"
#include "ui/MainWindow.h"
#include "ui/panels/ImageListPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Runs = 9;

QStringList Files(int count)
{
    QStringList files;
    files.reserve(count);
    for (int i = 0; i < count; ++i)
        files.append(QStringLiteral("/home/user/pictures/holiday/photo_%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
    return files;
}

// The whole button press, in a shown window with the images panel in front.
double AddThroughWindow(const QStringList& files)
{
    ScriptedDialogs dialogs;
    MainWindow window;
    window.show();
    window.findChild<QComboBox*>(QStringLiteral("FCMB"))->setCurrentIndex(4);
    QApplication::processEvents();
    dialogs.QueueFiles(files);
    QElapsedTimer timer;
    timer.start();
    window.findChild<QPushButton*>(QStringLiteral("SBTN(7)"))->click();
    QApplication::processEvents();  // the list view lays its lines out
    const double ms = Fixture::Ms(timer);
    const int added = window.Images().Model().Count();
    if (added != files.size()) {
        std::fprintf(stderr, "expected %lld entries, got %d\n", qlonglong(files.size()), added);
        std::exit(1);
    }
    return ms;
}

// AddImages alone, on a model no view shows.
double AddBare(const QStringList& paths, int expected)
{
    ImageListModel model;
    QElapsedTimer timer;
    timer.start();
    model.AddImages(paths);
    const double ms = Fixture::Ms(timer);
    if (model.Count() != expected)
        std::exit(1);
    return ms;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::printf("one add of a selection, median of %d runs (platform %s)\n", Runs,
                qPrintable(QGuiApplication::platformName()));
    std::printf("%8s  %12s  %12s  %14s\n", "files", "button (ms)", "bare (ms)", "button us/file");
    for (const int count : {1000, 10000}) {
        const QStringList files = Files(count);

        std::vector<double> button, bare;
        for (int run = 0; run < Runs; ++run) {
            button.push_back(AddThroughWindow(files));
            bare.push_back(AddBare(files, count));
        }
        const double median = Fixture::Median(button);
        std::printf("%8d  %12.2f  %12.2f  %14.2f\n", count, median, Fixture::Median(bare), median * 1000.0 / count);
    }
    std::printf("goal: under 100 ms for 10,000 files, growing linearly\n");
    return 0;
}
