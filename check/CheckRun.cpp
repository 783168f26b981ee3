#include "CheckRun.h"

#include "CatalogueText.h"
#include "DeclaredCharset.h"
#include "FileOpenError.h"
#include "HoldUntilExit.h"
#include "HugePages.h"
#include "IdentifierLines.h"
#include "LineCollator.h"
#include "LineLookup.h"
#include "FirstFailure.h"
#include "Messages.h"
#include "Parallel.h"
#include "ParameterCheck.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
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

// Loads the catalogue and joins its continuation lines; the reason when any
// of it failed, nothing when it loaded. Whatever went wrong, the report is to
// name the catalogue and no more; the reason is for diagnostics.
std::optional<std::string> loadOne(TLineList& list, const std::string& name, const TCheckOptions& options,
                                   TCheckPhases* phases) noexcept
{
    try {
        try {
            TPhaseTimer timer(phases ? &phases->Load : nullptr);
            list.LoadFromFile(name, options.Tuning, options.Seams);
        } catch (const EFileOpenError& e) {
            return e.Reason();
        }
        try {
            TPhaseTimer timer(phases ? &phases->Join : nullptr);
            JoinContinuationLines(list, options.Tuning, options.Seams);
        } catch (const EListError&) {
            return FormatUIText(L"the first line is a continuation line");
        }
        // A line too long to compare cannot be checked. Each line is made of
        // pieces of the file that no other line has, so none is longer than
        // the file: only a file longer than that needs the search.
        if (list.FileBytes().size() > TLineCollator::MaxLineLength)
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

// How many findings of each kind.
using TKindCounts = std::array<std::size_t, findingKindCount>;

// The original's identifier lines, where they stand and, when Hashed,
// their hashes and leading primaries, made once for the walks of all
// translations.
struct TIdentifierLines {
    THugeArray<std::size_t> At;
    THugeArray<std::string_view> Lines; // Lines[b] is the line at At[b]
    THugeArray<std::uint64_t> Hash;
    TAskedPrefixes Prefixes;
    bool Hashed = false;
};

// The identifier lines in order, found and placed in blocks on the engine's
// threads.
TIdentifierLines gatherIdentifiers(const TLineList& untranslated, const TCheckOptions& options)
{
    const auto lines = untranslated.Lines();
    const std::size_t block = std::max<std::size_t>(1, options.Tuning.WalkBlock) * 8;
    const TEngineThreads threads = EngineThreads(options.Tuning, options.Seams);
    TIdentifierLines identifiers;
    identifiers.At = SelectOnThreads<std::size_t>(threads, lines.size(), block,
                                                  [&](std::size_t j) { return IdentifierLines::Is(lines[j]); });
    const std::size_t total = identifiers.At.size();
    identifiers.Lines = UnwrittenArray<std::string_view>(total);
    RunBlocksOnThreads(threads, total, block, [&](std::size_t from, std::size_t to) {
        for (std::size_t b = from; b < to; ++b)
            identifiers.Lines[b] = lines[identifiers.At[b]];
    });
    return identifiers;
}

// The identifier lines gathered and, when hash is true, hashed; what failed
// is left to each walk, which does it itself and meets the error where it
// belongs: nothing when gathering failed, lines not hashed when hashing did.
std::optional<TIdentifierLines> gatherIdentifiersEarly(const TLineList& untranslated, bool hash,
                                                       const TCheckOptions& options) noexcept
{
    std::optional<TIdentifierLines> identifiers;
    try {
        identifiers = gatherIdentifiers(untranslated, options);
        if (hash) {
            identifiers->Hash = HashLines(untranslated.Collator(), identifiers->Lines, 0, options.Tuning, options.Seams,
                                          &identifiers->Prefixes);
            identifiers->Hashed = true;
        }
    } catch (...) {
        if (identifiers) {
            identifiers->Hash = {};
            identifiers->Prefixes = {};
            identifiers->Hashed = false;
        }
    }
    return identifiers;
}

// The walk of one translation: every identifier line of the original looked
// up in the translation, its parameters compared under the mode.
//
// The lines are walked in blocks on all cores first, each block's
// identifier lines looked up together and its problems kept in the block's
// place; the findings are then made in the catalogue's order. An error met
// for a line is raised when the findings reach it, so they hold exactly the
// problems that a walk one by one would have found before it.
class TWalk
{
public:
    TWalk(const TLineList& untranslated, const TLineList& translated, const std::string& untranslatedName,
          const std::string& translatedName, int mode, const TIdentifierLines& identifiers,
          std::span<const std::uint64_t> hashes, const TLineLookup* lookup)
        : FUntranslated(untranslated), FTranslated(translated), FUntranslatedName(untranslatedName),
          FTranslatedName(translatedName), FMode(mode), FAt(identifiers.At), FLines(identifiers.Lines), FHashes(hashes),
          FLookup(lookup)
    {
    }

    // The problems of the lines in [from, to), in order. An error is kept
    // in failure at the line it was met for, the block's problems stopping
    // there.
    void WalkBlock(std::size_t from, std::size_t to, std::vector<TProblem>& found,
                   TFirstFailure& failure) const noexcept;

private:
    // The block's identifier lines: where they stand, the lines and, when
    // hashed already, their hashes.
    struct TBlock {
        std::span<const std::size_t> At;
        std::span<const std::string_view> Lines;
        std::span<const std::uint64_t> Hashes;
    };
    TBlock identifiersIn(std::size_t from, std::size_t to) const;

    // How many lines of the block the lookup answered in first, all of them
    // unless it failed; the failure is kept in failure.
    std::size_t lookUp(const TBlock& lines, std::size_t to, std::span<TLineIndex> first,
                       TFirstFailure& failure) const noexcept;

    // The problem of the identifier line line, the b-th of the block, whose
    // first match in the translation is k; none when it is fine. The source
    // text is the line from its 7th byte on, the translated text the next
    // translated line from its 8th byte on. A match on the last translated
    // line has no translation line: its text is empty.
    std::optional<TFinding> problemOf(std::size_t j, std::string_view line, TLineIndex k) const;

    const TLineList& FUntranslated;
    const TLineList& FTranslated;
    const std::string& FUntranslatedName;
    const std::string& FTranslatedName;
    int FMode;
    std::span<const std::size_t> FAt;
    std::span<const std::string_view> FLines;
    std::span<const std::uint64_t> FHashes; // empty when not hashed
    const TLineLookup* FLookup;             // null when the original has no identifier lines to look up
};

TWalk::TBlock TWalk::identifiersIn(std::size_t from, std::size_t to) const
{
    const auto lo = std::lower_bound(FAt.begin(), FAt.end(), from);
    const auto hi = std::lower_bound(lo, FAt.end(), to);
    const auto offset = static_cast<std::size_t>(lo - FAt.begin());
    const auto count = static_cast<std::size_t>(hi - lo);
    return {FAt.subspan(offset, count), FLines.subspan(offset, count),
            FHashes.empty() ? FHashes : FHashes.subspan(offset, count)};
}

std::size_t TWalk::lookUp(const TBlock& lines, std::size_t to, std::span<TLineIndex> first,
                          TFirstFailure& failure) const noexcept
{
    if (lines.Lines.empty())
        return 0;
    try {
        FLookup->FirstMatches(lines.Lines, lines.Hashes, first);
        return first.size();
    } catch (...) {
        const auto answered = static_cast<std::size_t>(std::find(first.begin(), first.end(), notLookedUp)
                                                       - first.begin());
        failure.Keep(answered < lines.At.size() ? lines.At[answered] : to);
        return answered;
    }
}

std::optional<TFinding> TWalk::problemOf(std::size_t j, std::string_view line, TLineIndex k) const
{
    if (k < 0)
        return TFinding{
            fkMissing, FUntranslatedName, FUntranslated.LineNumber(static_cast<TLineIndex>(j)), std::string(line), {},
            false};
    const auto translatedLines = FTranslated.Lines();
    const std::string_view source = line.substr(6);
    std::string_view target;
    const auto next = static_cast<std::size_t>(k) + 1;
    if (next < translatedLines.size() && translatedLines[next].size() >= 8)
        target = translatedLines[next].substr(7);
    if (ParametersMatch(source, target, FMode, FTranslated.Collator()))
        return std::nullopt;
    return TFinding{fkParametersDiffer, FTranslatedName, FTranslated.LineNumber(k + 1), std::string(line), {}, false};
}

// The findings are made here, on the block's thread, so that only moving
// them into place is left to do in order.
void TWalk::WalkBlock(std::size_t from, std::size_t to, std::vector<TProblem>& found,
                      TFirstFailure& failure) const noexcept
{
    std::size_t at = from; // where an error met now belongs
    try {
        const TBlock lines = identifiersIn(from, to);
        std::vector<TLineIndex> first(lines.At.size(), notLookedUp);
        const std::size_t answered = lookUp(lines, to, first, failure);
        for (std::size_t b = 0; b < answered; ++b) {
            at = lines.At[b];
            if (auto problem = problemOf(at, lines.Lines[b], first[b]))
                found.push_back({at, std::move(*problem)});
        }
    } catch (...) {
        failure.Keep(at);
    }
}

// The lookup of the translation, told which lines it will be asked for,
// with their hashes and leading primaries: the translation's lines that are
// byte for byte the same take their hashes over. Where the identifiers are
// not hashed yet, they are hashed here into ownHashes; where that fails, the
// lookup reads their leading primaries itself, and the walk hashes them and
// meets the error where it belongs.
std::unique_ptr<TLineLookup> indexTranslation(const TLineList& translated, const TIdentifierLines& identifiers,
                                              const TCheckOptions& checkOptions, THugeArray<std::uint64_t>& ownHashes)
{
    TAskedPrefixes ownPrefixes;
    const TAskedPrefixes* prefixes = identifiers.Hashed ? &identifiers.Prefixes : nullptr;
    if (!identifiers.Hashed) {
        try {
            ownHashes = HashLines(translated.Collator(), identifiers.Lines, 0, checkOptions.Tuning, checkOptions.Seams,
                                  &ownPrefixes);
            prefixes = &ownPrefixes;
        } catch (...) {
            ownHashes = {};
        }
    }
    // An original without identifier lines asks for nothing: no index.
    if (identifiers.Lines.empty())
        return nullptr;
    TLineLookupOptions options;
    options.Asked = identifiers.Lines;
    options.AskedHashes = identifiers.Hashed ? std::span<const std::uint64_t>(identifiers.Hash) : ownHashes;
    options.AskedPrefixes = prefixes;
    options.Tuning = checkOptions.Tuning;
    options.Seams = checkOptions.Seams;
    return std::make_unique<TLineLookup>(translated, options);
}

// The findings of a walk, kept where its blocks found them: those before
// the first failure, in the catalogue's order. Nothing is moved into one
// list, which for a translation with many findings would be a long stretch
// on one thread at the end of the run.
class TWalkFindings final : public TFindingSource
{
public:
    // blocks[b] holds the problems of block b, counts[b] how many of each
    // kind; those at and after failedAt are left out.
    TWalkFindings(std::vector<std::vector<TProblem>> blocks, std::span<const TKindCounts> counts, std::size_t failedAt)
        : FBlocks(std::move(blocks)), FFailedAt(failedAt)
    {
        for (std::size_t b = 0; b < FBlocks.size(); ++b) {
            const auto& found = FBlocks[b];
            if (found.empty() || found.back().J < failedAt) {
                for (unsigned k = 0; k < findingKindCount; ++k)
                    FCounts[k] += counts[b][k];
                continue;
            }
            for (const TProblem& problem : found)
                if (problem.J < failedAt)
                    ++FCounts[problem.Finding.Kind];
            break;
        }
    }

    const std::array<std::size_t, findingKindCount>& KindCounts() const noexcept override { return FCounts; }

    void Visit(TKindSet kinds, const std::function<void(const TFinding&)>& visit) const override
    {
        for (const auto& found : FBlocks)
            for (const TProblem& problem : found) {
                if (problem.J >= FFailedAt)
                    return;
                if (kinds & KindBit(problem.Finding.Kind))
                    visit(problem.Finding);
            }
    }

    std::size_t Count() const noexcept
    {
        std::size_t count = 0;
        for (const std::size_t n : FCounts)
            count += n;
        return count;
    }

private:
    std::vector<std::vector<TProblem>> FBlocks;
    std::size_t FFailedAt;
    std::array<std::size_t, findingKindCount> FCounts{};
};

// Gives the check the problems found before the first failure.
void keepFindings(std::vector<std::vector<TProblem>> problems, std::span<const TKindCounts> counts,
                  std::size_t failedAt, TTranslationCheck& check)
{
    auto found = std::make_shared<const TWalkFindings>(std::move(problems), counts, failedAt);
    check.IssueCount += static_cast<std::int32_t>(found->Count());
    if (found->Count() != 0)
        check.Source = std::move(found);
}

// A mapped catalogue that another process cut short while it was checked
// reads as zeros where it lost bytes, and one written meanwhile may show its
// new bytes: its findings would be wrong, and the check is refused.
void refuseChangedCatalogues(const TLineList& untranslated, const TLineList& translated,
                             const std::string& untranslatedName, TTranslationCheck& check)
{
    const TFileChange originalChange = untranslated.Change();
    const TFileChange change = originalChange != TFileChange::None ? originalChange : translated.Change();
    if (change == TFileChange::None)
        return;
    check.Findings.clear();
    check.Source.reset();
    check.IssueCount = 0;
    throw EFileChangedError(originalChange != TFileChange::None ? untranslatedName : check.Catalogue.File,
                            FileChangeReason(change));
}

// Looks every identifier line of the original up in the translation and
// compares parameters under the mode, adding a finding for each problem. An
// error met for a line is raised once the findings of the lines before it
// are added. known, when given, has the identifier lines found, and hashed
// too when it says so. With leaveToExit the translation's index is left to
// the process's exit.
void walk(const TLineList& untranslated, const TLineList& translated, const std::string& untranslatedName, int mode,
          const TIdentifierLines* known, const TCheckOptions& options, bool leaveToExit, TCheckPhases* phases,
          TTranslationCheck& check)
{
    TIdentifierLines own;
    if (!known)
        own = gatherIdentifiers(untranslated, options);
    const TIdentifierLines& identifiers = known ? *known : own;

    THugeArray<std::uint64_t> ownHashes;
    std::unique_ptr<TLineLookup> lookup;
    {
        TPhaseTimer timer(phases ? &phases->Index : nullptr);
        lookup = indexTranslation(translated, identifiers, options, ownHashes);
    }
    const std::span<const std::uint64_t> hashes = identifiers.Hashed ? identifiers.Hash : ownHashes;

    TPhaseTimer timer(phases ? &phases->Walk : nullptr);
    const TWalk walk(untranslated, translated, untranslatedName, check.Catalogue.File, mode, identifiers, hashes,
                     lookup.get());
    const std::size_t n = untranslated.Lines().size();
    const std::size_t block = std::max<std::size_t>(1, options.Tuning.WalkBlock);
    const std::size_t blocks = (n + block - 1) / block;
    std::vector<std::vector<TProblem>> problems(blocks);
    std::vector<TKindCounts> counts(blocks);
    TFirstFailure failure(n);
    const TEngineThreads threads = EngineThreads(options.Tuning, options.Seams);
    RunBlocksOnThreads(threads, n, block, [&](std::size_t from, std::size_t to) {
        const std::size_t b = from / block;
        walk.WalkBlock(from, to, problems[b], failure);
        for (const TProblem& problem : problems[b])
            ++counts[b][problem.Finding.Kind];
    });
    keepFindings(std::move(problems), counts, failure.At(), check);
    if (leaveToExit) {
        HoldUntilExit(std::move(lookup));
        HoldUntilExit(std::move(ownHashes));
    }
    refuseChangedCatalogues(untranslated, translated, untranslatedName, check);
    failure.Rethrow();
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

namespace {

// The checks of several translations against one original on the engine's
// threads: each takes the translations one after another, loads its
// translation, waits for the original, checks, and leaves the check in the
// translation's slot. The first part loads the original before it takes
// translations too; parts are taken in order, so whoever waits for the
// original waits for a part that is running.
class TTranslationsRun
{
public:
    TTranslationsRun(const std::string& untranslatedName, const std::vector<std::string>& translatedNames, int mode,
                     const TCheckOptions& options)
        : FUntranslatedName(untranslatedName), FTranslatedNames(translatedNames), FMode(mode), FOptions(options),
          FCollator(options.Collator ? options.Collator : TLineCollator::UserDefault()),
          FUntranslated(FCollator), FOriginal{untranslatedName, false, {}}, FDone(translatedNames.size()),
          FFailed(translatedNames.size())
    {
    }

    // Loads and checks everything on the engine's threads.
    void Run();

    // Gives the writer the original's outcome, then each translation's
    // check in order, then the end; an error outside loading and the walk
    // (no memory for a check's own record) is raised when the writer
    // reaches it.
    void Write(TFindingWriter& writer);

    // With the options' LeaveToExit, leaves the original and its identifier
    // lines to the process's exit.
    void LeaveToExit();

private:
    void loadOriginal() noexcept;
    void waitForOriginal();
    // Checks the next translation not yet taken; false when none is left.
    bool checkNext() noexcept;
    TTranslationCheck checkTranslation(std::size_t i);
    // Whether translation i is among the last ones the parts take, whose
    // memory is left to the exit when the options say so: so many at most
    // are held at once anyway.
    bool leftToExit(std::size_t i) const noexcept
    {
        return FOptions.LeaveToExit && i + FParts >= FTranslatedNames.size();
    }
    void addPhases(const TCheckPhases& local);
    TCheckPhases* phases(TCheckPhases& local) const noexcept { return FOptions.Phases ? &local : nullptr; }

    const std::string& FUntranslatedName;
    const std::vector<std::string>& FTranslatedNames;
    int FMode;
    const TCheckOptions& FOptions;
    std::shared_ptr<const TLineCollator> FCollator;

    TLineList FUntranslated;
    TCatalogueLoad FOriginal;
    // The original's identifier lines, found once for all walks while the
    // translations load; hashed then too where FHashEarly says so.
    std::optional<TIdentifierLines> FIdentifiers;
    bool FHashEarly = false;

    std::mutex FLock;
    std::atomic<bool> FOriginalDone{false};
    unsigned FParts = 1; // the parts that take translations
    std::atomic<std::size_t> FNext{0};
    std::vector<std::optional<TTranslationCheck>> FDone;
    std::vector<std::exception_ptr> FFailed;
};

void TTranslationsRun::Run()
{
    const std::size_t n = FTranslatedNames.size();
    const TEngineThreads threads = EngineThreads(FOptions.Tuning, FOptions.Seams);
    std::vector<const std::string*> names{&FUntranslatedName};
    for (const std::string& name : FTranslatedNames)
        names.push_back(&name);
    const auto parts = BelowOneThreadSize(names, FOptions.Tuning)
        ? 1u
        : static_cast<unsigned>(std::min<std::size_t>(n + 1, std::max(2u, threads.Most)));
    FParts = parts;
    if (parts > 1)
        FCollator->PrepareElementsAhead();
    // With several translations, or threads to spare while one loads, the
    // identifier lines are hashed while the translations load.
    FHashEarly = n > 1 || threads.Most > parts;
    // Every part after the first may wait for the original, which the
    // first loads.
    RunWaitingPartsOnThreads(threads, parts, [&](unsigned t) {
        if (t == 0)
            loadOriginal();
        while (checkNext()) {
        }
    });
}

void TTranslationsRun::Write(TFindingWriter& writer)
{
    writer.Begin(FOriginal, FTranslatedNames.size());
    for (std::size_t i = 0; i < FTranslatedNames.size(); ++i) {
        if (FFailed[i])
            std::rethrow_exception(FFailed[i]);
        writer.Translation(*FDone[i]);
        if (FOptions.LeaveToExit)
            HoldUntilExit(std::move(*FDone[i]));
        FDone[i].reset();
    }
    writer.End();
}

void TTranslationsRun::LeaveToExit()
{
    if (!FOptions.LeaveToExit)
        return;
    HoldUntilExit(std::move(FUntranslated));
    if (FIdentifiers)
        HoldUntilExit(std::move(*FIdentifiers));
}

void TTranslationsRun::addPhases(const TCheckPhases& local)
{
    if (!FOptions.Phases)
        return;
    const std::lock_guard<std::mutex> guard(FLock);
    FOptions.Phases->Load += local.Load;
    FOptions.Phases->Join += local.Join;
    FOptions.Phases->Index += local.Index;
    FOptions.Phases->Walk += local.Walk;
}

void TTranslationsRun::loadOriginal() noexcept
{
    try {
        TCheckPhases local;
        const auto reason = loadOne(FUntranslated, FUntranslatedName, FOptions, phases(local));
        FOriginal.Loaded = !reason;
        FOriginal.Reason = reason.value_or(std::string());
        FOriginal.Charset = DeclaredCharset(FUntranslated.FileBytes());
        addPhases(local);
        if (FOriginal.Loaded)
            FIdentifiers = gatherIdentifiersEarly(FUntranslated, FHashEarly, FOptions);
    } catch (...) {
        FOriginal.Loaded = false; // the reason could not be had
    }
    FOriginalDone = true;
    TThreadPool::Engine().Wake();
}

// A translation loaded before the original lends its thread to the
// original's work meanwhile (its identifier lines gathered in blocks).
void TTranslationsRun::waitForOriginal()
{
    TThreadPool::Engine().HelpUntil([&] { return FOriginalDone.load(); });
}

TTranslationCheck TTranslationsRun::checkTranslation(std::size_t i)
{
    TTranslationCheck check;
    TCheckPhases local;
    check.Catalogue.File = FTranslatedNames[i];
    TLineList translated(FCollator);
    const auto reason = loadOne(translated, FTranslatedNames[i], FOptions, phases(local));
    check.Catalogue.Loaded = !reason;
    check.Catalogue.Reason = reason.value_or(std::string());
    waitForOriginal();
    if (FOriginal.Loaded && check.Catalogue.Loaded) {
        check.Checked = true;
        try {
            walk(FUntranslated, translated, FUntranslatedName, FMode, FIdentifiers ? &*FIdentifiers : nullptr, FOptions,
                 leftToExit(i), phases(local), check);
        } catch (...) {
            check.Error = std::current_exception();
        }
    }
    addPhases(local);
    if (leftToExit(i))
        HoldUntilExit(std::move(translated));
    return check;
}

bool TTranslationsRun::checkNext() noexcept
{
    const std::size_t i = FNext.fetch_add(1);
    if (i >= FTranslatedNames.size())
        return false;
    try {
        FDone[i] = checkTranslation(i);
    } catch (...) {
        FFailed[i] = std::current_exception();
    }
    return true;
}

} // namespace

void CheckTranslations(const std::string& untranslatedName, const std::vector<std::string>& translatedNames, int mode,
                       TFindingWriter& writer, const TCheckOptions& options)
{
    TTranslationsRun run(untranslatedName, translatedNames, mode, options);
    run.Run();
    run.Write(writer);
    run.LeaveToExit();
}
