/*
 * Spreads benchmark work in two ways: OnThreads shares indices among threads of this process,
 * Vipsthumbnail shares photos among child processes and times them. Both block until the work has
 * ended.
 */
#include "BenchRuns.h"

#include "Fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <vector>

namespace BenchRuns {

void OnThreads(int threads, int count, const std::function<void(int)>& work)
{
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    // The shared counter hands each index to exactly one thread, so slow items do not hold up a
    // fixed share. Each thread stops at its first index past the end.
    std::atomic<int> next{0};
    for (int t = 0; t < threads; ++t) {
        pool.start([&] {
            for (int i = next++; i < count; i = next++)
                work(i);
        });
    }
    // The tasks hold references to next, count and work, so this wait must come before they go out
    // of scope.
    pool.waitForDone();
}

double Vipsthumbnail(const QString& program, const QStringList& photos, const QString& size, int quality,
                     int threads, const QString& folder)
{
    QDir().mkpath(folder);
    QElapsedTimer timer;
    timer.start();
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int t = 0; t < threads; ++t) {
        QStringList arguments{QStringLiteral("-s"), size, QStringLiteral("-o"),
                              folder + QStringLiteral("/%s.jpg[Q=%1,strip]").arg(quality)};
        // With 4 processes, process 1 takes photos 1, 5, 9 and so on.
        for (qsizetype i = t; i < photos.size(); i += threads)
            arguments << photos.at(i);
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VIPS_CONCURRENCY"), QStringLiteral("1"));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(program, arguments);
        processes.push_back(std::move(process));
    }
    bool ok = true;
    for (const auto& process : processes) {
        // Waits without a time limit. The wait stands apart from the check below, so the remaining
        // processes are waited for even after one has failed.
        process->waitForFinished(-1);
        ok = ok && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    }
    const double ms = Fixture::Ms(timer);
    return ok ? ms : -1;
}

}  // namespace BenchRuns
