#pragma once

#include "EngineTuning.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

// How many threads the engine's work may use at once, the caller's
// included: at least 1, at most EngineTuning().MaxThreads when that is set.
unsigned EngineThreads() noexcept;

// How many parts to share n items out in, at least perPart items each
// (but one part at least), and at most limit, or EngineThreads() when limit
// is 0.
inline unsigned PartsFor(std::size_t n, std::size_t perPart, unsigned limit = 0)
{
    const std::size_t most = limit ? limit : EngineThreads();
    perPart = std::max<std::size_t>(1, perPart);
    return static_cast<unsigned>(std::clamp<std::size_t>(n / perPart + (n % perPart != 0), 1, most));
}

// Runs work(t) for t from 0 to threads - 1, each on a thread of its own: the
// last on the calling thread, and also any for which no thread could be
// started. Waits for all of them, then raises the first error any raised.
template <typename TWork>
void RunOnThreads(unsigned threads, TWork work)
{
    if (threads <= 1) {
        work(0u);
        return;
    }
    std::vector<std::exception_ptr> errors(threads);
    auto guarded = [&](unsigned t) {
        try {
            work(t);
        } catch (...) {
            errors[t] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    unsigned started = 0;
    try {
        workers.reserve(threads - 1);
        for (; started + 1 < threads; ++started) {
            if (EngineTuning().FailThreadStarts)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            workers.emplace_back(guarded, started);
        }
    } catch (...) {
        // No more threads to be had: the rest runs here.
    }
    for (unsigned t = started; t < threads; ++t)
        guarded(t);
    for (auto& worker : workers)
        worker.join();
    for (auto& error : errors)
        if (error)
            std::rethrow_exception(error);
}

// Runs work(from, to) over [0, n) in blocks of block items, taken by up to
// EngineThreads() threads as each becomes free, and waits for all of them.
// A thread that cannot be started leaves its share to the others. An error
// raised by work stops only the thread that raised it; the first one is
// raised again once every thread has ended.
template <typename TWork>
void parallelBlocks(std::size_t n, std::size_t block, TWork work)
{
    block = std::max<std::size_t>(1, block);
    std::atomic<std::size_t> next{0};
    RunOnThreads(PartsFor(n, block), [&](unsigned) {
        for (;;) {
            const std::size_t from = next.fetch_add(block, std::memory_order_relaxed);
            if (from >= n)
                return;
            work(from, std::min(n, from + block));
        }
    });
}
