#include "CheckRun.h"

#include "EngineTuning.h"
#include "LineCollator.h"
#include "LineLookup.h"
#include "Parallel.h"
#include "Messages.h"
#include "ParameterCheck.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <ostream>

void TStreamReport::Append(std::string_view line)
{
    FOut.write(line.data(), static_cast<std::streamsize>(line.size()));
    FOut.put('\n');
}

namespace {

using TClock = std::chrono::steady_clock;

// Adds the time since construction to a phase, if one is measured.
class TPhaseTimer
{
public:
    explicit TPhaseTimer(std::chrono::nanoseconds* phase) : FPhase(phase), FStart(TClock::now()) {}
    ~TPhaseTimer()
    {
        if (FPhase)
            *FPhase += TClock::now() - FStart;
    }
    TPhaseTimer(const TPhaseTimer&) = delete;
    TPhaseTimer& operator=(const TPhaseTimer&) = delete;

private:
    std::chrono::nanoseconds* FPhase;
    TClock::time_point FStart;
};

enum TWalkOutcome : unsigned char
{
    woSkipped,
    woFine,
    woMissing,
    woParametersDiffer
};

// What the walk's lookup has not answered yet.
constexpr TLineIndex notLookedUp = -2;

// A line the walk looks up: one holding the identifier keyword, the bare
// header line excepted.
bool IsIdentifierLine(std::string_view line)
{
    constexpr std::string_view headerLine = "msgid \"\"";
    constexpr std::string_view keyword = "msgid \"";
    return line != headerLine && line.find(keyword) != std::string_view::npos;
}

// Loads the catalogue and joins its continuation lines; false when any of
// it failed. Whatever went wrong, the report is to name the catalogue and no
// more.
bool loadOne(TLineList& list, const std::string& name, TCheckPhases* phases) noexcept
{
    try {
        {
            TPhaseTimer timer(phases ? &phases->Load : nullptr);
            list.LoadFromFile(name);
        }
        TPhaseTimer timer(phases ? &phases->Join : nullptr);
        JoinContinuationLines(list);
        // A line too long to compare cannot be checked.
        for (const std::string_view line : list.Lines())
            if (line.size() > TLineCollator::MaxLineLength)
                return false;
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

// The two catalogues load at the same time where a worker is free; the
// report gets its lines in the same order as when one loads after the
// other. Each catalogue's phases are measured on its own thread
// and added up.
bool LoadCatalogues(TLineList& untranslated, TLineList& translated, const std::string& untranslatedName,
                    const std::string& translatedName, TReport& report, TCheckPhases* phases)
{
    untranslated.Clear();
    translated.Clear();
    report.Append(FormatUIText(L"Loading original..."));

    TCheckPhases translationPhases;
    TCheckPhases* const translationTimes = phases ? &translationPhases : nullptr;
    bool originalLoaded = false;
    bool translationLoaded = false;
    // Where no worker is free, the translation loads after the original.
    RunOnThreads(2, [&](unsigned t) {
        if (t == 0)
            originalLoaded = loadOne(untranslated, untranslatedName, phases);
        else
            translationLoaded = loadOne(translated, translatedName, translationTimes);
    });
    if (!originalLoaded)
        report.Append(FormatUIText(L"Unable to load: %s", {untranslatedName}));
    report.Append(FormatUIText(L"Loading translation..."));
    if (phases) {
        phases->Load += translationPhases.Load;
        phases->Join += translationPhases.Join;
    }
    if (!translationLoaded)
        report.Append(FormatUIText(L"Unable to load: %s", {translatedName}));
    return originalLoaded && translationLoaded;
}

TCheckResult CheckCatalogues(const std::string& untranslatedName, const std::string& translatedName, int mode,
                             TReport& report, const TCheckOptions& options)
{
    report.Clear();
    const auto collator = options.Collator ? options.Collator : TLineCollator::UserDefault();
    TLineList untranslated(collator);
    TLineList translated(collator);
    TCheckResult result;
    if (!LoadCatalogues(untranslated, translated, untranslatedName, translatedName, report, options.Phases))
        return result;
    result.Loaded = true;

    report.Append(FormatUIText(L"Checking translation..."));
    report.Append({});

    std::unique_ptr<TLineLookup> lookup;
    {
        TPhaseTimer timer(options.Phases ? &options.Phases->Index : nullptr);
        lookup = std::make_unique<TLineLookup>(translated);
    }

    TPhaseTimer timer(options.Phases ? &options.Phases->Walk : nullptr);
    const auto lines = untranslated.Lines();
    const auto translatedLines = translated.Lines();

    // The outcome of one identifier line whose first match in the
    // translation is k. The source text is the line from its 7th byte on,
    // the translated text the next translated line from its 8th byte on. A
    // match on the last translated line has no translation line: its text
    // is empty.
    auto outcomeOf = [&](std::string_view line, TLineIndex k) {
        if (k < 0)
            return woMissing;
        const std::string_view source = line.substr(6);
        std::string_view target;
        const auto next = static_cast<std::size_t>(k) + 1;
        if (next < translatedLines.size() && translatedLines[next].size() >= 8)
            target = translatedLines[next].substr(7);
        return ParametersMatch(source, target, mode, *collator) ? woFine : woParametersDiffer;
    };

    // The lines are walked in blocks on all cores first, each block's
    // identifier lines looked up together; the report is then written in the
    // catalogue's order. An error met for a line is raised when the report
    // reaches it, so the report holds exactly the lines that a walk one by
    // one would have written before it.
    std::vector<TWalkOutcome> outcomes(lines.size(), woSkipped);
    std::size_t failedAt = lines.size();
    std::exception_ptr failure;
    std::mutex failureLock;
    // Keeps the first line of the catalogue at which anything failed.
    auto fail = [&](std::size_t j) {
        const std::lock_guard<std::mutex> guard(failureLock);
        if (j < failedAt) {
            failedAt = j;
            failure = std::current_exception();
        }
    };
    parallelBlocks(lines.size(), EngineTuning().WalkBlock, [&](std::size_t from, std::size_t to) {
        try {
            std::vector<std::size_t> at;
            std::vector<std::string_view> identifiers;
            for (std::size_t j = from; j < to; ++j)
                if (IsIdentifierLine(lines[j])) {
                    at.push_back(j);
                    identifiers.push_back(lines[j]);
                }
            std::vector<TLineIndex> first(identifiers.size(), notLookedUp);
            std::size_t answered = identifiers.size();
            try {
                lookup->FirstMatches(identifiers, first);
            } catch (...) {
                answered = static_cast<std::size_t>(std::find(first.begin(), first.end(), notLookedUp) - first.begin());
                fail(at[answered]);
            }
            for (std::size_t b = 0; b < answered; ++b) {
                try {
                    outcomes[at[b]] = outcomeOf(identifiers[b], first[b]);
                } catch (...) {
                    fail(at[b]);
                    return;
                }
            }
        } catch (...) {
            fail(from); // no line of the block was looked at
        }
    });

    // A mapped catalogue that another process cut short while it was checked
    // reads as zeros where it lost bytes: its report would be wrong.
    auto checkIntact = [&] {
        if (!untranslated.Intact())
            throw EFileOpenError(untranslatedName, FormatUIText(L"The file was cut short while it was checked"));
        if (!translated.Intact())
            throw EFileOpenError(translatedName, FormatUIText(L"The file was cut short while it was checked"));
    };
    checkIntact();
    for (std::size_t j = 0; j < lines.size(); ++j) {
        if (j == failedAt)
            std::rethrow_exception(failure);
        if (outcomes[j] == woMissing) {
            ++result.IssueCount;
            report.Append(FormatUIText(L"No translation found for: %s", {lines[j]}));
        } else if (outcomes[j] == woParametersDiffer) {
            ++result.IssueCount;
            report.Append(FormatUIText(L"Parameters different for: %s", {lines[j]}));
        }
    }

    checkIntact();
    report.Append({});
    report.Append(FormatUIText(L"Finished."));
    if (result.IssueCount == 0)
        report.Append(FormatUIText(L"Check found no problems"));
    else
        report.Append(FormatUIPlural(L"Found %d issue(s)", L"Found %d issue(s)", result.IssueCount,
                                     {std::int64_t(result.IssueCount)}));
    return result;
}
