#pragma once

#include "CatalogueText.h"
#include "HugePages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class TLineCollator;
struct TEngineThreads;

// A list of items that the catalogue holding the entry stores: entries own
// no memory of their own, so a catalogue of many entries is read, moved and
// freed without an allocation per entry. Twelve bytes, packed: an entry
// holds four of them, and a catalogue may hold millions of entries.
#pragma pack(push, 4)
template <typename T>
class TPoList
{
public:
    using value_type = T;
    using iterator = const T*;
    using const_iterator = const T*;

    TPoList() = default;
    // At most UINT32_MAX items: an item takes a byte of the text at least.
    TPoList(const T* items, std::uint32_t count) : FItems(items), FCount(count) {}

    std::size_t size() const noexcept { return FCount; }
    bool empty() const noexcept { return FCount == 0; }
    const T* begin() const noexcept { return FItems; }
    const T* end() const noexcept { return FItems + FCount; }
    const T& operator[](std::size_t i) const noexcept { return FItems[i]; }
    const T& at(std::size_t i) const
    {
        if (i >= FCount)
            throw std::out_of_range("TPoList::at");
        return FItems[i];
    }
    const T& front() const noexcept { return FItems[0]; }
    const T& back() const noexcept { return FItems[FCount - 1]; }

    friend bool operator==(const TPoList& a, const TPoList& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const TPoList& a, const std::vector<T>& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    const T* FItems = nullptr;
    std::uint32_t FCount = 0;
};
#pragma pack(pop)

// What few entries have, kept apart from the entry: a context and a plural
// identifier that are not empty, the previous identifier of its "#|"
// comments, and the context and identifier as written where that is not the
// decoded text itself (escapes in them).
struct TPoRare {
    std::string_view Context;
    std::string_view PluralId;
    bool HasPreviousContext = false;
    bool HasPreviousId = false;
    bool HasPreviousPluralId = false;
    bool HasRawContext = false;
    bool HasRawId = false;
    std::string_view PreviousContext;
    std::string_view PreviousId;
    std::string_view PreviousPluralId;
    std::string_view RawContext;
    std::string_view RawId;

    bool Any() const
    {
        return !Context.empty() || !PluralId.empty() || HasPreviousContext || HasPreviousId || HasPreviousPluralId
            || HasRawContext || HasRawId;
    }
};

// A translator comment: a line "# TEXT" (or a lone "#") before an entry.
struct TPoComment {
    std::size_t Line = 0;
    std::string_view Text; // after the '#'
};

// One entry of a PO catalogue as gettext reads it. Texts are the strings of
// the catalogue with their escape sequences decoded and their pieces joined,
// still in the catalogue's charset; Raw texts are the same pieces as written
// between the double quotes, escapes and all, for quoting in a report.
// Every view points into storage of the catalogue that holds the entry.
struct TPoEntry {
    std::size_t Line = 0;       // the msgid keyword's line, 1-based
    std::size_t StringLine = 0; // the msgstr keyword's line (the first form's)
    std::string_view Id;
    TPoList<std::string_view> Forms; // msgstr, or msgstr[0], msgstr[1], ...
    TPoList<std::size_t> FormLines;  // the keyword line of each form
    TPoList<std::string_view> Flags; // of the "#," comments, in order, "fuzzy" among them
    TPoList<TPoComment> Comments;    // the translator comments, in order
    bool Obsolete = false;           // written behind "#~"
    bool Fuzzy = false;
    bool HasContext = false;
    bool HasPlural = false;
    // What few entries have, null when the entry has none of it.
    const TPoRare* Rare = nullptr;
    // TPoKeyIndex::Hash of the context and identifier, of the catalogue's
    // bytes as they are.
    std::uint64_t KeyHash = 0;

