#include "EntryCheck.h"
#include "PluralExpression.h"

#include "LineCollator.h"
#include "Messages.h"
#include "Parallel.h"
#include "ParameterCheck.h"
#include "CheckRun.h"
#include "Findings.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <iterator>
#include <map>
#include <utility>

// ---------------------------------------------------------------------------
// Format strings.

namespace {

// The arguments of a printf format string by position, each with its type;
// null when the text is no valid format string. "%%" takes no argument.
std::optional<std::vector<std::string>> printfArguments(std::string_view text)
{
    std::vector<std::string> unnumbered;
    std::map<unsigned, std::string> numbered;
    bool anyNumbered = false;
    bool anyUnnumbered = false;
    bool valid = true;
    auto digits = [&](std::size_t& p) {
        unsigned value = 0;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
            value = std::min(value * 10 + static_cast<unsigned>(text[p] - '0'), 100000u);
            ++p;
        }
        return value;
    };
    auto add = [&](std::optional<unsigned> number, std::string type) {
        if (number) {
            anyNumbered = true;
            auto [it, inserted] = numbered.emplace(*number, type);
            if (!inserted && it->second != type)
                valid = false;
        } else {
            anyUnnumbered = true;
            unnumbered.push_back(std::move(type));
        }
    };
    // A position "N$" at p, if any.
    auto position = [&](std::size_t& p) -> std::optional<unsigned> {
        std::size_t q = p;
        const unsigned n = digits(q);
        if (q > p && q < text.size() && text[q] == '$') {
            if (n == 0)
                valid = false;
            p = q + 1;
            return n;
        }
        return std::nullopt;
    };

    for (std::size_t i = 0; i < text.size() && valid; ++i) {
        if (text[i] != '%')
            continue;
        std::size_t p = i + 1;
        if (p < text.size() && text[p] == '%') {
            i = p;
            continue;
        }
        const auto number = position(p);
        while (p < text.size() && std::string_view("-+ #0'I").find(text[p]) != std::string_view::npos)
            ++p;
        // Width and precision: digits, or '*' taking an int argument.
        for (int part = 0; part < 2; ++part) {
            if (part == 1) {
                if (p >= text.size() || text[p] != '.')
                    break;
                ++p;
            }
            if (p < text.size() && text[p] == '*') {
                ++p;
                const auto star = position(p);
                if (number.has_value() != star.has_value())
                    valid = false;
                add(star, "int");
            } else {
                digits(p);
            }
        }
        std::string size;
        if (p < text.size() && text[p] == '<') {
            // <inttypes.h> macros such as <PRId64>, as xgettext writes them.
            const std::size_t close = text.find('>', p);
            if (close == std::string_view::npos) {
                valid = false;
                break;
            }
            const std::string_view macro = text.substr(p + 1, close - p - 1);
            if (macro.size() < 4 || !macro.starts_with("PRI")
                || std::string_view("diouxX").find(macro[3]) == std::string_view::npos) {
                valid = false;
                break;
            }
            const char conversion = macro[3];
            add(number,
                std::string(conversion == 'd' || conversion == 'i' ? "int" : "unsigned") + ":"
                    + std::string(macro.substr(4)));
            i = close;
            continue;
        }
        static constexpr std::string_view lengths[] = {"hh", "ll", "h", "l", "q", "j", "z", "Z", "t"};
        for (auto length : lengths)
            if (text.substr(p).starts_with(length)) {
                size = length;
                p += length.size();
                break;
            }
        // L is ll's size, for integers as for floating point.
        if (size.empty() && p < text.size() && text[p] == 'L') {
            size = "ll";
            ++p;
        }
        if (size == "q")
            size = "ll";
        if (size == "Z")
            size = "z";
        if (p >= text.size()) {
            valid = false;
            break;
        }
        const char c = text[p];
        std::string type;
        switch (c) {
        case 'd':
        case 'i':
            type = "int";
            break;
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            type = "unsigned";
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            type = size == "ll" ? "long double" : "double";
            size.clear();
            break;
        case 'c':
            type = size == "l" ? "wint" : "char";
            size.clear();
            break;
        case 'C':
            type = "wint";
            break;
        case 's':
            type = size == "l" ? "wstring" : "string";
            size.clear();
            break;
        case 'S':
            type = "wstring";
            break;
        case 'p':
            type = "pointer";
            break;
        case 'n':
            type = "count";
            break;
        default:
            valid = false;
            break;
        }
        if (!valid)
            break;
        if (!size.empty())
            type += ":" + size;
        add(number, std::move(type));
        i = p;
    }
    if (!valid || (anyNumbered && anyUnnumbered))
        return std::nullopt;
    if (!anyNumbered)
        return unnumbered;
    // Positions must run from 1 without a gap: printf cannot skip an argument.
    std::vector<std::string> arguments;
    unsigned expected = 1;
    for (auto& [n, type] : numbered) {
        if (n != expected++)
            return std::nullopt;
        arguments.push_back(type);
    }
    return arguments;
}

