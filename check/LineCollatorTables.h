#pragma once

// The tables behind TLineCollator's shortcuts: private to the collator,
// which takes them for every line they decide and ICU for the others, and to
// the tests and fuzzers that hold them against ICU.

#include "IcuLineCollator.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the tables take the root collation's elements and contractions, and
// the tailoring's, from.
enum class TTableFacts
{
    // The facts written at build time where the program runs with the ICU it
    // was built with and the tailoring is one of its locales'; ICU otherwise.
    BuiltIn,
    // ICU alone, as when the program runs with another ICU.
    Derived
};

// What TIcuLineCollator gives, for most lines without ICU.
//
// Hashes: the primary and secondary weights of a line's collation elements,
// as TIcuLineCollator::THasher hashes them, taken from a table for the
// characters that are context-free in the collation: of combining class 0
// and part of no contraction or prefix rule found in the line. The table
// covers the characters below U+0800 from the start and the others of the
// Basic Multilingual Plane as lines meet them; any other line goes through
// ICU's collation elements.
//
// Comparison: two lines of printable ASCII characters are compared by a
// table of their collation classes where every printable ASCII character
// maps to one collation element with a primary weight.
//
// The tables may be shared between threads: they change after creation only
// by growing the table of characters, which is safe to do from any thread.
class TCollationTables
{
public:
    // The tables of the ICU collator, which must outlive them; null where
    // its weights do not decide equality (TIcuLineCollator::WeightsDecide).
    static std::unique_ptr<const TCollationTables> Make(const TIcuLineCollator& icu,
                                                        TTableFacts facts = TTableFacts::BuiltIn);
    ~TCollationTables();
    TCollationTables(const TCollationTables&) = delete;
    TCollationTables& operator=(const TCollationTables&) = delete;

    // The line's hash as TIcuLineCollator::THasher gives it, into hash;
    // false where the line needs ICU.
    bool Hash(std::string_view line, std::uint64_t& hash) const;

    // Whether two lines are the same line, where the classes of their ASCII
    // characters decide it; nullopt where ICU must.
    std::optional<bool> SameByClasses(std::string_view a, std::string_view b) const;

    // The line's first count primary weights (all of them when it has
    // fewer), folded into one value, where the table tells them from its
    // leading ASCII characters alone; false where it cannot (a character
    // before them that needs ICU or may begin a contraction). Lines that are
    // the same line and both give a value give the same value.
    bool LeadingPrimaries(std::string_view line, unsigned count, std::uint64_t& folded) const noexcept;

    // True when lines of printable ASCII are compared by SameByClasses.
    bool HasAsciiComparison() const noexcept { return FAsciiSame; }

    // True when the tables took the root collation's elements and
    // contractions, and the tailoring's, from the facts written at build
    // time rather than from ICU.
    bool UsesBuiltInFacts() const noexcept { return FBuiltInFacts; }

private:
    explicit TCollationTables(const UCollator* collator);
    void Prepare(TTableFacts facts);
    // The steps of Prepare, in order, on what it gathers.
    struct TPreparation;
    void ChooseFacts(TTableFacts facts, TPreparation& preparation);
    void GatherContractions(TPreparation& preparation) const;
    void MarkContractionStarts(TPreparation& preparation);
    void WeighCharacters(TPreparation& preparation) const;
    void PrepareAsciiSteps(const TPreparation& preparation);
    void PrepareAsciiLeads();
    void PrepareAsciiClasses(const std::array<std::uint32_t, 128>& single);

