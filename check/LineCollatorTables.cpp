#include "LineCollatorTables.h"

#include "CollationFactsFormat.h"
#include "CollationCommon.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "CollationFacts.inc"

using namespace collationCommon;

namespace {

// Moves the weights of a character or contraction by one more element.
template <typename TWeights>
void addElement(TWeights& w, std::int32_t element)
{
    if (const auto p = PrimaryOf(element)) {
        w.PrimaryAdd = w.PrimaryAdd * WeightFactor + p;
        w.PrimaryFactor *= WeightFactor;
    }
    if (const auto sec = SecondaryOf(element)) {
        w.SecondaryAdd = w.SecondaryAdd * WeightFactor + sec;
        w.SecondaryFactor *= WeightFactor;
    }
}

// Calls add(element) for each collation element of text.
template <typename TAdd>
void forEachElement(UCollationElements* elements, const UChar* text, int32_t length, TAdd add)
{
    UErrorCode status = U_ZERO_ERROR;
    ucol_setText(elements, text, length, &status);
    for (;;) {
        const std::int32_t element = ucol_next(elements, &status);
        FailOn(status, "Cannot iterate collation elements");
        if (element == UCOL_NULLORDER)
            return;
        add(element);
    }
}

// Owns a USet.
class TSet
{
public:
    explicit TSet(USet* set) : FSet(set) {}
    ~TSet()
    {
        if (FSet)
            uset_close(FSet);
    }
    TSet(const TSet&) = delete;
    TSet& operator=(const TSet&) = delete;
    USet* Get() const { return FSet; }

private:
    USet* FSet;
};

// Adds the strings of the set whose first unit is at least from to strings
// and, when singles is given, marks its single characters below the
// table's end there.
template <typename TContraction>
void readSet(const USet* set, char16_t from, std::vector<TContraction>& strings, std::vector<unsigned char>* singles)
{
    UErrorCode status = U_ZERO_ERROR;
    const int32_t items = uset_getItemCount(set);
    std::u16string text(64, u'\0');
    for (int32_t i = 0; i < items; ++i) {
        UChar32 start = 0;
        UChar32 end = 0;
        int32_t length = uset_getItem(set, i, &start, &end, text.data(), static_cast<int32_t>(text.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            status = U_ZERO_ERROR;
            text.resize(static_cast<std::size_t>(length));
            length = uset_getItem(set, i, &start, &end, text.data(), length, &status);
        }
        FailOn(status, "Cannot read the collation's contractions");
        if (length > 0 && text[0] >= from) {
            strings.emplace_back().Text.assign(text.data(), static_cast<std::size_t>(length));
            strings.back().Prefix = true; // not known: as if it were
        } else if (length == 0 && singles) {
            for (UChar32 c = start; c <= end && static_cast<std::size_t>(c) < singles->size(); ++c)
                (*singles)[static_cast<std::size_t>(c)] = 1;
        }
    }
}

// Where the text of the string ends when it follows at next after its
// first unit; null when it does not follow.
const unsigned char* follows(const std::u16string& text, const unsigned char* next, const unsigned char* end)
{
    const unsigned char* p = next;
    std::size_t i = 1;
    while (i < text.size() && p != end) {
        std::size_t length = 1;
        const char32_t d = DecodeAt(p, static_cast<std::size_t>(end - p), length);
        p += length;
        if (d >= 0x10000) {
            if (i + 1 >= text.size() || text[i] != char16_t(0xD800 + ((d - 0x10000) >> 10))
                || text[i + 1] != char16_t(0xDC00 + ((d - 0x10000) & 0x3FF)))
                return nullptr;
            i += 2;
        } else {
            if (text[i] != d)
                return nullptr;
            ++i;
        }
    }
    return i == text.size() ? p : nullptr;
}

// The strings of a sorted list that begin with c.
template <typename TContraction>
auto startingWith(const std::vector<TContraction>& strings, char16_t c)
{
    struct TFirst {
        bool operator()(const TContraction& s, char16_t u) const { return s.Text[0] < u; }
        bool operator()(char16_t u, const TContraction& s) const { return u < s.Text[0]; }
    };
    return std::equal_range(strings.begin(), strings.end(), c, TFirst{});
}

class TElements
{
public:
    explicit TElements(const UCollator* collator)
    {
        UErrorCode status = U_ZERO_ERROR;
        FElements = ucol_openElements(collator, nullptr, 0, &status);
        if (U_FAILURE(status))
            throw std::runtime_error(std::string("Cannot iterate collation elements: ") + u_errorName(status));
    }
    ~TElements() { ucol_closeElements(FElements); }
    TElements(const TElements&) = delete;
    TElements& operator=(const TElements&) = delete;
    UCollationElements* Get() const { return FElements; }

private:
    UCollationElements* FElements;
};

} // namespace

std::unique_ptr<const TCollationTables> TCollationTables::Make(const TIcuLineCollator& icu, TTableFacts facts)
{
    if (!icu.WeightsDecide())
        return nullptr;
    std::unique_ptr<TCollationTables> tables(new TCollationTables(icu.Collator()));
    tables->Prepare(facts);
    return tables;
}

TCollationTables::TCollationTables(const UCollator* collator) : FCollator(collator)
{
}

TCollationTables::~TCollationTables()
{
    if (FPageElements)
        ucol_closeElements(FPageElements);
}

// What Prepare gathers before the tables take it.
struct TCollationTables::TPreparation {
    bool BuiltIn = false;                                // the facts written at build time hold
    const builtInFacts::TTailoring* Tailoring = nullptr; // the tailoring's, where they know it
    // The strings of the contractions and prefix rules, in text order.
    std::vector<TContraction> Contractions;
    // Per character below tableEnd: its elements come from ICU; or the
    // tailoring's facts give them (their count, then the elements).
    std::vector<unsigned char> FromIcu;
    std::vector<const std::uint32_t*> TailoredElements;
    std::vector<std::uint32_t> FirstContraction; // tableEnd + 1 entries, as FFirstContraction
    std::vector<TCharState> States;              // tableEnd entries
    std::vector<TCharWeights> Weights;           // tableEnd entries
    std::array<std::uint32_t, 128> Single{};     // the one element of a printable character, else 0
};

// Fills the tables that let lines skip ICU. Every shortcut rests on facts
// of the collation itself, whose weights decide equality (Make sees to
// that):
// - A line's elements are those of its characters one by one when none of
//   them combines with the character before it (combining class 0) and no
//   contraction or prefix rule of the collation matches in it. So the
//   table holds every character of combining class 0, and marks those that
//   begin a contraction (or the prefix of a rule): where one of their
//   strings follows, the line goes through ICU.
// - The contractions and the root collation's elements come from the
//   facts written at build time when the program runs with that ICU; the
//   tailoring adds its own contractions and its tailored characters, whose
//   elements ICU gives. With another ICU everything comes from ICU.
// - Two lines of printable ASCII are compared by the classes of their
//   characters when each such character has exactly one element with a
//   primary weight and no contraction matches in them: such lines are
//   equal exactly when their elements are equal position by position.
//   Characters whose letter case makes no difference share a class ('a'
//   and 'A' in most collations, but not 'i' and 'I' in Turkish).
void TCollationTables::Prepare(TTableFacts facts)
{
    TPreparation preparation;
    ChooseFacts(facts, preparation);
    GatherContractions(preparation);
    MarkContractionStarts(preparation);
    WeighCharacters(preparation);
    PrepareAsciiSteps(preparation);
    FContractions = std::move(preparation.Contractions);
    FFirstContraction = std::move(preparation.FirstContraction);
    FCharWeights = std::move(preparation.Weights);
    FCharState = std::move(preparation.States);
    auto pages = std::make_unique<std::atomic<TPage*>[]>(0x10000 / pageSize);
    for (std::size_t i = 0; i < 0x10000 / pageSize; ++i)
        pages[i].store(nullptr, std::memory_order_relaxed);
    FPages = std::move(pages);
    PrepareAsciiLeads();
    PrepareAsciiClasses(preparation.Single);
}

// The built-in facts hold where the program runs with the ICU they were
// written from; a tailoring is known by its rules.
void TCollationTables::ChooseFacts(TTableFacts facts, TPreparation& preparation)
{
    UVersionInfo icuVersion;
    UVersionInfo ucaVersion;
    u_getVersion(icuVersion);
    ucol_getUCAVersion(FCollator, ucaVersion);
    const bool builtIn = facts == TTableFacts::BuiltIn
        && std::equal(icuVersion, icuVersion + U_MAX_VERSION_LENGTH, builtInFacts::IcuVersion)
        && std::equal(ucaVersion, ucaVersion + U_MAX_VERSION_LENGTH, builtInFacts::UcaVersion);

    int32_t rulesLength = 0;
    const UChar* rules = ucol_getRules(FCollator, &rulesLength);
    const std::uint64_t rulesHash = collationFacts::RulesHash(rules, rulesLength);
    const builtInFacts::TTailoring* tailoring = nullptr;
    if (builtIn)
        for (const auto& t : builtInFacts::Tailorings)
            if (t.RulesHash == rulesHash && t.RulesLength == static_cast<std::uint32_t>(rulesLength))
                tailoring = &t;
    FBuiltInFacts = builtIn && (rulesLength == 0 || tailoring);
    preparation.BuiltIn = builtIn;
    preparation.Tailoring = tailoring;
}

namespace {

// Adds the strings of the facts from to to (each its length, then its
// units) to contractions, each with the count of its elements in elements
// and, where the table may take it whole, the elements after the count.
template <typename TContraction>
void addFactStrings(const std::uint16_t* strings, std::size_t from, std::size_t to, const std::uint32_t* elements,
                    std::vector<TContraction>& contractions)
{
    for (std::size_t i = from; i < to;) {
        const std::size_t length = strings[i];
        TContraction contraction;
        contraction.Text.assign(strings + i + 1, strings + i + 1 + length);
        const std::uint32_t count = *elements++;
        contraction.Prefix = count == collationFacts::PrefixRule;
        if (count != collationFacts::PrefixRule && count != collationFacts::NotWhole) {
            contraction.Whole = true;
            for (std::uint32_t k = 0; k < count; ++k)
                addElement(contraction.Weights, static_cast<std::int32_t>(*elements++));
        }
        contractions.push_back(std::move(contraction));
        i += 1 + length;
    }
}

} // namespace

// The strings of the contractions and prefix rules, and the characters
// whose elements ICU must give or the built-in facts of the tailoring.
// Strings from the facts may come with the weights that let the table take
// them whole.
void TCollationTables::GatherContractions(TPreparation& preparation) const
{
    UErrorCode status = U_ZERO_ERROR;
    std::vector<TContraction>& contractions = preparation.Contractions;
    preparation.FromIcu.assign(tableEnd, !preparation.BuiltIn);
    preparation.TailoredElements.assign(tableEnd, nullptr);
    if (preparation.BuiltIn)
        addFactStrings(builtInFacts::Contractions, 0, std::size(builtInFacts::Contractions),
                       builtInFacts::ContractionElements, contractions);
    if (const builtInFacts::TTailoring* tailoring = preparation.Tailoring) {
        // Below U+0800 from the facts; the tailored strings that begin
        // above come with the first page of the table above.
        addFactStrings(builtInFacts::TailoredStrings, tailoring->StringsFrom, tailoring->StringsTo,
                       builtInFacts::TailoredStringElements + tailoring->ElementsFrom, contractions);
        for (auto i = tailoring->SinglesFrom; i < tailoring->SinglesTo; i += 2 + builtInFacts::TailoredSingles[i + 1])
            preparation.TailoredElements[builtInFacts::TailoredSingles[i]] = builtInFacts::TailoredSingles + i + 1;
        FTailoredStringsLater = true;
    } else if (preparation.BuiltIn) {
        const TSet tailored(ucol_getTailoredSet(FCollator, &status));
        FailOn(status, "Cannot read the collation's tailoring");
        readSet(tailored.Get(), 0, contractions, &preparation.FromIcu);
    } else {
        const TSet all(uset_openEmpty());
        ucol_getContractionsAndExpansions(FCollator, all.Get(), nullptr, true, &status);
        FailOn(status, "Cannot read the collation's contractions");
        readSet(all.Get(), 0, contractions, nullptr);
    }
    // In text order; where the tailoring gives a string the root collation
    // has too, the tailoring's (added later) holds.
    std::stable_sort(contractions.begin(), contractions.end(),
                     [](const TContraction& x, const TContraction& y) { return x.Text < y.Text; });
    std::vector<TContraction> unique;
    for (std::size_t i = 0; i < contractions.size(); ++i)
        if (i + 1 == contractions.size() || contractions[i + 1].Text != contractions[i].Text)
            unique.push_back(std::move(contractions[i]));
    contractions = std::move(unique);
}

// Where each character's strings begin, which strings hold the start of a
// prefix rule, and the first two units of those that begin with ASCII.
void TCollationTables::MarkContractionStarts(TPreparation& preparation)
{
    std::vector<TContraction>& contractions = preparation.Contractions;
    std::vector<std::uint32_t>& firstContraction = preparation.FirstContraction;
    firstContraction.resize(tableEnd + 1);
    for (char32_t c = 0; c <= tableEnd; ++c)
        firstContraction[c] = static_cast<std::uint32_t>(startingWith(contractions, static_cast<char16_t>(c)).first
                                                         - contractions.begin());
    // A prefix rule looks back at the characters before it, whatever they
    // formed: where a character inside a contraction begins a prefix rule
    // (l in Welsh ll begins l with a middle dot), a match must look there.
    for (auto& contraction : contractions)
        for (std::size_t k = 1; contraction.Whole && k < contraction.Text.size(); ++k) {
            const auto [from, to] = startingWith(contractions, contraction.Text[k]);
            contraction.InnerPrefix = contraction.InnerPrefix
                || std::any_of(from, to, [](const TContraction& x) { return x.Prefix; });
        }
    for (const auto& contraction : contractions) {
        const char16_t first = contraction.Text[0];
        if (first >= 0x80)
            break;
        if (contraction.Text[1] < 0x80) {
            const unsigned bit = first * 128u + contraction.Text[1];
            FAsciiPairs[bit / 64] |= std::uint64_t(1) << (bit % 64);
        } else {
            FAsciiStartsWide[first] = 1;
        }
    }
}

// The state of every character below tableEnd and, for those the table
// holds, their weights: from the tailoring's facts, from ICU, or from the
// root collation's facts.
void TCollationTables::WeighCharacters(TPreparation& preparation) const
{
    std::vector<TCharState>& states = preparation.States;
    states.assign(tableEnd, csTable);
    for (char32_t c = 0; c < tableEnd; ++c)
        if (u_getCombiningClass(static_cast<UChar32>(c)) != 0)
            states[c] = csIcu;
        else if (preparation.FirstContraction[c + 1] != preparation.FirstContraction[c])
            states[c] = csStarts;

    preparation.Weights.assign(tableEnd, TCharWeights{});
    std::unique_ptr<TElements> elements;
    for (char32_t c = 0; c < tableEnd; ++c) {
        if (states[c] == csIcu)
            continue;
        TCharWeights& w = preparation.Weights[c];
        int count = 0;
        std::int32_t first = 0;
        auto add = [&](std::int32_t element) {
            addElement(w, element);
            if (count++ == 0)
                first = element;
        };
        if (const std::uint32_t* given = preparation.TailoredElements[c]) {
            for (std::uint32_t k = 1; k <= given[0]; ++k)
                add(static_cast<std::int32_t>(given[k]));
        } else if (preparation.FromIcu[c]) {
            if (!elements)
                elements = std::make_unique<TElements>(FCollator);
            const UChar ch = static_cast<UChar>(c);
            forEachElement(elements->Get(), &ch, 1, add);
        } else {
            for (auto k = builtInFacts::ElementStart[c]; k < builtInFacts::ElementStart[c + 1]; ++k)
                add(static_cast<std::int32_t>(builtInFacts::Elements[k]));
        }
        if (c >= 0x20 && c <= 0x7E && count == 1 && PrimaryOf(first) != 0)
            preparation.Single[c] = static_cast<std::uint32_t>(first) & 0xFFFFFF00u;
    }
}

// The weights of four ASCII characters at a time, and which characters
// may take that step.
void TCollationTables::PrepareAsciiSteps(const TPreparation& preparation)
{
    std::vector<TQuadWeights> quads(128);
    for (unsigned c = 0; c < 128; ++c) {
        const TCharWeights& w = preparation.Weights[c];
        FAsciiUniform[c] = preparation.States[c] != csIcu && w.PrimaryFactor == WeightFactor
            && w.SecondaryFactor == WeightFactor;
        std::uint64_t power = 1;
        for (int k = 0; k < 4; ++k, power *= WeightFactor) {
            quads[c].Primary[k] = w.PrimaryAdd * power;
            quads[c].Secondary[k] = w.SecondaryAdd * power;
        }
    }
    FAsciiPairCheck = std::any_of(FAsciiPairs.begin(), FAsciiPairs.end(), [](std::uint64_t w) { return w != 0; })
        || std::any_of(FAsciiStartsWide.begin(), FAsciiStartsWide.end(), [](unsigned char x) { return x != 0; });
    // A character begins a string when its row of pairs has a bit or a
    // string goes on from it beyond ASCII (row c is FAsciiPairs[2c] and [2c + 1]).
    for (unsigned c = 0; c < 128; ++c)
        FAsciiQuadFree[c] = FAsciiUniform[c] && FAsciiPairs[2 * c] == 0 && FAsciiPairs[2 * c + 1] == 0
            && !FAsciiStartsWide[c];
    FAsciiQuads = std::move(quads);
}

// What LeadingPrimaries makes of each ASCII character, from the tables.
void TCollationTables::PrepareAsciiLeads()
{
    for (unsigned c = 0; c < 128; ++c) {
        const TCharWeights& w = FCharWeights[c];
        if (FCharState[c] != csTable)
            continue; // lkOther
        if (w.PrimaryFactor == WeightFactor) {
            FAsciiLead[c] = lkPrimary;
            FAsciiLeadPrimary[c] = w.PrimaryAdd;
        } else if (w.PrimaryFactor == 1 && w.PrimaryAdd == 0) {
            FAsciiLead[c] = lkNone;
        }
    }
}

// The classes of the printable ASCII characters of one element each: the
// first character with the same element.
void TCollationTables::PrepareAsciiClasses(const std::array<std::uint32_t, 128>& single)
{
    for (unsigned c = 0x20; c <= 0x7E; ++c) {
        if (!single[c])
            continue;
        unsigned representative = c;
        for (unsigned d = 0x20; d < c; ++d)
            if (single[d] == single[c]) {
                representative = d;
                break;
            }
        FAsciiClass[c] = static_cast<unsigned char>(representative);
        FAsciiStarts[c] = FCharState[c] == csStarts;
        FAsciiSame = true;
    }
}

// Fills the page of characters from first on with their states and, from
// ICU's collation elements, their weights.
TCollationTables::TPage* TCollationTables::FillPage(char32_t first) const
{
    const std::lock_guard<std::mutex> guard(FPageLock);
    std::atomic<TPage*>& slot = FPages[first / pageSize];
    if (TPage* page = slot.load(std::memory_order_acquire))
        return page;
    UErrorCode status = U_ZERO_ERROR;
    if (!FWideReady) {
        // The strings that begin at U+0800 or above: those known at
        // creation and, when the tailoring's facts left them, the
        // tailoring's, read now.
        std::vector<TContraction> strings(FContractions.begin() + FFirstContraction[tableEnd], FContractions.end());
        if (FTailoredStringsLater) {
            const TSet tailored(ucol_getTailoredSet(FCollator, &status));
            FailOn(status, "Cannot read the collation's tailoring");
            readSet(tailored.Get(), static_cast<char16_t>(tableEnd), strings, nullptr);
        }
        std::stable_sort(strings.begin(), strings.end(),
                         [](const TContraction& x, const TContraction& y) { return x.Text < y.Text; });
        FWideContractions = std::move(strings);
        FWideReady = true;
    }
    if (!FPageElements) {
        FPageElements = ucol_openElements(FCollator, nullptr, 0, &status);
        if (U_FAILURE(status))
            FPageElements = nullptr;
        FailOn(status, "Cannot iterate collation elements");
    }
    auto page = std::make_unique<TPage>();
    for (char32_t k = 0; k < pageSize; ++k) {
        const char32_t c = first + k;
        const auto ch = static_cast<char16_t>(c);
        TCharState& state = page->State[k];
        state = csTable;
        if ((c >= 0xD800 && c <= 0xDFFF) || u_getCombiningClass(static_cast<UChar32>(c)) != 0) {
            state = csIcu;
            continue;
        }
        const auto [from, to] = startingWith(std::as_const(FWideContractions), ch);
        page->From[k] = static_cast<std::uint32_t>(from - FWideContractions.begin());
        page->To[k] = static_cast<std::uint32_t>(to - FWideContractions.begin());
        if (from != to)
            state = csStarts;
        TCharWeights& w = page->Weights[k];
        forEachElement(FPageElements, &ch, 1, [&](std::int32_t element) { addElement(w, element); });
    }
    FPageStore.push_back(std::move(page));
    slot.store(FPageStore.back().get(), std::memory_order_release);
    return FPageStore.back().get();
}

const TCollationTables::TPage& TCollationTables::Page(char32_t c) const
{
    const TPage* page = FPages[c / pageSize].load(std::memory_order_acquire);
    return page ? *page : *FillPage(c - c % pageSize);
}

TCollationTables::TMatch TCollationTables::MatchAt(char32_t c, const unsigned char* next, const unsigned char* end,
                                                   const TContraction*& whole, const unsigned char*& after) const
{
    TMatch match = maNone;
    std::size_t longest = 0;
    auto look = [&](auto from, auto to) {
        for (; from != to; ++from) {
            const unsigned char* const stop = follows(from->Text, next, end);
            if (!stop)
                continue;
            if (!from->Whole)
                return false;
            if (from->Text.size() > longest) {
                longest = from->Text.size();
                whole = &*from;
                after = stop;
                match = maWhole;
            }
        }
        return true;
    };
    if (c < tableEnd) {
        if (!look(FContractions.begin() + FFirstContraction[c], FContractions.begin() + FFirstContraction[c + 1]))
            return maIcu;
        if (match == maWhole && whole->InnerPrefix) {
            // A prefix rule that begins inside the contraction and matches
            // gives what follows other elements: the line needs ICU. The
            // contraction's characters are all below U+0800.
            for (const unsigned char* p = next; p != after;) {
                std::size_t length = 1;
                const char32_t d = DecodeAt(p, static_cast<std::size_t>(end - p), length);
                p += length;
                const auto from = FContractions.begin() + FFirstContraction[d];
                const auto to = FContractions.begin() + FFirstContraction[d + 1];
                for (auto k = from; k != to; ++k)
                    if (k->Prefix && follows(k->Text, p, end))
                        return maIcu;
            }
        }
        return match;
    }
    // Above U+0800 only from Hash, after the character's page is filled.
    const TPage& page = Page(c);
    const auto first = FWideContractions.begin();
    if (!look(first + page.From[c % pageSize], first + page.To[c % pageSize]))
        return maIcu;
    return match;
}

bool TCollationTables::InAsciiClasses(std::string_view line) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    const auto* const end = p + line.size();
    for (; p != end; ++p) {
        if (!FAsciiClass[*p])
            return false;
        const TContraction* whole = nullptr;
        const unsigned char* after = nullptr;
        if (FAsciiStarts[*p] && MayStartAt(*p, p + 1, end) && MatchAt(*p, p + 1, end, whole, after) != maNone)
            return false;
    }
    return true;
}

