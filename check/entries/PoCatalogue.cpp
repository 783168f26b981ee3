#include "entries/PoCatalogue.h"
#include "entries/PoScan.h"

#include "LineCollator.h"
#include "FileOpen.h"
#include "Messages.h"
#include "Parallel.h"
#include "TestSeams.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <stdexcept>
#include <array>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <new>
#include <unordered_set>
#include <utility>

#include <iconv.h>

TPoEntry::TFormatMark TPoEntry::FormatMark(std::string_view language) const
{
    TFormatMark mark = fmUnset;
    constexpr std::string_view suffix = "-format";
    for (std::string_view flag : Flags) {
        if (flag.size() != language.size() + suffix.size() && !flag.starts_with("no-") && !flag.starts_with("possible-")
            && !flag.starts_with("impossible-"))
            continue;
        if (!flag.ends_with(suffix))
            continue;
        flag.remove_suffix(suffix.size());
        TFormatMark value = fmYes;
        if (flag.starts_with("no-")) {
            flag.remove_prefix(3);
            value = fmNo;
        } else if (flag.starts_with("impossible-")) {
            flag.remove_prefix(11);
            value = fmNo;
        } else if (flag.starts_with("possible-")) {
            flag.remove_prefix(9);
        }
        if (flag == language)
            mark = value;
    }
    return mark;
}

std::uint64_t TPoKeyIndex::Hash(bool hasContext, std::string_view context, std::string_view id)
{
    const std::uint64_t a = std::hash<std::string_view>{}(id);
    const std::uint64_t b = hasContext ? std::hash<std::string_view>{}(context)*0x9e3779b97f4a7c15ull + 1 : 0;
    return a ^ (b + 0x632be59bd9b4e019ull + (a << 6) + (a >> 2));
}

void TPoKeyIndex::Reserve(std::size_t keys)
{
    if (!FEntries && keys > FKeys.capacity()) {
        FKeys.reserve(keys);
        AdviseHugePages(FKeys.data() + FKeys.size(), (FKeys.capacity() - FKeys.size()) * sizeof(TKey));
    }
    std::size_t slots = std::size_t(16) << FRegionBits;
    while (slots < keys * 2)
        slots *= 2;
    if (slots <= FSlots.size())
        return;
    // Every key placed again, those of entries in the order of their
    // entries, the others in the order they were added.
    std::vector<std::uint32_t> placed;
    if (FEntries) {
        placed.reserve(FSize);
        for (const TSlot& slot : FSlots)
            if (slot.Key != None && !Kept(slot.Key))
                placed.push_back(slot.Key);
        for (const auto& spilled : FSpill)
            if (!Kept(spilled.second))
                placed.push_back(spilled.second);
        std::sort(placed.begin(), placed.end());
    }
    FSlots.assign(slots, {None, 0});
    FSpill.clear();
    for (const std::uint32_t k : placed)
        Place(k);
    for (std::uint32_t k = 0; k < FKeys.size(); ++k)
        Place(FEntries ? k | keptBit : k);
}

bool TPoKeyIndex::OfEntry(std::uint64_t hash, bool hasContext, std::string_view context, std::string_view id,
                          std::uint32_t value) const
{
    if (!FEntries || (value & keptBit))
        return false;
    const TPoEntry& entry = FEntries[value];
    auto same = [](std::string_view a, std::string_view b) { return a.data() == b.data() && a.size() == b.size(); };
    return entry.KeyHash == hash && entry.HasContext == hasContext && same(entry.Id, id)
        && (!hasContext || same(entry.Context(), context));
}

TPoKeyIndex::TKey TPoKeyIndex::KeyAt(std::uint32_t k) const
{
    if (Kept(k))
        return FKeys[k & ~(FEntries ? keptBit : 0)];
    const TPoEntry& entry = FEntries[k];
    return {entry.KeyHash,
            entry.Context().data(),
            entry.Id.data(),
            static_cast<std::uint32_t>(entry.Context().size()),
            static_cast<std::uint32_t>(entry.Id.size()),
            k,
            entry.HasContext};
}

bool TPoKeyIndex::Equal(std::uint32_t k, const TKey& key) const
{
    if (!Kept(k)) {
        const TPoEntry& entry = FEntries[k];
        return entry.KeyHash == key.Hash && entry.HasContext == key.HasContext && entry.Id == key.IdText()
            && (!key.HasContext || entry.Context() == key.ContextText());
    }
    const TKey& other = FKeys[k & ~(FEntries ? keptBit : 0)];
    return other.Hash == key.Hash && other.HasContext == key.HasContext && other.IdText() == key.IdText()
        && other.ContextText() == key.ContextText();
}

void TPoKeyIndex::Place(std::uint32_t k)
{
    const TKey key = KeyAt(k);
    const std::size_t slot = Slot(key);
    if (slot < FSlots.size())
        FSlots[slot] = {k, static_cast<std::uint32_t>(key.Hash >> 32)};
    else
        FSpill.emplace(TSpillKey{key.HasContext, key.ContextText(), key.IdText()}, k);
}

std::size_t TPoKeyIndex::FirstSlot(std::uint64_t hash) const noexcept
{
    const std::size_t size = FSlots.size() >> FRegionBits;
    return RegionOf(hash) * size + (hash & (size - 1));
}

void TPoKeyIndex::Prefetch(std::uint64_t hash) const
{
    if (!FSlots.empty())
        __builtin_prefetch(&FSlots[FirstSlot(hash)]);
}

std::size_t TPoKeyIndex::Slot(const TKey& key) const
{
    const auto tag = static_cast<std::uint32_t>(key.Hash >> 32);
    std::size_t i = FirstSlot(key.Hash);
    for (std::size_t probe = 0; probe < probeLimit; ++probe, i = NextSlot(i)) {
        const std::uint32_t k = FSlots[i].Key;
        if (k == None)
            return i;
        if (FSlots[i].Tag == tag && Equal(k, key))
            return i;
    }
    return FSlots.size();
}

namespace {

bool fitsKey(std::string_view context, std::string_view id)
{
    return context.size() <= UINT32_MAX && id.size() <= UINT32_MAX;
}

// Appends UTF-16 text to out as UTF-8, each unpaired surrogate as U+FFFD
// (ICU's conversion, in pieces that ICU's 32-bit sizes can take and that
// never end between the two halves of a pair).
void appendUtf8(std::u16string_view wide, std::string& out)
{
    constexpr std::size_t piece = std::size_t(1) << 20;
    while (!wide.empty()) {
        std::size_t take = std::min(wide.size(), piece);
        if (take < wide.size() && wide[take - 1] >= 0xD800 && wide[take - 1] <= 0xDBFF)
            --take;
        const std::size_t at = out.size();
        out.resize(at + 3 * take); // three bytes at most for each unit
        std::int32_t written = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strToUTF8WithSub(out.data() + at, static_cast<std::int32_t>(3 * take), &written, wide.data(),
                           static_cast<std::int32_t>(take), 0xFFFD, nullptr, &status);
        if (U_FAILURE(status))
            throw std::runtime_error(u_errorName(status));
        out.resize(at + static_cast<std::size_t>(written));
        wide.remove_prefix(take);
    }
}

} // namespace

std::uint32_t TPoKeyIndex::AddLong(const TSpillKey& key, std::uint32_t value)
{
    const auto [at, added] = FLong.emplace(key, value);
    return added ? None : at->second;
}

std::uint32_t TPoKeyIndex::FindLong(const TSpillKey& key) const
{
    const auto found = FLong.find(key);
    return found == FLong.end() ? None : found->second;
}

std::uint32_t TPoKeyIndex::Add(std::uint64_t hash, bool hasContext, std::string_view context, std::string_view id,
                               std::uint32_t value)
{
    if (!hasContext)
        context = {};
    if (!fitsKey(context, id))
        return AddLong({hasContext, context, id}, value);
    if ((FSize + 1) * 2 > FSlots.size())
        Reserve(std::max<std::size_t>(16, FSlots.size()));
    const TKey key{hash,
                   context.data(),
                   id.data(),
                   static_cast<std::uint32_t>(context.size()),
                   static_cast<std::uint32_t>(id.size()),
                   value,
                   hasContext};
    const std::size_t slot = Slot(key);
    // A key of its entry is found there; another is kept.
    const bool kept = !OfEntry(hash, hasContext, context, id, value);
    const auto k = !kept ? value : static_cast<std::uint32_t>(FKeys.size()) | (FEntries ? keptBit : 0);
    if (slot == FSlots.size()) {
        const TSpillKey spillKey{hasContext, context, id};
        const auto at = FSpill.lower_bound(spillKey);
        if (at != FSpill.end() && !(spillKey < at->first))
            return Value(at->second);
        if (kept)
            FKeys.push_back(key);
        try {
            FSpill.emplace_hint(at, spillKey, k);
        } catch (...) {
            if (kept)
                FKeys.pop_back();
            throw;
        }
        ++FSize;
        return None;
    }
    if (FSlots[slot].Key != None)
        return Value(FSlots[slot].Key);
    if (kept)
        FKeys.push_back(key);
    FSlots[slot] = {k, static_cast<std::uint32_t>(hash >> 32)};
    ++FSize;
    return None;
}

std::uint32_t TPoKeyIndex::Find(std::uint64_t hash, bool hasContext, std::string_view context,
                                std::string_view id) const
{
    if (!hasContext)
        context = {};
    if (!fitsKey(context, id))
        return FindLong({hasContext, context, id});
    if (FSlots.empty())
        return None;
    const TKey key{hash,
                   context.data(),
                   id.data(),
                   static_cast<std::uint32_t>(context.size()),
                   static_cast<std::uint32_t>(id.size()),
                   0,
                   hasContext};
    const std::size_t slot = Slot(key);
    if (slot == FSlots.size()) {
        const auto spilled = FSpill.find(TSpillKey{hasContext, context, id});
        return spilled == FSpill.end() ? None : Value(spilled->second);
    }
    const std::uint32_t k = FSlots[slot].Key;
    return k == None ? None : Value(k);
}

namespace {

// Where an entry's key falls: the key too long for the slots.
constexpr std::uint8_t longKey = 0xFF;

bool entryKeyFits(const TPoEntry& entry)
{
    return fitsKey(entry.HasContext ? entry.Context() : std::string_view(), entry.Id);
}

} // namespace

// The entries of each region in order, with their hashes, so that filling
// a region reads the records of none but the entries whose keys it compares:
// a counting sort by region, each part counting and placing the entries of
// one stretch.
struct TPoKeyIndex::TRegionOrder {
    // Twelve bytes: one for each entry.
#pragma pack(push, 4)
    struct TPlaced {
        std::uint64_t Hash;
        std::uint32_t Entry;
    };
#pragma pack(pop)
    THugeArray<TPlaced> Order;      // region by region
    std::vector<std::size_t> Start; // where each region's begin, then their number
    bool AnyLong = false;           // entries whose keys are too long for the slots
};

