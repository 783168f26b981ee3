#pragma once

#include "CatalogueText.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

// An index over a line list that answers IndexOf without scanning: for every
// line it gives exactly the index that TLineList::IndexOf gives, the first
// line that is the same line under the list's collator. Built once, in
// parallel; valid while the list is unchanged.
class TLineLookup
{
public:
    // threads 0 means one per hardware thread.
    explicit TLineLookup(const TLineList& list, unsigned threads = 0);

    TLineIndex IndexOf(std::string_view line) const;

    // The same, for a line whose hash under the list's collator is known
    // (TLineCollator::LineHash, or HashLines below).
    TLineIndex IndexOf(std::string_view line, std::uint64_t hash) const;

    // Asks the processor to fetch, early, what IndexOf will read first for
    // a line of this hash; changes nothing.
    void Prefetch(std::uint64_t hash) const noexcept;

    // The LineHash of every line, computed on up to threads threads (0: one
    // per hardware thread).
    static std::vector<std::uint64_t> HashLines(const TLineCollator& collator,
                                                std::span<const std::string_view> lines, unsigned threads = 0);

private:
    // Eight bytes, so that twice as many slots stay in the caches: a line
    // index and 32 bits of the line's hash.
    struct TSlot {
        std::uint32_t Tag;
        std::uint32_t Index; // emptySlot: empty
    };
    static constexpr std::uint32_t emptySlot = 0xFFFFFFFFu;
    static std::uint32_t TagOf(std::uint64_t hash) noexcept { return static_cast<std::uint32_t>(hash >> 24); }

    std::size_t RegionOf(std::uint64_t hash) const noexcept { return FRegionShift ? hash >> FRegionShift : 0; }

    const TLineList& FList;
    std::unique_ptr<TSlot[]> FSlots;
    unsigned FRegionShift = 0; // 64 minus the bits that choose a region; 0 for one region
    std::size_t FRegionSize = 0;
};
