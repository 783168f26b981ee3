#include "LineLookup.h"

#include "FileOpen.h"
#include "LineCollator.h"
#include "Parallel.h"
#include "TestSeams.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <iterator>
#include <stdexcept>

namespace {

// How many primary weights from a line's start tell it apart (they fold
// into one word), and how many distinct such starts the lines asked for may
// have for the lookup to leave out the lines that begin otherwise.
constexpr unsigned leadingCount = 6;
constexpr std::size_t mostPrefixes = 256;
static_assert(leadingCount < sizeof(std::uint64_t)); // a line's first bytes fit one word, with room

// The distinct leading primaries of lines met in blocks, on any threads,
// each block keeping its own in order; the gathering fails for good at a
// line without any that the tables tell, or at the first block with more
// than mostPrefixes.
class TPrefixGathering
{
public:
    explicit TPrefixGathering(std::size_t blocks) : FFound(blocks) {}

    bool Failed() const noexcept { return !FTold.load(std::memory_order_relaxed); }

    // Adds line's leading primaries to block's; last is the block's value
    // added before (most lines begin as the one before them).
    void Add(std::size_t block, const TLineCollator& collator, std::string_view line, std::uint64_t& last)
    {
        std::uint64_t prefix;
        if (!collator.LeadingPrimaries(line, leadingCount, prefix)) {
            FTold = false;
            return;
        }
        auto& prefixes = FFound[block];
        if (!prefixes.empty() && prefix == last)
            return;
        last = prefix;
        const auto at = std::lower_bound(prefixes.begin(), prefixes.end(), prefix);
        if (at != prefixes.end() && *at == prefix)
            return;
        if (prefixes.size() == mostPrefixes) {
            FTold = false;
            return;
        }
        prefixes.insert(at, prefix);
    }

    // Every block's values, each once and in order, into values; false when
    // the gathering failed or they are too many.
    bool Merge(std::vector<std::uint64_t>& values) const
    {
        values.clear();
        if (Failed())
            return false;
        std::vector<std::uint64_t> merged;
        for (const auto& prefixes : FFound) {
            merged.clear();
            std::set_union(values.begin(), values.end(), prefixes.begin(), prefixes.end(), std::back_inserter(merged));
            if (merged.size() > mostPrefixes) {
                values.clear();
                return false;
            }
            values.swap(merged);
        }
        return true;
    }

private:
    std::vector<std::vector<std::uint64_t>> FFound;
    std::atomic<bool> FTold{true};
};

// The hash of lineOf(i) for every i below n, on up to parts threads; with
// gathering, the lines' leading primaries too, a gathering block for each
// hashBlock lines.
constexpr std::size_t hashBlock = 1024;
template <typename TLineOf>
THugeArray<std::uint64_t> hashEach(const TEngineThreads& engine, const TLineCollator& collator, std::size_t n,
                                   TLineOf lineOf, unsigned parts, TPrefixGathering* gathering = nullptr)
{
    auto hashes = UnwrittenArray<std::uint64_t>(n);
    // Lines that need ICU cost many times more than the others and may
    // bunch up, and a core may be busy with something else: the threads
    // take small blocks of lines as they go.
    RunBlocksOnThreads(
        engine, n, hashBlock,
        [&](std::size_t from, std::size_t to) {
            TLineCollator::THasher hasher(collator);
            std::uint64_t last = 0;
            for (std::size_t i = from; i < to; ++i) {
                const std::string_view line = lineOf(i);
                hashes[i] = hasher.Hash(line);
                // The line's bytes are at hand now, in the caches.
                if (gathering && !gathering->Failed())
                    gathering->Add(from / hashBlock, collator, line, last);
            }
        },
        parts);
    return hashes;
}

} // namespace

THugeArray<std::uint64_t> HashLines(const TLineCollator& collator, std::span<const std::string_view> lines,
                                    unsigned threads, const TEngineTuning& tuning, const TTestSeams* seams,
                                    TAskedPrefixes* prefixes)
{
    const TEngineThreads engine = EngineThreads(tuning, seams);
    const std::size_t n = lines.size();
    const unsigned parts = PartsFor(n, tuning.LinesPerThread, threads ? threads : engine.Most);
    auto lineOf = [&](std::size_t i) { return lines[i]; };
    if (!prefixes)
        return hashEach(engine, collator, n, lineOf, parts);
    TPrefixGathering gathering((n + hashBlock - 1) / hashBlock);
    auto hashes = hashEach(engine, collator, n, lineOf, parts, &gathering);
    prefixes->Told = gathering.Merge(prefixes->Values);
    return hashes;
}