TPoKeyIndex::TRegionOrder TPoKeyIndex::OrderByRegion(std::size_t count, const TEngineThreads& engine,
                                                     unsigned parts) const
{
    const std::size_t regions = std::size_t(1) << FRegionBits;
    const std::size_t stretch = (count + parts - 1) / parts;
    auto stretchOf = [&](unsigned c) {
        return std::pair(std::min(count, c * stretch), std::min(count, (c + 1) * stretch));
    };
    auto regionOf = UnwrittenArray<std::uint8_t>(count);
    std::vector<std::size_t> place(std::size_t(parts) * regions, 0); // [stretch * regions + region]
    std::vector<char> anyLong(parts, 0);
    RunOnThreads(engine, parts, [&](unsigned c) {
        std::size_t* const counts = place.data() + std::size_t(c) * regions;
        const auto [from, to] = stretchOf(c);
        for (std::size_t i = from; i < to; ++i) {
            const TPoEntry& entry = FEntries[i];
            const bool fits = entryKeyFits(entry);
            const auto r = static_cast<std::uint8_t>(fits ? RegionOf(entry.KeyHash) : longKey);
            regionOf[i] = r;
            if (fits)
                ++counts[r];
            else
                anyLong[c] = 1;
        }
    });
    TRegionOrder order{{}, std::vector<std::size_t>(regions + 1), false};
    std::size_t at = 0;
    for (std::size_t r = 0; r < regions; ++r) {
        order.Start[r] = at;
        for (unsigned c = 0; c < parts; ++c)
            at += std::exchange(place[std::size_t(c) * regions + r], at);
    }
    order.Start[regions] = at;
    order.AnyLong = std::find(anyLong.begin(), anyLong.end(), 1) != anyLong.end();
    order.Order = UnwrittenArray<TRegionOrder::TPlaced>(at);
    RunOnThreads(engine, parts, [&](unsigned c) {
        std::size_t* const next = place.data() + std::size_t(c) * regions;
        const auto [from, to] = stretchOf(c);
        for (std::size_t i = from; i < to; ++i)
            if (regionOf[i] != longKey)
                order.Order[next[regionOf[i]]++] = {FEntries[i].KeyHash, static_cast<std::uint32_t>(i)};
    });
    return order;
}

// Add of an entry's key into its region, whose thread alone writes there,
// with the region's own spill: the probes of Slot, which read the entry
// only where a tag matches.
std::uint32_t TPoKeyIndex::AddInRegion(std::uint64_t hash, std::uint32_t entry,
                                       std::map<TSpillKey, std::uint32_t>& spill)
{
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    std::size_t i = FirstSlot(hash);
    for (std::size_t probe = 0; probe < probeLimit; ++probe, i = NextSlot(i)) {
        const std::uint32_t k = FSlots[i].Key;
        if (k == None) {
            FSlots[i] = {entry, tag};
            return None;
        }
        if (FSlots[i].Tag == tag && Equal(k, KeyAt(entry)))
            return Value(k);
    }
    const TKey key = KeyAt(entry);
    const auto [at, added] = spill.emplace(TSpillKey{key.HasContext, key.ContextText(), key.IdText()}, entry);
    return added ? None : Value(at->second);
}

void TPoKeyIndex::AddLongKeys(std::size_t count, std::vector<std::uint32_t>& duplicates)
{
    for (std::size_t i = 0; i < count; ++i) {
        const TPoEntry& entry = FEntries[i];
        if (entryKeyFits(entry))
            continue;
        const std::string_view context = entry.HasContext ? entry.Context() : std::string_view();
        if (AddLong({entry.HasContext, context, entry.Id}, static_cast<std::uint32_t>(i)) != None)
            duplicates.push_back(static_cast<std::uint32_t>(i));
        else
            ++FSize;
    }
}

std::vector<std::uint32_t> TPoKeyIndex::AddEntries(std::size_t count, const TEngineThreads& engine, unsigned parts)
{
    std::vector<std::uint32_t> duplicates;
    constexpr std::size_t ahead = 16; // slots are asked for this many entries early
    if (parts <= 1 || count < 2) {
        Reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (i + ahead < count)
                Prefetch(FEntries[i + ahead].KeyHash);
            const TPoEntry& entry = FEntries[i];
            if (Add(entry.KeyHash, entry.HasContext, entry.Context(), entry.Id, static_cast<std::uint32_t>(i)) != None)
                duplicates.push_back(static_cast<std::uint32_t>(i));
        }
        return duplicates;
    }
    // Four regions or so for each thread, at most 128 of them.
    FRegionBits = std::min(7u, static_cast<unsigned>(std::bit_width(std::bit_ceil(parts) - 1)) + 2);
    const std::size_t regions = std::size_t(1) << FRegionBits;
    FSlots = UnwrittenArray<TSlot>(std::max(regions * 16, std::bit_ceil(2 * count)));
    const TRegionOrder order = OrderByRegion(count, engine, parts);
    std::vector<std::vector<std::uint32_t>> found(regions);
    std::vector<std::map<TSpillKey, std::uint32_t>> spills(regions);
    RunBlocksOnThreads(
        engine, regions, 1,
        [&](std::size_t r, std::size_t) {
            const std::size_t size = FSlots.size() >> FRegionBits;
            std::fill_n(FSlots.data() + r * size, size, TSlot{None, 0});
            const auto* const placed = order.Order.data();
            const std::size_t end = order.Start[r + 1];
            for (std::size_t k = order.Start[r]; k < end; ++k) {
                if (k + ahead < end)
                    Prefetch(placed[k + ahead].Hash);
                if (AddInRegion(placed[k].Hash, placed[k].Entry, spills[r]) != None)
                    found[r].push_back(placed[k].Entry);
            }
        },
        parts);
    FSize = order.Start[regions];
    for (std::size_t r = 0; r < regions; ++r) {
        FSize -= found[r].size();
        FSpill.merge(spills[r]);
        duplicates.insert(duplicates.end(), found[r].begin(), found[r].end());
    }
    if (order.AnyLong)
        AddLongKeys(count, duplicates);
    std::sort(duplicates.begin(), duplicates.end());
    return duplicates;
}

struct TPoCatalogue::TConverter {
    UConverter* Converter = nullptr;
    std::string Charset;
    // Texts of ASCII bytes alone convert to themselves: the charset writes
    // every ASCII byte as itself, and no sequence of them shifts its state.
    bool AsciiSame = false;
    // A single-byte charset: each byte converts on its own, to Bytes[b],
    // Lengths[b] bytes of UTF-8.
    bool ByTable = false;
    std::array<std::array<char, 4>, 256> Bytes{};
    std::array<std::uint8_t, 256> Lengths{};

    ~TConverter()
    {
        if (Converter)
            ucnv_close(Converter);
    }
};

namespace {

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// Charsets whose two-byte characters may hold the bytes of '"' or '\' as
// their second byte: a string is read character by character in them.
enum TMultiByte
{
    mbNone,
    mbShiftJis,
    mbBig5,
    mbGbk,
    mbGb18030,
    mbJohab
};

TMultiByte multiByteKind(std::string_view charset)
{
    struct TName {
        std::string_view Name;
        TMultiByte Kind;
    };
    static constexpr TName names[] = {
        {"shift_jis", mbShiftJis}, {"shift-jis", mbShiftJis},   {"sjis", mbShiftJis}, {"cp932", mbShiftJis},
        {"ms_kanji", mbShiftJis},  {"windows-31j", mbShiftJis}, {"big5", mbBig5},     {"big5-hkscs", mbBig5},
        {"big5hkscs", mbBig5},     {"cp950", mbBig5},           {"gbk", mbGbk},       {"cp936", mbGbk},
        {"gb18030", mbGb18030},    {"johab", mbJohab},
    };
    for (const auto& name : names)
        if (equalsIgnoringAsciiCase(charset, name.Name))
            return name.Kind;
    return mbNone;
}

// The length of the character that begins at p (at least 1, at most left):
// a lead byte whose next byte cannot follow it is a character of its own, as
// the converter that gettext reads with takes it.
std::size_t characterLength(TMultiByte kind, const unsigned char* p, std::size_t left)
{
    const unsigned char c = p[0];
    std::size_t length = 1;
    switch (kind) {
    case mbNone:
        break;
    case mbShiftJis:
        if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC))
            length = left >= 2 && ((p[1] >= 0x40 && p[1] <= 0x7E) || (p[1] >= 0x80 && p[1] <= 0xFC)) ? 2 : 1;
        break;
    case mbBig5:
        if (c >= 0x81 && c <= 0xFE)
            length = left >= 2 && ((p[1] >= 0x40 && p[1] <= 0x7E) || (p[1] >= 0xA1 && p[1] <= 0xFE)) ? 2 : 1;
        break;
    case mbGbk:
        if (c >= 0x81 && c <= 0xFE)
            length = left >= 2 && ((p[1] >= 0x40 && p[1] <= 0x7E) || (p[1] >= 0x80 && p[1] <= 0xFE)) ? 2 : 1;
        break;
    case mbGb18030:
        if (c >= 0x81 && c <= 0xFE) {
            if (left >= 4 && p[1] >= 0x30 && p[1] <= 0x39 && p[2] >= 0x81 && p[2] <= 0xFE && p[3] >= 0x30
                && p[3] <= 0x39)
                length = 4;
            else
                length = left >= 2 && ((p[1] >= 0x40 && p[1] <= 0x7E) || (p[1] >= 0x80 && p[1] <= 0xFE)) ? 2 : 1;
        }
        break;
    case mbJohab:
        if ((c >= 0x84 && c <= 0xD3) || (c >= 0xD8 && c <= 0xF9))
            length = 2;
        break;
    }
    return std::min(length, left);
}

