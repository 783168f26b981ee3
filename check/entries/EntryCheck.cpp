#include "EntryCheck.h"

#include "HeaderCheck.h"
#include "PluralExpression.h"
#include "formats/FormatLanguage.h"

#include "FileOpen.h"
#include "Findings.h"
#include "LineCollator.h"
#include "Messages.h"
#include "Parallel.h"
#include "ParameterCheck.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <utility>

// ---------------------------------------------------------------------------
// The mode's rules.

namespace {

// The parameters of one source text under the mode's rules, for an entry
// without a format flag, read once for all the forms that are held against
// it. Serves one thread at a time.
class TModeParameters
{
public:
    TModeParameters(std::string_view source, int mode, const TLineCollator& collator)
        : FMode(mode), FCollator(collator), FHasPercent(source.find('%') != std::string_view::npos)
    {
        // Without a '%' the rules read no parameters.
        if (FHasPercent)
            FMarkers = ExtractParameters(source);
    }

    bool Agree(std::string_view translated, bool mayOmitCount) const;

private:
    // Mode 1: the source's set, and its sets each less one of its items.
    const TParameterSet& Set() const;
    const std::vector<TParameterSet>& Reduced() const;

    int FMode;
    const TLineCollator& FCollator;
    bool FHasPercent;
    std::string FMarkers;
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
    // The rules read parameters from '%' on: two texts without one have
    // the same (no) parameters.
    if (!FHasPercent && translated.find('%') == std::string_view::npos)
        return true;
    const std::string& wantMarkers = FMarkers;
    const std::string gotMarkers = ExtractParameters(translated);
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
        if (wantMarkers == gotMarkers)
            return true;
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
// for all the forms held against them. Serves one thread at a time.
class TEntryParameters
{
public:
    TEntryParameters(const TEntryFormats& formats, std::string_view id, std::string_view pluralId, int mode,
                     const TLineCollator& collator)
        : FFormats(formats), FTexts{id, pluralId}, FModeNumber(mode), FCollator(collator)
    {
    }