template <typename TSlotOf, typename TSame>
TSlotOf* TLineLookup::Decide(TSlotOf* base, const TRegion& region, std::uint64_t h, TSame same)
{
    const std::uint32_t tag = TagOf(h);
    unsigned unequal = 0;
    for (std::size_t probe = 0; probe < region.Probes && unequal < compareLimit; ++probe) {
        TSlotOf* const slot = base + ((h + probe) & region.Mask);
        if (slot->Index == emptySlot)
            return slot;
        if (slot->Tag == tag) {
            if (same(slot->Index))
                return slot;
            ++unequal;
        }
    }
    return nullptr;
}

// The slots form 2^k regions, chosen by a hash's top bits, each an open-
// addressing table of its own, sized for the lines that fall into it. Equal
// lines have equal hashes and so share a region; each region is filled by
// one thread taking its lines in list order, so the first of several lines
// that are the same line gets the slot, as with one table filled by one
// thread.
//
// A line looks at the Probes slots of its region at most, and compares
// itself with the lines of no more than compareLimit slots whose tags equal
// its own. One that finds neither room nor its equal within these bounds
// goes to the spill. Slots are never emptied and a search decides as the
// fill did (both by Decide), so every later line that is the same line
// meets the same taken slots, stops where it stopped and follows it; and a
// line whose equal took a slot finds that slot before any empty one. So a
// line's class lies wholly in the slots or wholly in the spill, and a
// search that meets an empty slot knows the line is absent.
TLineLookup::TLineLookup(const TLineList& list, const TLineLookupOptions& options)
    : FThreads(options.Threads), FTuning(options.Tuning), FSeams(options.Seams),
      FEngine(EngineThreads(options.Tuning, options.Seams)), FList(list),
      FHashMask(options.Seams ? options.Seams->IndexHashMask : ~std::uint64_t(0))
{
    const auto asked = options.Asked;
    const auto askedHashes = options.AskedHashes;
    if (!askedHashes.empty() && askedHashes.size() != asked.size())
        throw std::invalid_argument("TLineLookup: not one hash for each line asked for");
    const std::size_t n = list.Lines().size();
    if (n >= emptySlot)
        throw std::length_error("Too many lines to index");
    const std::size_t perThread = FTuning.LinesPerThread;
    THugeArray<std::uint32_t> members;
    if (asked.empty() || !Prepare(asked, options.AskedPrefixes, perThread, members)) {
        Build({}, PartsOf(n), asked, askedHashes);
        return;
    }
    Build(members, PartsOf(members.size()), asked, askedHashes);
}

unsigned TLineLookup::PartsOf(std::size_t n) const
{
    return PartsFor(n, FTuning.LinesPerThread, FThreads ? FThreads : FEngine.Most);
}

bool TLineLookup::GatherAskedPrefixes(std::span<const std::string_view> asked, const TAskedPrefixes* known,
                                      std::size_t block)
{
    if (known) {
        if (known->Told)
            FAskedPrefixes = known->Values;
        return known->Told;
    }
    const auto& collator = FList.Collator();
    block = std::max<std::size_t>(64, block);
    TPrefixGathering gathering((asked.size() + block - 1) / block);
    RunBlocksOnThreads(
        FEngine, asked.size(), block,
        [&](std::size_t from, std::size_t to) {
            std::uint64_t last = 0;
            for (std::size_t i = from; i < to && !gathering.Failed(); ++i)
                gathering.Add(from / block, collator, asked[i], last);
        },
        FThreads);
    return gathering.Merge(FAskedPrefixes);
}