// Eight bytes from p, in the order of memory read as a little-endian word.
std::uint64_t loadWord(const char* p)
{
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

// The position of the first byte from pos on that is not ASCII, or the size.
std::size_t skipAscii(const std::uint8_t* p, std::size_t pos, std::size_t size)
{
    while (pos + 8 <= size) {
        const std::uint64_t high = loadWord(reinterpret_cast<const char*>(p) + pos) & 0x8080808080808080ull;
        if (high)
            return pos + static_cast<std::size_t>(std::countr_zero(high)) / 8;
        pos += 8;
    }
    while (pos < size && p[pos] < 0x80)
        ++pos;
    return pos;
}

// The C library's converter of a charset, which gettext reads with: a
// reader of a catalogue in a charset other than UTF-8 and ASCII has one of
// its own, to tell bytes the charset cannot read as gettext tells them.
class TStrictConverter
{
public:
    explicit TStrictConverter(const std::string& charset) : FConverter(::iconv_open("UTF-8", charset.c_str())) {}
    ~TStrictConverter()
    {
        if (Usable())
            ::iconv_close(FConverter);
    }
    TStrictConverter(const TStrictConverter&) = delete;
    TStrictConverter& operator=(const TStrictConverter&) = delete;

    bool Usable() const noexcept { return FConverter != reinterpret_cast<iconv_t>(-1); }

    // Whether the bytes are text of the charset, whole characters each.
    // ASCII before the first other byte is passed over.
    bool Readable(std::string_view text) noexcept
    {
        const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
        const std::size_t from = skipAscii(p, 0, text.size());
        if (from == text.size())
            return true;
        ::iconv(FConverter, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(text.data() + from);
        std::size_t inLeft = text.size() - from;
        char buffer[1024];
        while (inLeft > 0) {
            char* out = buffer;
            std::size_t outLeft = sizeof buffer;
            if (::iconv(FConverter, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) && errno != E2BIG)
                return false; // EILSEQ: not of the charset; EINVAL: cut short
        }
        return true;
    }

    // Whether the text begins with a whole character of the charset, as
    // gettext reads the one character after a comment's '#'.
    bool BeginsReadable(std::string_view text) noexcept
    {
        char buffer[16];
        for (std::size_t n = 1; n <= std::min<std::size_t>(text.size(), 4); ++n) {
            ::iconv(FConverter, nullptr, nullptr, nullptr, nullptr);
            char* in = const_cast<char*>(text.data());
            std::size_t inLeft = n;
            char* out = buffer;
            std::size_t outLeft = sizeof buffer;
            if (::iconv(FConverter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1))
                return true;
            if (errno != EINVAL)
                return false;
        }
        return false; // cut short by the line's end
    }

private:
    iconv_t FConverter;
};

// The charsets gettext reads with a converter: those of its list of portable
// names. Another name it only warns of, and reads its bytes unchecked.
bool portableCharset(std::string_view charset)
{
    static constexpr std::string_view names[] = {
        "ASCII",       "ANSI_X3.4-1968", "US-ASCII",    "ISO-8859-1", "ISO-8859-2", "ISO-8859-3",  "ISO-8859-4",
        "ISO-8859-5",  "ISO-8859-6",     "ISO-8859-7",  "ISO-8859-8", "ISO-8859-9", "ISO-8859-13", "ISO-8859-14",
        "ISO-8859-15", "KOI8-R",         "KOI8-U",      "KOI8-T",     "CP850",      "CP866",       "CP874",
        "CP932",       "CP949",          "CP950",       "CP1250",     "CP1251",     "CP1252",      "CP1253",
        "CP1254",      "CP1255",         "CP1256",      "CP1257",     "GB2312",     "EUC-JP",      "EUC-KR",
        "EUC-TW",      "BIG5",           "BIG5-HKSCS",  "GBK",        "GB18030",    "SHIFT_JIS",   "JOHAB",
        "TIS-620",     "VISCII",         "GEORGIAN-PS", "UTF-8",
    };
    return std::any_of(std::begin(names), std::end(names),
                       [&](std::string_view name) { return equalsIgnoringAsciiCase(charset, name); });
}

std::unique_ptr<TStrictConverter> strictConverter(const std::string& charset)
{
    if (!portableCharset(charset))
        return nullptr;
    auto converter = std::make_unique<TStrictConverter>(charset);
    if (!converter->Usable())
        return nullptr; // a charset the C library does not know is not read for faults
    return converter;
}

// Whether the charset writes ASCII text as ASCII, byte for byte, as the
// keywords and quotes of a PO file must be.
bool asciiCompatible(UConverter* converter)
{
    static constexpr std::string_view sample = "\t\n !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                               "[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
    if (ucnv_getMinCharSize(converter) != 1)
        return false;
    UChar out[sample.size() + 1];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(converter);
    const std::int32_t length = ucnv_toUChars(converter, out, static_cast<std::int32_t>(std::size(out)), sample.data(),
                                              static_cast<std::int32_t>(sample.size()), &status);
    ucnv_reset(converter);
    if (U_FAILURE(status) || length != static_cast<std::int32_t>(sample.size()))
        return false;
    for (std::size_t i = 0; i < sample.size(); ++i)
        if (out[i] != static_cast<UChar>(sample[i]))
            return false;
    return true;
}

// The count bytes of text from from on, where the caller knows text holds
// them: a view without substr's check, which is not inlined.
std::string_view bytesAt(std::string_view text, std::size_t from, std::size_t count)
{
    return {text.data() + from, count};
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

constexpr bool isWordStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

// The bytes of a word after its first, by their value: one load for each
// byte of a keyword.
constexpr std::array<bool, 256> wordChars = [] {
    std::array<bool, 256> chars{};
    for (int c = 0; c < 256; ++c)
        chars[static_cast<std::size_t>(c)] = isWordStart(static_cast<char>(c)) || (c >= '0' && c <= '9');
    return chars;
}();

bool isWordChar(char c)
{
    return wordChars[static_cast<unsigned char>(c)];
}

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

enum TTokenKind
{
    tComment,
    tDomain,
    tMsgctxt,
    tMsgid,
    tMsgidPlural,
    tMsgstr,
    tPrevMsgctxt,
    tPrevMsgid,
    tPrevMsgidPlural,
    tString,
    tPrevString,
    tNumber,
    tOpen,
    tClose,
    tName,
    tJunk,
    tEnd,
};

struct TToken {
    TTokenKind Kind = tEnd;
    std::size_t Line = 0;
    bool Obsolete = false;
    std::string_view Text;    // a comment's text; a string's raw content
    std::string_view Decoded; // a string's decoded content
    bool Escaped = false;     // Decoded is a temporary of the lexer
    long Number = 0;
};

// Views of the pieces of one string list, joined on demand.
struct TStringList {
    std::string Decoded;
    std::string Raw;
    std::string_view FirstDecoded;
    std::string_view FirstRaw;
    bool FirstEscaped = false;
    int Pieces = 0;

    void Clear()
    {
        Decoded.clear();
        Raw.clear();
        Pieces = 0;
        FirstEscaped = false;
    }
    void Add(const TToken& token)
    {
        if (Pieces == 0) {
            FirstDecoded = token.Decoded;
            FirstRaw = token.Text;
            FirstEscaped = token.Escaped;
            // The lexer reuses the buffer of a decoded piece.
            if (FirstEscaped)
                Decoded.assign(token.Decoded);
        } else {
            if (Pieces == 1) {
                if (!FirstEscaped)
                    Decoded.assign(FirstDecoded);
                Raw.assign(FirstRaw);
            }
            Decoded.append(token.Decoded);
            Raw.append(token.Text);
        }
        ++Pieces;
    }
};

// Where a reader puts the entries it completes: its region of the
// catalogue's array while that has room, then a list of its own.
struct TEntrySink {
    TPoEntry* Region = nullptr;
    std::size_t Room = 0;
    std::size_t Count = 0; // in the region
    std::vector<TPoEntry> Spill;

    const TPoEntry& Add(const TPoEntry& entry)
    {
        if (Count < Room) {
            Region[Count] = entry;
            return Region[Count++];
        }
        Spill.push_back(entry);
        return Spill.back();
    }
};

} // namespace

// The lines of a text, each a view of it: kept as the offset of its start
// alone where the text is below 4 GiB (a quarter of the memory of a view),
// else as views. A line ends before the byte ahead of the next line's start,
// its line feed; the last one at the end of the text, before a line feed
// there. Beside them, a byte for each line that is 1 where the line began
// with the keyword msgid as it was split (see beginsWithMsgid).
class TPoCatalogue::TLines
{
public:
    // On huge pages and left unwritten as the list grows: the threads that
    // split the text write every line, each the first to touch its pages.
    using TPacked = std::uint32_t;
    using TPackedList = THugeArray<TPacked>;
    using TViewList = THugeArray<std::string_view>;
    using TMarkList = THugeArray<std::uint8_t>;

    TLines(std::string_view text, TPackedList packed, TMarkList msgid)
        : FBase(text.data()), FLastEnd(text.size() - (text.ends_with('\n') ? 1 : 0)), FPacked(std::move(packed)),
          FMsgid(std::move(msgid)), FCount(FPacked.size())
    {
    }
    TLines(TViewList views, TMarkList msgid)
        : FViews(std::move(views)), FMsgid(std::move(msgid)), FCount(FViews.size()), FByViews(true)
    {
    }

    std::size_t size() const noexcept { return FCount; }
    // Frees the list; size() stays as it was.
    void Release() noexcept
    {
        TPackedList().swap(FPacked);
        TViewList().swap(FViews);
        TMarkList().swap(FMsgid);
    }
    std::string_view operator[](std::size_t i) const noexcept
    {
        if (FByViews)
            return FViews[i];
        const std::size_t start = FPacked[i];
        // The starts only grow; those of lines of a mapped text that
        // changed as it was split may be equal.
        const std::size_t end = i + 1 < FCount ? FPacked[i + 1] - std::size_t(FPacked[i + 1] > start) : FLastEnd;
        return {FBase + start, end > start ? end - start : 0};
    }
    // Frees the marks, which MakeRoom alone reads.
    void ReleaseMarks() noexcept { TMarkList().swap(FMsgid); }
    // How many of the lines from from to to began with the keyword msgid.
    std::size_t MsgidLines(std::size_t from, std::size_t to) const noexcept
    {
        return TPoFastScan::CountByte({reinterpret_cast<const char*>(FMsgid.data()) + from, to - from}, '\x01');
    }

private:
    const char* FBase = nullptr;
    std::size_t FLastEnd = 0;
    TPackedList FPacked;
    TViewList FViews;
    TMarkList FMsgid;
    std::size_t FCount = 0;
    bool FByViews = false;
};

class TPoCatalogue::TReader
{
public:
    TReader(TPoCatalogue& catalogue, TEntrySink& entries)
        : FCatalogue(catalogue), FEntries(&entries), FProblems(&catalogue.FProblems), FStorage(&catalogue.FStorage)
    {
    }

    // A reader of a later part of the text: the charset is the one the
    // first part's header gave, and the entries, problems and storage are
    // the part's own.
    TReader(const TReader& first, TEntrySink& entries, std::vector<TPoProblem>& problems,
            std::vector<std::unique_ptr<char[]>>& storage)
        : FCatalogue(first.FCatalogue), FMultiByte(first.FMultiByte), FCheckUtf8(first.FCheckUtf8), FSeenHeader(true),
          FEntries(&entries), FProblems(&problems), FStorage(&storage)
    {
        if (first.FStrict)
            FStrict = strictConverter(FCatalogue.FCharset);
    }

    void ReadLines(const TLines& lines, std::size_t from, std::size_t to);
    // True when the reader stands between entries, as at the start of a
    // part: what follows reads the same from a new reader.
    bool BetweenEntries() const
    {
        return (FState == sIdle || FState == sStrStrings || FState == sFormStrings) && FPendingFlags.empty()
            && FPendingComments.empty() && !FPreviousCarried;
    }
    bool SawHeader() const { return FSawHeader; }
    // Completes the last entry; true when that entry was the header, whose
    // charset then rules the next token sooner than it would in one go.
    bool EndPart()
    {
        if (FState != sStrStrings && FState != sFormStrings)
            return false;
        FForms.push_back(Finished(FList));
        const bool seen = FSeenHeader;
        CompleteEntry();
        return !seen && FSeenHeader;
    }

    void ReadLine(std::string_view line, std::size_t number);
    std::string_view Keep(std::string_view text) { return Store(text); }
    void Finish(std::size_t lastLine);

private:
    enum TState
    {
        sIdle,
        sRecover,
        sPrevCtxt,
        sPrevCtxtStrings,
        sPrevId,
        sPrevIdStrings,
        sPrevPlural,
        sPrevPluralStrings,
        sCtxt,
        sCtxtStrings,
        sId,
        sIdStrings,
        sPlural,
        sPluralStrings,
        sStr,
        sStrStrings,
        sFormKeyword,
        sFormOpen,
        sFormNumber,
        sFormClose,
        sFormStrings,
    };

    void Problem(std::size_t line, std::string message) { FProblems->push_back({line, std::move(message)}); }
    void HeaderProblem(std::size_t line, std::string message)
    {
        FCatalogue.FHeaderProblems.push_back({line, std::move(message)});
    }
    void Token(const TToken& token);
    // The steps of Token, by the state the reader is in.
    void PreviousToken(const TToken& token);
    void FirstString(const TToken& token);
    void IdentifierStrings(const TToken& token);
    void BeginForm(const TToken& token, TState next);
    void TranslationStrings(const TToken& token);
    void FormIndex(const TToken& token);
    void StartEntry(const TToken& token);
    void CompleteEntry();
    void Broken(const TToken& token, std::string message);
    // An entry that the token ends before its translation: a fault at the
    // entry, and the token begins what follows.
    void Unfinished(const TToken& token, std::string message);
    void Idle(const TToken& token);
    void TakeFlags(std::string_view comment);
    void SeeObsolete(const TToken& token);
    std::string_view Store(std::string_view text);
    // Room of the given size and alignment (a power of two) in the
    // catalogue's storage: in the current block where it fits, which is
    // inlined, else in a new one.
    void* Room(std::size_t size, std::size_t alignment)
    {
        const std::size_t pad = (0 - reinterpret_cast<std::uintptr_t>(FBlock)) & (alignment - 1);
        if (size + pad > FBlockLeft)
            return NewBlock(size);
        char* out = FBlock + pad;
        FBlock += pad + size;
        FBlockLeft -= pad + size;
        return out;
    }
    void* NewBlock(std::size_t size);
    template <typename T>
    TPoList<T> KeepList(const std::vector<T>& items)
    {
        if (items.empty())
            return {};
        if (items.size() > UINT32_MAX)
            throw std::bad_alloc();
        void* room = Room(items.size() * sizeof(T), alignof(T));
        // Most lists hold one item: copied without a call.
        if (items.size() == 1)
            std::memcpy(room, items.data(), sizeof(T));
        else
            std::memcpy(room, items.data(), items.size() * sizeof(T));
        return {static_cast<const T*>(room), static_cast<std::uint32_t>(items.size())};
    }
    std::string_view Finished(TStringList& list);
    // The list's text as written, into raw, when it is not the decoded
    // text as it stands: false when it is.
    bool FinishedRaw(const TStringList& list, std::string_view decoded, std::string_view& raw);
    void LexString(std::string_view line, std::size_t& pos, TToken& token);
    void LexComment(std::string_view line, std::size_t pos, TToken& token);
    void LexOther(std::string_view line, std::size_t& pos, bool previous, TToken& token);
    void ScanString(std::string_view line, std::size_t& pos, const TToken& token, bool& escaped, bool& special,
                    bool& high);
    void CheckString(const TToken& token, bool special, bool high);
    void UseHeader(const TPoEntry& header);
    void UseCharset(std::size_t line);
    void UsePluralForms(std::string_view plural, std::size_t line);

    TPoCatalogue& FCatalogue;
    TState FState = sIdle;
    TPoEntry FEntry;
    TPoRare FRare; // the entry's, kept in storage when it has any of it
    std::vector<std::string_view> FPendingFlags;
    std::vector<TPoComment> FPendingComments;
    std::vector<TPoComment> FComments;
    // The lists of the entry being read, until it is whole.
    std::vector<std::string_view> FFlags;
    std::vector<std::string_view> FForms;
    std::vector<std::size_t> FFormLines;
    TStringList FList;
    std::string FEscaped; // decoded text of the string being lexed
    bool FInconsistent = false;
    bool FEntryStarted = false;
    long FFormIndex = 0;
    TMultiByte FMultiByte = mbNone;
    bool FCheckUtf8 = false;
    // Of a charset other than UTF-8 and ASCII, to tell bytes it cannot read.
    std::unique_ptr<TStrictConverter> FStrict;
    bool FSeenHeader = false; // the header's fields are taken
    bool FSawHeader = false;  // an entry of this reader's was a header
    TEntrySink* FEntries;
    std::vector<TPoProblem>* FProblems;
    std::vector<std::unique_ptr<char[]>>* FStorage;
    bool FPreviousCarried = false;
    char* FBlock = nullptr;
    std::size_t FBlockLeft = 0;
};

// Blocks begin aligned for any item; within one, items are aligned as they
// need.
void* TPoCatalogue::TReader::NewBlock(std::size_t size)
{
    const std::size_t blockSize = std::max<std::size_t>(size, 64 * 1024);
    FStorage->push_back(std::make_unique_for_overwrite<char[]>(blockSize));
    FBlock = FStorage->back().get() + size;
    FBlockLeft = blockSize - size;
    return FStorage->back().get();
}

std::string_view TPoCatalogue::TReader::Store(std::string_view text)
{
    if (text.empty())
        return {};
    char* out = static_cast<char*>(Room(text.size(), 1));
    std::memcpy(out, text.data(), text.size());
    return {out, text.size()};
}

// The joined decoded text of the list, kept as long as the catalogue: a
// single piece that needed no decoding stays a view of the line.
std::string_view TPoCatalogue::TReader::Finished(TStringList& list)
{
    if (list.Pieces == 1)
        return list.FirstEscaped ? Store(list.Decoded) : list.FirstDecoded;
    return Store(list.Decoded);
}

bool TPoCatalogue::TReader::FinishedRaw(const TStringList& list, std::string_view decoded, std::string_view& raw)
{
    const std::string_view written = list.Pieces == 1 ? list.FirstRaw : std::string_view(list.Raw);
    if ((written.data() == decoded.data() && written.size() == decoded.size()) || written == decoded)
        return false;
    raw = list.Pieces == 1 ? written : Store(written);
    return true;
}

namespace {

// The byte of the simple escape "\\e", or -1 when e begins no such escape.
int simpleEscape(char e)
{
    switch (e) {
    case 'n':
        return '\n';
    case 't':
        return '\t';
    case 'b':
        return '\b';
    case 'r':
        return '\r';
    case 'f':
        return '\f';
    case 'v':
        return '\v';
    case 'a':
        return '\a';
    case '\\':
    case '"':
        return e;
    default:
        return -1;
    }
}

// Decodes the escape whose backslash stands before pos, into value; pos
// ends after it. False for an escape gettext does not know: value is then
// a blank, and pos stays after the backslash.
bool decodeEscape(std::string_view line, std::size_t& pos, char& value)
{
    const char e = pos < line.size() ? line[pos] : '\0';
    if (const int simple = simpleEscape(e); simple >= 0) {
        value = static_cast<char>(simple);
        ++pos;
        return true;
    }
    unsigned v = 0;
    if (e == 'x' && pos + 1 < line.size() && hexValue(line[pos + 1]) >= 0) {
        ++pos;
        while (pos < line.size() && hexValue(line[pos]) >= 0)
            v = v * 16 + static_cast<unsigned>(hexValue(line[pos++]));
    } else if (isOctal(e)) {
        for (int digits = 0; digits < 3 && pos < line.size() && isOctal(line[pos]); ++digits)
            v = v * 8 + static_cast<unsigned>(line[pos++] - '0');
    } else {
        value = ' ';
        return false;
    }
    value = static_cast<char>(v & 0xFF);
    return true;
}

// Whether the bytes are UTF-8 throughout.
bool validUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    for (std::int32_t i = 0; i < length;) {
        if (p[i] < 0x80) {
            i = static_cast<std::int32_t>(skipAscii(p, static_cast<std::size_t>(i), static_cast<std::size_t>(length)));
            continue;
        }
        // A lead byte of two and a trailing byte: a character of U+0080 to
        // U+07FF, the most frequent after ASCII, always well formed.
        if (p[i] >= 0xC2 && p[i] <= 0xDF && i + 1 < length && (p[i + 1] & 0xC0) == 0x80) {
            i += 2;
            continue;
        }
        UChar32 ch = 0;
        U8_NEXT(p, i, length, ch);
        if (ch < 0)
            return false;
    }
    return true;
}

} // namespace

// The string's bytes from pos, just after its opening quote, to its
// closing quote or the line's end, where pos then stands. Escapes are
// decoded into FEscaped as they come; escaped tells whether there were any,
// special whether the decoded text may hold a zero byte or the context
// separator, and high whether the bytes may hold one of 0x80 or above.
void TPoCatalogue::TReader::ScanString(std::string_view line, std::size_t& pos, const TToken& token, bool& escaped,
                                       bool& special, bool& high)
{
    bool badEscape = false;
    // In a charset of two-byte characters, bytes are passed a character
    // at a time; a trailing byte may be any byte.
    special = FMultiByte != mbNone;
    high = FMultiByte != mbNone;
    std::size_t plainFrom = pos; // bytes from here on are still to be copied when escaped
    while (pos < line.size()) {
        const char c = line[pos];
        if (c == '"')
            break;
        if (c != '\\') {
            if (FMultiByte == mbNone) { // straight to the next byte that stops a string
                special = special || c == '\0' || c == '\x04';
                high = high || static_cast<unsigned char>(c) >= 0x80;
                pos = TPoFastScan::FindStringStop(line, pos + 1, high);
            } else {
                pos += characterLength(FMultiByte, reinterpret_cast<const unsigned char*>(line.data()) + pos,
                                       line.size() - pos);
            }
            continue;
        }
        if (!std::exchange(escaped, true))
            FEscaped.clear();
        FEscaped.append(bytesAt(line, plainFrom, pos - plainFrom));
        ++pos;
        char value = ' ';
        if (!decodeEscape(line, pos, value) && !std::exchange(badEscape, true))
            Problem(token.Line, FormatUIText(L"Invalid escape sequence in a string"));
        special = special || value == '\0' || value == '\x04';
        FEscaped += value;
        plainFrom = pos;
    }
    if (escaped)
        FEscaped.append(bytesAt(line, plainFrom, pos - plainFrom));
}

// Faults of a string's bytes: the context separator, and bytes that are
// not text of the catalogue's charset (of which ASCII bytes alone always
// are).
void TPoCatalogue::TReader::CheckString(const TToken& token, bool special, bool high)
{
    if (special && token.Decoded.find('\x04') != std::string_view::npos)
        Problem(token.Line, FormatUIText(L"Context separator (byte 4) within a string"));
    if (high && FStrict && !FStrict->Readable(token.Text))
        Problem(token.Line, FormatUIText(L"Invalid multibyte sequence in a string"));
    // The bytes as written: an escape may well make bytes of another charset.
    if (high && FCheckUtf8 && !validUtf8(token.Text))
        Problem(token.Line, FormatUIText(L"Invalid UTF-8 sequence in a string"));
}

void TPoCatalogue::TReader::LexString(std::string_view line, std::size_t& pos, TToken& token)
{
    const std::size_t start = ++pos; // after the opening quote
    bool escaped = false;
    bool special = false;
    bool high = false;
    ScanString(line, pos, token, escaped, special, high);
    const std::size_t end = pos;
    if (pos < line.size())
        ++pos; // the closing quote
    else
        Problem(token.Line, FormatUIText(L"End of line within a string"));
    token.Text = bytesAt(line, start, end - start);
    // A zero byte ends the piece for gettext and the runtime, escaped or
    // as it stands.
    const std::string_view decoded = escaped ? std::string_view(FEscaped) : token.Text;
    token.Decoded = special ? decoded.substr(0, decoded.find('\0')) : decoded;
    token.Escaped = escaped;
    CheckString(token, special, high);
}

namespace {

// The kind of a word: a keyword, of the previous identifier's or not, or a
// name.
TTokenKind wordKind(std::string_view word, bool previous)
{
    // By the size first: each comparison is then of a known size, which
    // compiles to a load or two and no call.
    switch (word.size()) {
    case 5:
        if (std::memcmp(word.data(), "msgid", 5) == 0)
            return previous ? tPrevMsgid : tMsgid;
        break;
    case 6:
        if (std::memcmp(word.data(), "msgstr", 6) == 0)
            return previous ? tName : tMsgstr;
        if (std::memcmp(word.data(), "domain", 6) == 0)
            return previous ? tName : tDomain;
        break;
    case 7:
        if (std::memcmp(word.data(), "msgctxt", 7) == 0)
            return previous ? tPrevMsgctxt : tMsgctxt;
        break;
    case 12:
        if (std::memcmp(word.data(), "msgid_plural", 12) == 0)
            return previous ? tPrevMsgidPlural : tMsgidPlural;
        break;
    default:
        break;
    }
    return tName;
}

} // namespace

// A comment from pos to the line's end. Of its text only the character
// after '#' is read as text, as gettext reads it.
void TPoCatalogue::TReader::LexComment(std::string_view line, std::size_t pos, TToken& token)
{
    const char next = pos + 1 < line.size() ? line[pos + 1] : '\0';
    if (static_cast<unsigned char>(next) >= 0x80) {
        if (FCheckUtf8) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(line.data());
            auto i = static_cast<std::int32_t>(pos + 1);
            const auto length = static_cast<std::int32_t>(std::min<std::size_t>(line.size(), INT32_MAX));
            UChar32 ch = 0;
            U8_NEXT(p, i, length, ch);
            if (ch < 0)
                Problem(token.Line, FormatUIText(L"Invalid UTF-8 sequence"));
        }
        if (FStrict && !FStrict->BeginsReadable(line.substr(pos + 1)))
            Problem(token.Line, FormatUIText(L"Invalid multibyte sequence"));
    }
    token.Kind = tComment;
    token.Text = bytesAt(line, pos, line.size() - pos);
}

// The word, number, bracket or stray character at pos, which pos then
// passes.
void TPoCatalogue::TReader::LexOther(std::string_view line, std::size_t& pos, bool previous, TToken& token)
{
    const char c = line[pos];
    const std::size_t start = pos;
    if (isWordStart(c)) {
        while (pos < line.size() && isWordChar(line[pos]))
            ++pos;
        token.Text = bytesAt(line, start, pos - start);
        token.Kind = wordKind(token.Text, previous);
    } else if (c >= '0' && c <= '9') {
        long value = 0;
        for (; pos < line.size() && line[pos] >= '0' && line[pos] <= '9'; ++pos)
            if (value < 1000000000L)
                value = value * 10 + (line[pos] - '0');
        token.Kind = tNumber;
        token.Text = bytesAt(line, start, pos - start);
        token.Number = value;
    } else if (c == '[' || c == ']') {
        token.Kind = c == '[' ? tOpen : tClose;
        ++pos;
    } else {
        token.Kind = tJunk;
        token.Text = bytesAt(line, pos, 1);
        pos += characterLength(FMultiByte, reinterpret_cast<const unsigned char*>(line.data()) + pos,
                               line.size() - pos);
    }
}

void TPoCatalogue::TReader::ReadLine(std::string_view line, std::size_t number)
{
    bool obsolete = false;
    // A comment behind "#|" takes the line end with it, so the next line
    // still reads as the previous identifier's (as gettext reads it).
    bool previous = std::exchange(FPreviousCarried, false);
    std::size_t pos = 0;
    TToken token;
    token.Line = number;
    while (pos < line.size()) {
        const char c = line[pos];
        if (isBlank(c)) {
            ++pos;
            continue;
        }
        token.Obsolete = obsolete;
        token.Text = {};
        token.Decoded = {};
        token.Escaped = false;
        if (c == '#') {
            // "#~" marks what follows obsolete, "#|" (or "#~|") the previous
            // identifier's; any other '#' begins a comment.
            const char next = pos + 1 < line.size() ? line[pos + 1] : '\0';
            if (next == '~' || next == '|') {
                obsolete = obsolete || next == '~';
                previous = previous || next == '|';
                pos += 2;
                if (next == '~' && pos < line.size() && line[pos] == '|') {
                    previous = true;
                    ++pos;
                }
                continue;
            }
            LexComment(line, pos, token);
            FPreviousCarried = previous;
            Token(token);
            return;
        }
        if (c == '"') {
            token.Kind = previous ? tPrevString : tString;
            LexString(line, pos, token);
        } else {
            LexOther(line, pos, previous, token);
        }
        Token(token);
    }
}

void TPoCatalogue::TReader::TakeFlags(std::string_view comment)
{
    // "#," then flags separated by commas and blanks. As gettext reads
    // them, the last "#," line before an entry holds all of its flags.
    FPendingFlags.clear();
    std::size_t pos = 2;
    while (pos < comment.size()) {
        while (pos < comment.size() && (comment[pos] == ',' || isBlank(comment[pos]) || comment[pos] == '\n'))
            ++pos;
        const std::size_t start = pos;
        while (pos < comment.size() && comment[pos] != ',' && !isBlank(comment[pos]) && comment[pos] != '\n')
            ++pos;
        if (pos > start)
            FPendingFlags.push_back(bytesAt(comment, start, pos - start));
    }
}

void TPoCatalogue::TReader::StartEntry(const TToken& token)
{
    FEntry = TPoEntry{};
    // What few entries have is cleared in full only after one that had any
    // of it: an entry without any can have set no more than an empty
    // context or plural identifier.
    if (FRare.Any())
        FRare = TPoRare{};
    else
        FRare.Context = FRare.PluralId = {};
    FEntry.Obsolete = token.Obsolete;
    FFlags.swap(FPendingFlags);
    FPendingFlags.clear();
    FComments.swap(FPendingComments);
    FPendingComments.clear();
    FForms.clear();
    FFormLines.clear();
    FEntry.Fuzzy = std::find(FFlags.begin(), FFlags.end(), std::string_view("fuzzy")) != FFlags.end();
    FInconsistent = false;
    FEntryStarted = true;
}

void TPoCatalogue::TReader::SeeObsolete(const TToken& token)
{
    if (FEntryStarted && token.Obsolete != FEntry.Obsolete && !FInconsistent) {
        FInconsistent = true;
        Problem(token.Line, FormatUIText(L"Inconsistent use of \"#~\" within an entry"));
    }
}

void TPoCatalogue::TReader::Broken(const TToken& token, std::string message)
{
    Problem(token.Line, std::move(message));
    FEntryStarted = false;
    FPendingFlags.clear();
    FPendingComments.clear();
    FList.Clear();
    FState = sRecover;
}

void TPoCatalogue::TReader::Unfinished(const TToken& token, std::string message)
{
    Problem(FEntry.Line, std::move(message));
    FEntryStarted = false;
    FPendingFlags.clear();
    FPendingComments.clear();
    FState = sIdle;
    Idle(token);
}

namespace {

// The rest of the header's line that begins with the field's name, or "".
std::string_view headerField(std::string_view text, std::string_view name)
{
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t eol = std::min(text.find('\n', from), text.size());
        const std::string_view fieldLine = text.substr(from, eol - from);
        if (fieldLine.size() >= name.size() && equalsIgnoringAsciiCase(fieldLine.substr(0, name.size()), name))
            return fieldLine.substr(name.size());
        from = eol + 1;
    }
    return {};
}

} // namespace

