#pragma once

#include "CatalogueText.h"
#include "Parallel.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The leading primaries of the lines a TLineLookup will be asked for, as it
// gathers them itself: Told when the collator's tables tell every line's and
// they are few enough to search quickly, each of them once in Values then,
// in order. HashLines gathers them while each line is at hand.
struct TAskedPrefixes {
    bool Told = false;
    std::vector<std::uint64_t> Values;
};

// The LineHash of every line, computed on up to threads threads (0: as many
// as a run of the tuning may use), a thread for every tuning.LinesPerThread
// lines; and, when prefixes is given, the lines' leading primaries into it.
THugeArray<std::uint64_t> HashLines(const TLineCollator& collator, std::span<const std::string_view> lines,
                                    unsigned threads = 0, const TEngineTuning& tuning = {},
                                    const TTestSeams* seams = nullptr, TAskedPrefixes* prefixes = nullptr);

// How a TLineLookup is built.
struct TLineLookupOptions {
    // The lines it will be asked for (empty: any line), and, when given,
    // their hashes (HashLines under the list's collator: AskedHashes[i] is
    // the hash of Asked[i]). A line of the list that the collator's leading
    // primaries tell apart from every line asked for is left out and never
    // hashed; one that is byte for byte a line asked for takes that line's
    // hash. Neither need outlive the constructor.
    std::span<const std::string_view> Asked = {};
    std::span<const std::uint64_t> AskedHashes = {};
    // The leading primaries of the lines asked for, when HashLines gathered
    // them under the list's collator; null: the lookup reads them itself.
    const TAskedPrefixes* AskedPrefixes = nullptr;
    // Built in up to this many parts, on as many threads as the tuning lets
    // a run use (0: one part per such thread); more than one part gives the
    // index regions.
    unsigned Threads = 0;
    // The sizes its work is shared out by, and the run's seams (null
    // outside the tests): IndexHashMask, BeforeLookUp and FailThreadStarts.
    // The seams must outlive the lookup.
    TEngineTuning Tuning = {};
    const TTestSeams* Seams = nullptr;
};

// An index over a line list that answers what TLineList::IndexOf answers
// without scanning: for every line exactly the first line that is the same
// line under the list's collator. Built once, in parallel; valid while the
// list is unchanged.
//
// Its cost is bounded whatever the line hashes are: a line probes a few
// slots of its region at most and compares itself with the lines of fewer
// still; lines that find no room there go to a spill list ordered by sort
// key, searched by halving.
class TLineLookup
{
public:
    explicit TLineLookup(const TLineList& list, const TLineLookupOptions& options = {});
    ~TLineLookup();
    TLineLookup(const TLineLookup&) = delete;
    TLineLookup& operator=(const TLineLookup&) = delete;

    // What TLineList::IndexOf gives for each line, into first (of the same
    // size). The
    // lines' hashes are hashes[i] (HashLines), or made here when hashes is
    // empty. Hashes the lines, asks for their slots early and looks them up,
    // a few at a time. A line that the index was not built for (it left out
    // lines that might be the same) is answered by an index of every line,
    // made when first needed.
    // When an error is raised for a line, every line before it has its
    // answer, and first keeps what it held for that line and the lines after
    // it.
    void FirstMatches(std::span<const std::string_view> lines, std::span<const std::uint64_t> hashes,
                      std::span<TLineIndex> first) const;

    // How many lines found no room in their region (for the tests and the
    // benchmarks).
    std::size_t SpillCount() const noexcept { return FSpill.size(); }

    // How many lines of the list the index holds (all but those left out).
    std::size_t IndexedCount() const noexcept { return FIndexed; }

private:
    // Eight bytes, so that twice as many slots stay in the caches: a line
    // index and 32 bits of the line's hash.
    struct TSlot {
        std::uint32_t Tag;
        std::uint32_t Index; // emptySlot: empty
    };
    static constexpr std::uint32_t emptySlot = 0xFFFFFFFFu;
    // A line looks at no more slots than this, from its hash's own slot on.
    static constexpr std::size_t probeLimit = 32;
    // ...and compares itself with the lines of this many slots of its tag
    // at most: lines whose hashes are all alike cost few comparisons each.
    static constexpr unsigned compareLimit = 4;
    static std::uint32_t TagOf(std::uint64_t hash) noexcept { return static_cast<std::uint32_t>(hash >> 24); }

    // Where a region's slots are: Mask + 1 of them from Base; a line may look
    // at Probes of them, probeLimit or fewer in a small region.
    struct TRegion {
        std::size_t Base;
        std::size_t Mask;
        std::size_t Probes;
    };

    // A line that found no room: its sort key lies in FSpillKeys.
    struct TSpilled {
        std::size_t KeyAt;
        std::size_t KeyLength;
        std::uint32_t Index;
    };

