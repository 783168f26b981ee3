#include "CheckRun.h"

#include "CatalogueText.h"
#include "EngineTuning.h"
#include "FileOpenError.h"
#include "HugePages.h"
#include "LineCollator.h"
#include "LineLookup.h"
#include "Parallel.h"
#include "Messages.h"
#include "ParameterCheck.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>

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
    woFine,
    woMissing,
    woParametersDiffer
};

// What the walk's lookup has not answered yet.
constexpr TLineIndex notLookedUp = -2;

// A line the walk looks up: one holding the identifier keyword, the bare
// header line excepted. Most such lines begin with the keyword; elsewhere
// it is found by its closing double quote.
bool isIdentifierLine(std::string_view line)
{
    constexpr std::string_view headerLine = "msgid \"\"";
    constexpr std::string_view keyword = "msgid \"";
    if (line.starts_with(keyword))
        return line != headerLine;
    const char* const end = line.data() + line.size();
    for (const char* p = line.data() + std::min(line.size(), keyword.size() - 1); p != end;) {
        const void* found = std::memchr(p, '"', static_cast<std::size_t>(end - p));
        if (!found)
            return false;
        const char* const quote = static_cast<const char*>(found);
        if (std::memcmp(quote - (keyword.size() - 1), keyword.data(), keyword.size() - 1) == 0)
            return true;
        p = quote + 1;
    }
    return false;
}

// Loads the catalogue and joins its continuation lines; the reason when any
// of it failed, nothing when it loaded. Whatever went wrong, the report is to
// name the catalogue and no more; the reason is for diagnostics.
std::optional<std::string> loadOne(TLineList& list, const std::string& name, TCheckPhases* phases) noexcept
{
    try {
        try {
            TPhaseTimer timer(phases ? &phases->Load : nullptr);
            list.LoadFromFile(name);
        } catch (const EFileOpenError& e) {
            return e.Reason();
        }
        try {
            TPhaseTimer timer(phases ? &phases->Join : nullptr);
            JoinContinuationLines(list);
        } catch (const EListError&) {
            return FormatUIText(L"the first line is a continuation line");
        }
        // A line too long to compare cannot be checked.
        for (const std::string_view line : list.Lines())
            if (line.size() > TLineCollator::MaxLineLength)
                return FormatUIText(L"a line is too long to compare");
        return std::nullopt;
    } catch (...) {
        try {
            return ErrorMessage(std::current_exception());
        } catch (...) {
            return OutOfMemoryMessage();
        }
    }
}

// A problem the walk found: the identifier line at J and its finding.
struct TProblem {
    std::size_t J;
    TFinding Finding;
};

// The original's identifier lines, where they stand and, when Hashed,
// their hashes, made once for the walks of all translations.
struct TIdentifierLines {
    std::vector<std::size_t> At;
    std::vector<std::string_view> Lines; // Lines[b] is the line at At[b]
    std::vector<std::uint64_t> Hash;
    bool Hashed = false;
};

// The identifier lines in order, found in blocks on the engine's threads.
TIdentifierLines identifierLines(const TLineList& untranslated)
{
    const auto lines = untranslated.Lines();
    const std::size_t block = std::max<std::size_t>(1, EngineTuning().WalkBlock) * 8;
    std::vector<std::vector<std::size_t>> found((lines.size() + block - 1) / block);
    RunBlocksOnThreads(lines.size(), block, [&](std::size_t from, std::size_t to) {
        auto& here = found[from / block];
        for (std::size_t j = from; j < to; ++j)
            if (isIdentifierLine(lines[j]))
                here.push_back(j);
    });
    std::size_t total = 0;
    for (const auto& here : found)
        total += here.size();
    TIdentifierLines identifiers;
    ReserveOnHugePages(identifiers.At, total);
    for (const auto& here : found)
        identifiers.At.insert(identifiers.At.end(), here.begin(), here.end());
    identifiers.Lines = HugePageVector<std::string_view>(total);
    for (std::size_t b = 0; b < total; ++b)
        identifiers.Lines[b] = lines[identifiers.At[b]];
    return identifiers;
}