void TPoCatalogue::TReader::UseHeader(const TPoEntry& header)
{
    if (header.Forms.empty())
        return;
    const std::string_view text = header.Forms.front();
    FCatalogue.FFieldsLine = header.StringLine;
    const std::size_t charsetAt = text.find("charset=");
    if (charsetAt != std::string_view::npos) {
        std::size_t end = charsetAt + 8;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n' && text[end] != ';')
            ++end;
        FCatalogue.FCharset.assign(text.substr(charsetAt + 8, end - charsetAt - 8));
    }
    UseCharset(header.StringLine);
    const std::string_view plural = headerField(text, "Plural-Forms:");
    if (!plural.empty())
        UsePluralForms(plural, header.StringLine);
}

// Opens the converter of the header's charset, unless that is UTF-8 or
// ASCII; a charset that does not write ASCII as ASCII is refused.
void TPoCatalogue::TReader::UseCharset(std::size_t line)
{
    const std::string& charset = FCatalogue.FCharset;
    const bool utf8 = equalsIgnoringAsciiCase(charset, "utf-8") || equalsIgnoringAsciiCase(charset, "utf8");
    const bool ascii = charset.empty() || charset == "CHARSET" || equalsIgnoringAsciiCase(charset, "ascii")
        || equalsIgnoringAsciiCase(charset, "us-ascii") || equalsIgnoringAsciiCase(charset, "ansi_x3.4-1968");
    FCheckUtf8 = utf8;
    if (utf8 || ascii)
        return;
    // Made before the converter is opened, so that the converter has its
    // owner from the start.
    auto owner = std::make_unique<TConverter>();
    UErrorCode status = U_ZERO_ERROR;
    owner->Converter = ucnv_open(charset.c_str(), &status);
    if (U_FAILURE(status) || !owner->Converter) {
        HeaderProblem(line, FormatUIText(L"Unknown charset \"%s\": its texts are compared byte for byte", {charset}));
    } else if (!asciiCompatible(owner->Converter)) {
        FCatalogue.FRefusal = FormatUIText(
            L"The header's charset \"%s\" does not write ASCII text as ASCII: the catalogue cannot be read in it",
            {charset});
    } else {
        owner->Charset = charset;
        FCatalogue.FConverter = std::move(owner);
        FCatalogue.PrepareConversion();
        FMultiByte = multiByteKind(charset);
        FStrict = strictConverter(charset);
    }
}

