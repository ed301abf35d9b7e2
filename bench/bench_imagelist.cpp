// Times one "追加" of a selection of many files: the open dialog's answer (scripted) split and
// added to the list box and the image entries, the last line selected and previewed. Prints
// the median of several runs for 1,000 and 10,000 files, and the bare list operation alone.

#include "Fixture.h"
#include "images/ImageListOps.h"
#include "platform/ScriptedDialogBackend.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QListWidget>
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
    ScriptedDialogBackend dialogs;
    frmMain window;
    window.show();
    window.FCMB->setCurrentIndex(4);
    QApplication::processEvents();
    dialogs.QueueOpenFile(files);
    QElapsedTimer timer;
    timer.start();
    window.SBTN[7]->click();
    QApplication::processEvents();  // the list box lays its lines out
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (window.ImageList.Count() != files.size()) {
        std::fprintf(stderr, "expected %lld entries, got %d\n", qlonglong(files.size()), window.ImageList.Count());
        std::exit(1);
    }
    return ms;
}

// AddImages alone, on a list box that is not shown.
double AddBare(const QString& selection, int expected)
{
    QListWidget list;
    ImageList images;
    QElapsedTimer timer;
    timer.start();
    ImageListOps::AddImages(list, images, selection);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (images.Count() != expected)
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
        QStringList parts{QStringLiteral("/home/user/pictures/holiday")};
        for (const QString& file : files)
            parts.append(file.mid(parts.at(0).size() + 1));
        const QString selection = parts.join(QChar(u'\0'));

        std::vector<double> button, bare;
        for (int run = 0; run < Runs; ++run) {
            button.push_back(AddThroughWindow(files));
            bare.push_back(AddBare(selection, count));
        }
        const double median = Fixture::Median(button);
        std::printf("%8d  %12.2f  %12.2f  %14.2f\n", count, median, Fixture::Median(bare), median * 1000.0 / count);
    }
    std::printf("goal: under 100 ms for 10,000 files, growing linearly\n");
    return 0;
}