    bool HasFlag(std::string_view flag) const;
    // The context (HasContext tells whether there is one) and the plural
    // identifier (HasPlural), "" when there is none.
    std::string_view Context() const { return Rare ? Rare->Context : std::string_view(); }
    std::string_view PluralId() const { return Rare ? Rare->PluralId : std::string_view(); }
    // The context and identifier as written.
    std::string_view RawContext() const { return Rare && Rare->HasRawContext ? Rare->RawContext : Context(); }
    std::string_view RawId() const { return Rare && Rare->HasRawId ? Rare->RawId : Id; }
    bool HasPreviousContext() const { return Rare && Rare->HasPreviousContext; }
    bool HasPreviousId() const { return Rare && Rare->HasPreviousId; }
    bool HasPreviousPluralId() const { return Rare && Rare->HasPreviousPluralId; }
    std::string_view PreviousContext() const { return Rare ? Rare->PreviousContext : std::string_view(); }
    std::string_view PreviousId() const { return Rare ? Rare->PreviousId : std::string_view(); }
    std::string_view PreviousPluralId() const { return Rare ? Rare->PreviousPluralId : std::string_view(); }

    // What the flags say of a format language such as "c" or "qt": "c-format"
    // and "possible-c-format" mark the entry, "no-c-format" and
    // "impossible-c-format" unmark it; the last such flag counts.
    enum TFormatMark
    {
        fmUnset,
        fmYes,
        fmNo
    };
    TFormatMark FormatMark(std::string_view language) const;
    bool IsHeader() const { return !Obsolete && !HasContext && Id.empty(); }
};
// Entries are copied as bytes when the parts of a catalogue are joined.
static_assert(std::is_trivially_copyable_v<TPoEntry>);
// A catalogue may hold millions of them: each byte counts.
static_assert(sizeof(void*) != 8 || sizeof(TPoEntry) <= 104);

// Entries by context and identifier, compared byte for byte, as the
// runtime looks messages up. Keys are views: their bytes must outlive the
// index. Open addressing, no allocation per key.
//
// Its cost is bounded whatever the hashes are (std::hash is unseeded: a
// crafted catalogue can give thousands of identifiers one hash): a key looks
// at probeLimit slots at most; one that finds neither its equal nor room
// there is kept in a spill ordered by its bytes. Slots are never emptied
// between rebuilds, so a key's probes meet the same taken slots each time:
// a key in the spill never finds room in the slots, and one that meets an
// empty slot is not in the spill.
class TPoKeyIndex
{
public:
    static constexpr std::uint32_t None = UINT32_MAX;

    TPoKeyIndex() = default;
    // An index of keys most of which are the entries' own: a key added with
    // the index of an entry as its value, whose texts are that entry's
    // context and identifier themselves (not copies) and whose hash is its
    // KeyHash, is looked up in the entry and not copied; another key is kept
    // as the default index keeps them all. The entries must outlive the
    // index; values are below 2^31.
    explicit TPoKeyIndex(const TPoEntry* entries) : FEntries(entries) {}

    // Room for this many keys without growing.
    void Reserve(std::size_t keys);

    static std::uint64_t Hash(bool hasContext, std::string_view context, std::string_view id);
    // Asks for the memory a key of the hash will probe: over many keys,
    // prefetching some keys ahead hides the wait for memory.
    void Prefetch(std::uint64_t hash) const;

    // The value of an equal key when there is one; else adds the key with
    // the value and returns None. The hash is Hash of the key.
    std::uint32_t Add(std::uint64_t hash, bool hasContext, std::string_view context, std::string_view id,
                      std::uint32_t value);
    std::uint32_t Find(std::uint64_t hash, bool hasContext, std::string_view context, std::string_view id) const;

    // Of an index of entries' keys, still empty: adds the key of each of
    // the first count entries, with the entry's index as its value, in the
    // order of the entries, and gives back those whose key an earlier entry
    // has, in order. On one thread (parts 1) by Add, entry by entry; on more,
    // in regions of the slots chosen by the hashes' top bits, each filled by
    // one of up to parts of the engine's threads, which takes its entries in
    // order: the same keys with the same values, and the same answers.
    std::vector<std::uint32_t> AddEntries(std::size_t count, const TEngineThreads& engine, unsigned parts);