// Takes nplurals and the plural expression of the Plural-Forms field's
// value; a malformed field is a fault of the header.
void TPoCatalogue::TReader::UsePluralForms(std::string_view plural, std::size_t line)
{
    const std::size_t n = plural.find("nplurals=");
    bool good = false;
    if (n != std::string_view::npos) {
        std::size_t p = n + 9;
        while (p < plural.size() && isBlank(plural[p]))
            ++p;
        long count = 0;
        const std::size_t digits = p;
        while (p < plural.size() && plural[p] >= '0' && plural[p] <= '9' && count < 1000)
            count = count * 10 + (plural[p++] - '0');
        if (p > digits && count > 0 && count < 1000) {
            FCatalogue.FPluralCount = static_cast<int>(count);
            good = true;
        }
    }
    const std::size_t e = plural.find("plural=", n == std::string_view::npos ? 0 : n + 9);
    if (e != std::string_view::npos) {
        std::string_view expression = plural.substr(e + 7);
        expression = expression.substr(0, std::min(expression.find(';'), expression.size()));
        FCatalogue.FPluralExpression.assign(expression);
    } else {
        good = false;
    }
    if (!good && plural.find("nplurals=INTEGER") == std::string_view::npos)
        HeaderProblem(line, FormatUIText(L"The header's Plural-Forms field is malformed"));
}