    // The fault of a form held against the identifier or the plural
    // identifier.
    TParameterFault Check(bool plural, std::string_view form, bool mayOmitCount)
    {
        const std::size_t source = plural ? 1 : 0;
        if (FFormats.Count == 0) {
            if (!FMode[source])
                FMode[source].emplace(FTexts[source], FModeNumber, FCollator);
            return FMode[source]->Agree(form, mayOmitCount) ? pfNone : pfDiffer;
        }
        TParameterFault worst = pfNone;
        for (std::size_t i = 0; i < FFormats.Count && worst != pfDiffer; ++i) {
            const formats::TFormatLanguage& language = *FFormats.Languages[i];
            TParsed& parsed = FParsed[source][i];
            if (!parsed.Done) {
                parsed.Directives = language.Parse(FTexts[source], false);
                parsed.Done = true;
            }
            // An identifier that is no format string of the language holds
            // the form to nothing.
            if (!parsed.Directives)
                continue;
            const auto directives = language.Parse(form, true);
            const TParameterFault fault = directives
                ? parameterFault(language.Compare(*parsed.Directives, *directives, mayOmitCount))
                : pfDiffer;
            worst = std::max(worst, fault);
        }
        return worst;
    }

private:
    struct TParsed {
        bool Done = false;
        std::unique_ptr<formats::TDirectives> Directives;
    };
    const TEntryFormats& FFormats;
    std::string_view FTexts[2];
    int FModeNumber;
    const TLineCollator& FCollator;
    std::optional<TModeParameters> FMode[2];
    std::array<TParsed, entryLanguages> FParsed[2];
};

} // namespace

bool EntryParametersAgree(std::string_view source, std::string_view translated, std::string_view language, int mode,
                          bool mayOmitCount, const TLineCollator& collator)
{
    if (language.empty())
        return TModeParameters(source, mode, collator).Agree(translated, mayOmitCount);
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
// writes them.
std::string entryQuote(const TPoEntry& entry)
{
    std::string quote;
    if (entry.HasContext) {
        quote += "msgctxt \"";
        quote.append(entry.RawContext());
        quote += "\" ";
    }
    quote += "msgid \"";
    quote.append(entry.RawId());
    quote += '"';
    return quote;
}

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
    std::string (*One)(const TPoEntry& target, std::size_t form, const std::string& mark, const std::string& quote);
    std::string (*Rest)(std::size_t count, std::size_t from, std::size_t to, const std::string& mark,
                        const std::string& quote);
};

std::int64_t number(std::size_t value)
{
    return static_cast<std::int64_t>(value);
}

const TFormProblemText formProblemTexts[formProblemCount] = {
    {efUntranslated,
     [](const TPoEntry&, std::size_t k, const std::string&, const std::string& quote) {
         return FormatUIText(L"Form msgstr[%d] not translated: %s", {number(k), quote});
     },
     [](std::size_t count, std::size_t from, std::size_t to, const std::string&, const std::string& quote) {
         return FormatUIPlural(L"%d form not translated, msgstr[%d] to msgstr[%d]: %s",
                               L"%d forms not translated, msgstr[%d] to msgstr[%d]: %s", number(count),
                               {number(count), number(from), number(to), quote});
     }},
    {efParameters,
     [](const TPoEntry& target, std::size_t k, const std::string&, const std::string& quote) {
         return target.HasPlural ? FormatUIText(L"Parameters different in msgstr[%d] for: %s", {number(k), quote})
                                 : FormatUIText(L"Parameters different for: %s", {quote});
     },
     [](std::size_t count, std::size_t from, std::size_t to, const std::string&, const std::string& quote) {
         return FormatUIPlural(L"Parameters different in %d form, msgstr[%d] to msgstr[%d], for: %s",
                               L"Parameters different in %d forms, msgstr[%d] to msgstr[%d], for: %s", number(count),
                               {number(count), number(from), number(to), quote});
     }},
    {efFormatNotSimple,
     [](const TPoEntry& target, std::size_t k, const std::string&, const std::string& quote) {
         return target.HasPlural
             ? FormatUIText(L"Argument numbers in msgstr[%d] not simple (an L flag or two digits) where the "
                            "identifier's are, for: %s",
                            {number(k), quote})
             : FormatUIText(L"Argument numbers not simple (an L flag or two digits) where the identifier's are, "
                            "for: %s",
                            {quote});
     },
     [](std::size_t count, std::size_t from, std::size_t to, const std::string&, const std::string& quote) {
         return FormatUIPlural(L"Argument numbers not simple in %d form, msgstr[%d] to msgstr[%d], where the "
                               "identifier's are, for: %s",
                               L"Argument numbers not simple in %d forms, msgstr[%d] to msgstr[%d], where the "
                               "identifier's are, for: %s",
                               number(count), {number(count), number(from), number(to), quote});
     }},
    {efNewlines,
     [](const TPoEntry& target, std::size_t k, const std::string&, const std::string& quote) {
         return target.HasPlural
             ? FormatUIText(L"msgstr[%d] and its identifier do not both begin with a newline: %s", {number(k), quote})
             : FormatUIText(L"The translation and its identifier do not both begin with a newline: %s", {quote});
     },
     [](std::size_t count, std::size_t from, std::size_t to, const std::string&, const std::string& quote) {
         return FormatUIPlural(L"%d form, msgstr[%d] to msgstr[%d], and its identifier do not both begin with a "
                               "newline: %s",
                               L"%d forms, msgstr[%d] to msgstr[%d], and their identifier do not both begin with a "
                               "newline: %s",
                               number(count), {number(count), number(from), number(to), quote});
     }},
    {efNewlines,
     [](const TPoEntry& target, std::size_t k, const std::string&, const std::string& quote) {
         return target.HasPlural
             ? FormatUIText(L"msgstr[%d] and its identifier do not both end with a newline: %s", {number(k), quote})
             : FormatUIText(L"The translation and its identifier do not both end with a newline: %s", {quote});
     },
     [](std::size_t count, std::size_t from, std::size_t to, const std::string&, const std::string& quote) {
         return FormatUIPlural(L"%d form, msgstr[%d] to msgstr[%d], and its identifier do not both end with a "
                               "newline: %s",
                               L"%d forms, msgstr[%d] to msgstr[%d], and their identifier do not both end with a "
                               "newline: %s",
                               number(count), {number(count), number(from), number(to), quote});
     }},
    {efAccelerators,
     [](const TPoEntry& target, std::size_t k, const std::string& mark, const std::string& quote) {
         return target.HasPlural
             ? FormatUIText(L"msgstr[%d] lacks the keyboard accelerator mark '%s' of: %s", {number(k), mark, quote})
             : FormatUIText(L"The translation lacks the keyboard accelerator mark '%s' of: %s", {mark, quote});
     },
     [](std::size_t count, std::size_t from, std::size_t to, const std::string& mark, const std::string& quote) {
         return FormatUIPlural(L"%d form, msgstr[%d] to msgstr[%d], lacks the keyboard accelerator mark '%s' of: %s",
                               L"%d forms, msgstr[%d] to msgstr[%d], lack the keyboard accelerator mark '%s' of: %s",
                               number(count), {number(count), number(from), number(to), mark, quote});
     }},
    {efAccelerators,
     [](const TPoEntry& target, std::size_t k, const std::string& mark, const std::string& quote) {
         return target.HasPlural
             ? FormatUIText(L"msgstr[%d] has more than one keyboard accelerator mark '%s', for: %s",
                            {number(k), mark, quote})
             : FormatUIText(L"The translation has more than one keyboard accelerator mark '%s', for: %s",
                            {mark, quote});
     },
     [](std::size_t count, std::size_t from, std::size_t to, const std::string& mark, const std::string& quote) {
         return FormatUIPlural(L"%d form, msgstr[%d] to msgstr[%d], has more than one keyboard accelerator mark "
                               "'%s', for: %s",
                               L"%d forms, msgstr[%d] to msgstr[%d], have more than one keyboard accelerator mark "
                               "'%s', for: %s",
                               number(count), {number(count), number(from), number(to), mark, quote});
     }},
};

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
        : FOriginal(original), FTranslated(translated)
    {
    }