    // How many keys are kept in the spill (for the tests).
    std::size_t SpillCount() const noexcept { return FSpill.size(); }

private:
    // Forty bytes: the sizes of its texts in four bytes each. A key with a
    // text of 4 GiB or more is kept in FLong alone.
    struct TKey {
        std::uint64_t Hash;
        const char* Context;
        const char* Id;
        std::uint32_t ContextSize;
        std::uint32_t IdSize;
        std::uint32_t Value;
        bool HasContext;

        std::string_view ContextText() const { return {Context, ContextSize}; }
        std::string_view IdText() const { return {Id, IdSize}; }
    };
    static constexpr std::size_t probeLimit = 64;
    // The slots are 2^FRegionBits regions of equal size: a key probes only
    // in the region of its hash's top bits (the first slot of its hash, and
    // those after it, wrapping around at the region's end).
    unsigned FRegionBits = 0;
    std::size_t FirstSlot(std::uint64_t hash) const noexcept;
    std::size_t NextSlot(std::size_t slot) const noexcept
    {
        const std::size_t mask = (FSlots.size() >> FRegionBits) - 1;
        return (slot & ~mask) | ((slot + 1) & mask);
    }
    std::size_t RegionOf(std::uint64_t hash) const noexcept
    {
        return FRegionBits ? static_cast<std::size_t>(hash >> (64 - FRegionBits)) : 0;
    }
    // The slot that holds a key equal to the given one, or the free slot
    // where it belongs, among the first probeLimit of its hash; the number
    // of slots when neither is among them (the key belongs in the spill).
    std::size_t Slot(const TKey& key) const;
    // Puts the key at k, equal to no other, in its slot or the spill.
    void Place(std::uint32_t k);
    // Whether the key at k (an index into FKeys, or of the entries) equals
    // the key, and its value.
    bool Equal(std::uint32_t k, const TKey& key) const;
    // Of an index of entries' keys, the key at k is in FKeys, at k without
    // keptBit, when keptBit is set; else it is the key of the entry k.
    static constexpr std::uint32_t keptBit = 0x80000000u;
    bool Kept(std::uint32_t k) const { return !FEntries || (k & keptBit); }
    std::uint32_t Value(std::uint32_t k) const { return Kept(k) ? FKeys[k & ~(FEntries ? keptBit : 0)].Value : k; }
    TKey KeyAt(std::uint32_t k) const;
    // Whether the key is the entry's of the value, its texts themselves.
    bool OfEntry(std::uint64_t hash, bool hasContext, std::string_view context, std::string_view id,
                 std::uint32_t value) const;

    const TPoEntry* FEntries = nullptr; // whose keys these are, or null: those of FKeys
    std::size_t FSize = 0;              // keys in the slots and the spill
    std::vector<TKey> FKeys;
    struct TSlot {
        std::uint32_t Key; // as Kept tells, an index into FKeys or of the entries; None when free
        std::uint32_t Tag; // the key's hash, its upper half
    };
    THugeArray<TSlot> FSlots;
    // The spill's keys by context (none before any) and identifier.
    struct TSpillKey {
        bool HasContext;
        std::string_view Context;
        std::string_view Id;
        friend bool operator<(const TSpillKey& a, const TSpillKey& b)
        {
            if (a.HasContext != b.HasContext)
                return b.HasContext;
            if (const int order = a.Context.compare(b.Context))
                return order < 0;
            return a.Id < b.Id;
        }
    };
    std::map<TSpillKey, std::uint32_t> FSpill; // to the index into FKeys, or of the entries
    std::map<TSpillKey, std::uint32_t> FLong;  // to the value
    // Add and Find of a key too long for a TKey.
    std::uint32_t AddLong(const TSpillKey& key, std::uint32_t value);
    std::uint32_t FindLong(const TSpillKey& key) const;
    // The steps of AddEntries on several threads.
    struct TRegionOrder;
    TRegionOrder OrderByRegion(std::size_t count, const TEngineThreads& engine, unsigned parts) const;
    std::uint32_t AddInRegion(std::uint64_t hash, std::uint32_t entry, std::map<TSpillKey, std::uint32_t>& spill);
    void AddLongKeys(std::size_t count, std::vector<std::uint32_t>& duplicates);
};

// A fault of the catalogue's text, at its line.
struct TPoProblem {
    std::size_t Line = 0;
    std::string Message;
};

// A PO catalogue read entry by entry. Malformed text never stops the reading:
// each fault becomes a problem with its line, the entry it breaks is left
// out, and reading goes on with the next entry.
class TPoCatalogue
{
public:
    TPoCatalogue();
    ~TPoCatalogue();
    TPoCatalogue(TPoCatalogue&&) noexcept;
    TPoCatalogue& operator=(TPoCatalogue&&) noexcept;