void TPoCatalogue::TReader::CompleteEntry()
{
    FEntryStarted = false;
    FState = sIdle;
    TPoEntry& entry = FEntry;
    entry.Forms = KeepList(FForms);
    entry.Comments = KeepList(FComments);
    entry.FormLines = KeepList(FFormLines);
    entry.Flags = KeepList(FFlags);
    if (FRare.Any())
        entry.Rare = new (Room(sizeof(TPoRare), alignof(TPoRare))) TPoRare(FRare);
    entry.KeyHash = TPoKeyIndex::Hash(entry.HasContext, FRare.Context, entry.Id);
    const TPoEntry& added = FEntries->Add(entry);
    if (added.IsHeader())
        FSawHeader = true;
    if (!FSeenHeader && added.IsHeader()) {
        FSeenHeader = true;
        UseHeader(added);
    }
}

void TPoCatalogue::TReader::Idle(const TToken& token)
{
    switch (token.Kind) {
    case tComment:
        if (token.Text.size() >= 2 && token.Text[1] == ',')
            TakeFlags(token.Text);
        else if (!token.Obsolete && (token.Text.size() == 1 || isBlank(token.Text[1])))
            FPendingComments.push_back({token.Line, bytesAt(token.Text, 1, token.Text.size() - 1)});
        FState = sIdle;
        return;
    case tDomain:
        Broken(token,
               FormatUIText(L"Domain directives are not supported: the entries up to the next entry are "
                            "left out"));
        return;
    case tPrevMsgctxt:
        StartEntry(token);
        FState = sPrevCtxt;
        return;
    case tPrevMsgid:
        StartEntry(token);
        FState = sPrevId;
        return;
    case tMsgctxt:
        StartEntry(token);
        FState = sCtxt;
        return;
    case tMsgid:
        StartEntry(token);
        FEntry.Line = token.Line;
        FState = sId;
        return;
    case tEnd:
        return;
    case tName:
        Broken(token, FormatUIText(L"Unknown keyword \"%s\"", {token.Text}));
        return;
    default:
        Broken(token, FormatUIText(L"Syntax error: an entry must begin with msgctxt or msgid"));
        return;
    }
}

namespace {

// Whether a token of the kind may begin what follows an entry.
bool beginsEntry(TTokenKind kind)
{
    return kind == tComment || kind == tDomain || kind == tMsgctxt || kind == tMsgid || kind == tPrevMsgctxt
        || kind == tPrevMsgid || kind == tEnd;
}

} // namespace

void TPoCatalogue::TReader::Token(const TToken& token)
{
    // After the translation's strings the entry is whole: only a string, or
    // a plural entry's next msgstr, goes on with it; anything else belongs
    // to what follows and is not held to the entry's "#~".
    const bool ends = (FState == sStrStrings && token.Kind != tString)
        || (FState == sFormStrings && token.Kind != tString && token.Kind != tMsgstr);
    if (FState != sIdle && FState != sRecover && !ends && token.Kind != tEnd && token.Kind != tComment)
        SeeObsolete(token);

    switch (FState) {
    case sIdle:
        return Idle(token);
    case sRecover:
        if (beginsEntry(token.Kind)) {
            FState = sIdle;
            Idle(token);
        }
        return;
    case sPrevCtxt:
    case sPrevId:
    case sPrevPlural:
    case sPrevCtxtStrings:
    case sPrevIdStrings:
    case sPrevPluralStrings:
        return PreviousToken(token);
    case sCtxt:
    case sId:
    case sPlural:
    case sStr:
    case sFormClose:
        return FirstString(token);
    case sCtxtStrings:
    case sIdStrings:
    case sPluralStrings:
        return IdentifierStrings(token);
    case sStrStrings:
    case sFormStrings:
        return TranslationStrings(token);
    case sFormKeyword:
    case sFormOpen:
    case sFormNumber:
        return FormIndex(token);
    }
}

// A token of the previous identifier's "#|" comments.
void TPoCatalogue::TReader::PreviousToken(const TToken& token)
{
    if (FState == sPrevCtxt || FState == sPrevId || FState == sPrevPlural) {
        if (token.Kind != tPrevString)
            return Broken(token, FormatUIText(L"Syntax error: a string must follow the keyword"));
        FList.Clear();
        FList.Add(token);
        FState = static_cast<TState>(FState + 1);
        return;
    }
    if (token.Kind == tPrevString)
        return FList.Add(token);
    if (FState == sPrevCtxtStrings) {
        if (token.Kind != tPrevMsgid)
            return Broken(token, FormatUIText(L"Syntax error: \"#| msgid\" must follow \"#| msgctxt\""));
        FRare.HasPreviousContext = true;
        FRare.PreviousContext = Finished(FList);
        FState = sPrevId;
        return;
    }
    if (FState == sPrevIdStrings && token.Kind == tPrevMsgidPlural) {
        FRare.HasPreviousId = true;
        FRare.PreviousId = Finished(FList);
        FState = sPrevPlural;
        return;
    }
    if (token.Kind != tMsgctxt && token.Kind != tMsgid)
        return Broken(token, FormatUIText(L"Syntax error: msgctxt or msgid must follow the previous identifier"));
    if (FState == sPrevIdStrings) {
        FRare.HasPreviousId = true;
        FRare.PreviousId = Finished(FList);
    } else {
        FRare.HasPreviousPluralId = true;
        FRare.PreviousPluralId = Finished(FList);
    }
    FEntry.Obsolete = token.Obsolete;
    if (token.Kind == tMsgctxt) {
        FState = sCtxt;
    } else {
        FEntry.Line = token.Line;
        FState = sId;
    }
}

// The first string after a keyword (or after a form's "]").
void TPoCatalogue::TReader::FirstString(const TToken& token)
{
    if (token.Kind != tString) {
        if (FState == sStr && token.Kind == tOpen)
            return Broken(token, FormatUIText(L"An entry with msgstr[N] forms lacks its msgid_plural"));
        return Broken(token, FormatUIText(L"Syntax error: a string must follow the keyword"));
    }
    FList.Clear();
    FList.Add(token);
    FState = FState == sFormClose ? sFormStrings : static_cast<TState>(FState + 1);
}

// What follows the strings of msgctxt, msgid or msgid_plural.
void TPoCatalogue::TReader::IdentifierStrings(const TToken& token)
{
    if (token.Kind == tString)
        return FList.Add(token);
    switch (FState) {
    case sCtxtStrings:
        if (token.Kind != tMsgid)
            return Broken(token, FormatUIText(L"Syntax error: msgid must follow msgctxt"));
        FEntry.HasContext = true;
        FRare.Context = Finished(FList);
        FRare.HasRawContext = FinishedRaw(FList, FRare.Context, FRare.RawContext);
        FEntry.Obsolete = token.Obsolete;
        FEntry.Line = token.Line;
        FState = sId;
        return;
    case sIdStrings:
        FEntry.Id = Finished(FList);
        FRare.HasRawId = FinishedRaw(FList, FEntry.Id, FRare.RawId);
        if (token.Kind == tMsgstr)
            return BeginForm(token, sStr);
        if (token.Kind == tMsgidPlural) {
            FEntry.HasPlural = true;
            FState = sPlural;
            return;
        }
        if (beginsEntry(token.Kind))
            return Unfinished(token, FormatUIText(L"The entry lacks its msgstr"));
        return Broken(token, FormatUIText(L"Syntax error: msgstr or msgid_plural must follow msgid"));
    default:
        FRare.PluralId = Finished(FList);
        if (token.Kind == tMsgstr) {
            FFormIndex = 0;
            return BeginForm(token, sFormKeyword);
        }
        if (beginsEntry(token.Kind))
            return Unfinished(token, FormatUIText(L"The entry lacks its msgstr[N] forms"));
        return Broken(token, FormatUIText(L"Syntax error: msgstr[0] must follow msgid_plural"));
    }
}

// The first msgstr keyword of the entry.
void TPoCatalogue::TReader::BeginForm(const TToken& token, TState next)
{
    FEntry.StringLine = token.Line;
    FFormLines.push_back(token.Line);
    FState = next;
}

// What follows the strings of a translation: more of them, the next form's
// msgstr of a plural entry, or what follows the entry, which is then whole
// and kept whatever follows (what cannot begin an entry is a fault of its
// own).
void TPoCatalogue::TReader::TranslationStrings(const TToken& token)
{
    if (token.Kind == tString)
        return FList.Add(token);
    FForms.push_back(Finished(FList));
    if (FState == sFormStrings && token.Kind == tMsgstr) {
        ++FFormIndex;
        FFormLines.push_back(token.Line);
        FState = sFormKeyword;
        return;
    }
    CompleteEntry();
    Idle(token);
}

// The "[N]" of a plural form's msgstr.
void TPoCatalogue::TReader::FormIndex(const TToken& token)
{
    switch (FState) {
    case sFormKeyword:
        if (token.Kind != tOpen)
            return Broken(token, FormatUIText(L"Syntax error: a plural entry's translations are written msgstr[N]"));
        FState = sFormOpen;
        return;
    case sFormOpen:
        if (token.Kind != tNumber)
            return Broken(token, FormatUIText(L"Syntax error: a number must follow \"msgstr[\""));
        if (token.Number != FFormIndex)
            Problem(token.Line,
                    FFormIndex == 0 ? FormatUIText(L"The first plural form has an index other than 0")
                                    : FormatUIText(L"The plural form has the wrong index"));
        FState = sFormNumber;
        return;
    default:
        if (token.Kind != tClose)
            return Broken(token, FormatUIText(L"Syntax error: \"]\" must follow the plural form's number"));
        FState = sFormClose;
        return;
    }
}

void TPoCatalogue::TReader::Finish(std::size_t lastLine)
{
    TToken end;
    end.Kind = tEnd;
    end.Line = lastLine;
    switch (FState) {
    case sIdle:
    case sRecover:
    case sIdStrings:
    case sPluralStrings:
    case sStrStrings:
    case sFormStrings:
        Token(end);
        return;
    default:
        Problem(lastLine, FormatUIText(L"The file ends within an entry"));
        return;
    }
}

TPoCatalogue::TPoCatalogue() = default;
TPoCatalogue::~TPoCatalogue() = default;
TPoCatalogue::TPoCatalogue(TPoCatalogue&& other) noexcept
{
    *this = std::move(other);
}

// The catalogue moved from is left empty: no view of it points into what
// it gave away.
TPoCatalogue& TPoCatalogue::operator=(TPoCatalogue&& other) noexcept
{
    if (this == &other)
        return *this;
    FFile = std::move(other.FFile);
    FText = std::move(other.FText);
    FStorage = std::move(other.FStorage);
    FEntries = std::move(other.FEntries);
    FJoined = std::move(other.FJoined);
    FIndex = std::exchange(other.FIndex, TPoKeyIndex());
    FFirst = std::exchange(other.FFirst, nullptr);
    FCount = std::exchange(other.FCount, 0);
    FProblems = std::move(other.FProblems);
    FHeaderProblems = std::move(other.FHeaderProblems);
    FLineCount = std::exchange(other.FLineCount, 0);
    FHeader = std::exchange(other.FHeader, nullptr);
    FFieldsLine = std::exchange(other.FFieldsLine, 0);
    FCharset = std::move(other.FCharset);
    FPluralCount = std::exchange(other.FPluralCount, std::nullopt);
    FPluralExpression = std::move(other.FPluralExpression);
    FConverter = std::move(other.FConverter);
    FRefusal = std::move(other.FRefusal);
    FKeepIndex = other.FKeepIndex;
    return *this;
}

