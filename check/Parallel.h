#pragma once

#include <exception>
#include <thread>
#include <vector>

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
        for (; started + 1 < threads; ++started)
            workers.emplace_back(guarded, started);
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
