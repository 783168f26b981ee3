#include "LineLookup.h"

#include "LineCollator.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <exception>
#include <stdexcept>
#include <thread>

namespace {

unsigned threadsFor(std::size_t n, unsigned threads)
{
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    // Below a few thousand lines a thread costs more than it saves.
    const std::size_t perThread = 4096;
    return static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(threads, (n + perThread - 1) / perThread)));
}

// Runs work(t) for t from 0 to threads - 1, each on a thread of its own
// (the last on the calling thread, and any for which no thread could be
// started too), and raises the first error any raised.
template <typename TWork>
void runOnThreads(unsigned threads, TWork work)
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

} // namespace

std::vector<std::uint64_t> TLineLookup::HashLines(const TLineCollator& collator,
                                                   std::span<const std::string_view> lines, unsigned threads)
{
    const std::size_t n = lines.size();
    std::vector<std::uint64_t> hashes(n);
    // Lines that need ICU cost many times more than the others and may
    // bunch up, and a core may be busy with something else: the threads
    // take small blocks of lines as they go.
    const std::size_t block = 1024;
    std::atomic<std::size_t> next{0};
    runOnThreads(threadsFor(n, threads), [&](unsigned) {
        TLineCollator::THasher hasher(collator);
        for (;;) {
            const std::size_t from = next.fetch_add(block, std::memory_order_relaxed);
            if (from >= n)
                break;
            const std::size_t to = std::min(n, from + block);
            for (std::size_t i = from; i < to; ++i)
                hashes[i] = hasher.Hash(lines[i]);
        }
    });
    return hashes;
}

// The slots form 2^k regions, chosen by a hash's top bits, each an open-
// addressing table of its own. Equal lines have equal hashes and so share a
// region; every thread fills its own regions, taking the lines in list order,
// so the first of several lines that are the same line gets the slot, as
// with one table filled by one thread.
TLineLookup::TLineLookup(const TLineList& list, unsigned threads)
    : FList(list)
{
    const auto lines = list.Lines();
    const std::size_t n = lines.size();
    if (n >= emptySlot)
        throw std::length_error("Too many lines to index");
    threads = threadsFor(n, threads);
    const std::vector<std::uint64_t> hashes = HashLines(list.Collator(), lines, threads);

    const unsigned regionBits = threads <= 1 ? 0 : std::bit_width(std::bit_ceil(threads) - 1) + 2;
    const std::size_t regions = std::size_t(1) << regionBits;
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(16 * regions, 2 * n));
    FSlots = std::make_unique_for_overwrite<TSlot[]>(size);
    FRegionShift = regionBits == 0 ? 0 : 64 - regionBits;
    FRegionSize = size / regions;
    std::vector<unsigned> owner(regions); // the thread that fills each region
    for (std::size_t r = 0; r < regions; ++r)
        owner[r] = static_cast<unsigned>(r * threads / regions);
    const auto& collator = list.Collator();
    runOnThreads(threads, [&](unsigned t) {
        for (std::size_t r = 0; r < regions; ++r)
            if (owner[r] == t)
                std::fill_n(FSlots.get() + r * FRegionSize, FRegionSize, TSlot{0, emptySlot});
        const std::size_t mask = FRegionSize - 1;
        constexpr std::size_t ahead = 16; // slots are fetched this many lines early
        for (std::size_t i = 0; i < n; ++i) {
            if (i + ahead < n && owner[RegionOf(hashes[i + ahead])] == t)
                Prefetch(hashes[i + ahead]);
            const std::uint64_t h = hashes[i];
            const std::size_t region = RegionOf(h);
            if (owner[region] != t)
                continue;
            TSlot* const base = FSlots.get() + region * FRegionSize;
            std::size_t slot = h & mask;
            bool known = false;
            const std::uint32_t tag = TagOf(h);
            while (base[slot].Index != emptySlot) {
                if (base[slot].Tag == tag && collator.Same(lines[base[slot].Index], lines[i])) {
                    known = true;
                    break;
                }
                slot = (slot + 1) & mask;
            }
            if (!known)
                base[slot] = TSlot{tag, static_cast<std::uint32_t>(i)};
        }
    });
}

TLineIndex TLineLookup::IndexOf(std::string_view line) const
{
    return IndexOf(line, FList.Collator().LineHash(line));
}

TLineIndex TLineLookup::IndexOf(std::string_view line, std::uint64_t h) const
{
    const auto lines = FList.Lines();
    const TSlot* const base = FSlots.get() + RegionOf(h) * FRegionSize;
    const std::size_t mask = FRegionSize - 1;
    const std::uint32_t tag = TagOf(h);
    for (std::size_t slot = h & mask; base[slot].Index != emptySlot; slot = (slot + 1) & mask) {
        const auto& entry = base[slot];
        if (entry.Tag == tag && FList.Collator().Same(lines[entry.Index], line))
            return static_cast<TLineIndex>(entry.Index);
    }
    return -1;
}

void TLineLookup::Prefetch(std::uint64_t hash) const noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(FSlots.get() + RegionOf(hash) * FRegionSize + (hash & (FRegionSize - 1)));
#else
    (void)hash;
#endif
}