// The same context and identifier twice, obsolete or not: gettext keeps the
// first. The keys' hashes were made as the entries were read; a large
// catalogue's index is built on several threads. A catalogue that keeps no
// index lets it go at once.
void TPoCatalogue::RemoveDuplicates(const TEngineTuning& tuning, const TEngineThreads& engine)
{
    const unsigned parts = PartsFor(FCount, tuning.PoKeysPerPart, engine.Most);
    TPoEntry* entries = FFirst;
    TPoKeyIndex index(entries);
    const std::vector<std::uint32_t> duplicates = index.AddEntries(FCount, engine, parts);
    if (duplicates.empty()) {
        if (FKeepIndex)
            FIndex = std::move(index);
        return;
    }
    index = TPoKeyIndex();
    std::size_t kept = 0;
    for (std::size_t i = 0, d = 0; i < FCount; ++i) {
        if (d < duplicates.size() && duplicates[d] == i) {
            ++d;
            FProblems.push_back(
                {entries[i].Line, FormatUIText(L"Duplicate entry: the first entry of this identifier counts")});
            continue;
        }
        entries[kept++] = entries[i];
    }
    FCount = kept;
    std::stable_sort(FProblems.begin(), FProblems.end(),
                     [](const TPoProblem& a, const TPoProblem& b) { return a.Line < b.Line; });
    if (!FKeepIndex)
        return;
    // The index again, of the entries as they stand now.
    FIndex = TPoKeyIndex(entries);
    FIndex.AddEntries(kept, engine, PartsFor(kept, tuning.PoKeysPerPart, engine.Most));
}

void TPoCatalogue::TReader::ReadLines(const TLines& lines, std::size_t from, std::size_t to)
{
    std::string joined;
    for (std::size_t i = from; i < to; ++i) {
        std::string_view line = lines[i];
        const std::size_t number = i + 1;
        // A backslash right before a line feed joins the two lines, wherever
        // it stands. The byte after a line that is not the last is the first
        // byte of its line end; the last line is taken to end in a line feed.
        auto joinsNext = [&](std::string_view l, std::size_t index) {
            return l.ends_with('\\') && (index + 1 == lines.size() || l.data()[l.size()] == '\n');
        };
        if (joinsNext(line, i)) {
            joined.clear();
            while (joinsNext(line, i)) {
                joined.append(line.substr(0, line.size() - 1));
                if (i + 1 == lines.size()) {
                    line = {};
                    break;
                }
                line = lines[++i];
            }
            joined.append(line);
            line = Keep(joined);
        }
        ReadLine(line, number);
    }
}

namespace {

// Room for entries, on huge pages where the list is large: far fewer page
// faults as it fills.
void reserveEntries(std::vector<TPoEntry>& entries, std::size_t count)
{
    if (count <= entries.capacity())
        return;
    entries.reserve(count);
    AdviseHugePages(entries.data() + entries.size(), (entries.capacity() - entries.size()) * sizeof(TPoEntry));
}

// A line that begins with the keyword msgid, obsolete or not, as nearly
// every entry's does. The split asks it of every line.
inline bool beginsWithMsgid(std::string_view line)
{
    std::size_t at = line.size() >= 2 && line[0] == '#' && line[1] == '~' ? 2 : 0;
    while (at < line.size() && isBlank(line[at]))
        ++at;
    const std::size_t left = line.size() - at;
    return left >= 5 && std::memcmp(line.data() + at, "msgid", 5) == 0 && (left == 5 || !isWordChar(line[at + 5]));
}

// Where a large catalogue may be cut into parts read side by side: a line
// that begins an entry (a comment, msgctxt or msgid) right after an empty
// line, which no backslash joins to anything.
template <typename TList>
bool beginsPart(const TList& lines, std::size_t i)
{
    if (i < 2 || !lines[i - 1].empty() || lines[i - 2].ends_with('\\'))
        return false;
    const std::string_view line = lines[i];
    return (line.starts_with('#') && !line.starts_with("#~")) || line.starts_with("msgid ")
        || line.starts_with("msgctxt ");
}

} // namespace

// The entries of a text read in parts: each part's sink, in its region of
// one array while that has room.
struct TPoCatalogue::TParts {
    std::vector<std::size_t> Cuts; // the first line of each part, then the line count
    std::unique_ptr<std::byte[]> Array;
    std::vector<TEntrySink> Sinks;
    TEngineThreads Engine; // the threads the parts are read on

    std::size_t Count() const { return Cuts.size() - 1; }
    TPoEntry* Base() const { return reinterpret_cast<TPoEntry*>(Array.get()); }
};

void TPoCatalogue::Clear()
{
    FEntries.clear();
    FJoined.reset();
    FIndex = TPoKeyIndex();
    FFirst = nullptr;
    FCount = 0;
    FProblems.clear();
    FHeaderProblems.clear();
    FHeader = nullptr;
    FFieldsLine = 0;
    FCharset.clear();
    FPluralCount.reset();
    FPluralExpression.clear();
    FConverter.reset();
    FRefusal.clear();
}

// The first part holds the header, whose charset tells how the rest is
// read, and is read before the others: it is kept short (a sixteenth of a
// part's least length, or of an even share where that is less, and at
// least the first entry after the header), and the rest is read in as many
// parts, side by side, as the text is large enough for.
std::vector<std::size_t> TPoCatalogue::PartCuts(const TLines& lines, std::size_t linesPerPart, unsigned most)
{
    const std::size_t count = lines.size();
    const unsigned parts = PartsFor(count, linesPerPart, most);
    std::vector<std::size_t> cuts{0};
    // The first line from i on, after the last cut, where a part may begin,
    // or the line count.
    auto cutFrom = [&](std::size_t i) {
        i = std::max(i, cuts.back() + 1);
        while (i < count && !beginsPart(lines, i))
            ++i;
        return i;
    };
    if (parts > 1) {
        const std::size_t first = cutFrom(cutFrom(std::min(count / parts, linesPerPart / 16)) + 1);
        if (first < count)
            cuts.push_back(first);
    }
    const std::size_t from = cuts.back();
    for (unsigned k = 1; k < parts && cuts.size() > 1; ++k) {
        const std::size_t i = cutFrom(from + k * ((count - from) / parts));
        if (i >= count)
            break;
        cuts.push_back(i);
    }
    cuts.push_back(count);
    return cuts;
}

// Room in one array for the entries of each part, as many as the part has
// lines that begin with a msgid keyword (marked as the text was split): as
// catalogues are written, that is
// one per entry, and the parts' entries then lie side by side as they are
// read. A part with more keeps the rest in a list of its own, and the
// entries are then copied together. Without memory for the array, every
// part keeps its entries in its list.
void TPoCatalogue::MakeRoom(TParts& parts, const TLines& lines)
{
    const std::size_t count = parts.Count();
    std::vector<std::size_t> offsets(count + 1, 0);
    for (std::size_t k = 0; k < count; ++k)
        offsets[k + 1] = lines.MsgidLines(parts.Cuts[k], parts.Cuts[k + 1]);
    for (std::size_t k = 0; k < count; ++k)
        offsets[k + 1] += offsets[k];
    try {
        parts.Array = std::make_unique_for_overwrite<std::byte[]>(std::max<std::size_t>(offsets.back(), 1)
                                                                  * sizeof(TPoEntry));
        AdviseHugePages(parts.Array.get(), offsets.back() * sizeof(TPoEntry));
    } catch (const std::bad_alloc&) {
        std::fill(offsets.begin(), offsets.end(), 0);
    }
    parts.Sinks.resize(count);
    if (parts.Array)
        for (std::size_t k = 0; k < count; ++k) {
            parts.Sinks[k].Region = parts.Base() + offsets[k];
            parts.Sinks[k].Room = offsets[k + 1] - offsets[k];
        }
}

// The entries of the first count sinks, as one array.
void TPoCatalogue::Join(TParts& parts, std::size_t count)
{
    const auto& sinks = parts.Sinks;
    const auto last = sinks.begin() + static_cast<std::ptrdiff_t>(count);
    if (std::any_of(sinks.begin(), last, [](const TEntrySink& sink) { return !sink.Spill.empty(); })) {
        std::size_t total = 0;
        for (auto sink = sinks.begin(); sink != last; ++sink)
            total += sink->Count + sink->Spill.size();
        reserveEntries(FEntries, total);
        for (auto sink = sinks.begin(); sink != last; ++sink) {
            FEntries.insert(FEntries.end(), sink->Region, sink->Region + sink->Count);
            FEntries.insert(FEntries.end(), sink->Spill.begin(), sink->Spill.end());
        }
        FFirst = FEntries.data();
        FCount = FEntries.size();
        return;
    }
    // Entries moved up where a part had fewer than its room.
    TPoEntry* const base = parts.Base();
    std::size_t at = 0;
    for (auto sink = sinks.begin(); sink != last; ++sink) {
        if (sink->Count && sink->Region != base + at)
            std::memmove(static_cast<void*>(base + at), sink->Region, sink->Count * sizeof(TPoEntry));
        at += sink->Count;
    }
    FJoined = std::move(parts.Array);
    FFirst = base;
    FCount = at;
}

// Reads the parts after the first on several threads, after the first
// reader; false when the text must be read in one go after all: a part
// that ends within an entry, or a header in a later part.
bool TPoCatalogue::ReadLaterParts(const TReader& first, TParts& parts, const TLines& lines)
{
    const std::size_t later = parts.Count() - 1;
    std::vector<std::vector<TPoProblem>> problems(later);
    std::vector<std::vector<std::unique_ptr<char[]>>> storage(later);
    std::vector<char> resumable(later, 0);
    RunOnThreads(parts.Engine, static_cast<unsigned>(later), [&](unsigned k) {
        TReader part(first, parts.Sinks[k + 1], problems[k], storage[k]);
        part.ReadLines(lines, parts.Cuts[k + 1], parts.Cuts[k + 2]);
        // The last part ends with the text; a part that ends within an
        // entry, or holds a header (the entry its end completes included),
        // reads otherwise in one go.
        const bool between = k + 1 == later || part.BetweenEntries();
        if (k + 1 < later)
            part.EndPart();
        else
            part.Finish(std::max<std::size_t>(lines.size(), 1));
        resumable[k] = between && !part.SawHeader();
    });
    // A part that saw a header is not resumable: no later part holds one.
    if (!std::all_of(resumable.begin(), resumable.end(), [](char ok) { return ok != 0; }))
        return false;
    Join(parts, parts.Count());
    for (std::size_t k = 0; k < later; ++k) {
        FProblems.insert(FProblems.end(), std::make_move_iterator(problems[k].begin()),
                         std::make_move_iterator(problems[k].end()));
        std::move(storage[k].begin(), storage[k].end(), std::back_inserter(FStorage));
    }
    return true;
}

