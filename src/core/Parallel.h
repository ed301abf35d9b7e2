#pragma once
// Work spread over several threads of its own: for the parts of a Create and of reading that do
// the same thing for many files or pages, and take their items one after another from a shared
// counter.

#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

namespace Parallel {

// Runs work on up to threads threads at once (no more than there are items), the calling thread
// among them, and returns when all have returned.
template <typename Work>
void RunOnThreads(qsizetype threads, qsizetype items, const Work& work)
{
    std::vector<std::thread> workers;
    for (qsizetype t = 1; t < std::min(threads, items); ++t)
        workers.emplace_back(std::cref(work));
    work();
    for (std::thread& worker : workers)
        worker.join();
}

}  // namespace Parallel
