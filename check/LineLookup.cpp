#include "LineLookup.h"

#include "LineCollator.h"
#include "Parallel.h"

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
    RunOnThreads(threadsFor(n, threads), [&](unsigned) {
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
// region; each region is filled by one thread taking its lines in list
// order, so the first of several lines that are the same line gets the slot,
// as with one table filled by one thread.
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
    // The lines of each region in list order (a counting sort by region:
    // each thread counts and places the lines of one stretch of the list),
    // then the regions are filled by whichever thread is free.
    const std::size_t stretch = (n + threads - 1) / threads;
    auto stretchOf = [&](unsigned c) { return std::pair(std::min(n, c * stretch), std::min(n, (c + 1) * stretch)); };
    std::vector<std::size_t> place(std::size_t(threads) * regions, 0); // [stretch * regions + region]
    RunOnThreads(threads, [&](unsigned c) {
        std::size_t* const counts = place.data() + std::size_t(c) * regions;
        const auto [from, to] = stretchOf(c);
        for (std::size_t i = from; i < to; ++i)
            ++counts[RegionOf(hashes[i])];
    });
    std::vector<std::size_t> regionStart(regions + 1);
    std::size_t at = 0;
    for (std::size_t r = 0; r < regions; ++r) {
        regionStart[r] = at;
        for (unsigned c = 0; c < threads; ++c) {
            const std::size_t count = place[std::size_t(c) * regions + r];
            place[std::size_t(c) * regions + r] = at;
            at += count;
        }
    }
    regionStart[regions] = at;
    std::vector<std::uint32_t> order(n);
    RunOnThreads(threads, [&](unsigned c) {
        std::size_t* const next = place.data() + std::size_t(c) * regions;
        const auto [from, to] = stretchOf(c);
        for (std::size_t i = from; i < to; ++i)
            order[next[RegionOf(hashes[i])]++] = static_cast<std::uint32_t>(i);
    });

    const auto& collator = list.Collator();
    std::atomic<std::size_t> nextRegion{0};
    RunOnThreads(threads, [&](unsigned) {
        const std::size_t mask = FRegionSize - 1;
        constexpr std::size_t ahead = 16; // slots are fetched this many lines early
        for (;;) {
            const std::size_t r = nextRegion.fetch_add(1, std::memory_order_relaxed);
            if (r >= regions)
                break;
            TSlot* const base = FSlots.get() + r * FRegionSize;
            std::fill_n(base, FRegionSize, TSlot{0, emptySlot});
            const std::size_t end = regionStart[r + 1];
            for (std::size_t k = regionStart[r]; k < end; ++k) {
                if (k + ahead < end)
                    Prefetch(hashes[order[k + ahead]]);
                const std::uint32_t i = order[k];
                const std::uint64_t h = hashes[i];
                const std::uint32_t tag = TagOf(h);
                std::size_t slot = h & mask;
                bool known = false;
                while (base[slot].Index != emptySlot) {
                    if (base[slot].Tag == tag && collator.Same(lines[base[slot].Index], lines[i])) {
                        known = true;
                        break;
                    }
                    slot = (slot + 1) & mask;
                }
                if (!known)
                    base[slot] = TSlot{tag, i};
            }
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