bool isIntegerType(const std::string& type)
{
    return type.starts_with("int") || type.starts_with("unsigned");
}

// The parameters of a Qt format string: 'n' for %n, and 1 to 99 for %1 to
// %99 (also written %L1).
std::vector<int> qtArguments(std::string_view text)
{
    std::vector<int> arguments;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        std::size_t p = i + 1;
        if (p < text.size() && text[p] == 'n') {
            arguments.push_back(0);
            i = p;
            continue;
        }
        if (p < text.size() && text[p] == 'L')
            ++p;
        if (p < text.size() && text[p] >= '1' && text[p] <= '9') {
            int n = text[p] - '0';
            if (p + 1 < text.size() && text[p + 1] >= '0' && text[p + 1] <= '9') {
                n = n * 10 + (text[p + 1] - '0');
                ++p;
            }
            arguments.push_back(n);
            i = p;
        }
    }
    std::sort(arguments.begin(), arguments.end());
    arguments.erase(std::unique(arguments.begin(), arguments.end()), arguments.end());
    return arguments;
}

} // namespace

namespace {

// The parameters of one source text under the rules of a format language
// ("c", "qt", or "" for the mode's), read once for all the forms that are
// held against it. Serves one thread at a time.
class TSourceParameters
{
public:
    TSourceParameters(std::string_view source, std::string_view language, int mode, const TLineCollator& collator)
        : FLanguage(language == "c"        ? lnPrintf
                        : language == "qt" ? lnQt
                                           : lnMode),
          FMode(mode), FCollator(collator), FHasPercent(source.find('%') != std::string_view::npos)
    {
        // Without a '%' every rule reads no parameters.
        if (!FHasPercent)
            return;
        if (FLanguage == lnPrintf)
            FPrintf = printfArguments(source);
        else if (FLanguage == lnQt)
            FQt = qtArguments(source);
        else
            FMarkers = ExtractParameters(source);
    }

    bool Agree(std::string_view translated, bool mayOmitCount) const;

private:
    enum TLanguage
    {
        lnPrintf,
        lnQt,
        lnMode
    };
    // Mode 1: the source's set, and its sets each less one of its items.
    const TParameterSet& Set() const;
    const std::vector<TParameterSet>& Reduced() const;

    TLanguage FLanguage;
    int FMode;
    const TLineCollator& FCollator;
    bool FHasPercent;
    std::optional<std::vector<std::string>> FPrintf = std::vector<std::string>(); // null: no format string
    std::vector<int> FQt;
    std::string FMarkers;
    mutable std::optional<TParameterSet> FSet;
    mutable std::optional<std::vector<TParameterSet>> FReduced;
};

const TParameterSet& TSourceParameters::Set() const
{
    if (!FSet)
        FSet.emplace(FMarkers, FCollator);
    return *FSet;
}

const std::vector<TParameterSet>& TSourceParameters::Reduced() const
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

bool TSourceParameters::Agree(std::string_view translated, bool mayOmitCount) const
{
    // Every rule reads parameters from '%' on: two texts without one have
    // the same (no) parameters, whatever the rules.
    if (!FHasPercent && translated.find('%') == std::string_view::npos)
        return true;
    if (FLanguage == lnPrintf) {
        const auto& want = FPrintf;
        if (!want)
            return true; // the identifier is no format string: nothing to hold the translation to
        const auto got = printfArguments(translated);
        if (!got)
            return false;
        if (*got == *want)
            return true;
        // A form for one count may leave out that count, the last argument.
        return mayOmitCount && got->size() + 1 == want->size() && isIntegerType(want->back())
            && std::equal(got->begin(), got->end(), want->begin());
    }
    if (FLanguage == lnQt) {
        const auto& want = FQt;
        const auto got = qtArguments(translated);
        if (got == want)
            return true;
        if (!mayOmitCount || got.size() + 1 != want.size()
            || !std::includes(want.begin(), want.end(), got.begin(), got.end()))
            return false;
        // The count is %n where there is one, else the one argument left out.
        const bool hasCount = want.front() == 0;
        return !hasCount || got.empty() || got.front() != 0;
    }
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

bool EntryParametersAgree(std::string_view source, std::string_view translated, std::string_view language, int mode,
                          bool mayOmitCount, const TLineCollator& collator)
{
    return TSourceParameters(source, language, mode, collator).Agree(translated, mayOmitCount);
}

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
        quote.append(entry.RawContext);
        quote += "\" ";
    }
    quote += "msgid \"";
    quote.append(entry.RawId);
    quote += '"';
    return quote;
}

