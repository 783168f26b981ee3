#pragma once

#include "EngineTuning.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

struct TTestSeams;

// The threads a step of a run may use: at most Most at once, the caller's
// included (at least 1). Seams is the run's (null outside the tests): its
// FailThreadStarts makes starting a worker fail.
struct TEngineThreads {
    unsigned Most = 1;
    const TTestSeams* Seams = nullptr;
};

// The threads of a run of this tuning: the processors the process may use
// (UsableProcessors), or tuning.Threads when that is set, at most
// tuning.MaxThreads when that is set.
TEngineThreads EngineThreads(const TEngineTuning& tuning, const TTestSeams* seams = nullptr) noexcept;

// How many parts to share n items out in, at least perPart items each
// (but one part at least), and at most limit (at least 1).
inline unsigned PartsFor(std::size_t n, std::size_t perPart, unsigned limit)
{
    const std::size_t most = std::max(1u, limit);
    perPart = std::max<std::size_t>(1, perPart);
    return static_cast<unsigned>(std::clamp<std::size_t>(n / perPart + (n % perPart != 0), 1, most));
}

// Worker threads kept for the engine's parallel steps, so that a run
// starts no thread of its own once the pool has its workers. Workers are
// started as work asks for them, up to the threads the caller may use less
// its own; when none can be started, the work runs on the calling thread
// alone.
class TThreadPool
{
public:
    TThreadPool() = default;
    ~TThreadPool();
    TThreadPool(const TThreadPool&) = delete;
    TThreadPool& operator=(const TThreadPool&) = delete;

    // Runs part(context, t) for t from 0 to parts - 1, on the calling
    // thread and on as many free workers as help (threads.Most - 1 at
    // most), and waits for all of them. An error raised by one part does not stop the others; the error
    // of the lowest part that raised one is raised again at the end.
    //
    // A caller that has run out of parts and waits for its helpers helps
    // meanwhile with the parts of other calls, as a worker would, but only
    // with those of independent calls: a part of a call made with
    // independent false may wait for another part of the same call, and a
    // waiting caller that took it could be the thread it waits for.
    void Run(const TEngineThreads& threads, unsigned parts, void (*part)(void* context, unsigned t), void* context,
             bool independent = true);

    // The workers started so far.
    unsigned Workers() const;

    // The pool the engine's steps share.
    static TThreadPool& Engine();

private:
    struct TJob;
    void StartWorkers(unsigned wanted, const TTestSeams* seams);
    void Serve();
    // Called with FLock held, which it gives up while the job's parts run.
    void Help(TJob& job, std::unique_lock<std::mutex>& lock);

    mutable std::mutex FLock;
    std::condition_variable FWork; // a job was queued, or the pool stops
    std::condition_variable FIdle; // a helper left its job, or a job was queued
    std::deque<TJob*> FQueue;
    std::vector<std::thread> FThreads;
    bool FStopping = false;
};

namespace ParallelDetail {

template <typename TWork>
void RunParts(const TEngineThreads& threads, unsigned parts, TWork& work, bool independent)
{
    if (parts <= 1) {
        work(0u);
        return;
    }
    TThreadPool::Engine().Run(
        threads, parts, [](void* context, unsigned t) { (*static_cast<TWork*>(context))(t); }, &work, independent);
}

} // namespace ParallelDetail

// Runs work(t) for t from 0 to parts - 1 on up to threads.Most of the
// engine's threads (the calling one among them) and waits for all of them;
// then raises the first error any raised. The parts must not wait for one
// another (see RunWaitingPartsOnThreads).
template <typename TWork>
void RunOnThreads(const TEngineThreads& threads, unsigned parts, TWork work)
{
    ParallelDetail::RunParts(threads, parts, work, true);
}

// RunOnThreads for parts that may wait for one another: a part may wait
// for any part of a lower number, which has then been taken by a thread
// that runs it.
template <typename TWork>
void RunWaitingPartsOnThreads(const TEngineThreads& threads, unsigned parts, TWork work)
{
    ParallelDetail::RunParts(threads, parts, work, false);
}

// Runs work(from, to) over [0, n) in blocks of block items, taken by up to
// threads.Most threads (or up to limit, when that is not 0) as each becomes
// free, and waits for all of them. A thread that cannot be started
// leaves its share to the others. An error raised by work stops only the
// thread that raised it; the first one is raised again once every thread
// has ended.
template <typename TWork>
void RunBlocksOnThreads(const TEngineThreads& threads, std::size_t n, std::size_t block, TWork work, unsigned limit = 0)
{
    block = std::max<std::size_t>(1, block);
    std::atomic<std::size_t> next{0};
    RunOnThreads(threads, PartsFor(n, block, limit ? limit : threads.Most), [&](unsigned) {
        for (;;) {
            const std::size_t from = next.fetch_add(block, std::memory_order_relaxed);
            if (from >= n)
                return;
            work(from, std::min(n, from + block));
        }
    });
}

// The former name of RunBlocksOnThreads, for the callers not moved yet.
template <typename TWork>
void parallelBlocks(const TEngineThreads& threads, std::size_t n, std::size_t block, TWork work, unsigned limit = 0)
{
    RunBlocksOnThreads(threads, n, block, std::move(work), limit);
}
