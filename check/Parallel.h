#pragma once

#include "EngineTuning.h"
#include "HugePages.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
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

// True when the named catalogues are regular files smaller, all together,
// than the tuning's one-thread size (OneThreadBelowBytes; 0: never): a run
// of them is not worth another thread. Only a guess of the work ahead:
// whatever the files turn out to hold, they are read as always.
bool BelowOneThreadSize(const std::vector<const std::string*>& names, const TEngineTuning& tuning);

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

    // Waits until done() holds, helping meanwhile with the parts of the
    // independent calls in the queue, as a caller waiting for its helpers
    // does: a part that waits for another part's result lends its thread to
    // the work that part hands out. done is asked under the pool's lock;
    // whoever makes it hold calls Wake() then.
    void HelpUntil(const std::function<bool()>& done);
    void Wake();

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
    // Helps with an independent job of the queue, or, when there is none,
    // waits for a change (a job queued, a helper leaving, a Wake).
    void HelpOrWait(std::unique_lock<std::mutex>& lock);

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

// The items i of [0, n) for which keep(i) holds, in order, chosen in blocks
// of about block items on the engine's threads (up to threads, when that is
// not 0): each block marks its items in a bitmap of its own words and counts
// them, then writes their indices straight into their place. keep is asked
// once for each item; nothing is gathered on one thread.
template <typename TIndex, typename TKeep>
THugeArray<TIndex> SelectOnThreads(const TEngineThreads& engine, std::size_t n, std::size_t block, TKeep keep,
                                   unsigned threads = 0)
{
    constexpr std::size_t wordBits = 64;
    block = (std::max<std::size_t>(1, block) + wordBits - 1) / wordBits * wordBits;
    const std::size_t blocks = (n + block - 1) / block;
    std::vector<std::uint64_t> marks((n + wordBits - 1) / wordBits);
    std::vector<std::size_t> start(blocks + 1, 0);
    RunBlocksOnThreads(
        engine, n, block,
        [&](std::size_t from, std::size_t to) {
            std::size_t count = 0;
            for (std::size_t i = from; i < to; ++i)
                if (keep(i)) {
                    marks[i / wordBits] |= std::uint64_t(1) << (i % wordBits);
                    ++count;
                }
            start[from / block + 1] = count;
        },
        threads);
    for (std::size_t b = 0; b < blocks; ++b)
        start[b + 1] += start[b];
    auto kept = UnwrittenArray<TIndex>(start[blocks]);
    RunBlocksOnThreads(
        engine, n, block,
        [&](std::size_t from, std::size_t to) {
            TIndex* out = kept.data() + start[from / block];
            for (std::size_t w = from / wordBits; w < (to + wordBits - 1) / wordBits; ++w)
                for (std::uint64_t bits = marks[w]; bits != 0; bits &= bits - 1)
                    *out++ = static_cast<TIndex>(w * wordBits + static_cast<std::size_t>(std::countr_zero(bits)));
        },
        threads);
    return kept;
}