    // Reads the catalogue file, opened and held as the line check holds
    // it (EFileOpenError, std::bad_alloc), with its lines as gettext reads
    // them: only a line feed ends a line, and carriage returns and zero
    // bytes are read on. A file that changed while it was read, or whose
    // header names a charset that is not ASCII-compatible (Refusal), is
    // refused with EFileOpenError, and the catalogue is left as it was.
    // The collator is not used. A large catalogue is split and read on
    // several threads, as the tuning says; seams is null outside the tests.
    void LoadFromFile(const std::string& path, std::shared_ptr<const TLineCollator> collator = nullptr,
                      const TEngineTuning& tuning = {}, const TTestSeams* seams = nullptr);

    // Reads the given bytes, with the same lines.
    void SetText(std::string_view bytes, const TEngineTuning& tuning = {}, const TTestSeams* seams = nullptr);

    // Why the catalogue cannot be read at all, or "": its header names a
    // charset in which ASCII text is not written as ASCII (UTF-16, UTF-32,
    // EBCDIC, BOCU-1), so that its keywords could not be written in it and
    // its texts would not convert. The entries are then none.
    const std::string& Refusal() const noexcept { return FRefusal; }

    std::span<const TPoEntry> Entries() const noexcept { return {FFirst, FCount}; }
    const std::vector<TPoProblem>& Problems() const noexcept { return FProblems; }
    // Faults of the header's fields (charset, Plural-Forms), which do not
    // hinder the reading.
    const std::vector<TPoProblem>& HeaderProblems() const noexcept { return FHeaderProblems; }
    std::size_t LineCount() const noexcept { return FLineCount; }
    // What became of the loaded file since it was opened (TFileChange): the
    // entries of a mapped file that was cut short read zeros where it lost
    // bytes, and those of one that was written may hold its new bytes.
    TFileChange Change() const noexcept;
    bool Intact() const noexcept { return Change() == TFileChange::None; }
    // The loaded file's bytes; empty for a catalogue not loaded from a file.
    std::string_view FileBytes() const noexcept { return FFile ? FFile->Bytes() : std::string_view(); }

    // The entries by context and identifier, as written; the values are
    // indexes into Entries().
    const TPoKeyIndex& KeyIndex() const noexcept { return FIndex; }
    // Whether the catalogues this one reads from now on keep their index
    // (the default). Without it the duplicate entries are found all the
    // same, by an index let go as soon as they are, and KeyIndex() stays
    // empty.
    void KeepKeyIndex(bool keep) noexcept { FKeepIndex = keep; }

    // The header entry (empty identifier, no context, not obsolete), or null.
    const TPoEntry* Header() const noexcept { return FHeader; }
    // The header's charset as written ("" when it names none).
    const std::string& Charset() const noexcept { return FCharset; }
    // The header's Plural-Forms: nplurals and the plural expression.
    std::optional<int> PluralCount() const noexcept { return FPluralCount; }
    const std::string& PluralExpression() const noexcept { return FPluralExpression; }
    // Line of the Plural-Forms header field's entry (the header's msgstr):
    // of the header, or, where that was dropped as a duplicate of an
    // earlier entry (an obsolete one), of the header whose fields the
    // reader took; 0 when it read none.
    std::size_t HeaderLine() const noexcept { return FHeader ? FHeader->StringLine : FFieldsLine; }

