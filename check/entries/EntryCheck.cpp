#include "entries/EntryCheck.h"

#include "HeaderCheck.h"
#include "PluralExpression.h"
#include "formats/FormatLanguage.h"

#include "FileOpen.h"
#include "Findings.h"
#include "Kivi18n.h"
#include "LineCollator.h"
#include "Messages.h"
#include "Parallel.h"
#include "ParameterCheck.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <utility>

// ---------------------------------------------------------------------------
// The mode's rules.

namespace {

// The parameters of one source text under the mode's rules, for an entry
// without a format flag, read once for all the forms that are held against
// it. Set to one source after another, it keeps its room. Serves one thread
// at a time.
class TModeParameters
{
public:
    TModeParameters(int mode, const TLineCollator& collator) : FMode(mode), FCollator(collator) {}

    void Reset(std::string_view source)
    {
        ExtractParametersInto(source, FMarkers);
        FSet.reset();
        FReduced.reset();
    }

    bool Agree(std::string_view translated, bool mayOmitCount) const;

private:
    // Mode 1: the source's set, and its sets each less one of its items.
    const TParameterSet& Set() const;
    const std::vector<TParameterSet>& Reduced() const;

    int FMode;
    const TLineCollator& FCollator;
    std::string FMarkers;
    mutable std::string FGot; // the markers of the form held against them
    mutable std::optional<TParameterSet> FSet;
    mutable std::optional<std::vector<TParameterSet>> FReduced;
};

const TParameterSet& TModeParameters::Set() const
{
    if (!FSet)
        FSet.emplace(FMarkers, FCollator);
    return *FSet;
}

const std::vector<TParameterSet>& TModeParameters::Reduced() const
{
    if (!FReduced) {
        std::vector<TParameterSet> sets;
        auto items = ParameterItems(FMarkers);
        // Leaving out one of a few parameters, not one of hundreds.
        if (items.size() <= 64) {
            std::sort(items.begin(), items.end());
            items.erase(std::unique(items.begin(), items.end()), items.end());
            for (const auto& item : items) {
                std::string reduced;
                for (std::size_t j = 0; j < FMarkers.size(); j += 2)
                    if (std::string_view(FMarkers).substr(j + 1, 1) != item)
                        reduced.append(FMarkers, j, 2);
                sets.emplace_back(reduced, FCollator);
            }
        }
        FReduced = std::move(sets);
    }
    return *FReduced;
}

bool TModeParameters::Agree(std::string_view translated, bool mayOmitCount) const
{
    // Markers alike byte for byte agree under every mode: a set is the same
    // as itself, a sequence equal to itself. Most forms keep their source's
    // (or have none, as it has none), found in one pass over the form.
    if (HasParameterMarkers(translated, FMarkers))
        return true;
    const std::string& wantMarkers = FMarkers;
    ExtractParametersInto(translated, FGot);
    const std::string& gotMarkers = FGot;
    switch (FMode) {
    case pcmNumbered: {
        const TParameterSet got(gotMarkers, FCollator);
        if (Set().Same(got))
            return true;
        if (!mayOmitCount)
            return false;
        // Every parameter of the translation is one of the source's, and
        // one of the source's is left out.
        const auto& reduced = Reduced();
        return std::any_of(reduced.begin(), reduced.end(), [&](const TParameterSet& set) { return set.Same(got); });
    }
    case pcmPrintf: {
        if (!mayOmitCount || gotMarkers.size() + 2 != wantMarkers.size())
            return false;
        // The source's markers with one left out: if any will do, the first
        // that differs from the translation's (or the last) will.
        std::size_t j = 0;
        while (j < gotMarkers.size() && wantMarkers.compare(j, 2, gotMarkers, j, 2) == 0)
            j += 2;
        return std::string_view(wantMarkers).substr(j + 2) == std::string_view(gotMarkers).substr(j);
    }
    default:
        return true;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Format flags.

namespace {

// An entry is a format string of a few languages at most (xgettext marks
// one, or two for Qt's plural forms): the flags of languages beyond the
// fourth are not read.
constexpr std::size_t entryLanguages = 4;

// What an entry's flags say of its format: the languages it is a format
// string of, whether any flag speaks of a format at all (then the mode's
// rules do not apply), and the first flag marking it as a string of a
// language that gettext does not know.
struct TEntryFormats {
    std::array<const formats::TFormatLanguage*, entryLanguages> Languages{};
    std::size_t Count = 0;
    bool Flagged = false;
    std::string_view Unknown;
};

TEntryFormats entryFormats(const TPoEntry& entry)
{
    TEntryFormats found;
    for (const std::string_view flag : entry.Flags) {
        if (!flag.ends_with("-format"))
            continue;
        found.Flagged = true;
        std::string_view name = flag.substr(0, flag.size() - std::string_view("-format").size());
        // "possible-" marks as the plain flag does; "no-" and "impossible-"
        // unmark; for each language the last of its flags counts.
        bool marks = true;
        if (name.starts_with("possible-")) {
            name.remove_prefix(std::string_view("possible-").size());
        } else if (name.starts_with("impossible-")) {
            name.remove_prefix(std::string_view("impossible-").size());
            marks = false;
        } else if (name.starts_with("no-")) {
            name.remove_prefix(std::string_view("no-").size());
            marks = false;
        }
        const formats::TFormatLanguage* language = formats::FindFormatLanguage(name);
        if (!language) {
            if (marks && found.Unknown.empty())
                found.Unknown = flag;
            continue;
        }
        const auto end = found.Languages.begin() + static_cast<std::ptrdiff_t>(found.Count);
        const auto it = std::find(found.Languages.begin(), end, language);
        if (marks && it == end && found.Count < entryLanguages) {
            found.Languages[found.Count++] = language;
        } else if (!marks && it != end) {
            std::copy(it + 1, end, it);
            --found.Count;
        }
    }
    return found;
}

// The formats an entry pair is checked under: the original's flags, or the
// translation's where the original has none (a translator's flag speaks for
// an entry its author left unmarked).
TEntryFormats pairFormats(const TPoEntry& entry, const TPoEntry& target, bool& targetUnknown)
{
    TEntryFormats found = entryFormats(entry);
    targetUnknown = false;
    if (found.Flagged)
        return found;
    found = entryFormats(target);
    targetUnknown = !found.Unknown.empty();
    return found;
}

// How a form's parameters fail its source's, as the entry check words it.
enum TParameterFault
{
    pfNone,
    pfNotSimple,
    pfDiffer,
};

TParameterFault parameterFault(formats::TFormatFault fault)
{
    switch (fault) {
    case formats::TFormatFault::None:
        return pfNone;
    case formats::TFormatFault::NotSimple:
        return pfNotSimple;
    default:
        return pfDiffer;
    }
}

// The parameters of an entry's identifier and plural identifier under its
// format languages, or the mode's rules where it has none, each read once
// for all the forms held against them. Set to one entry after another, it
// keeps the room of what it read (the directives of a language that reads
// into a former reading's room, the mode's markers). Serves one thread at a
// time.
class TEntryParameters
{
public:
    TEntryParameters(int mode, const TLineCollator& collator) : FMode{{mode, collator}, {mode, collator}} {}

    // The entry whose identifier and plural identifier the forms are held
    // against; formats must outlive the checks of its forms.
    void Reset(const TEntryFormats& formats, std::string_view id, std::string_view pluralId)
    {
        FFormats = &formats;
        FTexts[0] = id;
        FTexts[1] = pluralId;
        FModeRead[0] = FModeRead[1] = false;
        for (auto& source : FParsed)
            for (std::size_t i = 0; i < formats.Count; ++i)
                source[i].Done = false;
    }

    // The fault of a form held against the identifier or the plural
    // identifier.
    TParameterFault Check(bool plural, std::string_view form, bool mayOmitCount)
    {
        const std::size_t source = plural ? 1 : 0;
        const TEntryFormats& formats = *FFormats;
        if (formats.Count == 0) {
            if (!FModeRead[source]) {
                FMode[source].Reset(FTexts[source]);
                FModeRead[source] = true;
            }
            return FMode[source].Agree(form, mayOmitCount) ? pfNone : pfDiffer;
        }
        TParameterFault worst = pfNone;
        for (std::size_t i = 0; i < formats.Count && worst != pfDiffer; ++i) {
            const formats::TFormatLanguage& language = *formats.Languages[i];
            TParsed& parsed = FParsed[source][i];
            if (!parsed.Done) {
                parsed.Valid = language.ParseInto(FTexts[source], false, parsed.Directives);
                parsed.Done = true;
            }
            // An identifier that is no format string of the language holds
            // the form to nothing.
            if (!parsed.Valid)
                continue;
            const TParameterFault fault = language.ParseInto(form, true, FForms[i])
                ? parameterFault(language.Compare(*parsed.Directives, *FForms[i], mayOmitCount))
                : pfDiffer;
            worst = std::max(worst, fault);
        }
        return worst;
    }

private:
    struct TParsed {
        bool Done = false;
        bool Valid = false;
        std::unique_ptr<formats::TDirectives> Directives;
    };
    const TEntryFormats* FFormats = nullptr;
    std::string_view FTexts[2];
    TModeParameters FMode[2];
    bool FModeRead[2] = {};
    std::array<TParsed, entryLanguages> FParsed[2];
    // Each language's reading of the form last held against the entry.
    std::array<std::unique_ptr<formats::TDirectives>, entryLanguages> FForms;
};

} // namespace

bool EntryParametersAgree(std::string_view source, std::string_view translated, std::string_view language, int mode,
                          bool mayOmitCount, const TLineCollator& collator)
{
    if (language.empty()) {
        TModeParameters parameters(mode, collator);
        parameters.Reset(source);
        return parameters.Agree(translated, mayOmitCount);
    }
    const formats::TFormatLanguage* format = formats::FindFormatLanguage(language);
    return !format || formats::CheckFormat(*format, source, translated, mayOmitCount) == formats::TFormatFault::None;
}

// ---------------------------------------------------------------------------
// Newlines and accelerators.

namespace {

// Whether two texts begin (or end) with a newline alike.
bool sameNewlineAtBegin(std::string_view a, std::string_view b)
{
    return a.starts_with('\n') == b.starts_with('\n');
}

bool sameNewlineAtEnd(std::string_view a, std::string_view b)
{
    return a.ends_with('\n') == b.ends_with('\n');
}

// The keyboard accelerator marks of a text: each mark character that does
// not stand doubled for itself.
std::size_t acceleratorMarks(std::string_view text, char mark)
{
    std::size_t count = 0;
    for (std::size_t i = text.find(mark); i != std::string_view::npos; i = text.find(mark, i + 1)) {
        if (i + 1 < text.size() && text[i + 1] == mark)
            ++i;
        else
            ++count;
    }
    return count;
}

} // namespace

// ---------------------------------------------------------------------------
// The check.

namespace {

// How a report names an entry: its context and identifier as the catalogue
// writes them, into quote.
void quoteEntry(const TPoEntry& entry, std::string& quote)
{
    quote.clear();
    if (entry.HasContext) {
        quote += "msgctxt \"";
        quote.append(entry.RawContext());
        quote += "\" ";
    }
    quote += "msgid \"";
    quote.append(entry.RawId());
    quote += '"';
}

// User-visible messages as FormatUIText and FormatUIPlural make them, each
// wording of FormatUIText translated and made 8-bit once, when first wanted:
// a check words many findings alike. Serves one thread at a time.
class TCachedUIText
{
public:
    std::string FormatUIText(const wchar_t* literal, std::initializer_list<TMessageArg> args = {})
    {
        for (const auto& [key, format] : FFormats)
            if (key == literal)
                return format.Fill(args);
        if (FFormats.size() >= maxWordings)
            return ::FormatUIText(literal, args);
        FFormats.emplace_back(literal, TUIFormat(TranslateUIText(literal)));
        return FFormats.back().second.Fill(args);
    }

    std::string FormatUIPlural(std::wstring_view singular, std::wstring_view plural, std::int64_t count,
                               std::initializer_list<TMessageArg> args)
    {
        return ::FormatUIPlural(singular, plural, count, args);
    }

private:
    static constexpr std::size_t maxWordings = 64;
    std::vector<std::pair<const wchar_t*, TUIFormat>> FFormats;
};

// The forms of one kind of finding that an entry reports one by one: as
// many as the plural rules of any language have.
constexpr std::size_t listedForms = 6;

// Which forms take a single count only: those may leave the count out.
struct TPluralForms {
    std::optional<int> Count;
    std::vector<unsigned> Counts; // per form, how many n in 0..999 select it
};

TPluralForms pluralForms(const TPoCatalogue& catalogue, std::vector<TEntryFinding>& findings)
{
    TPluralForms forms;
    forms.Count = catalogue.PluralCount();
    std::optional<TPluralExpression> expression;
    if (forms.Count && !catalogue.PluralExpression().empty()) {
        expression = TPluralExpression::Parse(catalogue.PluralExpression());
        if (!expression)
            findings.push_back(
                {efMalformed,
                 false,
                 catalogue.HeaderLine(),
                 FormatUIText(L"The header's plural expression is not valid: %s", {catalogue.PluralExpression()}),
                 {}});
    }
    if (!expression)
        expression = TPluralExpression::Parse("n != 1"); // gettext's own rule when the header gives none
    const std::size_t count = forms.Count ? static_cast<std::size_t>(*forms.Count) : 2;
    forms.Counts.assign(count, 0);
    bool reported = false;
    for (unsigned long n = 0; n < 1000; ++n) {
        const auto form = expression->Evaluate(n);
        if (form && *form < count) {
            ++forms.Counts[*form];
        } else if (!reported && forms.Count) {
            reported = true;
            findings.push_back(
                {efMalformed,
                 false,
                 catalogue.HeaderLine(),
                 // The form is unsigned, as the runtime computes it: n - 1
                 // for n = 0 is 2^64 - 1, not -1.
                 form ? FormatUIText(L"The header's plural expression gives form %s for n = %d, "
                                     "beyond nplurals",
                                     {std::to_string(*form), std::int64_t(n)})
                      : FormatUIText(L"The header's plural expression divides by zero for n = %d", {std::int64_t(n)}),
                 {}});
        }
    }
    return forms;
}

// What may be wrong with one form, one bit each, in the order an entry
// reports them.
enum TFormProblem : unsigned
{
    fpUntranslated = 1u << 0,
    fpParameters = 1u << 1,
    fpNotSimple = 1u << 2,
    fpNewlineAtBegin = 1u << 3,
    fpNewlineAtEnd = 1u << 4,
    fpAcceleratorMissing = 1u << 5,
    fpAcceleratorRepeated = 1u << 6,
};
constexpr unsigned formProblemCount = 7;

// The report lines of one kind of form problem: for a single form, and for
// the forms from one on that an entry reports together.
struct TFormProblemText {
    TEntryFindingKind Kind;
    std::string (*One)(TCachedUIText& ui, const TPoEntry& target, std::size_t form, const std::string& mark,
                       const std::string& quote);
    std::string (*Rest)(TCachedUIText& ui, std::size_t count, std::size_t from, std::size_t to, const std::string& mark,
                        const std::string& quote);
};

std::int64_t number(std::size_t value)
{
    return static_cast<std::int64_t>(value);
}

const TFormProblemText formProblemTexts[formProblemCount] = {
    {efUntranslated,
     [](TCachedUIText& ui, const TPoEntry&, std::size_t k, const std::string&, const std::string& quote) {
         return ui.FormatUIText(L"Form msgstr[%d] not translated: %s", {number(k), quote});
     },
     [](TCachedUIText& ui, std::size_t count, std::size_t from, std::size_t to, const std::string&,
        const std::string& quote) {
         return ui.FormatUIPlural(L"%d form not translated, msgstr[%d] to msgstr[%d]: %s",
                                  L"%d forms not translated, msgstr[%d] to msgstr[%d]: %s", number(count),
                                  {number(count), number(from), number(to), quote});
     }},
    {efParameters,
     [](TCachedUIText& ui, const TPoEntry& target, std::size_t k, const std::string&, const std::string& quote) {
         return target.HasPlural ? ui.FormatUIText(L"Parameters different in msgstr[%d] for: %s", {number(k), quote})
                                 : ui.FormatUIText(L"Parameters different for: %s", {quote});
     },
     [](TCachedUIText& ui, std::size_t count, std::size_t from, std::size_t to, const std::string&,
        const std::string& quote) {
         return ui.FormatUIPlural(L"Parameters different in %d form, msgstr[%d] to msgstr[%d], for: %s",
                                  L"Parameters different in %d forms, msgstr[%d] to msgstr[%d], for: %s", number(count),
                                  {number(count), number(from), number(to), quote});
     }},
    {efFormatNotSimple,
     [](TCachedUIText& ui, const TPoEntry& target, std::size_t k, const std::string&, const std::string& quote) {
         return target.HasPlural
             ? ui.FormatUIText(L"Argument numbers in msgstr[%d] not simple (an L flag or two digits) where the "
                               "identifier's are, for: %s",
                               {number(k), quote})
             : ui.FormatUIText(L"Argument numbers not simple (an L flag or two digits) where the identifier's are, "
                               "for: %s",
                               {quote});
     },
     [](TCachedUIText& ui, std::size_t count, std::size_t from, std::size_t to, const std::string&,
        const std::string& quote) {
         return ui.FormatUIPlural(L"Argument numbers not simple in %d form, msgstr[%d] to msgstr[%d], where the "
                                  "identifier's are, for: %s",
                                  L"Argument numbers not simple in %d forms, msgstr[%d] to msgstr[%d], where the "
                                  "identifier's are, for: %s",
                                  number(count), {number(count), number(from), number(to), quote});
     }},
    {efNewlines,
     [](TCachedUIText& ui, const TPoEntry& target, std::size_t k, const std::string&, const std::string& quote) {
         return target.HasPlural
             ? ui.FormatUIText(L"msgstr[%d] and its identifier do not both begin with a newline: %s",
                               {number(k), quote})
             : ui.FormatUIText(L"The translation and its identifier do not both begin with a newline: %s", {quote});
     },
     [](TCachedUIText& ui, std::size_t count, std::size_t from, std::size_t to, const std::string&,
        const std::string& quote) {
         return ui.FormatUIPlural(L"%d form, msgstr[%d] to msgstr[%d], and its identifier do not both begin with a "
                                  "newline: %s",
                                  L"%d forms, msgstr[%d] to msgstr[%d], and their identifier do not both begin with a "
                                  "newline: %s",
                                  number(count), {number(count), number(from), number(to), quote});
     }},
    {efNewlines,
     [](TCachedUIText& ui, const TPoEntry& target, std::size_t k, const std::string&, const std::string& quote) {
         return target.HasPlural
             ? ui.FormatUIText(L"msgstr[%d] and its identifier do not both end with a newline: %s", {number(k), quote})
             : ui.FormatUIText(L"The translation and its identifier do not both end with a newline: %s", {quote});
     },
     [](TCachedUIText& ui, std::size_t count, std::size_t from, std::size_t to, const std::string&,
        const std::string& quote) {
         return ui.FormatUIPlural(L"%d form, msgstr[%d] to msgstr[%d], and its identifier do not both end with a "
                                  "newline: %s",
                                  L"%d forms, msgstr[%d] to msgstr[%d], and their identifier do not both end with a "
                                  "newline: %s",
                                  number(count), {number(count), number(from), number(to), quote});
     }},
    {efAccelerators,
     [](TCachedUIText& ui, const TPoEntry& target, std::size_t k, const std::string& mark, const std::string& quote) {
         return target.HasPlural
             ? ui.FormatUIText(L"msgstr[%d] lacks the keyboard accelerator mark '%s' of: %s", {number(k), mark, quote})
             : ui.FormatUIText(L"The translation lacks the keyboard accelerator mark '%s' of: %s", {mark, quote});
     },
     [](TCachedUIText& ui, std::size_t count, std::size_t from, std::size_t to, const std::string& mark,
        const std::string& quote) {
         return ui.FormatUIPlural(L"%d form, msgstr[%d] to msgstr[%d], lacks the keyboard accelerator mark '%s' of: %s",
                                  L"%d forms, msgstr[%d] to msgstr[%d], lack the keyboard accelerator mark '%s' of: %s",
                                  number(count), {number(count), number(from), number(to), mark, quote});
     }},
    {efAccelerators,
     [](TCachedUIText& ui, const TPoEntry& target, std::size_t k, const std::string& mark, const std::string& quote) {
         return target.HasPlural
             ? ui.FormatUIText(L"msgstr[%d] has more than one keyboard accelerator mark '%s', for: %s",
                               {number(k), mark, quote})
             : ui.FormatUIText(L"The translation has more than one keyboard accelerator mark '%s', for: %s",
                               {mark, quote});
     },
     [](TCachedUIText& ui, std::size_t count, std::size_t from, std::size_t to, const std::string& mark,
        const std::string& quote) {
         return ui.FormatUIPlural(L"%d form, msgstr[%d] to msgstr[%d], has more than one keyboard accelerator mark "
                                  "'%s', for: %s",
                                  L"%d forms, msgstr[%d] to msgstr[%d], have more than one keyboard accelerator mark "
                                  "'%s', for: %s",
                                  number(count), {number(count), number(from), number(to), mark, quote});
     }},
};

// How a finding kept as a record is worded, and what its record names.
enum TWording : std::uint8_t
{
    wHeld,              // Entry: a finding worded as it was found (of the header, a suppression)
    wOriginalProblem,   // Entry: a fault of the original's text
    wTranslatedProblem, // Entry: a fault of the translation's text
    wHeaderProblem,     // Entry: a fault of the translation's header fields
    wMissing,           // Entry: the original's entry; Other: one with other letter case, or None
    wFuzzy,             // Entry: the translation's entry (so for all but wIdNewlines)
    wNotTranslated,
    wPluralsMissing,
    wPluralsInSingular,
    wPluralCount,
    wIdNewlines, // Entry: the original's entry, whose identifier and plural differ in newlines
    wFormOne,    // + the form problem's bit: Other: the form
    wFormRest = wFormOne + formProblemCount, // + the bit: Other: the first form; Count forms to Last
};

// A finding as the check keeps it until it is written: a few numbers that
// name what it is about in the catalogues, and how it is worded.
struct TFindingRecord {
    std::uint32_t Entry = 0;
    std::uint32_t Other = 0;
    std::uint32_t Count = 0;
    std::uint32_t Last = 0;
    std::uint8_t Kind = efMissing; // TEntryFindingKind
    std::uint8_t Wording = wHeld;
    bool InOriginal = false;
};

// The records of a part of the check, in blocks that grow from a few records
// to blockMost: a part of many findings grows without copying what it holds
// and with little room to spare, a part of few takes little.
class TRecords
{
public:
    class const_iterator
    {
    public:
        const_iterator(const TRecords& list, std::size_t block, std::size_t at) : FList(&list), FBlock(block), FAt(at)
        {
        }
        const TFindingRecord& operator*() const { return FList->FBlocks[FBlock].Records[FAt]; }
        const_iterator& operator++()
        {
            if (++FAt == FList->FBlocks[FBlock].Room) {
                ++FBlock;
                FAt = 0;
            }
            return *this;
        }
        bool operator==(const const_iterator& other) const { return FBlock == other.FBlock && FAt == other.FAt; }

    private:
        const TRecords* FList;
        std::size_t FBlock;
        std::size_t FAt;
    };

    void push_back(const TFindingRecord& record)
    {
        if (FBlocks.empty() || FLastSize == FBlocks.back().Room)
            AddBlock();
        FBlocks.back().Records[FLastSize++] = record;
        ++FSize;
    }
    std::size_t size() const noexcept { return FSize; }
    const_iterator begin() const { return {*this, 0, 0}; }
    const_iterator end() const
    {
        if (FBlocks.empty())
            return begin();
        return FLastSize == FBlocks.back().Room ? const_iterator(*this, FBlocks.size(), 0)
                                                : const_iterator(*this, FBlocks.size() - 1, FLastSize);
    }

    // Keeps, of the records from the one at from on, those for which keep
    // is true, in order; keep sees each of them once, in order.
    template <typename TKeep>
    void KeepFrom(std::size_t from, TKeep keep)
    {
        std::size_t kept = from;
        for (std::size_t at = from; at < FSize; ++at) {
            const TFindingRecord record = At(at);
            if (keep(record))
                At(kept++) = record;
        }
        Truncate(kept);
    }

private:
    static constexpr std::size_t blockLeast = 16;
    static constexpr std::size_t blockMost = 4096;
    struct TBlock {
        std::unique_ptr<TFindingRecord[]> Records;
        std::size_t Room;
    };
    void AddBlock()
    {
        const std::size_t room = FBlocks.empty() ? blockLeast : std::min(FBlocks.back().Room * 2, blockMost);
        FBlocks.push_back({std::make_unique<TFindingRecord[]>(room), room});
        FLastSize = 0;
    }
    // The record at, among the last blocks (every block but the last is full).
    TFindingRecord& At(std::size_t at)
    {
        std::size_t block = FBlocks.size() - 1;
        std::size_t start = FSize - FLastSize;
        while (at < start)
            start -= FBlocks[--block].Room;
        return FBlocks[block].Records[at - start];
    }
    void Truncate(std::size_t size)
    {
        while (FBlocks.size() > 1 && FSize - FLastSize > size) {
            FSize -= FLastSize;
            FBlocks.pop_back();
            FLastSize = FBlocks.back().Room;
        }
        FLastSize -= FSize - size;
        FSize = size;
    }

    std::vector<TBlock> FBlocks;
    std::size_t FLastSize = 0; // records in the last block
    std::size_t FSize = 0;
};

TFindingRecord entryRecord(TEntryFindingKind kind, TWording wording, std::size_t entry, std::size_t other = 0)
{
    TFindingRecord record;
    record.Entry = static_cast<std::uint32_t>(entry);
    record.Other = static_cast<std::uint32_t>(other);
    record.Kind = static_cast<std::uint8_t>(kind);
    record.Wording = wording;
    return record;
}

// Both catalogues' texts in UTF-8, for one thread: the catalogue's own
// bytes, or a conversion into the buffer of its use, which holds it until
// the next text of that use.
class TComparable
{
public:
    enum TUse
    {
        cuContext,
        cuId,
        cuPluralId,
        cuForm,
        cuSource,
        cuOtherContext,
        cuOtherId,
        cuUses
    };

    TComparable(const TPoCatalogue& original, const TPoCatalogue& translated)
        : FOriginal(original), FTranslated(translated), FOriginalSame(FOriginal.Identity()),
          FTranslatedSame(FTranslated.Identity())
    {
    }

    // A catalogue in UTF-8 (the most) gives its texts as they are, without
    // a call for each.
    std::string_view Original(std::string_view text, TUse use)
    {
        return FOriginalSame ? text : FOriginal.Convert(text, FBuffers[use]);
    }
    std::string_view Translated(std::string_view text, TUse use)
    {
        return FTranslatedSame ? text : FTranslated.Convert(text, FBuffers[use]);
    }

private:
    TPoTextConverter FOriginal;
    TPoTextConverter FTranslated;
    const bool FOriginalSame;
    const bool FTranslatedSame;
    std::string FBuffers[cuUses];
};

// The first unknown format flag of a catalogue's entries, and how many
// entries carry one.
struct TUnknownFlags {
    std::string_view First;
    std::size_t Line = 0;
    std::size_t Entries = 0;

    void Add(std::string_view flag, std::size_t line)
    {
        if (Entries++ == 0 || line < Line) {
            First = flag;
            Line = line;
        }
    }
    void Merge(const TUnknownFlags& other)
    {
        if (other.Entries == 0)
            return;
        if (Entries == 0 || other.Line < Line) {
            First = other.First;
            Line = other.Line;
        }
        Entries += other.Entries;
    }
};

// The check of each entry of the original against its translation, once
// it has been looked up, into records. Serves one thread at a time.
class TEntryChecker
{
public:
    TEntryChecker(const TEntryCheckOptions& options, const TLineCollator& collator, const TPluralForms& forms,
                  TComparable& comparable)
        : FOptions(options), FForms(forms), FComparable(comparable), FParameters(options.Mode, collator)
    {
    }

    // The findings of a found entry pair that the runtime would use: the
    // original's entry e and the translation's entry t.
    void Check(const TPoEntry& entry, std::size_t e, const TPoEntry& target, std::size_t t, TRecords& out);

    TUnknownFlags OriginalUnknown;
    TUnknownFlags TranslatedUnknown;

private:
    void CheckPluralCount(const TPoEntry& entry, const TPoEntry& target, std::size_t t, TRecords& out) const;
    // The problems of each form the runtime takes, into FProblems.
    void FormProblems(const TPoEntry& entry, const TPoEntry& target, const TEntryFormats& formats);
    unsigned ParameterProblems(const TPoEntry& entry, const TPoEntry& target, std::size_t k);
    unsigned TextProblems(const TPoEntry& entry, const TPoEntry& target, std::size_t k);
    void ReportForms(std::size_t t, TRecords& out) const;

    const TEntryCheckOptions& FOptions;
    const TPluralForms& FForms;
    TComparable& FComparable;
    std::vector<unsigned> FProblems; // of the entry's forms
    TEntryParameters FParameters;    // of the entry being checked
};

void TEntryChecker::Check(const TPoEntry& entry, std::size_t e, const TPoEntry& target, std::size_t t, TRecords& out)
{
    if (target.Fuzzy) {
        out.push_back(entryRecord(efFuzzy, wFuzzy, t));
        return;
    }
    const bool allEmpty = std::all_of(target.Forms.begin(), target.Forms.end(),
                                      [](std::string_view form) { return form.empty(); });
    if (allEmpty) {
        out.push_back(entryRecord(efUntranslated, wNotTranslated, t));
        return;
    }
    CheckPluralCount(entry, target, t, out);
    if (entry.HasPlural
        && (!sameNewlineAtBegin(entry.Id, entry.PluralId()) || !sameNewlineAtEnd(entry.Id, entry.PluralId()))) {
        TFindingRecord record = entryRecord(efNewlines, wIdNewlines, e);
        record.InOriginal = true;
        out.push_back(record);
    }
    bool targetUnknown = false;
    const TEntryFormats formats = pairFormats(entry, target, targetUnknown);
    if (!formats.Unknown.empty())
        (targetUnknown ? TranslatedUnknown : OriginalUnknown)
            .Add(formats.Unknown, targetUnknown ? target.Line : entry.Line);
    FormProblems(entry, target, formats);
    ReportForms(t, out);
}

void TEntryChecker::CheckPluralCount(const TPoEntry& entry, const TPoEntry& target, std::size_t t, TRecords& out) const
{
    if (entry.HasPlural != target.HasPlural)
        out.push_back(entryRecord(efPluralForms, entry.HasPlural ? wPluralsMissing : wPluralsInSingular, t));
    else if (target.HasPlural && FForms.Count && target.Forms.size() != static_cast<std::size_t>(*FForms.Count))
        out.push_back(entryRecord(efPluralForms, wPluralCount, t));
}

void TEntryChecker::FormProblems(const TPoEntry& entry, const TPoEntry& target, const TEntryFormats& formats)
{
    // The runtime takes forms 0 to nplurals - 1 only (two without a
    // Plural-Forms header); more forms are reported as a count.
    const std::size_t used = target.HasPlural
        ? std::min(target.Forms.size(), static_cast<std::size_t>(FForms.Count ? *FForms.Count : 2))
        : target.Forms.size();
    std::vector<unsigned>& problems = FProblems;
    problems.assign(used, 0);
    // An entry that denies being a format string, or is one of a language
    // the program does not know, has no parameters to hold.
    const bool parametersChecked = formats.Count > 0 || !formats.Flagged;
    const std::string_view id = FComparable.Original(entry.Id, TComparable::cuId);
    const std::string_view pluralId = entry.HasPlural ? FComparable.Original(entry.PluralId(), TComparable::cuPluralId)
                                                      : id;
    FParameters.Reset(formats, id, pluralId);
    for (std::size_t k = 0; k < used; ++k) {
        if (target.Forms[k].empty()) {
            problems[k] = fpUntranslated;
            continue;
        }
        if (parametersChecked)
            problems[k] |= ParameterProblems(entry, target, k);
        problems[k] |= TextProblems(entry, target, k);
    }
}

unsigned TEntryChecker::ParameterProblems(const TPoEntry& entry, const TPoEntry& target, std::size_t k)
{
    TEntryParameters& parameters = FParameters;
    const std::string_view text = FComparable.Translated(target.Forms[k], TComparable::cuForm);
    TParameterFault fault = pfNone;
    if (!target.HasPlural || !entry.HasPlural) {
        fault = parameters.Check(false, text, false);
    } else {
        // A form that serves one count only may leave that count out; the
        // first form may follow the singular or the plural (a translation
        // may well write the count where the original's singular has none,
        // and the first form of many languages serves many counts).
        const bool single = k < FForms.Counts.size() && FForms.Counts[k] <= 1;
        fault = k == 0 ? parameters.Check(false, text, single) : parameters.Check(true, text, single);
        if (k == 0 && fault != pfNone)
            fault = std::min(fault, parameters.Check(true, text, single));
    }
    switch (fault) {
    case pfNotSimple:
        return fpNotSimple;
    case pfDiffer:
        return fpParameters;
    default:
        return 0;
    }
}

unsigned TEntryChecker::TextProblems(const TPoEntry& entry, const TPoEntry& target, std::size_t k)
{
    // Form 0 answers the identifier, the others the plural identifier.
    const std::string_view source = k > 0 && entry.HasPlural ? entry.PluralId() : entry.Id;
    const std::string_view form = target.Forms[k];
    unsigned problems = 0;
    if (!sameNewlineAtBegin(source, form))
        problems |= fpNewlineAtBegin;
    if (!sameNewlineAtEnd(source, form))
        problems |= fpNewlineAtEnd;
    if (FOptions.AcceleratorMark) {
        // A mark is one byte of ASCII: the texts are compared as UTF-8.
        const char mark = FOptions.AcceleratorMark;
        if (acceleratorMarks(FComparable.Original(source, TComparable::cuSource), mark) == 1) {
            const std::size_t marks = acceleratorMarks(FComparable.Translated(form, TComparable::cuForm), mark);
            if (marks == 0)
                problems |= fpAcceleratorMissing;
            else if (marks > 1)
                problems |= fpAcceleratorRepeated;
        }
    }
    return problems;
}

// Each form's finding quotes the whole entry: an entry reports as many forms
// of a kind one by one as any language's plural rules have, and the rest of
// them together, so that a header of hundreds of forms does not multiply
// the catalogue in the report.
void TEntryChecker::ReportForms(std::size_t t, TRecords& out) const
{
    const std::vector<unsigned>& problems = FProblems;
    std::size_t total[formProblemCount] = {};
    std::size_t last[formProblemCount] = {};
    for (std::size_t k = 0; k < problems.size(); ++k)
        for (unsigned p = 0; p < formProblemCount; ++p)
            if (problems[k] & (1u << p)) {
                ++total[p];
                last[p] = k;
            }
    std::size_t listed[formProblemCount] = {};
    for (std::size_t k = 0; k < problems.size(); ++k) {
        if (!problems[k])
            continue;
        for (unsigned p = 0; p < formProblemCount; ++p) {
            if (!(problems[k] & (1u << p)) || listed[p] == total[p])
                continue;
            const TEntryFindingKind kind = formProblemTexts[p].Kind;
            if (total[p] > listedForms && listed[p] == listedForms - 1) {
                TFindingRecord record = entryRecord(kind, TWording(wFormRest + p), t, k);
                record.Count = static_cast<std::uint32_t>(total[p] - listed[p]);
                record.Last = static_cast<std::uint32_t>(last[p]);
                out.push_back(record);
                listed[p] = total[p];
            } else {
                ++listed[p];
                out.push_back(entryRecord(kind, TWording(wFormOne + p), t, k));
            }
        }
    }
}

// Words the records of a check from its catalogues and the findings it
// held as worded. Serves one thread at a time.
class TFindingWords
{
public:
    TFindingWords(const TPoCatalogue& original, const TPoCatalogue& translated, const std::vector<TEntryFinding>& held,
                  char mark)
        : FOriginal(original), FTranslated(translated), FHeld(held), FMark(mark ? std::string(1, mark) : std::string())
    {
    }

    // The finding of a record, into out, whose strings keep their room.
    void Word(const TFindingRecord& record, TEntryFinding& out);

private:
    static void WordProblem(const TPoProblem& problem, TEntryFinding& out);
    void WordOriginal(const TFindingRecord& record, TEntryFinding& out);
    void WordTranslated(const TFindingRecord& record, TEntryFinding& out);
    void WordForm(const TFindingRecord& record, const TPoEntry& target, TEntryFinding& out);

    const TPoCatalogue& FOriginal;
    const TPoCatalogue& FTranslated;
    const std::vector<TEntryFinding>& FHeld;
    const std::string FMark;
    TCachedUIText FUi;
    std::string FQuote;
};

void TFindingWords::Word(const TFindingRecord& record, TEntryFinding& out)
{
    out.Kind = TEntryFindingKind(record.Kind);
    out.InOriginal = record.InOriginal;
    switch (record.Wording) {
    case wHeld:
        out = FHeld[record.Entry];
        break;
    case wOriginalProblem:
        WordProblem(FOriginal.Problems()[record.Entry], out);
        break;
    case wTranslatedProblem:
        WordProblem(FTranslated.Problems()[record.Entry], out);
        break;
    case wHeaderProblem:
        WordProblem(FTranslated.HeaderProblems()[record.Entry], out);
        break;
    case wMissing:
    case wIdNewlines:
        WordOriginal(record, out);
        break;
    default:
        WordTranslated(record, out);
    }
}

void TFindingWords::WordProblem(const TPoProblem& problem, TEntryFinding& out)
{
    out.Line = problem.Line;
    out.Text = problem.Message;
    out.Subject.clear();
}

void TFindingWords::WordOriginal(const TFindingRecord& record, TEntryFinding& out)
{
    const TPoEntry& entry = FOriginal.Entries()[record.Entry];
    quoteEntry(entry, out.Subject);
    out.Line = entry.Line;
    if (record.Wording == wIdNewlines) {
        out.Text = FUi.FormatUIText(L"msgid and msgid_plural do not both begin and end with a newline: %s",
                                    {out.Subject});
    } else if (record.Other != TPoKeyIndex::None) {
        const TPoEntry& similar = FTranslated.Entries()[record.Other];
        quoteEntry(similar, FQuote);
        out.Text = FUi.FormatUIText(L"No translation found for: %s (line %d of the translation has it "
                                    "with other letter case: %s)",
                                    {out.Subject, std::int64_t(similar.Line), FQuote});
    } else {
        out.Text = FUi.FormatUIText(L"No translation found for: %s", {out.Subject});
    }
}

void TFindingWords::WordTranslated(const TFindingRecord& record, TEntryFinding& out)
{
    const TPoEntry& target = FTranslated.Entries()[record.Entry];
    quoteEntry(target, out.Subject);
    const std::string& quote = out.Subject;
    out.Line = target.StringLine;
    switch (record.Wording) {
    case wFuzzy:
        out.Line = target.Line;
        out.Text = FUi.FormatUIText(L"Fuzzy translation, not used at run time, for: %s", {quote});
        break;
    case wNotTranslated:
        out.Text = FUi.FormatUIText(L"Not translated: %s", {quote});
        break;
    case wPluralsMissing:
        out.Text = FUi.FormatUIText(L"Plural forms missing from the translation of: %s", {quote});
        break;
    case wPluralsInSingular:
        out.Text = FUi.FormatUIText(L"Plural forms in the translation of a singular entry: %s", {quote});
        break;
    case wPluralCount:
        out.Text = FUi.FormatUIPlural(L"%d plural form where the header's nplurals is %d, for: %s",
                                      L"%d plural forms where the header's nplurals is %d, for: %s",
                                      number(target.Forms.size()),
                                      {number(target.Forms.size()), std::int64_t(FTranslated.PluralCount().value_or(0)),
                                       quote});
        break;
    default:
        WordForm(record, target, out);
    }
}

void TFindingWords::WordForm(const TFindingRecord& record, const TPoEntry& target, TEntryFinding& out)
{
    const bool rest = record.Wording >= wFormRest;
    const auto problem = static_cast<unsigned>(record.Wording - (rest ? wFormRest : wFormOne));
    const std::size_t k = record.Other;
    out.Line = k < target.FormLines.size() ? target.FormLines[k] : target.StringLine;
    const TFormProblemText& text = formProblemTexts[problem];
    out.Text = rest ? text.Rest(FUi, record.Count, k, record.Last, FMark, out.Subject)
                    : text.One(FUi, target, k, FMark, out.Subject);
}

// The note of a catalogue's unknown format flags.
void addUnknownNote(const TUnknownFlags& unknown, bool inOriginal, std::vector<TEntryNote>& notes)
{
    if (unknown.Entries == 0)
        return;
    notes.push_back({inOriginal, unknown.Line,
                     FormatUIPlural(L"unknown format flag %s on %d entry, whose parameters are not checked",
                                    L"unknown format flag %s on %d entries, whose parameters are not checked",
                                    number(unknown.Entries), {std::string(unknown.First), number(unknown.Entries)})});
}

} // namespace

namespace {

// The finding kind of each kind of the entry check, which names it.
constexpr TFindingKind findingKinds[] = {fkMissing,          fkUntranslated,     fkFuzzy,
                                         fkParametersDiffer, fkPluralForms,      fkMalformed,
                                         fkFormatNotSimple,  fkNewlines,         fkAccelerators,
                                         fkHeader,           fkUnusedSuppression};
static_assert(std::size(findingKinds) == efUnusedSuppression + 1);

// One kind named by a translator comment "polyvet: ignore KIND, ...".
struct TSuppression {
    std::size_t Line = 0;
    std::string_view Text;   // the kind's name, or the whole comment that is no suppression
    int Kind = -1;           // TEntryFindingKind; -1: names none
    bool Understood = false; // the comment reads as a suppression
};

// The suppressions of an entry of the translation, with the bits of the
// kinds they silenced.
struct TEntrySuppressions {
    std::uint32_t Entry = 0; // index into the translation's entries
    std::vector<TSuppression> Kinds;
    std::uint32_t Used = 0;
};

bool isCommentBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isCommentBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && (isCommentBlank(text.back()) || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Reads the comments that begin with "polyvet:"; the others are the
// translator's own.
void readSuppressions(const TPoEntry& entry, std::vector<TSuppression>& out)
{
    for (const TPoComment& comment : entry.Comments) {
        std::string_view text = trimmed(comment.Text);
        if (!text.starts_with("polyvet:"))
            continue;
        std::string_view rest = trimmed(text.substr(8));
        if (!rest.starts_with("ignore") || (rest.size() > 6 && !isCommentBlank(rest[6]))) {
            out.push_back({comment.Line, text, -1, false});
            continue;
        }
        rest.remove_prefix(6);
        bool any = false;
        for (std::size_t pos = 0; pos < rest.size();) {
            while (pos < rest.size() && (rest[pos] == ',' || isCommentBlank(rest[pos])))
                ++pos;
            const std::size_t start = pos;
            while (pos < rest.size() && rest[pos] != ',' && !isCommentBlank(rest[pos]))
                ++pos;
            if (pos == start)
                continue;
            const std::string_view name = rest.substr(start, pos - start);
            TFindingKind kind = fkMissing;
            int entryKind = -1;
            if (name == "parameters")
                entryKind = efParameters;
            else if (FindingKindByName(name, kind))
                entryKind = static_cast<int>(std::find(std::begin(findingKinds), std::end(findingKinds), kind)
                                             - std::begin(findingKinds));
            out.push_back({comment.Line, name, entryKind, true});
            any = true;
        }
        if (!any)
            out.push_back({comment.Line, text, -1, false});
    }
}

// Removes the findings from the given one on that concern the entry itself
// (not its identifier in the original, unless the original is the
// translation) and that its suppressions name, and notes which kinds they
// silenced.
void silence(TEntrySuppressions& suppressions, TRecords& findings, std::size_t from, bool alone)
{
    auto named = [&](const TFindingRecord& finding) {
        if (finding.InOriginal && !alone)
            return false;
        for (const auto& suppression : suppressions.Kinds)
            if (suppression.Kind == static_cast<int>(finding.Kind)) {
                suppressions.Used |= 1u << finding.Kind;
                return true;
            }
        return false;
    };
    findings.KeepFrom(from, [&](const TFindingRecord& finding) { return !named(finding); });
}

} // namespace

namespace {

// The findings of a check as it keeps them: those of the catalogues as a
// whole first, then those of each block of the original's entries, then the
// unused suppressions; and the findings worded as they were found, which
// records of wHeld name.
struct TCheckedEntries {
    std::vector<TRecords> Parts;
    std::vector<TEntryFinding> Held;
};

// The blocks of a list of entries on the engine's threads.
template <typename TWork>
void inParts(const TEngineThreads& threads, std::size_t size, TWork work)
{
    const unsigned blocks = PartsFor(size, 4096, threads.Most);
    RunOnThreads(threads, blocks, [&](unsigned k) { work(k, size * k / blocks, size * (k + 1) / blocks); });
}

// The hash of an entry's key in UTF-8: the reader's hash of its bytes when
// they are the same.
std::uint64_t keyHash(const TPoEntry& entry, std::string_view context, std::string_view id)
{
    return context.data() == entry.Context().data() && id.data() == entry.Id.data()
        ? entry.KeyHash
        : TPoKeyIndex::Hash(entry.HasContext, context, id);
}

// Hashes of the keys made in one pass; an index is probed some entries
// ahead of its memory.
constexpr std::size_t ahead = 16;

// One check of a translation against the original, step by step.
class TEntryPass
{
public:
    TEntryPass(const TPoCatalogue& original, const TPoCatalogue& translated, const TEntryCheckOptions& options,
               const TLineCollator& collator)
        : FOriginal(original), FTranslated(translated), FOptions(options), FCollator(collator),
          FSources(original.Entries()), FTargets(translated.Entries()),
          FThreads(EngineThreads(options.Tuning, options.Seams)), FParts(PartsFor(FSources.size(), 4096, FThreads.Most))
    {
    }

    TCheckedEntries Run(std::vector<TEntryNote>* notes);

private:
    void CatalogueFindings();
    void ReadSuppressions();
    TEntrySuppressions* SuppressionsOf(std::size_t target);
    void IndexConvertedKeys();
    void PluralHeaderFinding();
    void LookUp();
    std::vector<std::uint64_t> MissingHashes() const;
    void IndexCaseless();
    std::uint32_t SimilarEntry(const TPoEntry& entry, TComparable& comparable, TLineCollator::THasher& hasher) const;
    void CheckEntryBlocks();
    void CheckBlock(unsigned k, std::size_t from, std::size_t to);
    bool InForce(int kind) const;
    void UnusedSuppressions();
    void AddNotes(std::vector<TEntryNote>& notes) const;

    const TPoCatalogue& FOriginal;
    const TPoCatalogue& FTranslated;
    const TEntryCheckOptions& FOptions;
    const TLineCollator& FCollator;
    const std::span<const TPoEntry> FSources;
    const std::span<const TPoEntry> FTargets;
    const TEngineThreads FThreads;
    const unsigned FParts;
    TCheckedEntries FChecked;
    TPluralForms FForms;
    // The entries of the translation that have suppressions, in the order
    // of the entries.
    std::vector<TEntrySuppressions> FSuppressed;
    // The translation's keys converted to UTF-8, where a charset changes
    // some of them, those that change kept in blocks of their own.
    TPoKeyIndex FConvertedIndex;
    std::vector<std::unique_ptr<char[]>> FConvertedKeys;
    bool FKeysConverted = false;
    // Each entry of the original's match in the translation, or None.
    std::vector<std::uint32_t> FMatches;
    bool FAnyMissing = false;
    // The translation's identifiers whose hash under the collator is a
    // missing entry's, by that hash and then in the order of the entries.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> FCaseless;
    std::vector<TUnknownFlags> FOriginalUnknown;
    std::vector<TUnknownFlags> FTranslatedUnknown;
};

TCheckedEntries TEntryPass::Run(std::vector<TEntryNote>* notes)
{
    // The catalogues' findings, each block's, and the unused suppressions'.
    FChecked.Parts.resize(2 + FParts);
    CatalogueFindings();
    IndexConvertedKeys();
    PluralHeaderFinding();
    LookUp();
    if (FAnyMissing)
        IndexCaseless();
    CheckEntryBlocks();
    UnusedSuppressions();
    if (notes)
        AddNotes(*notes);
    return std::move(FChecked);
}

// The faults of the catalogues, of the translation's header and plural
// forms, and what the header's suppressions leave of them.
void TEntryPass::CatalogueFindings()
{
    TRecords& out = FChecked.Parts[0];
    auto problems = [&](const std::vector<TPoProblem>& list, TWording wording, bool inOriginal) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            TFindingRecord record = entryRecord(efMalformed, wording, i);
            record.InOriginal = inOriginal;
            out.push_back(record);
        }
    };
    std::vector<TEntryFinding>& held = FChecked.Held;
    auto hold = [&](std::size_t from) {
        for (std::size_t i = from; i < held.size(); ++i) {
            TFindingRecord record = entryRecord(held[i].Kind, wHeld, i);
            record.InOriginal = held[i].InOriginal;
            out.push_back(record);
        }
    };
    if (!FOptions.Alone)
        problems(FOriginal.Problems(), wOriginalProblem, true);
    problems(FTranslated.Problems(), wTranslatedProblem, false);
    const std::size_t headerFrom = out.size();
    problems(FTranslated.HeaderProblems(), wHeaderProblem, false);
    FForms = pluralForms(FTranslated, held);
    hold(0);
    if (FOptions.CheckHeader) {
        const std::size_t from = held.size();
        CheckHeader(FTranslated, held);
        hold(from);
    }
    ReadSuppressions();
    // The header's suppressions silence what was found of the header.
    if (const TPoEntry* header = FTranslated.Header())
        if (TEntrySuppressions* own = SuppressionsOf(static_cast<std::size_t>(header - FTargets.data())))
            silence(*own, out, headerFrom, FOptions.Alone);
}

// The translation's entries read in blocks on the engine's threads, each
// block's suppressions then put after the previous block's.
void TEntryPass::ReadSuppressions()
{
    std::vector<std::vector<TEntrySuppressions>> blocks(PartsFor(FTargets.size(), 4096, FThreads.Most));
    inParts(FThreads, FTargets.size(), [&](unsigned k, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (FTargets[i].Comments.empty())
                continue;
            TEntrySuppressions item;
            item.Entry = static_cast<std::uint32_t>(i);
            readSuppressions(FTargets[i], item.Kinds);
            if (!item.Kinds.empty())
                blocks[k].push_back(std::move(item));
        }
    });
    for (auto& block : blocks)
        FSuppressed.insert(FSuppressed.end(), std::make_move_iterator(block.begin()),
                           std::make_move_iterator(block.end()));
}

TEntrySuppressions* TEntryPass::SuppressionsOf(std::size_t target)
{
    const auto it = std::lower_bound(FSuppressed.begin(), FSuppressed.end(), target,
                                     [](const TEntrySuppressions& item, std::size_t i) { return item.Entry < i; });
    return it != FSuppressed.end() && it->Entry == target ? &*it : nullptr;
}

// The reader indexed the translation's keys as they are written; where a
// charset changes some of them, the converted keys are indexed again.
void TEntryPass::IndexConvertedKeys()
{
    if (!FTranslated.NeedsConversion())
        return;
    std::vector<std::uint64_t> hashes(FTargets.size());
    std::vector<char> changed(FTargets.size(), 0);
    inParts(FThreads, FTargets.size(), [&](unsigned, std::size_t from, std::size_t to) {
        TComparable comparable(FOriginal, FTranslated);
        for (std::size_t i = from; i < to; ++i) {
            const TPoEntry& entry = FTargets[i];
            const std::string_view context = comparable.Translated(entry.Context(), TComparable::cuContext);
            const std::string_view id = comparable.Translated(entry.Id, TComparable::cuId);
            hashes[i] = keyHash(entry, context, id);
            changed[i] = context.data() != entry.Context().data() || id.data() != entry.Id.data();
        }
    });
    FKeysConverted = std::find(changed.begin(), changed.end(), 1) != changed.end();
    if (!FKeysConverted)
        return;
    TComparable comparable(FOriginal, FTranslated);
    // A converted text, kept for as long as the index.
    auto keep = [&](std::string_view text, std::string_view converted) {
        if (converted.data() == text.data())
            return text;
        auto& block = FConvertedKeys.emplace_back(std::make_unique<char[]>(converted.size() + 1));
        std::copy(converted.begin(), converted.end(), block.get());
        return std::string_view(block.get(), converted.size());
    };
    // Keys that conversion leaves as they are are looked up in their entries.
    FConvertedIndex = TPoKeyIndex(FTargets.data());
    FConvertedIndex.Reserve(FTargets.size());
    for (std::uint32_t i = 0; i < FTargets.size(); ++i) {
        if (i + ahead < FTargets.size())
            FConvertedIndex.Prefetch(hashes[i + ahead]);
        const TPoEntry& entry = FTargets[i];
        if (entry.Obsolete)
            continue;
        if (!changed[i]) {
            FConvertedIndex.Add(hashes[i], entry.HasContext, entry.Context(), entry.Id, i);
            continue;
        }
        const std::string_view context = keep(entry.Context(),
                                              comparable.Translated(entry.Context(), TComparable::cuContext));
        const std::string_view id = keep(entry.Id, comparable.Translated(entry.Id, TComparable::cuId));
        FConvertedIndex.Add(hashes[i], entry.HasContext, context, id, i);
    }
}

// A translation of plural entries needs the header's plural forms.
// The entries are looked at in blocks on the engine's threads, where the
// header gives no plural forms.
void TEntryPass::PluralHeaderFinding()
{
    if (FForms.Count)
        return;
    std::atomic<bool> anyPlural{false};
    inParts(FThreads, FTargets.size(), [&](unsigned, std::size_t from, std::size_t to) {
        const bool found = std::any_of(FTargets.begin() + static_cast<std::ptrdiff_t>(from),
                                       FTargets.begin() + static_cast<std::ptrdiff_t>(to), [](const TPoEntry& entry) {
                                           return !entry.Obsolete && entry.HasPlural && !entry.IsHeader();
                                       });
        if (found)
            anyPlural.store(true, std::memory_order_relaxed);
    });
    if (!anyPlural.load())
        return;
    FChecked.Held.push_back({efMalformed,
                             false,
                             FTranslated.Header() ? FTranslated.HeaderLine() : 1,
                             FormatUIText(L"The catalogue has plural forms, but its header gives no "
                                          "\"Plural-Forms: nplurals=...; plural=...;\""),
                             {}});
    FChecked.Parts[0].push_back(entryRecord(efMalformed, wHeld, FChecked.Held.size() - 1));
}

// Each entry of the original looked up in the translation, in blocks on the
// engine's threads. Keys are unique among all entries, obsolete or not: an
// obsolete one found is no translation.
void TEntryPass::LookUp()
{
    // Where no key changed in conversion, the reader's index finds what the
    // converted one would.
    const TPoKeyIndex& lookup = FKeysConverted ? FConvertedIndex : FTranslated.KeyIndex();
    FMatches.assign(FSources.size(), TPoKeyIndex::None);
    std::vector<char> anyMissing(FParts, 0);
    inParts(FThreads, FSources.size(), [&](unsigned k, std::size_t from, std::size_t to) {
        TComparable comparable(FOriginal, FTranslated);
        auto convertedKey = [&](const TPoEntry& entry) {
            return std::pair{comparable.Original(entry.Context(), TComparable::cuContext),
                             comparable.Original(entry.Id, TComparable::cuId)};
        };
        // The block's hashes first where the keys convert, so that the
        // index is probed ahead all the same.
        std::vector<std::uint64_t> hashes;
        if (FOriginal.NeedsConversion()) {
            hashes.reserve(to - from);
            for (std::size_t e = from; e < to; ++e) {
                const auto [context, id] = convertedKey(FSources[e]);
                hashes.push_back(keyHash(FSources[e], context, id));
            }
        }
        auto sourceHash = [&](std::size_t e) { return hashes.empty() ? FSources[e].KeyHash : hashes[e - from]; };
        for (std::size_t e = from; e < to; ++e) {
            if (e + ahead < to)
                lookup.Prefetch(sourceHash(e + ahead));
            const TPoEntry& entry = FSources[e];
            if (entry.Obsolete || entry.IsHeader())
                continue;
            const auto [context, id] = convertedKey(entry);
            std::uint32_t& match = FMatches[e];
            match = lookup.Find(sourceHash(e), entry.HasContext, context, id);
            if (match != TPoKeyIndex::None && FTargets[match].Obsolete)
                match = TPoKeyIndex::None;
            if (match == TPoKeyIndex::None)
                anyMissing[k] = 1;
        }
    });
    FAnyMissing = std::find(anyMissing.begin(), anyMissing.end(), 1) != anyMissing.end();
}

// The hashes under the collator of the identifiers of the entries missing
// from the translation, in order, each once.
std::vector<std::uint64_t> TEntryPass::MissingHashes() const
{
    std::vector<std::vector<std::uint64_t>> blocks(FParts);
    inParts(FThreads, FSources.size(), [&](unsigned k, std::size_t from, std::size_t to) {
        TLineCollator::THasher hasher(FCollator);
        TComparable comparable(FOriginal, FTranslated);
        for (std::size_t e = from; e < to; ++e)
            if (FMatches[e] == TPoKeyIndex::None && !FSources[e].Obsolete && !FSources[e].IsHeader())
                blocks[k].push_back(hasher.Hash(comparable.Original(FSources[e].Id, TComparable::cuId)));
    });
    std::vector<std::uint64_t> hashes;
    for (auto& block : blocks) {
        hashes.insert(hashes.end(), block.begin(), block.end());
        std::vector<std::uint64_t>().swap(block);
    }
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    return hashes;
}

// When an entry is missing, it may be there with other letter case: the
// identifiers of the translation whose hash under the collator is one of a
// missing entry's.
void TEntryPass::IndexCaseless()
{
    const std::vector<std::uint64_t> wanted = MissingHashes();
    // A bit for each hash's low bits, sixteen bits and more for each hash
    // wanted, so that most identifiers are passed over at one look.
    unsigned bits = 16;
    while (bits < 30 && (std::size_t(1) << bits) < wanted.size() * 16)
        ++bits;
    const std::uint64_t mask = (std::uint64_t(1) << bits) - 1;
    std::vector<std::uint64_t> filter(std::size_t(1) << (bits - 6), 0);
    for (const std::uint64_t hash : wanted)
        filter[(hash & mask) >> 6] |= std::uint64_t(1) << (hash & 63);
    auto isWanted = [&](std::uint64_t hash) {
        return (filter[(hash & mask) >> 6] >> (hash & 63) & 1)
            && std::binary_search(wanted.begin(), wanted.end(), hash);
    };
    std::vector<decltype(FCaseless)> found(PartsFor(FTargets.size(), 4096, FThreads.Most));
    inParts(FThreads, FTargets.size(), [&](unsigned k, std::size_t from, std::size_t to) {
        TLineCollator::THasher hasher(FCollator);
        TComparable comparable(FOriginal, FTranslated);
        for (std::size_t i = from; i < to; ++i) {
            if (FTargets[i].Obsolete || FTargets[i].IsHeader())
                continue;
            const std::uint64_t hash = hasher.Hash(comparable.Translated(FTargets[i].Id, TComparable::cuId));
            if (isWanted(hash))
                found[k].emplace_back(hash, static_cast<std::uint32_t>(i));
        }
    });
    for (const auto& block : found)
        FCaseless.insert(FCaseless.end(), block.begin(), block.end());
    std::sort(FCaseless.begin(), FCaseless.end());
}

// The entry of the translation, first by its line, whose key is the
// missing entry's with other letter case; None when there is none.
std::uint32_t TEntryPass::SimilarEntry(const TPoEntry& entry, TComparable& comparable,
                                       TLineCollator::THasher& hasher) const
{
    const std::string_view id = comparable.Original(entry.Id, TComparable::cuId);
    const std::string_view context = comparable.Original(entry.Context(), TComparable::cuContext);
    const std::uint64_t hash = hasher.Hash(id);
    auto it = std::lower_bound(FCaseless.begin(), FCaseless.end(), std::pair<std::uint64_t, std::uint32_t>{hash, 0});
    std::uint32_t best = TPoKeyIndex::None;
    // Spelled alike under the collation are a few entries at most; a
    // crafted catalogue with thousands is looked at in part.
    for (int looked = 0; it != FCaseless.end() && it->first == hash && looked < 64; ++it, ++looked) {
        const TPoEntry& candidate = FTargets[it->second];
        if (candidate.HasContext != entry.HasContext
            || !FCollator.Same(comparable.Translated(candidate.Id, TComparable::cuOtherId), id)
            || (entry.HasContext
                && !FCollator.Same(comparable.Translated(candidate.Context(), TComparable::cuOtherContext), context)))
            continue;
        if (best == TPoKeyIndex::None || candidate.Line < FTargets[best].Line)
            best = it->second;
    }
    return best;
}

// Then each entry of the original on its own, in the same blocks.
void TEntryPass::CheckEntryBlocks()
{
    FOriginalUnknown.resize(FParts);
    FTranslatedUnknown.resize(FParts);
    inParts(FThreads, FSources.size(), [&](unsigned k, std::size_t from, std::size_t to) { CheckBlock(k, from, to); });
    std::vector<std::uint32_t>().swap(FMatches);
    decltype(FCaseless)().swap(FCaseless);
}

void TEntryPass::CheckBlock(unsigned k, std::size_t from, std::size_t to)
{
    TComparable comparable(FOriginal, FTranslated);
    TEntryChecker checker(FOptions, FCollator, FForms, comparable);
    // One hasher for the block: its first line that the collator's tables
    // leave to ICU opens an iterator it keeps.
    TLineCollator::THasher hasher(FCollator);
    TRecords& out = FChecked.Parts[1 + k];
    for (std::size_t e = from; e < to; ++e) {
        const TPoEntry& entry = FSources[e];
        if (entry.Obsolete || entry.IsHeader())
            continue;
        const std::uint32_t match = FMatches[e];
        if (match == TPoKeyIndex::None) {
            TFindingRecord record = entryRecord(efMissing, wMissing, e, SimilarEntry(entry, comparable, hasher));
            record.InOriginal = true;
            out.push_back(record);
            continue;
        }
        const std::size_t first = out.size();
        checker.Check(entry, e, FTargets[match], match, out);
        // Alone, a catalogue's untranslated and fuzzy entries are work
        // still to do, not faults.
        if (FOptions.Alone)
            out.KeepFrom(first, [](const TFindingRecord& finding) {
                return finding.Kind != efUntranslated && finding.Kind != efFuzzy;
            });
        if (TEntrySuppressions* own = SuppressionsOf(match))
            silence(*own, out, first, FOptions.Alone);
    }
    FOriginalUnknown[k] = checker.OriginalUnknown;
    FTranslatedUnknown[k] = checker.TranslatedUnknown;
}

// Whether a suppression of the kind is of a kind reported and checked.
bool TEntryPass::InForce(int kind) const
{
    return kind >= 0 && kind != efUnusedSuppression && (FOptions.Kinds >> findingKinds[kind] & 1)
        && (kind != efAccelerators || FOptions.AcceleratorMark) && (kind != efHeader || FOptions.CheckHeader)
        && (!FOptions.Alone || (kind != efUntranslated && kind != efFuzzy));
}

// Suppressions that silenced nothing, so that they do not outlive their
// cause unseen: those of the kinds reported and checked. They follow the
// entries' findings.
void TEntryPass::UnusedSuppressions()
{
    TRecords& unused = FChecked.Parts.back();
    std::vector<TEntryFinding>& held = FChecked.Held;
    std::string quote;
    for (const auto& item : FSuppressed) {
        quoteEntry(FTargets[item.Entry], quote);
        for (const auto& suppression : item.Kinds) {
            std::string text;
            if (!suppression.Understood)
                text = FormatUIText(L"Not a suppression \"polyvet: ignore KIND, ...\": %s", {suppression.Text});
            else if (suppression.Kind < 0)
                text = FormatUIText(L"The suppression names no kind of finding: %s", {suppression.Text});
            else if (InForce(suppression.Kind) && !(item.Used >> suppression.Kind & 1))
                text = FormatUIText(L"The suppression of %s silenced nothing: %s", {suppression.Text, quote});
            else
                continue;
            held.push_back({efUnusedSuppression, false, suppression.Line, std::move(text), quote});
            unused.push_back(entryRecord(efUnusedSuppression, wHeld, held.size() - 1));
        }
    }
}

void TEntryPass::AddNotes(std::vector<TEntryNote>& notes) const
{
    TUnknownFlags inOriginal;
    TUnknownFlags inTranslation;
    for (unsigned k = 0; k < FParts; ++k) {
        inOriginal.Merge(FOriginalUnknown[k]);
        inTranslation.Merge(FTranslatedUnknown[k]);
    }
    if (!FOptions.Alone)
        addUnknownNote(inOriginal, true, notes);
    addUnknownNote(inTranslation, false, notes);
}

} // namespace

std::vector<TEntryFinding> CheckEntries(const TPoCatalogue& original, const TPoCatalogue& translated,
                                        const TEntryCheckOptions& options, const TLineCollator& collator,
                                        std::vector<TEntryNote>* notes)
{
    const TCheckedEntries checked = TEntryPass(original, translated, options, collator).Run(notes);
    std::vector<TEntryFinding> findings;
    TFindingWords words(original, translated, checked.Held, options.AcceleratorMark);
    for (const TRecords& part : checked.Parts)
        for (const TFindingRecord& record : part)
            words.Word(record, findings.emplace_back());
    return findings;
}

TCatalogueLoad LoadEntryCatalogue(const std::string& name, TPoCatalogue& catalogue,
                                  const std::shared_ptr<const TLineCollator>& collator, const TEngineTuning& tuning,
                                  const TTestSeams* seams)
{
    TCatalogueLoad load;
    load.File = name;
    try {
        catalogue.LoadFromFile(name, collator, tuning, seams);
        load.Loaded = true;
    } catch (const EFileOpenError& e) {
        load.Reason = e.Reason();
    } catch (const std::bad_alloc&) {
        load.Reason = ErrorMessage(std::current_exception());
    }
    return load;
}

namespace {

// The findings of an entry check of a translation as its records, worded
// when they are visited. The catalogues must outlive it.
class TEntryFindingSource final : public TFindingSource
{
public:
    TEntryFindingSource(TCheckedEntries checked, const TPoCatalogue& original, const TPoCatalogue& translated,
                        char mark, const TCatalogueLoad& originalLoad, const std::string& translatedName)
        : FChecked(std::move(checked)), FOriginal(original), FTranslated(translated), FMark(mark),
          FOriginalName(originalLoad.File), FTranslatedName(translatedName), FAlone(originalLoad.Absent)
    {
        for (const TRecords& part : FChecked.Parts)
            for (const TFindingRecord& record : part)
                ++FCounts[findingKinds[record.Kind]];
    }