// A line of the list whose leading primaries are known and differ from
// those of every line asked for cannot be Same as any of them (Same lines
// have the same primaries): it is left out. Where a line asked for has no
// known leading primaries, or they are too many to search quickly, every
// line is kept.
bool TLineLookup::Prepare(std::span<const std::string_view> asked, const TAskedPrefixes* known, std::size_t block,
                          THugeArray<std::uint32_t>& members)
{
    if (!GatherAskedPrefixes(asked, known, block)) {
        FAskedPrefixes.clear();
        return false;
    }
    FPrepared = true;
    // A line whose leading primaries the table cannot tell may be the same
    // as any line asked for: it is kept.
    const auto lines = FList.Lines();
    const auto& collator = FList.Collator();
    members = SelectOnThreads<std::uint32_t>(
        FEngine, lines.size(), block,
        [&](std::size_t i) {
            std::uint64_t prefix;
            return !collator.LeadingPrimaries(lines[i], leadingCount, prefix)
                || std::binary_search(FAskedPrefixes.begin(), FAskedPrefixes.end(), prefix);
        },
        FThreads);
    return true;
}

TLineLookup::~TLineLookup() = default;

const TLineLookup& TLineLookup::Complete() const
{
    // An exception from the making leaves the flag unset: the next line
    // that needs the index tries again.
    std::call_once(FCompleteOnce, [&] {
        TLineLookupOptions options;
        options.Threads = FThreads;
        options.Tuning = FTuning;
        options.Seams = FSeams;
        FComplete = std::make_unique<TLineLookup>(FList, options);
    });
    return *FComplete;
}

bool TLineLookup::Covers(std::string_view line) const noexcept
{
    if (!FPrepared)
        return true;
    std::uint64_t prefix;
    return FList.Collator().LeadingPrimaries(line, leadingCount, prefix)
        && std::binary_search(FAskedPrefixes.begin(), FAskedPrefixes.end(), prefix);
}

namespace {

// A hash of a line's bytes for finding it among known lines: its length
// and its first, middle and last eight bytes.
std::uint64_t bytesKey(std::string_view line) noexcept
{
    std::uint64_t h = line.size() * 0x9e3779b97f4a7c15ull;
    auto take = [&](std::size_t at) {
        std::uint64_t word = 0;
        std::memcpy(&word, line.data() + at, std::min<std::size_t>(8, line.size() - at));
        h = (h ^ word) * 0xff51afd7ed558ccdull;
        h ^= h >> 29;
    };
    if (!line.empty()) {
        take(0);
        if (line.size() > 8) {
            take(line.size() / 2 - 4);
            take(line.size() - 8);
        }
    }
    return h;
}

} // namespace

// Lines and known lines mostly stand in the same order (a translation
// follows its original): each block of lines follows the known lines on
// from where its line before was found, a few lines ahead at most. A line
// not found there is sought among every anchorEvery-th known line (a table
// by bytesKey), which puts the block back on the known lines' track; a line
// found nowhere is hashed. Any known line byte for byte the same gives the
// same hash, whichever is found.
template <typename TLineOf>
THugeArray<std::uint64_t> TLineLookup::HashReusing(const TLineCollator& collator, std::size_t n, TLineOf lineOf,
                                                   std::span<const std::string_view> known,
                                                   std::span<const std::uint64_t> knownHashes, unsigned parts) const
{
    constexpr std::size_t anchorEvery = 32;
    constexpr std::size_t lookAhead = 4;
    constexpr std::size_t bytesAhead = 8;
    constexpr std::uint32_t none = 0xFFFFFFFFu;
    const std::size_t anchors = (known.size() + anchorEvery - 1) / anchorEvery;
    const std::size_t mask = std::bit_ceil(std::max<std::size_t>(16, 4 * anchors)) - 1;
    // Lines alike in the bytes that bytesKey reads (as a hostile catalogue
    // can make them) would crowd one run of slots for every line to walk: a
    // known line looks at anchorProbes slots at most and is left out of the
    // table when they are taken, and a line not found within them is hashed.
    constexpr std::size_t anchorProbes = 8;
    // The anchors' keys are made on the threads (each reads its line's
    // bytes, cold in the caches), then placed in order on this one.
    auto keys = UnwrittenArray<std::uint64_t>(anchors);
    RunBlocksOnThreads(FEngine, anchors, 4096, [&](std::size_t from, std::size_t to) {
        for (std::size_t a = from; a < to; ++a)
            keys[a] = bytesKey(known[a * anchorEvery]);
    });
    std::vector<std::uint32_t> table(mask + 1, none);
    for (std::size_t a = 0; a < anchors; ++a) {
        std::size_t slot = keys[a] & mask;
        for (std::size_t probe = 0; probe < anchorProbes; ++probe, slot = (slot + 1) & mask)
            if (table[slot] == none) {
                table[slot] = static_cast<std::uint32_t>(a * anchorEvery);
                break;
            }
    }
    auto anchorOf = [&](std::string_view line) -> std::size_t {
        std::size_t slot = bytesKey(line) & mask;
        for (std::size_t probe = 0; probe < anchorProbes && table[slot] != none; ++probe, slot = (slot + 1) & mask)
            if (known[table[slot]] == line)
                return table[slot];
        return known.size();
    };

    auto hashes = UnwrittenArray<std::uint64_t>(n);
    RunBlocksOnThreads(
        FEngine, n, std::max<std::size_t>(64, FTuning.LinesPerThread),
        [&](std::size_t from, std::size_t to) {
            TLineCollator::THasher hasher(collator);
            std::size_t next = known.size(); // the known line after the one found last
            for (std::size_t i = from; i < to; ++i) {
                // The bytes compared a few lines on, where the lines and the
                // known lines keep in step, are asked for early.
                if (i + bytesAhead < to && next + bytesAhead < known.size()) {
                    PrefetchAt(lineOf(i + bytesAhead).data());
                    PrefetchAt(known[next + bytesAhead].data());
                }
                const std::string_view line = lineOf(i);
                std::size_t found = known.size();
                for (std::size_t k = next; k < std::min(known.size(), next + lookAhead); ++k)
                    if (known[k] == line) {
                        found = k;
                        break;
                    }
                if (found == known.size())
                    found = anchorOf(line);
                if (found < known.size()) {
                    hashes[i] = knownHashes[found];
                    next = found + 1;
                } else {
                    hashes[i] = hasher.Hash(line);
                }
            }
        },
        parts);
    return hashes;
}

