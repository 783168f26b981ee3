// The mapping of catalogue files on POSIX systems, with its guard against
// another process cutting a mapped file short.

#include "MappedFile.h"

#include <atomic>
#include <csignal>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Mappings that another process can cut short. Touching a page beyond the
// file's new end raises SIGBUS; the handler maps zeros over the rest of the
// range, from the faulting page to its end, in one mapping, and notes the
// damage, so the access goes on and the loss is seen. A range thus holds
// two mappings at most however many pages fault (one per faulting page
// would split it until the kernel refuses the next). A fault outside these
// ranges goes to whatever handled SIGBUS before.
struct TGuardedRange {
    std::atomic<std::uintptr_t> Begin{0};
    std::atomic<std::uintptr_t> End{0}; // rounded up to a page
    std::atomic<bool> Damaged{false};
    std::atomic<bool> Taken{false};  // the slot belongs to a mapping
    std::atomic<bool> Active{false}; // and the handler may look at it
};

constexpr int guardedRanges = 64;
TGuardedRange guarded[guardedRanges];
std::uintptr_t pageSize = 4096;
struct sigaction previousBusHandler {};
std::atomic<bool> guardInstalled{false};

void onBusError(int signal, siginfo_t* info, void* context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (auto& range : guarded) {
        if (!range.Active.load(std::memory_order_acquire))
            continue;
        const std::uintptr_t end = range.End.load(std::memory_order_relaxed);
        if (address < range.Begin.load(std::memory_order_relaxed) || address >= end)
            continue;
        const std::uintptr_t page = address & ~(pageSize - 1);
        if (::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0)
            != MAP_FAILED) {
            range.Damaged.store(true, std::memory_order_relaxed);
            return;
        }
        break;
    }
    if (previousBusHandler.sa_flags & SA_SIGINFO) {
        previousBusHandler.sa_sigaction(signal, info, context);
        return;
    }
    if (previousBusHandler.sa_handler != SIG_DFL && previousBusHandler.sa_handler != SIG_IGN) {
        previousBusHandler.sa_handler(signal);
        return;
    }
    // Nobody else wants it: the fault repeats and ends the process.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(SIGBUS, &fallback, nullptr);
}

TGuardedRange* guard(const void* begin, std::size_t size)
{
    if (!guardInstalled.load(std::memory_order_acquire))
        return nullptr;
    const auto from = reinterpret_cast<std::uintptr_t>(begin);
    for (auto& range : guarded) {
        bool free = false;
        if (!range.Taken.compare_exchange_strong(free, true, std::memory_order_acq_rel))
            continue;
        range.Begin.store(from, std::memory_order_relaxed);
        range.End.store((from + size + pageSize - 1) & ~(pageSize - 1), std::memory_order_relaxed);
        range.Damaged.store(false, std::memory_order_relaxed);
        range.Active.store(true, std::memory_order_release);
        return &range;
    }
    return nullptr; // too many at once: the caller reads instead
}

void unguard(TGuardedRange* range, void* base, std::size_t size)
{
    range->Active.store(false, std::memory_order_release);
    ::munmap(base, size);
    range->Taken.store(false, std::memory_order_release);
}

class TMappedBytes : public TFileBytes
{
public:
    TMappedBytes(int handle, const TFileStamp& stamp, void* base, std::size_t size, TGuardedRange* range)
        : TFileBytes(handle, stamp), FBase(base), FSize(size), FRange(range)
    {
    }
    ~TMappedBytes() override { unguard(FRange, FBase, FSize); }
    std::string_view Bytes() const noexcept override { return {static_cast<const char*>(FBase), FSize}; }

protected:
    bool Damaged() const noexcept override { return FRange->Damaged.load(std::memory_order_relaxed); }

private:
    void* FBase;
    std::size_t FSize;
    TGuardedRange* FRange;
};

} // namespace

bool MappedFilesGuarded() noexcept
{
    return guardInstalled.load(std::memory_order_acquire);
}

std::unique_ptr<TFileBytes> MapGuardedFile(int fd, int copy, const TFileStamp& stamp, std::size_t size)
{
    void* base = MappedFilesGuarded() ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    TGuardedRange* range = base != MAP_FAILED ? guard(base, size) : nullptr;
    if (!range) {
        if (base != MAP_FAILED)
            ::munmap(base, size);
        ::close(copy);
        return nullptr;
    }
    try {
        return std::make_unique<TMappedBytes>(copy, stamp, base, size, range);
    } catch (...) {
        ::close(copy);
        unguard(range, base, size);
        throw;
    }
}

bool GuardMappedFiles() noexcept
{
    static const bool installed = [] {
        const long size = ::sysconf(_SC_PAGESIZE);
        if (size > 0)
            pageSize = static_cast<std::uintptr_t>(size);
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        const bool ok = ::sigaction(SIGBUS, &action, &previousBusHandler) == 0;
        guardInstalled.store(ok, std::memory_order_release);
        return ok;
    }();
    return installed;
}