std::string_view formatLanguage(const TPoEntry& entry, bool& checked)
{
    checked = true;
    const auto c = entry.FormatMark("c");
    // Perl's and Objective-C's formats are printf's as far as arguments go.
    if (c == TPoEntry::fmYes || entry.FormatMark("objc") == TPoEntry::fmYes
        || entry.FormatMark("perl") == TPoEntry::fmYes)
        return "c";
    const auto qt = entry.FormatMark("qt");
    if (qt == TPoEntry::fmYes)
        return "qt";
    if (c == TPoEntry::fmNo || qt == TPoEntry::fmNo) {
        checked = false;
        return "";
    }
    // Other format languages deny or confirm by their own flags; an entry
    // that only denies them is no format string.
    bool denies = false;
    for (std::string_view flag : entry.Flags) {
        if (!flag.ends_with("-format"))
            continue;
        if (flag.starts_with("no-") || flag.starts_with("impossible-"))
            denies = true;
        else
            return "";
    }
    checked = !denies;
    return "";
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
                 form ? FormatUIText(L"The header's plural expression gives form %d for n = %d, "
                                     "beyond nplurals",
                                     {std::int64_t(*form), std::int64_t(n)})
                      : FormatUIText(L"The header's plural expression divides by zero for n = %d", {std::int64_t(n)}),
                 {}});
        }
    }
    return forms;
}

} // namespace