template <typename TLineOf>
THugeArray<std::uint64_t> TLineLookup::HashIndexed(std::size_t n, TLineOf lineOf, unsigned parts,
                                                   std::span<const std::string_view> known,
                                                   std::span<const std::uint64_t> knownHashes) const
{
    auto hashes = knownHashes.empty() ? hashEach(FEngine, FList.Collator(), n, lineOf, parts)
                                      : HashReusing(FList.Collator(), n, lineOf, known, knownHashes, parts);
    if (FHashMask != ~std::uint64_t(0))
        for (auto& h : hashes)
            h &= FHashMask;
    return hashes;
}

// The slots form regions sized for the lines that fall into them (see the
// constructor). The lines of each region in list order come from a
// counting sort by region: each part counts and places the lines of one
// stretch of the list.
TLineLookup::TRegionOrder TLineLookup::OrderByRegion(std::span<const std::uint64_t> hashes, unsigned parts)
{
    const std::size_t n = hashes.size();
    const unsigned regionBits = parts <= 1 ? 0 : std::bit_width(std::bit_ceil(parts) - 1) + 2;
    const std::size_t regions = std::size_t(1) << regionBits;
    FRegionShift = regionBits == 0 ? 0 : 64 - regionBits;
    const std::size_t stretch = (n + parts - 1) / parts;
    auto stretchOf = [&](unsigned c) { return std::pair(std::min(n, c * stretch), std::min(n, (c + 1) * stretch)); };
    std::vector<std::size_t> place(std::size_t(parts) * regions, 0); // [stretch * regions + region]
    RunOnThreads(FEngine, parts, [&](unsigned c) {
        std::size_t* const counts = place.data() + std::size_t(c) * regions;
        const auto [from, to] = stretchOf(c);
        for (std::size_t i = from; i < to; ++i)
            ++counts[RegionOf(hashes[i])];
    });
    TRegionOrder order{UnwrittenArray<std::uint32_t>(n), std::vector<std::size_t>(regions + 1)};
    std::size_t at = 0;
    for (std::size_t r = 0; r < regions; ++r) {
        order.Start[r] = at;
        for (unsigned c = 0; c < parts; ++c) {
            const std::size_t count = place[std::size_t(c) * regions + r];
            place[std::size_t(c) * regions + r] = at;
            at += count;
        }
    }
    order.Start[regions] = at;
    // Each region has room for twice the lines that fall into it, however
    // many that are.
    FRegions.resize(regions);
    std::size_t slots = 0;
    for (std::size_t r = 0; r < regions; ++r) {
        const std::size_t size = std::bit_ceil(std::max<std::size_t>(16, 2 * (order.Start[r + 1] - order.Start[r])));
        FRegions[r] = TRegion{slots, size - 1, std::min(probeLimit, size)};
        slots += size;
    }
    FSlots = UnwrittenArray<TSlot>(slots);
    RunOnThreads(FEngine, parts, [&](unsigned c) {
        std::size_t* const next = place.data() + std::size_t(c) * regions;
        const auto [from, to] = stretchOf(c);
        for (std::size_t i = from; i < to; ++i)
            order.Order[next[RegionOf(hashes[i])]++] = static_cast<std::uint32_t>(i);
    });
    return order;
}