    std::string_view Original(std::string_view text, TUse use) { return FOriginal.Convert(text, FBuffers[use]); }
    std::string_view Translated(std::string_view text, TUse use) { return FTranslated.Convert(text, FBuffers[use]); }

private:
    TPoTextConverter FOriginal;
    TPoTextConverter FTranslated;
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
// it has been looked up. Serves one thread at a time.
class TEntryChecker
{
public:
    TEntryChecker(const TEntryCheckOptions& options, const TLineCollator& collator, const TPluralForms& forms,
                  TComparable& comparable)
        : FOptions(options), FCollator(collator), FForms(forms), FComparable(comparable),
          FMark(options.AcceleratorMark ? std::string(1, options.AcceleratorMark) : std::string())
    {
    }

    // The findings of a found entry pair that the runtime would use.
    void Check(const TPoEntry& entry, const TPoEntry& target, std::vector<TEntryFinding>& out);

    TUnknownFlags OriginalUnknown;
    TUnknownFlags TranslatedUnknown;

private:
    void CheckPluralCount(const TPoEntry& entry, const TPoEntry& target, const std::string& quote,
                          std::vector<TEntryFinding>& out) const;
    // The problems of each form the runtime takes.
    std::vector<unsigned> FormProblems(const TPoEntry& entry, const TPoEntry& target, const TEntryFormats& formats);
    unsigned ParameterProblems(TEntryParameters& parameters, const TPoEntry& entry, const TPoEntry& target,
                               std::size_t k);
    unsigned TextProblems(const TPoEntry& entry, const TPoEntry& target, std::size_t k);
    void ReportForms(const TPoEntry& target, const std::vector<unsigned>& problems, const std::string& quote,
                     std::vector<TEntryFinding>& out) const;