    std::size_t RegionOf(std::uint64_t hash) const noexcept { return FRegionShift ? hash >> FRegionShift : 0; }
    // The slot of the region (its slots from base) that decides for a line
    // of hash h (masked): the first empty one it meets, or the one whose
    // line is the same line (same(index)); null when neither lies within
    // the limits, and the line belongs in the spill. The fill and the search
    // both decide by it.
    template <typename TSlotOf, typename TSame>
    static TSlotOf* Decide(TSlotOf* base, const TRegion& region, std::uint64_t h, TSame same);
    void Prefetch(std::uint64_t hash) const noexcept;
    static void PrefetchAt(const void* at) noexcept;
    // FirstMatches, taking line i's hash from hashOf(i).
    template <typename THashOf>
    void MatchInBatches(std::span<const std::string_view> lines, std::span<TLineIndex> first, THashOf hashOf) const;
    // The answer for a line this index Covers; hash is already masked, key
    // is scratch for the spill's search.
    TLineIndex Find(std::string_view line, std::uint64_t hash, std::string& key) const;
    // Leaves out the lines of the list that no line asked for can be the
    // same as; false when the leading primaries cannot tell (every line is
    // kept then). Both steps run in blocks of about block lines.
    bool Prepare(std::span<const std::string_view> asked, const TAskedPrefixes* known, std::size_t block,
                 THugeArray<std::uint32_t>& members);
    // The distinct leading primaries of the lines asked for into
    // FAskedPrefixes, taken from known when given; false when a line has
    // none the table can tell, or they are too many to search quickly.
    bool GatherAskedPrefixes(std::span<const std::string_view> asked, const TAskedPrefixes* known, std::size_t block);
    void BuildSpill(std::vector<std::uint32_t> spilled, unsigned threads);
    // Builds the index over the lines at members (all lines when empty),
    // taking the hashes of lines that are known lines from knownHashes.
    void Build(const THugeArray<std::uint32_t>& members, unsigned parts, std::span<const std::string_view> known = {},
               std::span<const std::uint64_t> knownHashes = {});
    // The indexed lines' hashes (lineOf(k) the k-th of n), each taken from
    // knownHashes where the line is byte for byte a known line, masked.
    template <typename TLineOf>
    THugeArray<std::uint64_t> HashIndexed(std::size_t n, TLineOf lineOf, unsigned parts,
                                          std::span<const std::string_view> known,
                                          std::span<const std::uint64_t> knownHashes) const;
    // Where each region's lines stand in order (by their hashes; each
    // region's lines in list order) and from where: sets up the regions and
    // their slots too.
    struct TRegionOrder {
        THugeArray<std::uint32_t> Order;
        std::vector<std::size_t> Start; // region r's lines are Order[Start[r], Start[r + 1])
    };
    TRegionOrder OrderByRegion(std::span<const std::uint64_t> hashes, unsigned parts);
    // Fills the regions' slots; the lines that found no room, by region.
    template <typename TLineOf>
    std::vector<std::vector<std::uint32_t>> FillRegions(std::span<const std::uint64_t> hashes,
                                                        const TRegionOrder& regions, TLineOf lineOf, unsigned parts);
    // The hashes of lineOf(k) for k below n, a line's taken from knownHashes
    // where it is byte for byte a known line.
    template <typename TLineOf>
    THugeArray<std::uint64_t> HashReusing(const TLineCollator& collator, std::size_t n, TLineOf lineOf,
                                          std::span<const std::string_view> known,
                                          std::span<const std::uint64_t> knownHashes, unsigned parts) const;
    // How many parts to build an index of n lines in.
    unsigned PartsOf(std::size_t n) const;
    // True when the index holds every line Same as line.
    bool Covers(std::string_view line) const noexcept;

    // The leading primaries the prepared index was made for, in order; used
    // only when FPrepared.
    bool FPrepared = false;
    std::vector<std::uint64_t> FAskedPrefixes;
    std::size_t FIndexed = 0;
    // A prepared index asked for a line it was not told about (a line of a
    // catalogue that changed under the check reads otherwise than when it
    // was announced): the index of every line, made once when first needed,
    // so that no line costs a scan of the list.
    const TLineLookup& Complete() const;
    unsigned FThreads = 0;
    TEngineTuning FTuning;
    const TTestSeams* FSeams = nullptr;
    TEngineThreads FEngine;
    mutable std::once_flag FCompleteOnce;
    mutable std::unique_ptr<TLineLookup> FComplete;

    const TLineList& FList;
    std::uint64_t FHashMask;
    THugeArray<TSlot> FSlots;
    unsigned FRegionShift = 0; // 64 minus the bits that choose a region; 0 for one region
    std::vector<TRegion> FRegions;
    std::vector<TSpilled> FSpill; // by key, each key once, with the first line of that key
    std::string FSpillKeys;
    // A spilled line's sort key.
    std::string_view SpillKey(const TSpilled& s) const noexcept
    {
        return std::string_view(FSpillKeys).substr(s.KeyAt, s.KeyLength);
    }
};
