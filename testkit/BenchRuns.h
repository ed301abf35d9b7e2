#pragma once
// What the picture benchmarks share: work spread over a number of threads, and vipsthumbnail
// (Debian libvips-tools) run beside the program's own work as its anchor.

#include <QString>
#include <QStringList>

#include <functional>

namespace BenchRuns {

// Runs work(i) for i in [0, count) on threads threads, each taking the next index.
void OnThreads(int threads, int count, const std::function<void(int)>& work);

// vipsthumbnail (program) on threads processes at once, each on every threads-th photo and on
// one thread of its own, fitting them into size ("300x200", or a long side "1600") as JPEGs of
// quality into folder (made when missing). The wall time in ms; -1 when any process failed.
double Vipsthumbnail(const QString& program, const QStringList& photos, const QString& size, int quality,
                     int threads, const QString& folder);

}  // namespace BenchRuns
