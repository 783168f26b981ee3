// The whole check run on two fuzzed catalogue files: the report must have
// its shape ("Loading original..." first; it ends after a load failure, or
// with "Finished." and a summary whose count is the number of problem lines)
// and must be the report of a plain run made of the step-by-step split and
// join, the first-match scan and ParametersMatch. The fast test of
// identifier lines is held to the plain one on every line. The engine's thresholds
// are small, so that the split, the index and the walk share their work out
// on these small files as on large ones; some inputs give the index's lines
// crowded hashes or one hash for all.

#include "EngineTuning.h"
#include "FuzzRun.h"
#include "IdentifierLines.h"
#include "TestSeams.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

namespace {

void checkShape(const std::vector<std::string>& lines, const TCheckResult& result)
{
    FUZZ_CHECK(lines.size() >= 2 && lines[0] == "Loading original...");
    for (const auto& line : lines)
        FUZZ_CHECK(!HasLineBreakOrNul(line));
    if (!result.Loaded) {
        // "Loading original...", its failure if any, "Loading translation...",
        // its failure if any; at least one of the two.
        std::size_t i = 1;
        const bool originalFailed = lines[i].starts_with("Unable to load: ");
        i += originalFailed ? 1 : 0;
        FUZZ_CHECK(i < lines.size() && lines[i] == "Loading translation...");
        ++i;
        const bool translatedFailed = i < lines.size() && lines[i].starts_with("Unable to load: ");
        i += translatedFailed ? 1 : 0;
        FUZZ_CHECK(i == lines.size() && (originalFailed || translatedFailed));
        return;
    }
    FUZZ_CHECK(lines.size() >= 7 && lines[1] == "Loading translation..." && lines[2] == "Checking translation..."
               && lines[3].empty());
    const std::size_t problems = lines.size() - 7;
    for (std::size_t i = 4; i < 4 + problems; ++i)
        FUZZ_CHECK(
            (lines[i].starts_with("No translation found for: ") || lines[i].starts_with("Parameters different for: "))
            && lines[i].find("msgid \"") != std::string::npos);
    FUZZ_CHECK(lines[lines.size() - 3].empty() && lines[lines.size() - 2] == "Finished.");
    FUZZ_CHECK(static_cast<std::size_t>(result.IssueCount) == problems);
    FUZZ_CHECK(lines.back()
               == (problems == 0 ? std::string("Check found no problems")
                                 : "Found " + std::to_string(problems) + " issue(s)"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::uint8_t flags = input.ConsumeIntegral<std::uint8_t>();
    const auto& collator = FuzzCollator(flags >> 4);
    const int mode = input.ConsumeIntegralInRange<int>(-1, 3);
    const std::string original = input.ConsumeRandomLengthString(size);
    const std::string translated = input.ConsumeRemainingBytesAsString();
    // The fast test of identifier lines answers as the plain one.
    for (const std::string* text : {&original, &translated})
        for (const auto& line : ref::SplitLines(*text))
            FUZZ_CHECK(IdentifierLines::IsBlocks(line) == IdentifierLines::IsPlain(line));

    // Now and then a catalogue that is not there, to walk the failure path.
    const bool originalMissing = (flags & 0x0F) == 1;
    const bool translatedMissing = (flags & 0x0F) == 2;
    TEngineTuning tuning;
    tuning.SplitPieceSize = 64;
    tuning.LinesPerThread = 8;
    tuning.WalkBlock = 4;
    tuning.JoinPartLines = 4;
    tuning.Threads = 3;
    // The original and the translation load side by side, or (as small
    // catalogues do by default) one after the other on this thread.
    tuning.OneThreadBelowBytes = size % 2 ? 0 : TEngineTuning().OneThreadBelowBytes;
    TTestSeams seams;
    if ((flags & 0x0F) >= 8)
        seams.IndexHashMask = (flags & 0x0F) >= 12 ? 0 : ~std::uint64_t(0) >> 8;

    TScratchFiles files;
    const std::string originalName = originalMissing ? ScratchPath("missing.po") : files.Write("default.po", original);
    const std::string translatedName = translatedMissing ? ScratchPath("gone %s %n.po")
                                                         : files.Write("de.po", translated);

    TLinesReport report;
    report.Lines.push_back("left from the last run");
    TCheckOptions options;
    options.Collator = collator;
    options.Tuning = tuning;
    options.Seams = &seams;
    const TCheckResult result = CheckCatalogues(originalName, translatedName, mode, report, options);

    checkShape(report.Lines, result);
    const auto expected = PlainReport(originalName, originalMissing ? std::nullopt : std::optional(original),
                                      translatedName, translatedMissing ? std::nullopt : std::optional(translated),
                                      mode, collator);
    FUZZ_CHECK(report.Lines == expected);
    return 0;
}