    // Per character: how it moves the two running hashes of its collation
    // elements' primary and secondary weights.
    struct TCharWeights {
        std::uint64_t PrimaryFactor = 1;
        std::uint64_t PrimaryAdd = 0;
        std::uint64_t SecondaryFactor = 1;
        std::uint64_t SecondaryAdd = 0;
    };
    // What the table knows of a character.
    enum TCharState : unsigned char
    {
        csIcu,    // the line goes through ICU
        csTable,  // the weights in the table are the character's
        csStarts, // the same, unless one of the contractions it starts follows
    };
    static constexpr char32_t tableEnd = 0x800; // the characters of one or two UTF-8 bytes
    static constexpr char32_t pageSize = 256;   // the table above tableEnd grows by pages
    struct TPage {
        TCharState State[pageSize];
        TCharWeights Weights[pageSize];
        std::uint32_t From[pageSize]; // the strings each character begins, in FWideContractions
        std::uint32_t To[pageSize];
    };
    // A contraction or prefix rule: its text (with the prefix first),
    // whether it is or may be a prefix rule, and whether the table may take
    // it whole (a contraction of characters below U+0800 of combining class
    // 0, with its elements known), with its weights.
    struct TContraction {
        std::u16string Text;
        bool Prefix = false;
        bool Whole = false;
        bool InnerPrefix = false; // a character after the first begins a prefix rule
        TCharWeights Weights;
    };
    const TPage& Page(char32_t c) const;
    TPage* FillPage(char32_t first) const;
    // What follows a character that begins contractions, where its UTF-8
    // ends at next: none of them (maNone); the longest of them is taken
    // whole (maWhole: whole and after, where it ends); or the line needs
    // ICU (maIcu: a string the table does not take whole follows).
    enum TMatch
    {
        maNone,
        maWhole,
        maIcu
    };
    TMatch MatchAt(char32_t c, const unsigned char* next, const unsigned char* end, const TContraction*& whole,
                   const unsigned char*& after) const;
    // False when no string that begins with ASCII c can follow at next.
    bool MayStartAt(char32_t c, const unsigned char* next, const unsigned char* end) const noexcept
    {
        if (next == end)
            return false;
        return *next < 0x80 ? PairStarts(static_cast<unsigned char>(c), *next) : FAsciiStartsWide[c] != 0;
    }
    bool PairStarts(unsigned char a, unsigned char b) const noexcept
    {
        const unsigned bit = a * 128u + b;
        return (FAsciiPairs[bit / 64] >> (bit % 64)) & 1;
    }
    // True when a string may begin in the four ASCII characters at p.
    bool PairInQuad(const unsigned char* p, const unsigned char* end) const noexcept
    {
        return PairStarts(p[0], p[1]) || PairStarts(p[1], p[2]) || PairStarts(p[2], p[3])
            || (end - p > 4 && MayStartAt(p[3], p + 4, end));
    }
    // The running sums of a line's hash, and its steps (Hash).
    struct THashSums {
        std::uint64_t Primaries = 0;
        std::uint64_t Secondaries = 0;
    };
    bool HashQuad(const unsigned char* p, const unsigned char* end, THashSums& sums) const noexcept;
    const TCharWeights* CharAt(const unsigned char*& p, const unsigned char* end, char32_t& c, TCharState& state) const;
    bool HashChar(const unsigned char*& p, const unsigned char* end, THashSums& sums) const;
    // True when a line of ASCII characters may be compared by the classes.
    bool InAsciiClasses(std::string_view line) const;

    const UCollator* FCollator;
    bool FAsciiSame = false;
    bool FBuiltInFacts = false;
    std::vector<TCharWeights> FCharWeights; // tableEnd entries
    std::vector<TCharState> FCharState;     // tableEnd entries
    // The contraction and prefix strings (each with the prefix first), in
    // UTF-16 order; those whose first unit is c < tableEnd are
    // FContractions[FFirstContraction[c]] to [FFirstContraction[c + 1]].
    std::vector<TContraction> FContractions;
    std::vector<std::uint32_t> FFirstContraction;
    // The strings that begin at U+0800 or above, with the tailored ones
    // that the built-in facts of the tailoring leave to the first page of
    // the table (TailoredStringsLater); made when that page is filled and
    // read only through a page, which is published after them.
    mutable std::vector<TContraction> FWideContractions;
    mutable bool FWideReady = false;            // under FPageLock
    mutable bool FTailoredStringsLater = false; // under FPageLock
    // The pages above tableEnd, filled under FPageLock on first use.
    mutable std::unique_ptr<std::atomic<TPage*>[]> FPages;
    mutable std::mutex FPageLock;
    mutable std::vector<std::unique_ptr<TPage>> FPageStore;
    mutable UCollationElements* FPageElements = nullptr;
    // For ASCII characters with one primary and one secondary weight
    // (Factor == WeightFactor at both levels), their weights times
    // WeightFactor^k, k = 0 to 3, so that four of them advance the hashes
    // at once; Uniform tells which characters these are. Four of them may
    // still hold or end in the start of a contraction or prefix string (see
    // PairInQuad); QuadFree marks the uniform characters that begin none,
    // so that four of those need no such look.
    struct TQuadWeights {
        std::uint64_t Primary[4];
        std::uint64_t Secondary[4];
    };
    std::vector<TQuadWeights> FAsciiQuads;
    std::array<unsigned char, 128> FAsciiUniform{};
    std::array<unsigned char, 128> FAsciiQuadFree{};
    // Collation class of each printable ASCII character (the first character
    // with the same single collation element); 0 for every other byte.
    // AsciiStarts marks those that start a contraction.
    std::array<unsigned char, 256> FAsciiClass{};
    std::array<unsigned char, 256> FAsciiStarts{};
    // The first two units of the strings that begin with an ASCII
    // character: bit a * 128 + b when the second is ASCII b, StartsWide[a]
    // when it is not; PairCheck when there is any.
    std::array<std::uint64_t, 256> FAsciiPairs{};
    std::array<unsigned char, 128> FAsciiStartsWide{};
    // What LeadingPrimaries makes of an ASCII character: its one primary
    // weight (lkPrimary, with the weight in FAsciiLeadPrimary), no primary
    // weight (lkNone), or a look at its state and weights (lkOther).
    enum TLeadKind : unsigned char
    {
        lkOther,
        lkPrimary,
        lkNone
    };
    std::array<TLeadKind, 128> FAsciiLead{};
    std::array<std::uint64_t, 128> FAsciiLeadPrimary{};
    bool FAsciiPairCheck = false;
};