// Reads the text again in one go, from a clean start, into a list.
void TPoCatalogue::ReadWhole(const TLines& lines, std::size_t storageBefore)
{
    Clear();
    FStorage.resize(storageBefore);
    TEntrySink whole;
    reserveEntries(whole.Spill, lines.size() / 4 + 1);
    TReader again(*this, whole);
    again.ReadLines(lines, 0, lines.size());
    again.Finish(std::max<std::size_t>(lines.size(), 1));
    FEntries = std::move(whole.Spill);
    FFirst = FEntries.data();
    FCount = FEntries.size();
}

void TPoCatalogue::Read(TLines&& lines, const TEngineTuning& tuning, const TEngineThreads& engine)
{
    Clear();
    FLineCount = lines.size();
    const std::size_t storageBefore = FStorage.size();
    TParts parts;
    parts.Engine = engine;
    parts.Cuts = PartCuts(lines, tuning.PoLinesPerPart, engine.Most);
    MakeRoom(parts, lines);
    lines.ReleaseMarks();

    TReader reader(*this, parts.Sinks[0]);
    reader.ReadLines(lines, 0, parts.Cuts[1]);
    // The first part's last entry is made whole before the other parts are
    // read; when that is the header, the text is read in one go.
    const bool inParts = parts.Count() > 1 && reader.BetweenEntries() && !reader.EndPart();
    const bool read = inParts && ReadLaterParts(reader, parts, lines);
    if (!read && parts.Count() > 1) {
        parts.Array.reset();
        ReadWhole(lines, storageBefore);
    } else if (!read) {
        reader.Finish(std::max<std::size_t>(lines.size(), 1));
        Join(parts, 1);
    }
    if (!FRefusal.empty()) {
        // Nothing of it reads as it is meant; the charset tells why.
        std::string refusal = std::move(FRefusal);
        std::string charset = std::move(FCharset);
        Clear();
        FRefusal = std::move(refusal);
        FCharset = std::move(charset);
        return;
    }
    // The lines are read: their memory serves the index.
    lines.Release();
    RemoveDuplicates(tuning, engine);
    for (const auto& entry : Entries())
        if (entry.IsHeader()) {
            FHeader = &entry;
            break;
        }
}

namespace {

// Writes the lines of a piece, from its beginning, as views or as offsets
// from the text's base, at most room of them, and marks those that begin
// with the keyword msgid; the number written.
template <typename TScan, typename TLine>
std::size_t fillLines(const char* base, std::string_view piece, TLine* out, std::uint8_t* msgid, std::size_t room)
{
    std::size_t written = 0;
    std::size_t start = 0; // of the line the next feed ends
    auto put = [&](std::size_t end) {
        const std::string_view line = bytesAt(piece, start, end - start);
        if constexpr (std::is_same_v<TLine, std::string_view>)
            out[written] = line;
        else
            out[written] = static_cast<std::uint32_t>(line.data() - base);
        msgid[written++] = beginsWithMsgid(line);
        start = end + 1;
    };
    if (room == 0)
        return 0;
    TScan::EachFeed(piece, [&](std::size_t at) {
        put(at);
        return written < room && start < piece.size();
    });
    if (written < room && start < piece.size())
        put(piece.size());
    return written;
}

} // namespace

TPoCatalogue::TLines TPoCatalogue::SplitLines(std::string_view bytes, const TEngineTuning& tuning,
                                              const TEngineThreads& engine)
{
    const std::size_t pieceSize = std::max<std::size_t>(1, tuning.SplitPieceSize);
    const auto threads = static_cast<unsigned>(std::clamp<std::size_t>(bytes.size() / pieceSize, 1, engine.Most));
    std::vector<std::size_t> cuts{0};
    for (unsigned t = 1; t < threads; ++t) {
        const std::size_t from = std::max(cuts.back(), t * (bytes.size() / threads));
        const void* lf = std::memchr(bytes.data() + from, '\n', bytes.size() - from);
        if (!lf)
            break;
        const auto cut = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
        if (cut < bytes.size() && cut > cuts.back())
            cuts.push_back(cut);
    }
    cuts.push_back(bytes.size());
    const std::size_t pieces = cuts.size() - 1;
    auto piece = [&](std::size_t k) { return bytes.substr(cuts[k], cuts[k + 1] - cuts[k]); };
    std::vector<std::size_t> offsets(pieces + 1, 0);
    RunOnThreads(engine, static_cast<unsigned>(pieces), [&](unsigned k) {
        const std::string_view text = piece(k);
        offsets[k + 1] = TPoFastScan::CountByte(text, '\n') + (!text.empty() && text.back() != '\n' ? 1 : 0);
    });
    for (std::size_t k = 0; k < pieces; ++k)
        offsets[k + 1] += offsets[k];
    TLines::TMarkList msgid;
    auto fill = [&](auto& lines) {
        using TLine = typename std::remove_reference_t<decltype(lines)>::value_type;
        lines.reserve(offsets.back());
        AdviseHugePages(lines.data(), offsets.back() * sizeof(TLine));
        lines.resize(offsets.back());
        msgid.reserve(offsets.back());
        AdviseHugePages(msgid.data(), offsets.back());
        msgid.resize(offsets.back());
        RunOnThreads(engine, static_cast<unsigned>(pieces), [&](unsigned k) {
            const std::size_t room = offsets[k + 1] - offsets[k];
            const std::size_t written = fillLines<TPoFastScan>(bytes.data(), piece(k), lines.data() + offsets[k],
                                                               msgid.data() + offsets[k], room);
            // Lines the bytes no longer hold (they changed since they were
            // counted) are empty, at the piece's end.
            TLine empty{};
            if constexpr (std::is_same_v<TLine, TLines::TPacked>)
                empty = static_cast<TLine>(cuts[k + 1]);
            std::fill(lines.data() + offsets[k] + written, lines.data() + offsets[k + 1], empty);
            std::fill(msgid.data() + offsets[k] + written, msgid.data() + offsets[k + 1], std::uint8_t(0));
        });
    };
    if (bytes.size() <= UINT32_MAX) {
        TLines::TPackedList lines;
        fill(lines);
        return TLines(bytes, std::move(lines), std::move(msgid));
    }
    TLines::TViewList lines;
    fill(lines);
    return TLines(std::move(lines), std::move(msgid));
}

void TPoCatalogue::LoadFromFile(const std::string& path, std::shared_ptr<const TLineCollator> collator,
                                const TEngineTuning& tuning, const TTestSeams* seams)
{
    (void)collator;
    const TCatalogueFile file(path);
    auto bytes = file.Bytes();
    TPoCatalogue read;
    read.FKeepIndex = FKeepIndex;
    const TEngineThreads engine = EngineThreads(tuning, seams);
    read.Read(SplitLines(bytes->Bytes(), tuning, engine), tuning, engine);
    if (seams && seams->AfterReading)
        seams->AfterReading(file.Path());
    if (bytes->Change() != TFileChange::None)
        file.Fail(FileChangeReason(TFileChange::Changed));
    if (!read.FRefusal.empty())
        file.Fail(read.FRefusal);
    read.FFile = std::move(bytes);
    *this = std::move(read);
}

void TPoCatalogue::SetText(std::string_view bytes, const TEngineTuning& tuning, const TTestSeams* seams)
{
    auto text = std::make_unique_for_overwrite<char[]>(bytes.empty() ? 1 : bytes.size());
    std::memcpy(text.get(), bytes.data(), bytes.size());
    const TEngineThreads engine = EngineThreads(tuning, seams);
    auto lines = SplitLines(std::string_view(text.get(), bytes.size()), tuning, engine);
    FStorage.clear();
    FFile.reset();
    FText = std::move(text);
    Read(std::move(lines), tuning, engine);
}

void TPoCatalogue::PrepareConversion()
{
    TConverter& shared = *FConverter;
    const UConverterType type = ucnv_getType(shared.Converter);
    // Converters without states, in which a byte below 0x80 is always a
    // character of its own.
    const bool stateless = type == UCNV_SBCS || type == UCNV_LATIN_1 || type == UCNV_US_ASCII || type == UCNV_MBCS;
    bool asciiSame = stateless;
    for (int b = 0; b < 0x80 && asciiSame; ++b) {
        const char c = static_cast<char>(b);
        asciiSame = Comparable(std::string_view(&c, 1)) == std::string_view(&c, 1);
    }
    shared.AsciiSame = asciiSame;
    if (type != UCNV_SBCS && type != UCNV_LATIN_1 && type != UCNV_US_ASCII)
        return;
    std::string all;
    std::string joined;
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const std::string one = Comparable(std::string_view(&c, 1));
        if (one.empty() || one.size() > 4)
            return;
        std::copy(one.begin(), one.end(), shared.Bytes[static_cast<std::size_t>(b)].begin());
        shared.Lengths[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(one.size());
        all += c;
        joined += one;
    }
    // Each byte on its own as all of them in a row.
    shared.ByTable = Comparable(all) == joined;
}

struct TPoTextConverter::TOwnConverter {
    UConverter* Converter = nullptr;
    ~TOwnConverter()
    {
        if (Converter)
            ucnv_close(Converter);
    }
};

TPoTextConverter::TPoTextConverter(const TPoCatalogue& catalogue) : FShared(catalogue.FConverter.get())
{
}

TPoTextConverter::~TPoTextConverter() = default;

std::string_view TPoTextConverter::Convert(std::string_view text, std::string& buffer)
{
    if (!FShared)
        return text;
    // As Comparable, which converts the first INT32_MAX / 2 bytes only.
    constexpr std::size_t longest = INT32_MAX / 2;
    if (FShared->AsciiSame && text.size() <= longest) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        if (std::all_of(bytes, bytes + text.size(), [](unsigned char c) { return c < 0x80; }))
            return text;
    }
    buffer.clear();
    if (FShared->ByTable && text.size() <= longest) {
        for (const char c : text) {
            const auto b = static_cast<unsigned char>(c);
            buffer.append(FShared->Bytes[b].data(), FShared->Lengths[b]);
        }
        return buffer;
    }
    if (!FOwn) {
        auto own = std::make_unique<TOwnConverter>();
        UErrorCode status = U_ZERO_ERROR;
        own->Converter = ucnv_clone(FShared->Converter, &status);
        if (U_FAILURE(status))
            throw std::bad_alloc();
        FOwn = std::move(own);
    }
    UConverter* converter = FOwn->Converter;
    FWide.assign(text.size() + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(converter);
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), longest));
    const std::int32_t got = ucnv_toUChars(converter, FWide.data(), static_cast<std::int32_t>(FWide.size()),
                                           text.data(), length, &status);
    if (U_FAILURE(status))
        return text;
    const auto size = static_cast<std::size_t>(got);
    appendUtf8(std::u16string_view(FWide.data(), size), buffer);
    return buffer;
}

TFileChange TPoCatalogue::Change() const noexcept
{
    return FFile ? FFile->Change() : TFileChange::None;
}

std::string TPoCatalogue::Comparable(std::string_view text) const
{
    if (!FConverter)
        return std::string(text);
    UConverter* converter = FConverter->Converter;
    std::u16string wide(text.size() + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(converter);
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX / 2));
    std::int32_t got = ucnv_toUChars(converter, wide.data(), static_cast<std::int32_t>(wide.size()), text.data(),
                                     length, &status);
    if (U_FAILURE(status))
        return std::string(text);
    wide.resize(static_cast<std::size_t>(got));
    std::string out;
    appendUtf8(wide, out);
    return out;
}