    // The text in UTF-8, for comparison: converted from the catalogue's
    // charset, unchanged when that is UTF-8, ASCII or unnamed. Bytes the
    // charset cannot read become U+FFFD. Uses one converter of the
    // catalogue: call it from one thread at a time.
    std::string Comparable(std::string_view text) const;
    bool NeedsConversion() const noexcept { return FConverter != nullptr; }

private:
    friend class TPoTextConverter;
    struct TConverter;
    class TReader;
    class TLines;
    // The lines as gettext reads them: a line feed ends a line, and nothing
    // else does (a carriage return and a zero byte are bytes of the line);
    // the last line needs no line feed, and one at the very end adds no
    // line. A large text is split in pieces that begin after a line feed,
    // each counted first and then written into its place, on several
    // threads. Bytes that changed between the two (a mapped file being
    // written) leave the lines whole but not all of them: the load's test
    // of the file refuses it then.
    static TLines SplitLines(std::string_view bytes, const TEngineTuning& tuning, const TEngineThreads& engine);
    void Read(TLines&& lines, const TEngineTuning& tuning, const TEngineThreads& engine);
    // The steps of Read.
    struct TParts;
    void Clear();
    static std::vector<std::size_t> PartCuts(const TLines& lines, std::size_t linesPerPart, unsigned most);
    static void MakeRoom(TParts& parts, const TLines& lines);
    void Join(TParts& parts, std::size_t count);
    bool ReadLaterParts(const TReader& first, TParts& parts, const TLines& lines);
    void ReadWhole(const TLines& lines, std::size_t storageBefore);
    void RemoveDuplicates(const TEngineTuning& tuning, const TEngineThreads& engine);
    // What TPoTextConverter needs of the converter, once it is opened.
    void PrepareConversion();

    std::unique_ptr<TFileBytes> FFile; // the loaded file's bytes
    std::unique_ptr<char[]> FText;     // or the bytes given
    std::vector<std::unique_ptr<char[]>> FStorage;
    std::vector<TPoEntry> FEntries;       // the entries of a text read in one part
    std::unique_ptr<std::byte[]> FJoined; // or of all parts, joined
    TPoEntry* FFirst = nullptr;
    std::size_t FCount = 0;
    TPoKeyIndex FIndex;
    bool FKeepIndex = true;
    std::vector<TPoProblem> FProblems;
    std::vector<TPoProblem> FHeaderProblems;
    std::size_t FLineCount = 0;
    const TPoEntry* FHeader = nullptr;
    std::size_t FFieldsLine = 0; // the line of the header whose fields were taken
    std::string FCharset;
    std::optional<int> FPluralCount;
    std::string FPluralExpression;
    std::unique_ptr<TConverter> FConverter;
    std::string FRefusal;
};

// The texts of one catalogue in UTF-8, as TPoCatalogue::Comparable gives
// them, without a new string for each: a text that converts to itself is
// given back as it is, others are converted into a buffer of the caller's
// that the next conversion into it reuses. Single-byte charsets convert by
// a table; others by a converter of its own, so that each thread converts
// with one of these at the same time as the others. The catalogue must
// outlive it.
class TPoTextConverter
{
public:
    explicit TPoTextConverter(const TPoCatalogue& catalogue);
    ~TPoTextConverter();
    TPoTextConverter(const TPoTextConverter&) = delete;
    TPoTextConverter& operator=(const TPoTextConverter&) = delete;

    // The text in UTF-8: a view of the text itself, or of the buffer, valid
    // until the buffer next changes.
    std::string_view Convert(std::string_view text, std::string& buffer);
    // Whether Convert gives any text back as it is.
    bool Identity() const noexcept { return FShared == nullptr; }

private:
    const TPoCatalogue::TConverter* FShared = nullptr;
    struct TOwnConverter;
    std::unique_ptr<TOwnConverter> FOwn; // made at the first text the table cannot convert
    std::u16string FWide;
};