std::vector<TEntryFinding> CheckEntries(const TPoCatalogue& original, const TPoCatalogue& translated, int mode,
                                        const TLineCollator& collator)
{
    std::vector<TEntryFinding> findings;
    for (const auto& problem : original.Problems())
        findings.push_back({efMalformed, true, problem.Line, problem.Message, {}});
    for (const auto& problem : translated.Problems())
        findings.push_back({efMalformed, false, problem.Line, problem.Message, {}});
    for (const auto& problem : translated.HeaderProblems())
        findings.push_back({efMalformed, false, problem.Line, problem.Message, {}});
    const TPluralForms forms = pluralForms(translated, findings);

    // Texts in UTF-8 for the comparison: the catalogue's own bytes, or
    // converted copies where its charset is another.
    std::deque<std::string> converted;
    auto comparable = [&](const TPoCatalogue& catalogue, std::string_view text) -> std::string_view {
        if (!catalogue.NeedsConversion())
            return text;
        return converted.emplace_back(catalogue.Comparable(text));
    };

    // Hashes of the keys made in one pass; the index is probed some entries
    // ahead of its memory.
    constexpr std::size_t ahead = 16;
    // The reader hashed the keys as they are written, and the catalogue
    // keeps its index of them; converted keys are hashed and indexed again.
    auto keyHashes = [&](const TPoCatalogue& catalogue) {
        std::vector<std::uint64_t> hashes;
        if (!catalogue.NeedsConversion())
            return hashes;
        hashes.reserve(catalogue.Entries().size());
        for (const auto& entry : catalogue.Entries())
            hashes.push_back(TPoKeyIndex::Hash(entry.HasContext, comparable(catalogue, entry.Context),
                                               comparable(catalogue, entry.Id)));
        return hashes;
    };
    const auto& targets = translated.Entries();
    const auto targetHashes = keyHashes(translated);
    TPoKeyIndex convertedIndex;
    if (translated.NeedsConversion()) {
        convertedIndex.Reserve(targets.size());
        for (std::uint32_t i = 0; i < targets.size(); ++i) {
            if (i + ahead < targets.size())
                convertedIndex.Prefetch(targetHashes[i + ahead]);
            const TPoEntry& entry = targets[i];
            if (!entry.Obsolete)
                convertedIndex.Add(targetHashes[i], entry.HasContext, comparable(translated, entry.Context),
                                   comparable(translated, entry.Id), i);
        }
    }
    // Keys are unique among all entries, obsolete or not: an obsolete one
    // found is no translation.
    const TPoKeyIndex& lookup = translated.NeedsConversion() ? convertedIndex : translated.KeyIndex();
    const bool anyPlural = std::any_of(targets.begin(), targets.end(), [](const TPoEntry& entry) {
        return !entry.Obsolete && entry.HasPlural && !entry.IsHeader();
    });
    const auto& sources = original.Entries();
    const auto convertedSourceHashes = keyHashes(original);
    auto sourceHash = [&](std::size_t e) {
        return original.NeedsConversion() ? convertedSourceHashes[e] : sources[e].KeyHash;
    };
    if (anyPlural && !forms.Count)
        findings.push_back({efMalformed,
                            false,
                            translated.Header() ? translated.HeaderLine() : 1,
                            FormatUIText(L"The catalogue has plural forms, but its header gives no "
                                         "\"Plural-Forms: nplurals=...; plural=...;\""),
                            {}});

    // Each entry of the original is looked up first: in blocks on the
    // engine's threads, unless a catalogue's texts need its (one) converter.
    const bool parallel = !original.NeedsConversion() && !translated.NeedsConversion();
    const unsigned parts = parallel ? PartsFor(sources.size(), 4096) : 1;
    auto inParts = [&](auto work) {
        RunOnThreads(parts, [&](unsigned k) {
            const std::size_t from = sources.size() * k / parts;
            const std::size_t to = sources.size() * (k + 1) / parts;
            work(k, from, to);
        });
    };
    std::vector<std::uint32_t> matches(sources.size(), TPoKeyIndex::None);
    std::vector<char> anyMissing(parts, 0);
    inParts([&](unsigned k, std::size_t from, std::size_t to) {
        for (std::size_t e = from; e < to; ++e) {
            if (e + ahead < to)
                lookup.Prefetch(sourceHash(e + ahead));
            const TPoEntry& entry = sources[e];
            if (entry.Obsolete || entry.IsHeader())
                continue;
            matches[e] = lookup.Find(sourceHash(e), entry.HasContext, comparable(original, entry.Context),
                                     comparable(original, entry.Id));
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
        const unsigned hashParts = parallel ? PartsFor(targets.size(), 4096) : 1;
        RunOnThreads(hashParts, [&](unsigned k) {
            TLineCollator::THasher hasher(collator);
            const std::size_t to = targets.size() * (k + 1) / hashParts;
            for (std::size_t i = targets.size() * k / hashParts; i < to; ++i)
                if (!targets[i].Obsolete && !targets[i].IsHeader())
                    caseless[i] = {hasher.Hash(comparable(translated, targets[i].Id)), static_cast<std::uint32_t>(i)};
        });
        std::erase_if(caseless, [](const auto& item) { return item.second == TPoKeyIndex::None; });
        std::sort(caseless.begin(), caseless.end());
    }
    auto similarEntry = [&](const TPoEntry& entry) -> const TPoEntry* {
        TLineCollator::THasher hasher(collator);
        const std::string_view id = comparable(original, entry.Id);
        const std::string_view context = comparable(original, entry.Context);
        const std::uint64_t hash = hasher.Hash(id);
        auto it = std::lower_bound(caseless.begin(), caseless.end(), std::pair<std::uint64_t, std::uint32_t>{hash, 0});
        const TPoEntry* best = nullptr;
        // Spelled alike under the collation are a few entries at most; a
        // crafted catalogue with thousands is looked at in part.
        for (int looked = 0; it != caseless.end() && it->first == hash && looked < 64; ++it, ++looked) {
            const TPoEntry& candidate = targets[it->second];
            if (candidate.HasContext != entry.HasContext || !collator.Same(comparable(translated, candidate.Id), id)
                || (entry.HasContext && !collator.Same(comparable(translated, candidate.Context), context)))
                continue;
            if (!best || candidate.Line < best->Line)
                best = &candidate;
        }
        return best;
    };

    // Then each entry of the original on its own, in the same blocks.
    auto checkEntry = [&](std::size_t e, std::vector<TEntryFinding>& out) {
        const TPoEntry& entry = sources[e];
        if (entry.Obsolete || entry.IsHeader())
            return;
        const std::uint32_t found = matches[e];
        if (found == TPoKeyIndex::None) {
            if (const TPoEntry* similar = similarEntry(entry))
                out.push_back({efMissing, true, entry.Line,
                               FormatUIText(L"No translation found for: %s (line %d of the translation has it "
                                            "with other letter case: %s)",
                                            {entryQuote(entry), std::int64_t(similar->Line), entryQuote(*similar)}),
                               entryQuote(entry)});
            else
                out.push_back({efMissing, true, entry.Line,
                               FormatUIText(L"No translation found for: %s", {entryQuote(entry)}), entryQuote(entry)});
            return;
        }
        const TPoEntry& target = targets[found];
        const std::string quote = entryQuote(target);
        if (target.Fuzzy) {
            out.push_back({efFuzzy, false, target.Line,
                           FormatUIText(L"Fuzzy translation, not used at run time, for: %s", {quote}), quote});
            return;
        }
        const bool allEmpty = std::all_of(target.Forms.begin(), target.Forms.end(),
                                          [](std::string_view form) { return form.empty(); });
        if (allEmpty) {
            out.push_back(
                {efUntranslated, false, target.StringLine, FormatUIText(L"Not translated: %s", {quote}), quote});
            return;
        }
        if (entry.HasPlural != target.HasPlural) {
            out.push_back({efPluralForms, false, target.StringLine,
                           entry.HasPlural
                               ? FormatUIText(L"Plural forms missing from the translation of: %s", {quote})
                               : FormatUIText(L"Plural forms in the translation of a singular entry: %s", {quote}),
                           quote});
        } else if (target.HasPlural && forms.Count && target.Forms.size() != static_cast<std::size_t>(*forms.Count)) {
            out.push_back({efPluralForms, false, target.StringLine,
                           FormatUIPlural(L"%d plural form where the header's nplurals is %d, for: %s",
                                          L"%d plural forms where the header's nplurals is %d, for: %s",
                                          std::int64_t(target.Forms.size()),
                                          {std::int64_t(target.Forms.size()), std::int64_t(*forms.Count), quote}),
                           quote});
        }

        bool checked = true;
        const std::string_view language = formatLanguage(entry, checked);
        // A translator's no-c-format or no-qt-format speaks for an entry
        // that the original leaves unmarked.
        if (language.empty() && (target.FormatMark("c") == TPoEntry::fmNo || target.FormatMark("qt") == TPoEntry::fmNo))
            checked = false;
        const std::string_view id = comparable(original, entry.Id);
        const std::string_view pluralId = entry.HasPlural ? comparable(original, entry.PluralId) : id;
        // The identifiers' parameters are read once for all the forms.
        std::optional<TSourceParameters> idParameters;
        std::optional<TSourceParameters> pluralParameters;
        auto agree = [&](bool plural, std::string_view text, bool mayOmitCount) {
            auto& parameters = plural ? pluralParameters : idParameters;
            if (!parameters)
                parameters.emplace(plural ? pluralId : id, language, mode, collator);
            return parameters->Agree(text, mayOmitCount);
        };
        // The runtime takes forms 0 to nplurals - 1 only (two without a
        // Plural-Forms header); more forms are reported as a count above.
        const std::size_t used = target.HasPlural
            ? std::min(target.Forms.size(), static_cast<std::size_t>(forms.Count ? *forms.Count : 2))
            : target.Forms.size();
        std::vector<TEntryFindingKind> problems(used, efMissing); // efMissing: none
        std::size_t untranslatedForms = 0;
        std::size_t differentForms = 0;
        for (std::size_t k = 0; k < used; ++k) {
            if (target.Forms[k].empty()) {
                problems[k] = efUntranslated;
                ++untranslatedForms;
                continue;
            }
            if (!checked)
                continue;
            const std::string_view text = comparable(translated, target.Forms[k]);
            bool agrees = false;
            if (!target.HasPlural || !entry.HasPlural) {
                agrees = agree(false, text, false);
            } else {
                // A form that serves one count only may leave that count out;
                // the first form may follow the singular or the plural (a
                // translation may well write the count where the original's
                // singular has none, and the first form of many languages
                // serves many counts).
                const bool single = k < forms.Counts.size() && forms.Counts[k] <= 1;
                if (k == 0)
                    agrees = agree(false, text, single) || agree(true, text, single);
                else
                    agrees = agree(true, text, single);
            }
            if (!agrees) {
                problems[k] = efParameters;
                ++differentForms;
            }
        }
        // Each form's finding quotes the whole entry: an entry reports as
        // many forms of a kind one by one as any language's plural rules
        // have, and the rest of them together, so that a header of hundreds
        // of forms does not multiply the catalogue in the report.
        std::size_t untranslatedListed = 0;
        std::size_t differentListed = 0;
        auto formLine = [&](std::size_t k) {
            return k < target.FormLines.size() ? target.FormLines[k] : target.StringLine;
        };
        auto lastOf = [&](TEntryFindingKind kind) {
            std::size_t last = used;
            while (last > 0 && problems[last - 1] != kind)
                --last;
            return static_cast<std::int64_t>(last - 1);
        };
        for (std::size_t k = 0; k < used; ++k) {
            const std::size_t line = formLine(k);
            if (problems[k] == efUntranslated) {
                if (untranslatedForms > listedForms && untranslatedListed == listedForms - 1) {
                    const std::size_t rest = untranslatedForms - untranslatedListed;
                    out.push_back(
                        {efUntranslated, false, line,
                         FormatUIPlural(L"%d form not translated, msgstr[%d] to msgstr[%d]: %s",
                                        L"%d forms not translated, msgstr[%d] to msgstr[%d]: %s", std::int64_t(rest),
                                        {std::int64_t(rest), std::int64_t(k), lastOf(efUntranslated), quote}),
                         quote});
                    untranslatedListed = untranslatedForms;
                } else if (untranslatedListed < untranslatedForms) {
                    ++untranslatedListed;
                    out.push_back({efUntranslated, false, line,
                                   FormatUIText(L"Form msgstr[%d] not translated: %s", {std::int64_t(k), quote}),
                                   quote});
                }
            } else if (problems[k] == efParameters) {
                if (differentForms > listedForms && differentListed == listedForms - 1) {
                    const std::size_t rest = differentForms - differentListed;
                    out.push_back(
                        {efParameters, false, line,
                         FormatUIPlural(L"Parameters different in %d form, msgstr[%d] to msgstr[%d], for: %s",
                                        L"Parameters different in %d forms, msgstr[%d] to msgstr[%d], for: %s",
                                        std::int64_t(rest),
                                        {std::int64_t(rest), std::int64_t(k), lastOf(efParameters), quote}),
                         quote});
                    differentListed = differentForms;
                } else if (differentListed < differentForms) {
                    ++differentListed;
                    out.push_back({efParameters, false, line,
                                   target.HasPlural ? FormatUIText(L"Parameters different in msgstr[%d] for: %s",
                                                                   {std::int64_t(k), quote})
                                                    : FormatUIText(L"Parameters different for: %s", {quote}),
                                   quote});
                }
            }
        }
    };
    std::vector<std::vector<TEntryFinding>> partFindings(parts);
    inParts([&](unsigned k, std::size_t from, std::size_t to) {
        for (std::size_t e = from; e < to; ++e)
            checkEntry(e, partFindings[k]);
    });
    for (auto& part : partFindings)
        findings.insert(findings.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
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

TTranslationCheck CheckEntryTranslation(const TCatalogueLoad& originalLoad, const TPoCatalogue& original,
                                        const TCatalogueLoad& translatedLoad, const TPoCatalogue& translated, int mode,
                                        const TLineCollator& collator)
{
    TTranslationCheck check;
    check.Catalogue = translatedLoad;
    const std::string& translatedName = translatedLoad.File;
    if (!originalLoad.Loaded || !check.Catalogue.Loaded)
        return check;
    check.Checked = true;
    static constexpr TFindingKind kinds[] = {fkMissing,          fkUntranslated, fkFuzzy,
                                             fkParametersDiffer, fkPluralForms,  fkMalformed};
    for (auto& found : CheckEntries(original, translated, mode, collator)) {
        TFinding finding;
        finding.Kind = kinds[found.Kind];
        finding.File = found.InOriginal ? originalLoad.File : translatedName;
        finding.Line = found.Line;
        finding.InOriginal = found.InOriginal;
        finding.Text = found.Subject.empty() ? found.Text : std::move(found.Subject);
        finding.Message = std::move(found.Text);
        check.Findings.push_back(std::move(finding));
    }
    check.IssueCount = static_cast<std::int32_t>(std::min<std::size_t>(check.Findings.size(), INT32_MAX));
    // A mapped catalogue that another process cut short while it was read
    // or checked reads as zeros where it lost bytes: its findings would be
    // wrong.
    const bool originalIntact = original.Intact();
    if (!originalIntact || !translated.Intact()) {
        check.Findings.clear();
        check.IssueCount = 0;
        check.Error = std::make_exception_ptr(
            EFileChangedError(originalIntact ? translatedName : originalLoad.File,
                              FormatUIText(L"The file was cut short while it was checked")));
    }
    return check;
}