// Both lines of characters with one element each and no contraction in
// them: equal exactly when of equal length and equal class at every
// position.
std::optional<bool> TCollationTables::SameByClasses(std::string_view a, std::string_view b) const
{
    if (!FAsciiSame)
        return std::nullopt;
    if (a.size() != b.size()) {
        if (InAsciiClasses(a) && InAsciiClasses(b))
            return false;
        return std::nullopt;
    }
    bool differ = false;
    bool starts = false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto ba = static_cast<unsigned char>(a[i]);
        const auto bb = static_cast<unsigned char>(b[i]);
        const unsigned char ca = FAsciiClass[ba];
        const unsigned char cb = FAsciiClass[bb];
        if (!ca || !cb)
            return std::nullopt;
        differ = differ || ca != cb;
        starts = starts || FAsciiStarts[ba] || FAsciiStarts[bb];
    }
    if (!starts || (InAsciiClasses(a) && InAsciiClasses(b)))
        return !differ;
    return std::nullopt;
}

// The characters read are those the hash reads one at a time from the
// table: each adds its primary weight when it has one, nothing when it has
// none; any other character (several weights, a possible contraction, one
// outside the table) ends the reading without a value.
bool TCollationTables::LeadingPrimaries(std::string_view line, unsigned count, std::uint64_t& folded) const noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    const auto* const end = p + line.size();
    std::uint64_t primaries = 0;
    unsigned taken = 0;
    for (; taken < count && p != end; ++p) {
        const unsigned char c = *p;
        if (c >= 0x80)
            return false;
        // The characters of state csTable, decided by the table alone.
        const TLeadKind lead = FAsciiLead[c];
        if (lead == lkPrimary) {
            primaries = primaries * WeightFactor + FAsciiLeadPrimary[c];
            ++taken;
            continue;
        }
        if (lead == lkNone)
            continue;
        const TCharState state = FCharState[c];
        if (state == csIcu || (state == csStarts && MayStartAt(c, p + 1, end)))
            return false;
        const TCharWeights& weights = FCharWeights[c];
        if (weights.PrimaryFactor == WeightFactor) {
            primaries = primaries * WeightFactor + weights.PrimaryAdd;
            ++taken;
        } else if (weights.PrimaryFactor != 1 || weights.PrimaryAdd != 0) {
            return false;
        }
    }
    folded = Mix(primaries + taken);
    return true;
}