    const std::array<std::size_t, findingKindCount>& KindCounts() const noexcept override { return FCounts; }

    void Visit(TKindSet kinds, const std::function<void(const TFinding&)>& visit) const override
    {
        TFindingWords words(FOriginal, FTranslated, FChecked.Held, FMark);
        TEntryFinding found;
        TFinding finding;
        for (const TRecords& part : FChecked.Parts)
            for (const TFindingRecord& record : part) {
                finding.Kind = findingKinds[record.Kind];
                if (!(kinds & KindBit(finding.Kind)))
                    continue;
                words.Word(record, found);
                // Alone, the original is the translation.
                finding.InOriginal = found.InOriginal && !FAlone;
                finding.File = finding.InOriginal ? FOriginalName : FTranslatedName;
                finding.Line = found.Line;
                if (found.Subject.empty())
                    finding.Text.assign(found.Text);
                else
                    finding.Text.swap(found.Subject);
                finding.Message.swap(found.Text);
                visit(finding);
            }
    }

private:
    const TCheckedEntries FChecked;
    const TPoCatalogue& FOriginal;
    const TPoCatalogue& FTranslated;
    const char FMark;
    const std::string FOriginalName;
    const std::string FTranslatedName;
    const bool FAlone;
    std::array<std::size_t, findingKindCount> FCounts{};
};

// The translation's entries as msgfmt --statistics counts them: neither
// obsolete nor the header (whose empty translation alone counts, as
// untranslated), untranslated when the first form is empty, else fuzzy
// when so marked, else translated; and the original's entries, and those
// the findings name missing.
TTranslationCheck::TStatistics countEntries(const TPoCatalogue& original, const TPoCatalogue& translated,
                                            std::size_t missing)
{
    TTranslationCheck::TStatistics statistics;
    for (const TPoEntry& entry : translated.Entries()) {
        if (entry.Obsolete)
            continue;
        const bool empty = entry.Forms.empty() || entry.Forms.front().empty();
        if (empty)
            ++statistics.Untranslated;
        else if (entry.IsHeader())
            continue;
        else if (entry.Fuzzy)
            ++statistics.Fuzzy;
        else
            ++statistics.Translated;
    }
    for (const TPoEntry& entry : original.Entries())
        if (!entry.Obsolete && !entry.IsHeader())
            ++statistics.Original;
    statistics.Missing = missing;
    return statistics;
}

} // namespace

TTranslationCheck CheckEntryTranslation(const TCatalogueLoad& originalLoad, const TPoCatalogue& original,
                                        const TCatalogueLoad& translatedLoad, const TPoCatalogue& translated,
                                        const TEntryCheckOptions& options, const TLineCollator& collator)
{
    TTranslationCheck check;
    check.Catalogue = translatedLoad;
    const std::string& translatedName = translatedLoad.File;
    if (!originalLoad.Loaded || !check.Catalogue.Loaded)
        return check;
    check.Checked = true;
    std::vector<TEntryNote> notes;
    auto source = std::make_shared<TEntryFindingSource>(TEntryPass(original, translated, options, collator).Run(&notes),
                                                        original, translated, options.AcceleratorMark, originalLoad,
                                                        translatedName);
    std::size_t count = 0;
    for (const std::size_t n : source->KindCounts())
        count += n;
    check.IssueCount = static_cast<std::int32_t>(std::min<std::size_t>(count, INT32_MAX));
    for (auto& note : notes) {
        const bool inOriginal = note.InOriginal && !originalLoad.Absent;
        check.Notes.push_back(
            {inOriginal ? originalLoad.File : translatedName, note.Line, std::move(note.Text), inOriginal});
    }
    if (options.Statistics)
        check.Statistics = countEntries(original, translated, source->KindCounts()[fkMissing]);
    check.Source = std::move(source);
    // A mapped catalogue that another process cut short while it was read
    // or checked reads as zeros where it lost bytes, and one written
    // meanwhile may show its new bytes: its findings would be wrong.
    const TFileChange originalChange = original.Change();
    const TFileChange change = originalChange != TFileChange::None ? originalChange : translated.Change();
    if (change != TFileChange::None) {
        check.Source.reset();
        check.Notes.clear();
        check.IssueCount = 0;
        check.Error = std::make_exception_ptr(
            EFileChangedError(originalChange != TFileChange::None ? originalLoad.File : translatedName,
                              FileChangeReason(change)));
    }
    return check;
}