    const TEntryCheckOptions& FOptions;
    const TLineCollator& FCollator;
    const TPluralForms& FForms;
    TComparable& FComparable;
    std::string FMark;
};

void TEntryChecker::Check(const TPoEntry& entry, const TPoEntry& target, std::vector<TEntryFinding>& out)
{
    const std::string quote = entryQuote(target);
    if (target.Fuzzy) {
        out.push_back({efFuzzy, false, target.Line,
                       FormatUIText(L"Fuzzy translation, not used at run time, for: %s", {quote}), quote});
        return;
    }
    const bool allEmpty = std::all_of(target.Forms.begin(), target.Forms.end(),
                                      [](std::string_view form) { return form.empty(); });
    if (allEmpty) {
        out.push_back({efUntranslated, false, target.StringLine, FormatUIText(L"Not translated: %s", {quote}), quote});
        return;
    }
    CheckPluralCount(entry, target, quote, out);
    if (entry.HasPlural
        && (!sameNewlineAtBegin(entry.Id, entry.PluralId()) || !sameNewlineAtEnd(entry.Id, entry.PluralId()))) {
        const std::string originalQuote = entryQuote(entry);
        out.push_back(
            {efNewlines, true, entry.Line,
             FormatUIText(L"msgid and msgid_plural do not both begin and end with a newline: %s", {originalQuote}),
             originalQuote});
    }
    bool targetUnknown = false;
    const TEntryFormats formats = pairFormats(entry, target, targetUnknown);
    if (!formats.Unknown.empty())
        (targetUnknown ? TranslatedUnknown : OriginalUnknown)
            .Add(formats.Unknown, targetUnknown ? target.Line : entry.Line);
    ReportForms(target, FormProblems(entry, target, formats), quote, out);
}

void TEntryChecker::CheckPluralCount(const TPoEntry& entry, const TPoEntry& target, const std::string& quote,
                                     std::vector<TEntryFinding>& out) const
{
    if (entry.HasPlural != target.HasPlural) {
        out.push_back({efPluralForms, false, target.StringLine,
                       entry.HasPlural
                           ? FormatUIText(L"Plural forms missing from the translation of: %s", {quote})
                           : FormatUIText(L"Plural forms in the translation of a singular entry: %s", {quote}),
                       quote});
    } else if (target.HasPlural && FForms.Count && target.Forms.size() != static_cast<std::size_t>(*FForms.Count)) {
        out.push_back(
            {efPluralForms, false, target.StringLine,
             FormatUIPlural(L"%d plural form where the header's nplurals is %d, for: %s",
                            L"%d plural forms where the header's nplurals is %d, for: %s", number(target.Forms.size()),
                            {number(target.Forms.size()), std::int64_t(*FForms.Count), quote}),
             quote});
    }
}

std::vector<unsigned> TEntryChecker::FormProblems(const TPoEntry& entry, const TPoEntry& target,
                                                  const TEntryFormats& formats)
{
    // The runtime takes forms 0 to nplurals - 1 only (two without a
    // Plural-Forms header); more forms are reported as a count.
    const std::size_t used = target.HasPlural
        ? std::min(target.Forms.size(), static_cast<std::size_t>(FForms.Count ? *FForms.Count : 2))
        : target.Forms.size();
    std::vector<unsigned> problems(used, 0);
    // An entry that denies being a format string, or is one of a language
    // the program does not know, has no parameters to hold.
    const bool parametersChecked = formats.Count > 0 || !formats.Flagged;
    const std::string_view id = FComparable.Original(entry.Id, TComparable::cuId);
    const std::string_view pluralId = entry.HasPlural ? FComparable.Original(entry.PluralId(), TComparable::cuPluralId)
                                                      : id;
    TEntryParameters parameters(formats, id, pluralId, FOptions.Mode, FCollator);
    for (std::size_t k = 0; k < used; ++k) {
        if (target.Forms[k].empty()) {
            problems[k] = fpUntranslated;
            continue;
        }
        if (parametersChecked)
            problems[k] |= ParameterProblems(parameters, entry, target, k);
        problems[k] |= TextProblems(entry, target, k);
    }
    return problems;
}

unsigned TEntryChecker::ParameterProblems(TEntryParameters& parameters, const TPoEntry& entry, const TPoEntry& target,
                                          std::size_t k)
{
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
void TEntryChecker::ReportForms(const TPoEntry& target, const std::vector<unsigned>& problems, const std::string& quote,
                                std::vector<TEntryFinding>& out) const
{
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
        const std::size_t line = k < target.FormLines.size() ? target.FormLines[k] : target.StringLine;
        for (unsigned p = 0; p < formProblemCount; ++p) {
            if (!(problems[k] & (1u << p)) || listed[p] == total[p])
                continue;
            const TFormProblemText& text = formProblemTexts[p];
            if (total[p] > listedForms && listed[p] == listedForms - 1) {
                out.push_back(
                    {text.Kind, false, line, text.Rest(total[p] - listed[p], k, last[p], FMark, quote), quote});
                listed[p] = total[p];
            } else {
                ++listed[p];
                out.push_back({text.Kind, false, line, text.One(target, k, FMark, quote), quote});
            }
        }
    }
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
void silence(TEntrySuppressions& suppressions, std::vector<TEntryFinding>& findings, std::size_t from, bool alone)
{
    auto named = [&](const TEntryFinding& finding) {
        if (finding.InOriginal && !alone)
            return false;
        for (const auto& suppression : suppressions.Kinds)
            if (suppression.Kind == static_cast<int>(finding.Kind)) {
                suppressions.Used |= 1u << finding.Kind;
                return true;
            }
        return false;
    };
    findings.erase(std::remove_if(findings.begin() + static_cast<std::ptrdiff_t>(from), findings.end(), named),
                   findings.end());
}

} // namespace

namespace {

// The findings of CheckEntries as it makes them: those of the catalogues as
// a whole first, then those of each block of the original's entries.
std::vector<std::vector<TEntryFinding>> checkEntryParts(const TPoCatalogue& original, const TPoCatalogue& translated,
                                                        const TEntryCheckOptions& options,
                                                        const TLineCollator& collator, std::vector<TEntryNote>* notes)
{
    const unsigned parts = PartsFor(original.Entries().size(), 4096);
    // The catalogues' findings, each block's, and the unused suppressions':
    // room for all, so that no part moves while it is written.
    std::vector<std::vector<TEntryFinding>> partFindings;
    partFindings.reserve(2 + parts);
    partFindings.resize(1 + parts);
    std::vector<TEntryFinding>& findings = partFindings[0];
    if (!options.Alone)
        for (const auto& problem : original.Problems())
            findings.push_back({efMalformed, true, problem.Line, problem.Message, {}});
    for (const auto& problem : translated.Problems())
        findings.push_back({efMalformed, false, problem.Line, problem.Message, {}});
    const std::size_t headerFrom = findings.size();
    for (const auto& problem : translated.HeaderProblems())
        findings.push_back({efMalformed, false, problem.Line, problem.Message, {}});
    const TPluralForms forms = pluralForms(translated, findings);
    if (options.CheckHeader)
        CheckHeader(translated, findings);

    // The entries of the translation that have suppressions, in the order
    // of the entries; the header's silence what was found of the header.
    const auto& targets = translated.Entries();
    std::vector<TEntrySuppressions> suppressed;
    for (std::uint32_t i = 0; i < targets.size(); ++i) {
        if (targets[i].Comments.empty())
            continue;
        TEntrySuppressions item;
        item.Entry = i;
        readSuppressions(targets[i], item.Kinds);
        if (!item.Kinds.empty())
            suppressed.push_back(std::move(item));
    }
    auto suppressionsOf = [&](const TPoEntry& target) -> TEntrySuppressions* {
        const auto index = static_cast<std::uint32_t>(&target - targets.data());
        const auto it = std::lower_bound(suppressed.begin(), suppressed.end(), index,
                                         [](const TEntrySuppressions& item, std::uint32_t i) {
                                             return item.Entry < i;
                                         });
        return it != suppressed.end() && it->Entry == index ? &*it : nullptr;
    };
    if (const TPoEntry* header = translated.Header())
        if (TEntrySuppressions* own = suppressionsOf(*header))
            silence(*own, findings, headerFrom, options.Alone);

    // Hashes of the keys made in one pass; the index is probed some entries
    // ahead of its memory.
    constexpr std::size_t ahead = 16;
    const auto& sources = original.Entries();
    // The blocks of a list of entries on the engine's threads.
    auto inParts = [](std::size_t size, auto work) {
        const unsigned blocks = PartsFor(size, 4096);
        RunOnThreads(blocks, [&](unsigned k) { work(k, size * k / blocks, size * (k + 1) / blocks); });
    };
    // The hash of an entry's key in UTF-8: the reader's hash of its bytes
    // when they are the same.
    auto keyHash = [](const TPoEntry& entry, std::string_view context, std::string_view id) {
        return context.data() == entry.Context().data() && id.data() == entry.Id.data()
            ? entry.KeyHash
            : TPoKeyIndex::Hash(entry.HasContext, context, id);
    };

    // The reader indexed the translation's keys as they are written; where
    // a charset changes some of them, the converted keys are indexed again,
    // those that change kept in blocks of their own.
    TPoKeyIndex convertedIndex(targets.data());
    std::vector<std::unique_ptr<char[]>> convertedKeys;
    bool keysConverted = false;
    if (translated.NeedsConversion()) {
        std::vector<std::uint64_t> hashes(targets.size());
        std::vector<char> changed(targets.size(), 0);
        inParts(targets.size(), [&](unsigned, std::size_t from, std::size_t to) {
            TComparable comparable(original, translated);
            for (std::size_t i = from; i < to; ++i) {
                const TPoEntry& entry = targets[i];
                const std::string_view context = comparable.Translated(entry.Context(), TComparable::cuContext);
                const std::string_view id = comparable.Translated(entry.Id, TComparable::cuId);
                hashes[i] = keyHash(entry, context, id);
                changed[i] = context.data() != entry.Context().data() || id.data() != entry.Id.data();
            }
        });
        keysConverted = std::find(changed.begin(), changed.end(), 1) != changed.end();
        if (keysConverted) {
            TComparable comparable(original, translated);
            // A converted text, kept for as long as the index.
            auto keep = [&](std::string_view text, std::string_view converted) {
                if (converted.data() == text.data())
                    return text;
                auto& block = convertedKeys.emplace_back(std::make_unique<char[]>(converted.size() + 1));
                std::copy(converted.begin(), converted.end(), block.get());
                return std::string_view(block.get(), converted.size());
            };
            convertedIndex.Reserve(targets.size());
            for (std::uint32_t i = 0; i < targets.size(); ++i) {
                if (i + ahead < targets.size())
                    convertedIndex.Prefetch(hashes[i + ahead]);
                const TPoEntry& entry = targets[i];
                if (entry.Obsolete)
                    continue;
                if (!changed[i]) {
                    convertedIndex.Add(hashes[i], entry.HasContext, entry.Context(), entry.Id, i);
                    continue;
                }
                const std::string_view context = keep(entry.Context(),
                                                      comparable.Translated(entry.Context(), TComparable::cuContext));
                const std::string_view id = keep(entry.Id, comparable.Translated(entry.Id, TComparable::cuId));
                convertedIndex.Add(hashes[i], entry.HasContext, context, id, i);
            }
        }
    }
    // Keys are unique among all entries, obsolete or not: an obsolete one
    // found is no translation. Where no key changed in conversion, the
    // reader's index finds what the converted one would.
    const TPoKeyIndex& lookup = keysConverted ? convertedIndex : translated.KeyIndex();
    const bool anyPlural = std::any_of(targets.begin(), targets.end(), [](const TPoEntry& entry) {
        return !entry.Obsolete && entry.HasPlural && !entry.IsHeader();
    });
    if (anyPlural && !forms.Count)
        findings.push_back({efMalformed,
                            false,
                            translated.Header() ? translated.HeaderLine() : 1,
                            FormatUIText(L"The catalogue has plural forms, but its header gives no "
                                         "\"Plural-Forms: nplurals=...; plural=...;\""),
                            {}});

    // Each entry of the original is looked up first, in blocks on the
    // engine's threads.
    std::vector<std::uint32_t> matches(sources.size(), TPoKeyIndex::None);
    std::vector<char> anyMissing(parts, 0);
    inParts(sources.size(), [&](unsigned k, std::size_t from, std::size_t to) {
        TComparable comparable(original, translated);
        auto convertedKey = [&](const TPoEntry& entry) {
            return std::pair{comparable.Original(entry.Context(), TComparable::cuContext),
                             comparable.Original(entry.Id, TComparable::cuId)};
        };
        // The block's hashes first where the keys convert, so that the
        // index is probed ahead all the same.
        std::vector<std::uint64_t> hashes;
        if (original.NeedsConversion()) {
            hashes.reserve(to - from);
            for (std::size_t e = from; e < to; ++e) {
                const auto [context, id] = convertedKey(sources[e]);
                hashes.push_back(keyHash(sources[e], context, id));
            }
        }
        auto sourceHash = [&](std::size_t e) { return hashes.empty() ? sources[e].KeyHash : hashes[e - from]; };
        for (std::size_t e = from; e < to; ++e) {
            if (e + ahead < to)
                lookup.Prefetch(sourceHash(e + ahead));
            const TPoEntry& entry = sources[e];
            if (entry.Obsolete || entry.IsHeader())
                continue;
            const auto [context, id] = convertedKey(entry);
            matches[e] = lookup.Find(sourceHash(e), entry.HasContext, context, id);
            if (matches[e] != TPoKeyIndex::None && targets[matches[e]].Obsolete)
                matches[e] = TPoKeyIndex::None;
            if (matches[e] == TPoKeyIndex::None)
                anyMissing[k] = 1;
        }
    });

    // When an entry is missing, it may be there with other letter case: the
    // translation's identifiers by their hash under the collator, in order
    // of the hash and then of the entries.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> caseless;
    if (std::find(anyMissing.begin(), anyMissing.end(), 1) != anyMissing.end()) {
        caseless.assign(targets.size(), {0, TPoKeyIndex::None});
        inParts(targets.size(), [&](unsigned, std::size_t from, std::size_t to) {
            TLineCollator::THasher hasher(collator);
            TComparable comparable(original, translated);
            for (std::size_t i = from; i < to; ++i)
                if (!targets[i].Obsolete && !targets[i].IsHeader())
                    caseless[i] = {hasher.Hash(comparable.Translated(targets[i].Id, TComparable::cuId)),
                                   static_cast<std::uint32_t>(i)};
        });
        std::erase_if(caseless, [](const auto& item) { return item.second == TPoKeyIndex::None; });
        std::sort(caseless.begin(), caseless.end());
    }
    auto similarEntry = [&](const TPoEntry& entry, TComparable& comparable) -> const TPoEntry* {
        TLineCollator::THasher hasher(collator);
        const std::string_view id = comparable.Original(entry.Id, TComparable::cuId);
        const std::string_view context = comparable.Original(entry.Context(), TComparable::cuContext);
        const std::uint64_t hash = hasher.Hash(id);
        auto it = std::lower_bound(caseless.begin(), caseless.end(), std::pair<std::uint64_t, std::uint32_t>{hash, 0});
        const TPoEntry* best = nullptr;
        // Spelled alike under the collation are a few entries at most; a
        // crafted catalogue with thousands is looked at in part.
        for (int looked = 0; it != caseless.end() && it->first == hash && looked < 64; ++it, ++looked) {
            const TPoEntry& candidate = targets[it->second];
            if (candidate.HasContext != entry.HasContext
                || !collator.Same(comparable.Translated(candidate.Id, TComparable::cuOtherId), id)
                || (entry.HasContext
                    && !collator.Same(comparable.Translated(candidate.Context(), TComparable::cuOtherContext),
                                      context)))
                continue;
            if (!best || candidate.Line < best->Line)
                best = &candidate;
        }
        return best;
    };

    auto reportMissing = [&](const TPoEntry& entry, TComparable& comparable, std::vector<TEntryFinding>& out) {
        if (const TPoEntry* similar = similarEntry(entry, comparable))
            out.push_back({efMissing, true, entry.Line,
                           FormatUIText(L"No translation found for: %s (line %d of the translation has it "
                                        "with other letter case: %s)",
                                        {entryQuote(entry), std::int64_t(similar->Line), entryQuote(*similar)}),
                           entryQuote(entry)});
        else
            out.push_back({efMissing, true, entry.Line,
                           FormatUIText(L"No translation found for: %s", {entryQuote(entry)}), entryQuote(entry)});
    };

    // Then each entry of the original on its own, in the same blocks.
    std::vector<TUnknownFlags> originalUnknown(parts);
    std::vector<TUnknownFlags> translatedUnknown(parts);
    inParts(sources.size(), [&](unsigned k, std::size_t from, std::size_t to) {
        TComparable comparable(original, translated);
        TEntryChecker checker(options, collator, forms, comparable);
        std::vector<TEntryFinding>& out = partFindings[1 + k];
        for (std::size_t e = from; e < to; ++e) {
            const TPoEntry& entry = sources[e];
            if (entry.Obsolete || entry.IsHeader())
                continue;
            if (matches[e] == TPoKeyIndex::None) {
                reportMissing(entry, comparable, out);
                continue;
            }
            const TPoEntry& target = targets[matches[e]];
            const std::size_t first = out.size();
            checker.Check(entry, target, out);
            // Alone, a catalogue's untranslated and fuzzy entries are work
            // still to do, not faults.
            if (options.Alone)
                out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                                         [](const TEntryFinding& finding) {
                                             return finding.Kind == efUntranslated || finding.Kind == efFuzzy;
                                         }),
                          out.end());
            if (TEntrySuppressions* own = suppressionsOf(target))
                silence(*own, out, first, options.Alone);
        }
        originalUnknown[k] = checker.OriginalUnknown;
        translatedUnknown[k] = checker.TranslatedUnknown;
    });
    // Suppressions that silenced nothing, so that they do not outlive their
    // cause unseen: those of the kinds reported and checked. They follow
    // the entries' findings.
    std::vector<TEntryFinding>& unused = partFindings.emplace_back();
    auto inForce = [&](int kind) {
        return kind >= 0 && kind != efUnusedSuppression && (options.Kinds >> findingKinds[kind] & 1)
            && (kind != efAccelerators || options.AcceleratorMark) && (kind != efHeader || options.CheckHeader)
            && (!options.Alone || (kind != efUntranslated && kind != efFuzzy));
    };
    for (const auto& item : suppressed) {
        const std::string quote = entryQuote(targets[item.Entry]);
        for (const auto& suppression : item.Kinds) {
            if (!suppression.Understood)
                unused.push_back(
                    {efUnusedSuppression, false, suppression.Line,
                     FormatUIText(L"Not a suppression \"polyvet: ignore KIND, ...\": %s", {suppression.Text}), quote});
            else if (suppression.Kind < 0)
                unused.push_back({efUnusedSuppression, false, suppression.Line,
                                  FormatUIText(L"The suppression names no kind of finding: %s", {suppression.Text}),
                                  quote});
            else if (inForce(suppression.Kind) && !(item.Used >> suppression.Kind & 1))
                unused.push_back(
                    {efUnusedSuppression, false, suppression.Line,
                     FormatUIText(L"The suppression of %s silenced nothing: %s", {suppression.Text, quote}), quote});
        }
    }
    if (notes) {
        TUnknownFlags inOriginal;
        TUnknownFlags inTranslation;
        for (unsigned k = 0; k < parts; ++k) {
            inOriginal.Merge(originalUnknown[k]);
            inTranslation.Merge(translatedUnknown[k]);
        }
        if (!options.Alone)
            addUnknownNote(inOriginal, true, *notes);
        addUnknownNote(inTranslation, false, *notes);
    }
    return partFindings;
}