void hashIdentifiers(const TLineList& untranslated, TIdentifierLines& known)
{
    known.Hash = TLineLookup::HashLines(untranslated.Collator(), known.Lines);
    known.Hashed = true;
}

// Looks every identifier line of the original up in the translation and
// compares parameters under the mode, adding a finding for each problem. An
// error met for a line is raised once the findings of the lines before it
// are added. known, when given, has the identifier lines found, and hashed
// too when it says so.
void walk(const TLineList& untranslated, const TLineList& translated, const std::string& untranslatedName, int mode,
          const TIdentifierLines* known, TCheckPhases* phases, TTranslationCheck& check)
{
    const auto& collator = translated.SharedCollator();
    const auto lines = untranslated.Lines();
    TIdentifierLines own;
    if (!known)
        own = identifierLines(untranslated);
    const TIdentifierLines& all = known ? *known : own;
    const std::vector<std::size_t>& identifierAt = all.At;
    const std::span<const std::string_view> asked = all.Lines;
    std::vector<std::uint64_t> ownHash;
    const std::vector<std::uint64_t>* identifierHash = all.Hashed ? &all.Hash : nullptr;
    std::unique_ptr<TLineLookup> lookup;
    {
        TPhaseTimer timer(phases ? &phases->Index : nullptr);
        // The index is told which lines it will be asked for, with their
        // hashes: the translation's lines that are byte for byte the same
        // take them over. Where hashing them here fails, the walk hashes
        // them itself and meets the error where it belongs.
        if (!identifierHash) {
            try {
                ownHash = TLineLookup::HashLines(translated.Collator(), asked);
                identifierHash = &ownHash;
            } catch (...) {
                ownHash = {};
            }
        }
        lookup = std::make_unique<TLineLookup>(translated, asked,
                                               identifierHash ? std::span<const std::uint64_t>(*identifierHash)
                                                              : std::span<const std::uint64_t>());
    }
    const bool hashed = identifierHash != nullptr;

    TPhaseTimer timer(phases ? &phases->Walk : nullptr);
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
    // identifier lines looked up together and its problems kept in the
    // block's place; the findings are then made in the catalogue's order.
    // An error met for a line is raised when the findings reach it, so they
    // hold exactly the problems that a walk one by one would have found
    // before it.
    const std::size_t block = std::max<std::size_t>(1, EngineTuning().WalkBlock);
    std::vector<std::vector<TProblem>> problems((lines.size() + block - 1) / block);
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
    RunBlocksOnThreads(lines.size(), block, [&](std::size_t from, std::size_t to) {
        try {
            // The block's identifier lines: where they stand, the lines and,
            // when hashed already, their hashes.
            const auto lo = std::lower_bound(identifierAt.begin(), identifierAt.end(), from);
            const auto hi = std::lower_bound(lo, identifierAt.end(), to);
            const auto offset = static_cast<std::size_t>(lo - identifierAt.begin());
            const auto count = static_cast<std::size_t>(hi - lo);
            const auto at = std::span(identifierAt).subspan(offset, count);
            const auto identifiers = asked.subspan(offset, count);
            std::span<const std::uint64_t> hashes;
            if (hashed)
                hashes = std::span(*identifierHash).subspan(offset, count);
            std::vector<TLineIndex> first(at.size(), notLookedUp);
            std::size_t answered = at.size();
            try {
                if (hashed)
                    lookup->FirstMatches(identifiers, hashes, first);
                else
                    lookup->FirstMatches(identifiers, first);
            } catch (...) {
                answered = static_cast<std::size_t>(std::find(first.begin(), first.end(), notLookedUp) - first.begin());
                fail(answered < at.size() ? at[answered] : to);
            }
            // The findings are made here, on the block's thread, so that
            // only moving them into place is left to do in order.
            auto& found = problems[from / block];
            for (std::size_t b = 0; b < answered; ++b) {
                try {
                    const TWalkOutcome outcome = outcomeOf(identifiers[b], first[b]);
                    if (outcome == woMissing)
                        found.push_back({at[b],
                                         {fkMissing,
                                          untranslatedName,
                                          untranslated.LineNumber(static_cast<TLineIndex>(at[b])),
                                          std::string(identifiers[b]),
                                          {},
                                          false}});
                    else if (outcome == woParametersDiffer)
                        found.push_back({at[b],
                                         {fkParametersDiffer,
                                          check.Catalogue.File,
                                          translated.LineNumber(first[b] + 1),
                                          std::string(identifiers[b]),
                                          {},
                                          false}});
                } catch (...) {
                    fail(at[b]);
                    return;
                }
            }
        } catch (...) {
            fail(from); // no line of the block was looked at
        }
    });

    for (auto& found : problems)
        for (TProblem& problem : found) {
            if (problem.J >= failedAt)
                break;
            ++check.IssueCount;
            check.Findings.push_back(std::move(problem.Finding));
        }
    // A mapped catalogue that another process cut short while it was checked
    // reads as zeros where it lost bytes, and one written meanwhile may show
    // its new bytes: its findings would be wrong.
    const TFileChange originalChange = untranslated.Change();
    const TFileChange change = originalChange != TFileChange::None ? originalChange : translated.Change();
    if (change != TFileChange::None) {
        check.Findings.clear();
        check.IssueCount = 0;
        throw EFileOpenError(originalChange != TFileChange::None ? untranslatedName : check.Catalogue.File,
                             FileChangeReason(change));
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Reports to a run's report and keeps what the check gave.
class TReportWriter : public TFindingWriter
{
public:
    explicit TReportWriter(TReport& report) : FReport(report) {}
    void Begin(const TCatalogueLoad& original, std::size_t) override { FOriginal = original; }
    void Translation(const TTranslationCheck& check) override
    {
        Result.Loaded = FOriginal.Loaded && check.Catalogue.Loaded;
        Result.IssueCount = check.IssueCount;
        Error = check.Error;
        AppendReportLines(FOriginal, check, FReport);
    }
    void End() override {}

    TCheckResult Result;
    std::exception_ptr Error;

private:
    TReport& FReport;
    TCatalogueLoad FOriginal;
};

// True when the catalogues are regular files smaller, all together, than
// the tuning's one-thread size. Only a guess of the work ahead: whatever
// the files turn out to hold, the run reads them as always.
bool smallRun(const std::string& untranslatedName, const std::vector<std::string>& translatedNames)
{
    const std::uintmax_t limit = EngineTuning().OneThreadBelowBytes;
    std::uintmax_t total = 0;
    auto add = [&](const std::string& name) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(name, error))
            return false;
        const std::uintmax_t size = std::filesystem::file_size(name, error);
        if (error || size >= limit - total)
            return false;
        total += size;
        return true;
    };
    return limit > 0 && add(untranslatedName) && std::all_of(translatedNames.begin(), translatedNames.end(), add);
}

} // namespace

