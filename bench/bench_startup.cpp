// Times the start of the program: from the moment the process is launched to the main
// window's first paint, over several fresh processes. The program launches itself with
// "--child"; the child runs the real start-up and reports the time of the first paint. As the
// floor, it also launches itself with "--floor", which shows a minimal Qt Widgets window (a
// label and a button in a layout); the two are started in turn, in the same run, so that both
// see the same machine. A third child, "--child-eager-icons", starts the window as it was started
// before the style deferred the menu bar's overflow icon: the same steps, the style Qt picks.
//
//   bench_startup [RUNS]     RUNS processes of each (15 by default), medians

#include "Fixture.h"
#include "ui/MainWindow.h"
#include "ui/Startup.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QProcess>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

constexpr int DefaultRuns = 15;

qint64 MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Reports the first paint of the window and ends the process at once.
class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow()) {
            std::printf("%lld %s\n", static_cast<long long>(MonotonicNanoseconds()),
                        qPrintable(QGuiApplication::platformName()));
            std::fflush(stdout);
            _exit(0);
        }
        return false;
    }
};

enum class Mode { Floor, Window, EagerIcons };

int Child(int argc, char* argv[], Mode mode)
{
    QApplication app(argc, argv);
    FirstPaint watcher;
    app.installEventFilter(&watcher);
    if (mode == Mode::EagerIcons) {
        // The start-up's own steps, without its style.
        auto* translator = new QTranslator(&app);
        if (translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(translator);
        auto* window = new MainWindow;
        window->show();
    } else if (mode == Mode::Floor) {
        auto* window = new QWidget;
        auto* layout = new QVBoxLayout(window);
        layout->addWidget(new QLabel(QStringLiteral("Quillory")));
        layout->addWidget(new QPushButton(QStringLiteral("閉じる")));
        window->show();
    } else {
        Startup::Main();
    }
    return app.exec();
}

// Milliseconds from launching the child to its first paint; negative when it failed.
double Launch(const QProcessEnvironment& environment, const char* mode, QString& platform)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    const qint64 launched = MonotonicNanoseconds();
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode)});
    if (!child.waitForFinished(10000) || child.exitCode() != 0) {
        std::fprintf(stderr, "the child did not show its window: %s\n", child.readAllStandardError().constData());
        return -1;
    }
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 2)
        return -1;
    platform = QString::fromLatin1(fields.at(1));
    return double(fields.at(0).toLongLong() - launched) / 1e6;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return Child(argc, argv, Mode::Window);
    if (argc > 1 && qstrcmp(argv[1], "--child-eager-icons") == 0)
        return Child(argc, argv, Mode::EagerIcons);
    if (argc > 1 && qstrcmp(argv[1], "--floor") == 0)
        return Child(argc, argv, Mode::Floor);

    QCoreApplication app(argc, argv);
    const int Runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : DefaultRuns;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")) && !environment.contains(QStringLiteral("DISPLAY")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    std::vector<double> times, eager, floors, ratios, eagerRatios;
    QString platform;
    for (int run = 0; run < Runs; ++run) {
        const double floor = Launch(environment, "--floor", platform);
        const double before = Launch(environment, "--child-eager-icons", platform);
        const double time = Launch(environment, "--child", platform);
        if (floor < 0 || time < 0 || before < 0)
            return 1;
        floors.push_back(floor);
        times.push_back(time);
        eager.push_back(before);
        ratios.push_back(time / floor);
        eagerRatios.push_back(before / floor);
    }
    const auto report = [](const char* what, const std::vector<double>& values) {
        std::printf("  %-28s median %7.1f ms, fastest %7.1f ms, slowest %7.1f ms\n", what, Fixture::Median(values),
                    *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()));
    };
    std::printf("process start to first paint (platform %s), %d runs of each, in turn:\n", qPrintable(platform), Runs);
    report("minimal Qt Widgets window", floors);
    report("main window, icons at once", eager);
    report("main window", times);
    std::printf("  main window with its icons read at once / floor, median of the per-run ratios: %.2f\n",
                Fixture::Median(eagerRatios));
    std::printf("  main window / floor, median of the per-run ratios: %.2f (goal: within 1.20)\n", Fixture::Median(ratios));
    return 0;
}
