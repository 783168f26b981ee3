#include "CheckRun.h"

#include "LineCollator.h"
#include "LineLookup.h"
#include "Messages.h"
#include "ParameterCheck.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <ostream>
#include <thread>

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

enum TWalkOutcome : unsigned char { woFine, woMissing, woParametersDiffer };

// Runs work over [0, n) in contiguous chunks, one per hardware thread (at
// least a few thousand items each; a chunk for which no thread can be
// started runs here), and waits for all of them. work must not throw.
template <typename TWork>
void parallelChunks(std::size_t n, TWork work)
{
    const std::size_t perThread = 2048;
    const auto threads = static_cast<unsigned>(std::min<std::size_t>(
        std::max(1u, std::thread::hardware_concurrency()), (n + perThread - 1) / perThread));
    if (threads <= 1) {
        work(std::size_t(0), n);
        return;
    }
    const std::size_t chunk = (n + threads - 1) / threads;
    std::vector<std::thread> workers;
    unsigned started = 0;
    try {
        workers.reserve(threads);
        for (; started < threads; ++started) {
            const std::size_t from = std::min(n, started * chunk);
            const std::size_t to = std::min(n, from + chunk);
            workers.emplace_back([&work, from, to] { work(from, to); });
        }
    } catch (...) {
        // No more threads to be had: the rest runs here.
    }
    for (unsigned t = started; t < threads; ++t)
        work(std::min(n, t * chunk), std::min(n, std::min(n, t * chunk) + chunk));
    for (auto& worker : workers)
        worker.join();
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
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

// The translation loads on a thread of its own while the original loads on
// this one; the report gets its lines in the same order as when one loads
// after the other. Each catalogue's phases are measured on its own thread
// and added up.
bool LoadCatalogues(TLineList& untranslated, TLineList& translated, const std::string& untranslatedName,
                    const std::string& translatedName, TReport& report, TCheckPhases* phases)
{
    untranslated.Clear();
    translated.Clear();
    report.Append(FormatUIText(L"Loading original..."));

    TCheckPhases translationPhases;
    TCheckPhases* const translationTimes = phases ? &translationPhases : nullptr;
    bool translationLoaded = false;
    std::thread loader;
    try {
        loader = std::thread([&] { translationLoaded = loadOne(translated, translatedName, translationTimes); });
    } catch (...) {
        // No thread to be had: the translation loads after the original.
    }
    struct TJoin {
        std::thread& Thread;
        ~TJoin()
        {
            if (Thread.joinable())
                Thread.join();
        }
    } joinLoader{loader};

    const bool originalLoaded = loadOne(untranslated, untranslatedName, phases);
    if (!originalLoaded)
        report.Append(FormatUIText(L"Unable to load: %s", {untranslatedName}));
    report.Append(FormatUIText(L"Loading translation..."));
    if (loader.joinable())
        loader.join();
    else
        translationLoaded = loadOne(translated, translatedName, translationTimes);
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
    constexpr std::string_view headerLine = "msgid \"\"";
    constexpr std::string_view keyword = "msgid \"";
    std::vector<std::string_view> identifiers;
    for (const std::string_view line : untranslated.Lines())
        if (line != headerLine && line.find(keyword) != std::string_view::npos)
            identifiers.push_back(line);

    // Every identifier is looked up and its parameters compared on all
    // cores first; the report is then written in the catalogue's order. An
    // error met for an identifier is raised when the walk reaches it, so the
    // report holds exactly the lines that a walk one by one would have
    // written before it.
    const std::vector<std::uint64_t> hashes = TLineLookup::HashLines(*collator, identifiers);
    const auto translatedLines = translated.Lines();
    std::vector<TWalkOutcome> outcomes(identifiers.size());
    std::size_t failedAt = identifiers.size();
    std::exception_ptr failure;
    std::mutex failureLock;
    parallelChunks(identifiers.size(), [&](std::size_t from, std::size_t to) {
        for (std::size_t j = from; j < to; ++j) {
            if (j + 8 < to)
                lookup->Prefetch(hashes[j + 8]);
            try {
                const std::string_view line = identifiers[j];
                const TLineIndex k = lookup->IndexOf(line, hashes[j]);
                if (k < 0) {
                    outcomes[j] = woMissing;
                    continue;
                }
                // The source text is the line from its 7th byte on, the
                // translated text the next translated line from its 8th byte
                // on. A match on the last translated line has no translation
                // line: its text is empty.
                const std::string_view source = line.substr(6);
                std::string_view target;
                const auto next = static_cast<std::size_t>(k) + 1;
                if (next < translatedLines.size() && translatedLines[next].size() >= 8)
                    target = translatedLines[next].substr(7);
                outcomes[j] = ParametersMatch(source, target, mode, *collator) ? woFine : woParametersDiffer;
            } catch (...) {
                const std::lock_guard<std::mutex> guard(failureLock);
                if (j < failedAt) {
                    failedAt = j;
                    failure = std::current_exception();
                }
                return;
            }
        }
    });

    for (std::size_t j = 0; j < identifiers.size(); ++j) {
        if (j == failedAt)
            std::rethrow_exception(failure);
        if (outcomes[j] == woMissing) {
            ++result.IssueCount;
            report.Append(FormatUIText(L"No translation found for: %s", {identifiers[j]}));
        } else if (outcomes[j] == woParametersDiffer) {
            ++result.IssueCount;
            report.Append(FormatUIText(L"Parameters different for: %s", {identifiers[j]}));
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