TCheckResult CheckCatalogues(const std::string& untranslatedName, const std::string& translatedName, int mode,
                             TReport& report, const TCheckOptions& options)
{
    report.Clear();
    TReportWriter writer(report);
    CheckTranslations(untranslatedName, {translatedName}, mode, writer, options);
    if (writer.Error)
        std::rethrow_exception(writer.Error);
    return writer.Result;
}

// The engine's threads take the translations one after another: each
// loads its translation, waits for the original, checks, and leaves the
// check in the translation's slot. The first part loads the original before
// it takes translations too; parts are taken in order, so whoever waits for
// the original waits for a part that is running. The writer then gets the
// checks in order on this thread.
void CheckTranslations(const std::string& untranslatedName, const std::vector<std::string>& translatedNames, int mode,
                       TFindingWriter& writer, const TCheckOptions& options)
{
    const auto collator = options.Collator ? options.Collator : TLineCollator::UserDefault();
    const std::size_t n = translatedNames.size();

    TLineList untranslated(collator);
    TCatalogueLoad original{untranslatedName, false, {}};

    std::mutex lock;
    std::condition_variable changed;
    bool originalDone = false;
    std::vector<std::optional<TTranslationCheck>> done(n);
    std::vector<std::exception_ptr> failed(n);
    std::atomic<std::size_t> next{0};
    // The original's identifier lines are found once for all walks, while
    // the translations load. With several translations, or threads to spare
    // while one loads, they are hashed then too. Where either fails, each
    // walk does it itself and meets the error where it belongs.
    std::optional<TIdentifierLines> known;
    const auto parts = smallRun(untranslatedName, translatedNames)
        ? 1u
        : static_cast<unsigned>(std::min<std::size_t>(n + 1, std::max(2u, EngineThreads())));
    const bool hashEarly = n > 1 || EngineThreads() > parts;

    auto addPhases = [&](const TCheckPhases& local) {
        if (!options.Phases)
            return;
        const std::lock_guard<std::mutex> guard(lock);
        options.Phases->Load += local.Load;
        options.Phases->Join += local.Join;
        options.Phases->Index += local.Index;
        options.Phases->Walk += local.Walk;
    };

    // Checks the next translation not yet taken; false when none is left.
    // An error outside loading and the walk (no memory for the check's own
    // record) ends the whole run when the writer reaches it.
    auto checkNext = [&]() noexcept -> bool {
        const std::size_t i = next.fetch_add(1);
        if (i >= n)
            return false;
        try {
            TTranslationCheck check;
            TCheckPhases local;
            TCheckPhases* const phases = options.Phases ? &local : nullptr;
            check.Catalogue.File = translatedNames[i];
            TLineList translated(collator);
            const auto reason = loadOne(translated, translatedNames[i], phases);
            check.Catalogue.Loaded = !reason;
            check.Catalogue.Reason = reason.value_or(std::string());
            {
                std::unique_lock<std::mutex> guard(lock);
                changed.wait(guard, [&] { return originalDone; });
            }
            if (original.Loaded && check.Catalogue.Loaded) {
                check.Checked = true;
                try {
                    walk(untranslated, translated, untranslatedName, mode, known ? &*known : nullptr, phases, check);
                } catch (...) {
                    check.Error = std::current_exception();
                }
            }
            addPhases(local);
            done[i] = std::move(check);
        } catch (...) {
            failed[i] = std::current_exception();
        }
        return true;
    };

    auto loadOriginal = [&]() noexcept {
        try {
            TCheckPhases local;
            const auto reason = loadOne(untranslated, untranslatedName, options.Phases ? &local : nullptr);
            original.Loaded = !reason;
            original.Reason = reason.value_or(std::string());
            addPhases(local);
            if (original.Loaded) {
                try {
                    known = identifierLines(untranslated);
                } catch (...) {
                    known.reset();
                }
            }
            if (known && hashEarly) {
                try {
                    hashIdentifiers(untranslated, *known);
                } catch (...) {
                    known->Hash = {};
                    known->Hashed = false;
                }
            }
        } catch (...) {
            original.Loaded = false; // the reason could not be had
        }
        {
            const std::lock_guard<std::mutex> guard(lock);
            originalDone = true;
        }
        changed.notify_all();
    };

    // Every part after the first may wait for the original, which the
    // first loads.
    RunWaitingPartsOnThreads(parts, [&](unsigned t) {
        if (t == 0)
            loadOriginal();
        while (checkNext()) {
        }
    });

    writer.Begin(original, n);
    for (std::size_t i = 0; i < n; ++i) {
        if (failed[i])
            std::rethrow_exception(failed[i]);
        writer.Translation(*done[i]);
        done[i].reset();
    }
    writer.End();
}
