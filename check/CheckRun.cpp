#include "CheckRun.h"

#include "LineCollator.h"
#include "LineLookup.h"
#include "Parallel.h"
#include "Messages.h"
#include "ParameterCheck.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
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

enum TWalkOutcome : unsigned char { woSkipped, woFine, woMissing, woParametersDiffer };

// Runs work(from, to) over [0, n) in blocks of a few thousand items, taken
// by one thread per hardware thread as each becomes free (a thread that
// cannot be started leaves its share to the others), and waits for all of
// them. work must not throw.
template <typename TWork>
void parallelBlocks(std::size_t n, TWork work)
{
    constexpr std::size_t block = 2048;
    const auto threads = static_cast<unsigned>(
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), (n + block - 1) / block));
    std::atomic<std::size_t> next{0};
    auto take = [&] {
        for (;;) {
            const std::size_t from = next.fetch_add(block, std::memory_order_relaxed);
            if (from >= n)
                return;
            work(from, std::min(n, from + block));
        }
    };
    RunOnThreads(threads, [&](unsigned) { take(); });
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
    const auto lines = untranslated.Lines();
    const auto translatedLines = translated.Lines();

    // The identifier lines are found, looked up and their parameters
    // compared on all cores first; the report is then written in the
    // catalogue's order. An error met for a line is raised when the walk
    // reaches it, so the report holds exactly the lines that a walk one by
    // one would have written before it.
    std::vector<TWalkOutcome> outcomes(lines.size(), woSkipped);
    std::size_t failedAt = lines.size();
    std::exception_ptr failure;
    std::mutex failureLock;
    parallelBlocks(lines.size(), [&](std::size_t from, std::size_t to) {
        // Keeps the first line of the catalogue at which anything failed.
        auto fail = [&](std::size_t j) {
            const std::lock_guard<std::mutex> guard(failureLock);
            if (j < failedAt) {
                failedAt = j;
                failure = std::current_exception();
            }
        };
        std::optional<TLineCollator::THasher> hasher;
        try {
            hasher.emplace(*collator);
        } catch (...) {
            fail(from);
            return;
        }
        // Identifier lines go in batches: hashing a batch and asking for its
        // slots first lets the slots arrive while the batch is hashed.
        constexpr std::size_t batchSize = 16;
        std::size_t batch[batchSize];
        std::uint64_t hashes[batchSize];
        std::size_t j = from;
        while (j < to) {
            std::size_t count = 0;
            bool hashFailed = false;
            for (; j < to && count < batchSize; ++j) {
                const std::string_view line = lines[j];
                if (line == headerLine || line.find(keyword) == std::string_view::npos)
                    continue;
                try {
                    hashes[count] = hasher->Hash(line);
                } catch (...) {
                    fail(j); // after the lines of the batch before it
                    hashFailed = true;
                    break;
                }
                lookup->Prefetch(hashes[count]);
                batch[count++] = j;
            }
            for (std::size_t b = 0; b < count; ++b) {
                const std::size_t at = batch[b];
                try {
                    const std::string_view line = lines[at];
                    const TLineIndex k = lookup->IndexOf(line, hashes[b]);
                    if (k < 0) {
                        outcomes[at] = woMissing;
                        continue;
                    }
                    // The source text is the line from its 7th byte on, the
                    // translated text the next translated line from its 8th
                    // byte on. A match on the last translated line has no
                    // translation line: its text is empty.
                    const std::string_view source = line.substr(6);
                    std::string_view target;
                    const auto next = static_cast<std::size_t>(k) + 1;
                    if (next < translatedLines.size() && translatedLines[next].size() >= 8)
                        target = translatedLines[next].substr(7);
                    outcomes[at] = ParametersMatch(source, target, mode, *collator) ? woFine : woParametersDiffer;
                } catch (...) {
                    fail(at);
                    return;
                }
            }
            if (hashFailed)
                return;
        }
    });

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

    report.Append({});
    report.Append(FormatUIText(L"Finished."));
    if (result.IssueCount == 0)
        report.Append(FormatUIText(L"Check found no problems"));
    else
        report.Append(FormatUIText(L"Found %d issue(s)", {std::int64_t(result.IssueCount)}));
    return result;
}
