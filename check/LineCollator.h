#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct UCollator;
struct UCollationElements;

// The comparison behind every lookup of a catalogue line: two lines are the
// same line when the collation of the chosen locale finds them equal with
// letter case (and the other tertiary differences) disregarded. Accents,
// digits and blanks count; both lines are compared over their whole length.
//
// Lines are UTF-8 bytes. Each valid UTF-8 sequence is its character; a byte
// that does not start a valid sequence stands for U+DC00 plus its value, so
// lines that differ in such a byte never compare equal.
//
// A collator may be shared between threads: it changes after creation only
// by growing its table of characters, which is safe to do from any thread.
class TLineCollator
{
public:
    // How a collator prepares its shortcuts. For the tests:
    // prDeriveFacts takes nothing from the facts written at build time, as
    // when the program runs with another ICU; prFailForTesting makes the
    // preparation fail, so that every line goes through ICU.
    enum TPreparation
    {
        prShortcuts,
        prDeriveFacts,
        prFailForTesting
    };

    // "", "C", "POSIX" and any locale of the POSIX variant (with or without
    // a codeset) select the root collation; any other name is an ICU locale
    // such as "de_DE" or "tr". A name ICU cannot open selects root as well.
    static std::shared_ptr<const TLineCollator> Create(std::string_view locale, TPreparation preparation = prShortcuts);

    // The collator of the user's locale, created on first use.
    static std::shared_ptr<const TLineCollator> UserDefault();

    // The user's collation locale: the first non-empty of LC_ALL,
    // LC_COLLATE and LANG, without codeset and modifier.
    static std::string LocaleFromEnvironment();

    ~TLineCollator();
    TLineCollator(const TLineCollator&) = delete;
    TLineCollator& operator=(const TLineCollator&) = delete;

    // The ICU locale asked for ("root" for the C locale, a POSIX variant
    // and a name ICU cannot open).
    const std::string& Locale() const { return FLocale; }

    bool Same(std::string_view a, std::string_view b) const;

    // Replaces key with the line's sort key at the comparison's strength:
    // two lines are Same exactly when their keys are equal.
    void SortKey(std::string_view line, std::string& key) const;

    // The longest line the comparison takes: ICU counts in 32-bit lengths.
    // Comparing or hashing a longer line raises std::length_error.
    static constexpr std::size_t MaxLineLength = (std::size_t(INT32_MAX) - 16) / 2;

    // Decodes UTF-8 bytes to UTF-16 the way the comparison reads them.
    static void DecodeLine(std::string_view line, std::u16string& out);

    // A hash of the line's class under the comparison: lines that are Same
    // always have equal hashes. For many lines use a THasher, which keeps
    // its buffers and ICU state from one line to the next.
    std::uint64_t LineHash(std::string_view line) const;

    // The line's first count primary weights (all of them when it has
    // fewer), folded into one value, where the table tells them from its
    // leading ASCII characters alone; false where it cannot (no table, or a
    // character before them that needs ICU or may begin a contraction).
    // Lines that are Same and both give a value give the same value.
    bool LeadingPrimaries(std::string_view line, unsigned count, std::uint64_t& folded) const noexcept;

    // Hashes lines for one thread at a time; must not outlive its collator.
    class THasher
    {
    public:
        explicit THasher(const TLineCollator& collator);
        ~THasher();
        THasher(const THasher&) = delete;
        THasher& operator=(const THasher&) = delete;

        std::uint64_t Hash(std::string_view line);

        // The same hash taken from ICU's collation elements of the whole
        // line, without the table: for the tests, which hold the table's
        // hashes against it. Under hmSortKey it is Hash.
        std::uint64_t HashThroughIcu(std::string_view line);

    private:
        const TLineCollator& FCollator;
        UCollationElements* FElements = nullptr; // opened for the first line that needs ICU
        std::u16string FText;
        std::string FKey;
    };

    // How hashes are formed, for the tests and the benchmarks:
    // hmSortKey hashes ICU sort keys (collations whose settings decide
    // equality by more than the weights of the collation elements, such as
    // a numeric ordering, and collators without shortcuts);
    // hmElementsTable hashes the primary and secondary weights of the
    // collation elements, taking them from a table for characters that are
    // context-free in the collation: of combining class 0 and part of no
    // contraction or prefix rule found in the line. The table covers the
    // characters below U+0800 from the start and the others of the Basic
    // Multilingual Plane as lines meet them; any other line goes through
    // ICU's collation elements.
    enum THashMode
    {
        hmSortKey,
        hmElementsTable
    };
    THashMode HashMode() const noexcept { return FHashMode; }

    // True when two lines of printable ASCII characters are compared by a
    // table of their collation classes instead of ICU (every printable
    // ASCII character maps to one collation element with a primary weight).
    bool HasAsciiComparison() const noexcept { return FAsciiSame; }

    // True when the shortcuts took the root collation's elements and
    // contractions, and the tailoring's, from the facts written at build
    // time (the program runs with the ICU it was built with, and the
    // tailoring is one of its locales') rather than from ICU at creation.
    bool UsesBuiltInFacts() const noexcept { return FBuiltInFacts; }

private:
    TLineCollator(UCollator* collator, std::string locale, TPreparation preparation);
    void PrepareShortcuts(TPreparation preparation);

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
    // True when a line of ASCII characters may be compared by the classes.
    bool InAsciiClasses(std::string_view line) const;

    UCollator* FCollator;
    std::string FLocale;
    THashMode FHashMode = hmSortKey;
    bool FAsciiSame = false;
    bool FBuiltInFacts = false;
    std::vector<TCharWeights> FCharWeights; // tableEnd entries in hmElementsTable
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
    // (Factor == weightFactor at both levels), their weights times
    // weightFactor^k, k = 0 to 3, so that four of them advance the hashes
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