// Each region is filled by whichever thread is free, taking its lines in
// list order.
template <typename TLineOf>
std::vector<std::vector<std::uint32_t>> TLineLookup::FillRegions(std::span<const std::uint64_t> hashes,
                                                                 const TRegionOrder& regions, TLineOf lineOf,
                                                                 unsigned parts)
{
    const auto lines = FList.Lines();
    const auto& collator = FList.Collator();
    const auto& order = regions.Order;
    std::vector<std::vector<std::uint32_t>> spilled(FRegions.size());
    constexpr std::size_t ahead = 16; // slots are fetched this many lines early
    RunBlocksOnThreads(
        FEngine, FRegions.size(), 1,
        [&](std::size_t r, std::size_t) {
            const TRegion region = FRegions[r];
            TSlot* const base = FSlots.data() + region.Base;
            std::fill_n(base, region.Mask + 1, TSlot{0, emptySlot});
            const std::size_t end = regions.Start[r + 1];
            for (std::size_t k = regions.Start[r]; k < end; ++k) {
                if (k + ahead < end)
                    Prefetch(hashes[order[k + ahead]]);
                const std::uint64_t h = hashes[order[k]];
                const std::uint32_t i = lineOf(order[k]);
                TSlot* const slot = Decide(base, region, h,
                                           [&](std::uint32_t j) { return collator.Same(lines[j], lines[i]); });
                if (!slot)
                    spilled[r].push_back(i);
                else if (slot->Index == emptySlot)
                    *slot = TSlot{TagOf(h), i};
                // else the first of its class is there already
            }
        },
        parts);
    return spilled;
}

// members holds the indexed lines' indices in list order; empty, all lines.
void TLineLookup::Build(const THugeArray<std::uint32_t>& members, unsigned parts,
                        std::span<const std::string_view> known, std::span<const std::uint64_t> knownHashes)
{
    const auto lines = FList.Lines();
    const bool all = members.empty() && !FPrepared;
    const std::size_t n = all ? lines.size() : members.size();
    FIndexed = n;
    // The k-th indexed line.
    auto lineOf = [&](std::size_t k) { return all ? static_cast<std::uint32_t>(k) : members[k]; };
    const auto hashes = HashIndexed(
        n, [&](std::size_t k) { return lines[lineOf(k)]; }, parts, known, knownHashes);
    const TRegionOrder order = OrderByRegion(hashes, parts);
    const auto spilled = FillRegions(hashes, order, lineOf, parts);
    std::vector<std::uint32_t> spill;
    for (const auto& region : spilled)
        spill.insert(spill.end(), region.begin(), region.end());
    if (!spill.empty())
        BuildSpill(std::move(spill), parts);
}

