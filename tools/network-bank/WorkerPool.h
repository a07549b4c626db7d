#pragma once

// A fixed set of worker threads that run the tasks of one parallel loop and wait for
// the next. Which thread runs which task never changes a result: each task writes only
// its own outputs.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace networkbank
{
class WorkerPool
{
public:
    explicit WorkerPool (int threads);
    ~WorkerPool();

    WorkerPool (const WorkerPool&) = delete;
    WorkerPool& operator= (const WorkerPool&) = delete;

    // Runs task (0) .. task (count - 1), spread over the workers and the calling thread,
    // and returns when all have finished.
    void parallelFor (int count, const std::function<void (int)>& task);

    int size() const noexcept { return static_cast<int> (workers.size()) + 1; }

private:
    void workerLoop();
    void runTasks();

    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable wake, done;
    const std::function<void (int)>* currentTask = nullptr;
    int taskCount = 0, nextTask = 0, unfinished = 0;
    unsigned generation = 0;
    bool stopping = false;
};
} // namespace networkbank
