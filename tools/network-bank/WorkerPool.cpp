/*
 * Spreads the indices of a loop over persistent threads and the caller. parallelFor publishes the
 * task, its counters and a new generation under the mutex, wakes the workers and then claims
 * indices through runTasks, as they do; the last task to finish releases it. One set of counters
 * serves the pool, so calls to parallelFor must not overlap or nest.
 */
#include "WorkerPool.h"

#include <xmmintrin.h>

namespace networkbank
{
namespace
{
// Denormals flushed to zero, as the plug-in runs its networks.
void flushDenormals() { _mm_setcsr (_mm_getcsr() | 0x8040); }
} // namespace

WorkerPool::WorkerPool (int threads)
{
    flushDenormals();
    for (int i = 1; i < threads; ++i)
        workers.emplace_back ([this] { workerLoop(); });
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }
    wake.notify_all();
    for (auto& w : workers)
        w.join();
}

void WorkerPool::runTasks()
{
    std::unique_lock<std::mutex> lock (mutex);
    while (nextTask < taskCount)
    {
        const int index = nextTask++;
        const auto* task = currentTask;
        lock.unlock();
        (*task) (index);
        lock.lock();
        if (--unfinished == 0)
            done.notify_all();
    }
}

void WorkerPool::workerLoop()
{
    flushDenormals();
    unsigned seen = 0;
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock (mutex);
            wake.wait (lock, [&] { return stopping || generation != seen; });
            if (stopping)
                return;
            // A worker that wakes after the last index is claimed finds nextTask equal to
            // taskCount and waits again, so no loop depends on a given worker.
            seen = generation;
        }
        runTasks();
    }
}

void WorkerPool::parallelFor (int count, const std::function<void (int)>& task)
{
    if (count <= 0)
        return;
    {
        std::lock_guard<std::mutex> lock (mutex);
        currentTask = &task;
        taskCount = count;
        nextTask = 0;
        unfinished = count;
        ++generation;
    }
    wake.notify_all();
    runTasks();

    std::unique_lock<std::mutex> lock (mutex);
    done.wait (lock, [this] { return unfinished == 0; });
    currentTask = nullptr;
}
} // namespace networkbank