// The number of findings of all parts.
std::size_t findingCount(const std::vector<std::vector<TEntryFinding>>& parts)
{
    std::size_t count = 0;
    for (const auto& part : parts)
        count += part.size();
    return count;
}

} // namespace

std::vector<TEntryFinding> CheckEntries(const TPoCatalogue& original, const TPoCatalogue& translated,
                                        const TEntryCheckOptions& options, const TLineCollator& collator,
                                        std::vector<TEntryNote>* notes)
{
    auto parts = checkEntryParts(original, translated, options, collator, notes);
    std::vector<TEntryFinding> findings;
    findings.reserve(findingCount(parts));
    for (auto& part : parts) {
        findings.insert(findings.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
        std::vector<TEntryFinding>().swap(part);
    }
    return findings;
}

TCatalogueLoad LoadEntryCatalogue(const std::string& name, TPoCatalogue& catalogue,
                                  const std::shared_ptr<const TLineCollator>& collator)
{
    TCatalogueLoad load;
    load.File = name;
    try {
        catalogue.LoadFromFile(name, collator);
        load.Loaded = true;
    } catch (const EFileOpenError& e) {
        load.Reason = e.Reason();
    } catch (const std::bad_alloc&) {
        load.Reason = ErrorMessage(std::current_exception());
    }
    return load;
}

namespace {

// The translation's entries as msgfmt --statistics counts them: neither
// obsolete nor the header (whose empty translation alone counts, as
// untranslated), untranslated when the first form is empty, else fuzzy
// when so marked, else translated; and the original's entries, and those
// the findings name missing.
TTranslationCheck::TStatistics countEntries(const TPoCatalogue& original, const TPoCatalogue& translated,
                                            const std::vector<TFinding>& findings)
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
    statistics.Missing = static_cast<std::uint64_t>(
        std::count_if(findings.begin(), findings.end(),
                      [](const TFinding& finding) { return finding.Kind == fkMissing; }));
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
    // Part by part into the check's list, each part freed once it is moved.
    auto parts = checkEntryParts(original, translated, options, collator, &notes);
    check.Findings.reserve(findingCount(parts));
    for (auto& part : parts) {
        for (auto& found : part) {
            TFinding& finding = check.Findings.emplace_back();
            finding.Kind = findingKinds[found.Kind];
            // Alone, the original is the translation.
            finding.InOriginal = found.InOriginal && !originalLoad.Absent;
            finding.File = finding.InOriginal ? originalLoad.File : translatedName;
            finding.Line = found.Line;
            finding.Text = found.Subject.empty() ? found.Text : std::move(found.Subject);
            finding.Message = std::move(found.Text);
        }
        std::vector<TEntryFinding>().swap(part);
    }
    check.IssueCount = static_cast<std::int32_t>(std::min<std::size_t>(check.Findings.size(), INT32_MAX));
    for (auto& note : notes) {
        const bool inOriginal = note.InOriginal && !originalLoad.Absent;
        check.Notes.push_back(
            {inOriginal ? originalLoad.File : translatedName, note.Line, std::move(note.Text), inOriginal});
    }
    if (options.Statistics)
        check.Statistics = countEntries(original, translated, check.Findings);
    // A mapped catalogue that another process cut short while it was read
    // or checked reads as zeros where it lost bytes, and one written
    // meanwhile may show its new bytes: its findings would be wrong.
    const TFileChange originalChange = original.Change();
    const TFileChange change = originalChange != TFileChange::None ? originalChange : translated.Change();
    if (change != TFileChange::None) {
        check.Findings.clear();
        check.Notes.clear();
        check.IssueCount = 0;
        check.Error = std::make_exception_ptr(
            EFileChangedError(originalChange != TFileChange::None ? originalLoad.File : translatedName,
                              FileChangeReason(change)));
    }
    return check;
}
