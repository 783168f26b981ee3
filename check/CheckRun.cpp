#include "CheckRun.h"

#include "LineCollator.h"
#include "LineLookup.h"
#include "Messages.h"
#include "ParameterCheck.h"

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

bool loadOne(TLineList& list, const std::string& name, TReport& report, TCheckPhases* phases)
{
    try {
        {
            TPhaseTimer timer(phases ? &phases->Load : nullptr);
            list.LoadFromFile(name);
        }
        TPhaseTimer timer(phases ? &phases->Join : nullptr);
        JoinContinuationLines(list);
        return true;
    } catch (...) {
        // Whatever went wrong, the report names the catalogue and no more.
    }
    report.Append(FormatUIText(L"Unable to load: %s", {name}));
    return false;
}

} // namespace

bool LoadCatalogues(TLineList& untranslated, TLineList& translated, const std::string& untranslatedName,
                    const std::string& translatedName, TReport& report, TCheckPhases* phases)
{
    untranslated.Clear();
    translated.Clear();
    report.Append(FormatUIText(L"Loading original..."));
    const bool originalLoaded = loadOne(untranslated, untranslatedName, report, phases);
    report.Append(FormatUIText(L"Loading translation..."));
    const bool translationLoaded = loadOne(translated, translatedName, report, phases);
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
    constexpr std::string_view headerLine = "msgid \"\"";
    constexpr std::string_view keyword = "msgid \"";
    const auto translatedLines = translated.Lines();
    for (const std::string_view line : untranslated.Lines()) {
        if (line == headerLine || line.find(keyword) == std::string_view::npos)
            continue;
        const TLineIndex k = lookup->IndexOf(line);
        if (k < 0) {
            ++result.IssueCount;
            report.Append(FormatUIText(L"No translation found for: %s", {line}));
            continue;
        }
        // The source text is the line from its 7th byte on, the translated
        // text the next translated line from its 8th byte on. A match on the
        // last translated line has no translation line: its text is empty.
        const std::string_view source = line.substr(6);
        std::string_view target;
        const auto next = static_cast<std::size_t>(k) + 1;
        if (next < translatedLines.size() && translatedLines[next].size() >= 8)
            target = translatedLines[next].substr(7);
        if (!ParametersMatch(source, target, mode, *collator)) {
            ++result.IssueCount;
            report.Append(FormatUIText(L"Parameters different for: %s", {line}));
        }
    }

    report.Append({});
    report.Append(FormatUIText(L"Finished."));
    if (result.IssueCount == 0)
        report.Append(FormatUIText(L"Check found no problems"));
    else
        report.Append(FormatUIText(L"Found %d issue(s)", {std::int64_t(result.IssueCount)}));
    return result;
}
