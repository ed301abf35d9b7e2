// Times the start of the program: from the moment the process is launched to the main
// window's first paint, over several fresh processes. The program launches itself with
// "--child"; the child runs the real start-up and reports the time of the first paint.

#include "Fixture.h"
#include "ui/Startup.h"

#include <QApplication>
#include <QEvent>
#include <QProcess>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Runs = 15;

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

int Child(int argc, char* argv[])
{
    QApplication app(argc, argv);
    FirstPaint watcher;
    app.installEventFilter(&watcher);
    Startup::Main();
    return app.exec();
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return Child(argc, argv);

    QCoreApplication app(argc, argv);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")) && !environment.contains(QStringLiteral("DISPLAY")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    std::vector<double> times;
    QString platform;
    for (int run = 0; run < Runs; ++run) {
        QProcess child;
        child.setProcessEnvironment(environment);
        const qint64 launched = MonotonicNanoseconds();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        if (!child.waitForFinished(10000) || child.exitCode() != 0) {
            std::fprintf(stderr, "the child did not show its window: %s\n", child.readAllStandardError().constData());
            return 1;
        }
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        if (fields.size() != 2)
            return 1;
        platform = QString::fromLatin1(fields.at(1));
        times.push_back(double(fields.at(0).toLongLong() - launched) / 1e6);
    }
    std::printf("process start to first paint of the main window (platform %s), %d runs:\n",
                qPrintable(platform), Runs);
    std::printf("  median %.1f ms, fastest %.1f ms, slowest %.1f ms (goal: under 300 ms)\n", Fixture::Median(times),
                *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()));
    return 0;
}