// Four ASCII characters of one weight each at a time: the same as four
// single steps, h * F^4 + w0 F^3 + w1 F^2 + w2 F + w3. No string begins in
// four characters that begin none, so PairInQuad would find none there.
// False, the sums as they were, where the four at p are not such.
[[gnu::always_inline]] inline bool TCollationTables::HashQuad(const unsigned char* p, const unsigned char* end,
                                                              THashSums& sums) const noexcept
{
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    const unsigned char* const uniform = FAsciiUniform.data();
    const unsigned char* const quadFree = FAsciiQuadFree.data();
    if ((word & 0x80808080u) != 0
        || !((quadFree[p[0]] & quadFree[p[1]] & quadFree[p[2]] & quadFree[p[3]])
             || ((uniform[p[0]] & uniform[p[1]] & uniform[p[2]] & uniform[p[3]])
                 && !(FAsciiPairCheck && PairInQuad(p, end)))))
        return false;
    constexpr std::uint64_t factor4 = WeightFactor * WeightFactor * WeightFactor * WeightFactor;
    const TQuadWeights* const quads = FAsciiQuads.data();
    const TQuadWeights &q0 = quads[p[0]], &q1 = quads[p[1]], &q2 = quads[p[2]], &q3 = quads[p[3]];
    sums.Primaries = sums.Primaries * factor4 + (q0.Primary[3] + q1.Primary[2] + q2.Primary[1] + q3.Primary[0]);
    sums.Secondaries = sums.Secondaries * factor4
        + (q0.Secondary[3] + q1.Secondary[2] + q2.Secondary[1] + q3.Secondary[0]);
    return true;
}