// The spilled lines' sort keys, made on several threads, then ordered by key
// and, among equal keys, by line: the first line of each key is kept.
void TLineLookup::BuildSpill(std::vector<std::uint32_t> spilled, unsigned parts)
{
    const auto lines = FList.Lines();
    const std::size_t n = spilled.size();
    parts = std::min<unsigned>(parts, static_cast<unsigned>(std::max<std::size_t>(1, n / 64)));
    std::vector<std::string> keys(parts);
    std::vector<std::vector<TSpilled>> entries(parts);
    const std::size_t stretch = (n + parts - 1) / parts;
    RunOnThreads(FEngine, parts, [&](unsigned c) {
        std::string key;
        for (std::size_t k = c * stretch; k < std::min(n, (c + 1) * stretch); ++k) {
            FList.Collator().SortKey(lines[spilled[k]], key);
            entries[c].push_back(TSpilled{keys[c].size(), key.size(), spilled[k]});
            keys[c] += key;
        }
    });
    FSpill.reserve(n);
    for (unsigned c = 0; c < parts; ++c) {
        for (auto entry : entries[c]) {
            entry.KeyAt += FSpillKeys.size();
            FSpill.push_back(entry);
        }
        FSpillKeys += keys[c];
    }
    std::sort(FSpill.begin(), FSpill.end(), [this](const TSpilled& a, const TSpilled& b) {
        const int order = SpillKey(a).compare(SpillKey(b));
        return order < 0 || (order == 0 && a.Index < b.Index);
    });
    FSpill.erase(std::unique(FSpill.begin(), FSpill.end(),
                             [this](const TSpilled& a, const TSpilled& b) { return SpillKey(a) == SpillKey(b); }),
                 FSpill.end());
}

TLineIndex TLineLookup::Find(std::string_view line, std::uint64_t h, std::string& key) const
{
    const auto lines = FList.Lines();
    const TRegion& region = FRegions[RegionOf(h)];
    const TSlot* const slot = Decide(FSlots.data() + region.Base, region, h,
                                     [&](std::uint32_t j) { return FList.Collator().Same(lines[j], line); });
    if (slot)
        return slot->Index == emptySlot ? -1 : static_cast<TLineIndex>(slot->Index);
    if (FSpill.empty())
        return -1;
    FList.Collator().SortKey(line, key);
    const std::string_view sought = key;
    const auto found = std::lower_bound(FSpill.begin(), FSpill.end(), sought,
                                        [this](const TSpilled& s, std::string_view k) { return SpillKey(s) < k; });
    if (found != FSpill.end() && SpillKey(*found) == sought)
        return static_cast<TLineIndex>(found->Index);
    return -1;
}

void TLineLookup::FirstMatches(std::span<const std::string_view> lines, std::span<const std::uint64_t> hashes,
                               std::span<TLineIndex> first) const
{
    if (hashes.empty()) {
        TLineCollator::THasher hasher(FList.Collator());
        MatchInBatches(lines, first, [&](std::size_t i) { return hasher.Hash(lines[i]); });
        return;
    }
    if (hashes.size() < lines.size())
        throw std::invalid_argument("FirstMatches: too few hashes for the lines");
    MatchInBatches(lines, first, [&](std::size_t i) { return hashes[i]; });
}

template <typename THashOf>
void TLineLookup::MatchInBatches(std::span<const std::string_view> lines, std::span<TLineIndex> first,
                                 THashOf hashOf) const
{
    if (lines.empty())
        return;
    if (first.size() < lines.size())
        throw std::invalid_argument("FirstMatches: too few answers for the lines");
    std::string key;
    const auto beforeLookUp = FSeams ? FSeams->BeforeLookUp : nullptr;
    // A batch is hashed and its slots asked for first, so that the slots
    // arrive while the rest of the batch is hashed.
    constexpr std::size_t batchSize = 16;
    std::uint64_t hashes[batchSize];
    for (std::size_t from = 0; from < lines.size(); from += batchSize) {
        const std::size_t count = std::min(batchSize, lines.size() - from);
        std::size_t hashed = 0;
        std::exception_ptr failure;
        for (; hashed < count; ++hashed) {
            try {
                if (beforeLookUp)
                    beforeLookUp(lines[from + hashed]);
                hashes[hashed] = hashOf(from + hashed) & FHashMask;
            } catch (...) {
                failure = std::current_exception();
                break;
            }
            Prefetch(hashes[hashed]);
        }
        // The lines before the one that failed get their answers first.
        for (std::size_t b = 0; b < hashed; ++b) {
            const std::string_view line = lines[from + b];
            first[from + b] = Covers(line) ? Find(line, hashes[b], key) : Complete().Find(line, hashes[b], key);
        }
        if (failure)
            std::rethrow_exception(failure);
    }
}

void TLineLookup::PrefetchAt(const void* at) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(at);
#else
    (void)at;
#endif
}

void TLineLookup::Prefetch(std::uint64_t hash) const noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    const TRegion& region = FRegions[RegionOf(hash)];
    __builtin_prefetch(FSlots.data() + region.Base + (hash & region.Mask));
#else
    (void)hash;
#endif
}
