#include "Parallel.h"

unsigned EngineThreads() noexcept
{
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    if (const unsigned most = EngineTuning().MaxThreads)
        threads = std::min(threads, most);
    return threads;
}