// The character of one to three UTF-8 bytes at p, its state and weights;
// p moves past it. Null where the line needs ICU for it (a character of
// four bytes, bytes that are no UTF-8, an overlong form).
[[gnu::always_inline]] inline const TCollationTables::TCharWeights* TCollationTables::CharAt(const unsigned char*& p,
                                                                                             const unsigned char* end,
                                                                                             char32_t& c,
                                                                                             TCharState& state) const
{
    c = *p;
    if (c < 0x80) {
        ++p;
        state = FCharState[c];
        return FCharWeights.data() + c;
    }
    if (c >= 0xC2 && c <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
        c = ((c & 0x1F) << 6) | (p[1] & 0x3F);
        p += 2;
        state = FCharState[c];
        return FCharWeights.data() + c;
    }
    if (c >= 0xE0 && c <= 0xEF && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
        c = ((c & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        if (c < tableEnd)
            return nullptr; // an overlong form, undecodable
        p += 3;
        const TPage& page = Page(c); // a surrogate's state is csIcu
        state = page.State[c % pageSize];
        return page.Weights + c % pageSize;
    }
    return nullptr;
}

// One step of the hash: the character at p, or the contraction it begins,
// taken whole; p moves past it. False where the line needs ICU.
[[gnu::always_inline]] inline bool TCollationTables::HashChar(const unsigned char*& p, const unsigned char* end,
                                                              THashSums& sums) const
{
    char32_t c = 0;
    TCharState state = csIcu;
    const TCharWeights* weights = CharAt(p, end, c, state);
    if (!weights || state == csIcu)
        return false;
    if (state == csStarts && (c >= 0x80 || MayStartAt(c, p, end))) {
        const TContraction* whole = nullptr;
        const unsigned char* after = nullptr;
        const TMatch match = MatchAt(c, p, end, whole, after);
        if (match == maIcu)
            return false;
        if (match == maWhole) {
            weights = &whole->Weights;
            p = after;
        }
    }
    sums.Primaries = sums.Primaries * weights->PrimaryFactor + weights->PrimaryAdd;
    sums.Secondaries = sums.Secondaries * weights->SecondaryFactor + weights->SecondaryAdd;
    return true;
}

bool TCollationTables::Hash(std::string_view line, std::uint64_t& hash) const
{
    THashSums sums;
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    const auto* const end = p + line.size();
    while (p != end) {
        if (end - p >= 4 && HashQuad(p, end, sums)) {
            p += 4;
            continue;
        }
        if (!HashChar(p, end, sums))
            return false;
    }
    hash = FinishHash(sums.Primaries, sums.Secondaries);
    return true;
}
