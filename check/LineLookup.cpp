#include "LineLookup.h"

#include "LineCollator.h"

#include <algorithm>
#include <bit>
#include <exception>
#include <thread>

std::vector<std::uint64_t> TLineLookup::HashLines(const TLineCollator& collator,
                                                   std::span<const std::string_view> lines, unsigned threads)
{
    const std::size_t n = lines.size();
    std::vector<std::uint64_t> hashes(n);

    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t perThread = 4096;
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, (n + perThread - 1) / perThread));

    auto hashRange = [&](std::size_t from, std::size_t to) {
        TLineCollator::THasher hasher(collator);
        for (std::size_t i = from; i < to; ++i)
            hashes[i] = hasher.Hash(lines[i]);
    };
    if (threads <= 1) {
        hashRange(0, n);
        return hashes;
    }
    std::vector<std::thread> workers;
    std::vector<std::exception_ptr> errors(threads);
    const std::size_t chunk = (n + threads - 1) / threads;
    for (unsigned t = 0; t < threads; ++t) {
        const std::size_t from = std::min(n, t * chunk);
        const std::size_t to = std::min(n, from + chunk);
        workers.emplace_back([&, t, from, to] {
            try {
                hashRange(from, to);
            } catch (...) {
                errors[t] = std::current_exception();
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    for (auto& error : errors)
        if (error)
            std::rethrow_exception(error);
    return hashes;
}

TLineLookup::TLineLookup(const TLineList& list, unsigned threads)
    : FList(list)
{
    const auto lines = list.Lines();
    const std::size_t n = lines.size();
    const std::vector<std::uint64_t> hashes = HashLines(list.Collator(), lines, threads);

    // Open addressing, filled in list order; of lines that are the same
    // line only the first gets a slot.
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(16, 2 * n));
    FSlots.assign(size, TSlot{0, -1});
    FMask = size - 1;
    const auto& collator = list.Collator();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t h = hashes[i];
        std::size_t slot = h & FMask;
        bool known = false;
        while (FSlots[slot].Index >= 0) {
            if (FSlots[slot].Hash == h
                && collator.Same(lines[static_cast<std::size_t>(FSlots[slot].Index)], lines[i])) {
                known = true;
                break;
            }
            slot = (slot + 1) & FMask;
        }
        if (!known)
            FSlots[slot] = TSlot{h, static_cast<TLineIndex>(i)};
    }
}

TLineIndex TLineLookup::IndexOf(std::string_view line) const
{
    return IndexOf(line, FList.Collator().LineHash(line));
}

TLineIndex TLineLookup::IndexOf(std::string_view line, std::uint64_t h) const
{
    const auto lines = FList.Lines();
    for (std::size_t slot = h & FMask; FSlots[slot].Index >= 0; slot = (slot + 1) & FMask) {
        const auto& entry = FSlots[slot];
        if (entry.Hash == h && FList.Collator().Same(lines[static_cast<std::size_t>(entry.Index)], line))
            return entry.Index;
    }
    return -1;
}
