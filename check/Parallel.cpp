#include "Parallel.h"

#include "FirstFailure.h"
#include "Processors.h"
#include "TestSeams.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

TEngineThreads EngineThreads(const TEngineTuning& tuning, const TTestSeams* seams) noexcept
{
    unsigned threads = tuning.Threads ? tuning.Threads : UsableProcessors();
    if (const unsigned most = tuning.MaxThreads)
        threads = std::min(threads, most);
    return {std::max(1u, threads), seams};
}

bool BelowOneThreadSize(const std::vector<const std::string*>& names, const TEngineTuning& tuning)
{
    const std::uintmax_t limit = tuning.OneThreadBelowBytes;
    std::uintmax_t total = 0;
    auto add = [&](const std::string* name) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(*name, error))
            return false;
        const std::uintmax_t size = std::filesystem::file_size(*name, error);
        if (error || size >= limit - total)
            return false;
        total += size;
        return true;
    };
    return limit > 0 && std::all_of(names.begin(), names.end(), add);
}

// One call of Run: its parts are claimed one at a time by the caller and by
// the helpers that join it. It stays queued until as many helpers as it
// wants have joined, or until its caller has run out of parts and takes it
// back; the caller then waits for the helpers still in it.
struct TThreadPool::TJob {
    void (*Part)(void*, unsigned);
    void* Context;
    unsigned Parts;
    bool Independent;    // no part waits for another
    unsigned Wanted;     // helpers
    unsigned Joined = 0; // helpers that took it from the queue
    unsigned Active = 0; // helpers in it now
    std::atomic<unsigned> Next{0};
    TFirstFailure Failure;

    TJob(void (*part)(void*, unsigned), void* context, unsigned parts, bool independent)
        : Part(part), Context(context), Parts(parts), Independent(independent), Wanted(0), Failure(parts)
    {
    }

    void Work() noexcept
    {
        for (;;) {
            const unsigned t = Next.fetch_add(1, std::memory_order_relaxed);
            if (t >= Parts)
                return;
            try {
                Part(Context, t);
            } catch (...) {
                Failure.Keep(t);
            }
        }
    }
};

TThreadPool::~TThreadPool()
{
    {
        const std::lock_guard<std::mutex> guard(FLock);
        FStopping = true;
    }
    FWork.notify_all();
    for (auto& thread : FThreads)
        thread.join();
}

TThreadPool& TThreadPool::Engine()
{
    static TThreadPool pool;
    return pool;
}

unsigned TThreadPool::Workers() const
{
    const std::lock_guard<std::mutex> guard(FLock);
    return static_cast<unsigned>(FThreads.size());
}

// Called with FLock held.
void TThreadPool::StartWorkers(unsigned wanted, const TTestSeams* seams)
{
    try {
        FThreads.reserve(wanted);
        while (FThreads.size() < wanted) {
            if (seams && seams->FailThreadStarts)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            // A worker starts on a processor of its own, not on the one of
            // the thread that starts it and goes on to work too.
            FThreads.emplace_back([this, creator = CurrentProcessor(), nth = static_cast<unsigned>(FThreads.size())] {
                StartAwayFrom(creator, nth);
                Serve();
            });
        }
    } catch (...) {
        // No more threads to be had: the pool works with those it has.
    }
}

void TThreadPool::Help(TJob& job, std::unique_lock<std::mutex>& lock)
{
    ++job.Active;
    if (++job.Joined == job.Wanted)
        FQueue.erase(std::find(FQueue.begin(), FQueue.end(), &job));
    lock.unlock();
    job.Work();
    lock.lock();
    if (--job.Active == 0)
        FIdle.notify_all();
}

void TThreadPool::HelpOrWait(std::unique_lock<std::mutex>& lock)
{
    const auto other = std::find_if(FQueue.begin(), FQueue.end(),
                                    [](const TJob* queued) { return queued->Independent; });
    if (other != FQueue.end())
        Help(**other, lock);
    else
        FIdle.wait(lock);
}

void TThreadPool::HelpUntil(const std::function<bool()>& done)
{
    std::unique_lock<std::mutex> lock(FLock);
    while (!done())
        HelpOrWait(lock);
}

void TThreadPool::Wake()
{
    const std::lock_guard<std::mutex> guard(FLock);
    FIdle.notify_all();
}

void TThreadPool::Serve()
{
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
        FWork.wait(lock, [this] { return FStopping || !FQueue.empty(); });
        if (FStopping)
            return;
        Help(*FQueue.front(), lock);
    }
}

void TThreadPool::Run(const TEngineThreads& threads, unsigned parts, void (*part)(void*, unsigned), void* context,
                      bool independent)
{
    if (parts <= 1) {
        if (parts == 1)
            part(context, 0);
        return;
    }
    TJob job(part, context, parts, independent);
    {
        const std::lock_guard<std::mutex> guard(FLock);
        const unsigned most = std::min(parts, std::max(1u, threads.Most)) - 1;
        const bool failStarts = threads.Seams && threads.Seams->FailThreadStarts;
        if (FThreads.size() < most)
            StartWorkers(most, threads.Seams);
        // Where starting a thread fails (the test seam), the workers the
        // pool already has are left out too: the caller works alone, as on
        // a system that never gave the pool a thread.
        job.Wanted = failStarts ? 0 : std::min<unsigned>(most, static_cast<unsigned>(FThreads.size()));
        if (job.Wanted > 0)
            FQueue.push_back(&job);
    }
    if (job.Wanted == 1)
        FWork.notify_one();
    else if (job.Wanted > 1)
        FWork.notify_all();
    if (job.Wanted > 0 && job.Independent)
        FIdle.notify_all(); // callers waiting for their helpers may help
    job.Work();
    if (job.Wanted > 0) {
        std::unique_lock<std::mutex> lock(FLock);
        if (job.Joined < job.Wanted)
            FQueue.erase(std::find(FQueue.begin(), FQueue.end(), &job));
        // The helpers still in the job may be waiting for helpers of their
        // own: those of the independent jobs in the queue are helped here
        // meanwhile, instead of leaving this thread idle.
        while (job.Active != 0)
            HelpOrWait(lock);
    }
    job.Failure.Rethrow();
}
