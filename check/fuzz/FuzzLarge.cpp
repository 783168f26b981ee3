// The paths that otherwise only long catalogues take, where the work is
// shared out among threads: the split of a text in pieces, the hashes and
// the index of a list in parts and regions, and the walk in blocks. The
// engine's thresholds are made small, so that inputs grown to a few
// kilobytes take them. The first byte picks which of the three (and the
// collation, the mode and how the index's hashes are masked: as they are,
// all in one region or all of one hash); the rest is grown into a text, a
// list or an original catalogue, each checked against the plain walks.

#include "FuzzRun.h"
#include "EngineTuning.h"
#include "LineLookup.h"
#include "TestSeams.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace {

// Thresholds this small put kilobytes on the paths of megabytes.
constexpr std::size_t splitPiece = 256;
constexpr std::size_t linesPerThread = 16;
constexpr std::size_t walkBlock = 8;

// The tuning of these thresholds and the seams an input chose, handed to
// every step checked.
struct TFuzzRun {
    TEngineTuning Tuning;
    TTestSeams Seams;
};

// The input and a line feed, over and over, to a text the split cuts in
// pieces. A line feed always ends a line, so the text's lines are the
// unit's lines over and over (up to its first zero byte, if it has one).
void checkLargeSplit(const TFuzzRun& run, std::string_view input)
{
    const std::string unit = std::string(input) + "\n";
    std::string text;
    while (text.size() <= 8 * splitPiece)
        text.append(unit);
    std::vector<std::string_view> lines;
    SplitCatalogueText(text, lines, run.Tuning, &run.Seams);

    const auto unitLines = ref::SplitLineViews(unit);
    if (unit.find('\0') != std::string::npos) {
        FUZZ_CHECK(lines == unitLines);
        return;
    }
    FUZZ_CHECK(lines.size() == unitLines.size() * (text.size() / unit.size()));
    for (std::size_t i = 0; i < lines.size(); ++i)
        FUZZ_CHECK(lines[i] == unitLines[i % unitLines.size()]);
}

// The input's lines and then the starts of those lines in several
// spellings, to some hundreds of lines: the hashes must not depend on the
// number of threads, and every line finds the first line with its sort key,
// also when it is looked up together with others, hashed there or before.
void checkLargeLookup(const TFuzzRun& run, const std::shared_ptr<const TLineCollator>& collator,
                      const std::vector<std::string>& lines)
{
    TLineList list(collator);
    for (const auto& line : lines)
        list.Append(line);
    for (std::size_t i = 0; list.Count() <= static_cast<TLineIndex>(20 * linesPerThread); ++i) {
        const std::string start = lines[i % lines.size()].substr(0, 24);
        const std::size_t round = i / lines.size();
        list.Append(round % 2 ? AsciiUpper(start) : AsciiLower(start) + std::to_string(round % 5));
    }
    const auto all = list.Lines();
    FUZZ_CHECK(HashLines(*collator, all, 1, run.Tuning, &run.Seams)
               == HashLines(*collator, all, 2, run.Tuning, &run.Seams));

    const TLineLookup lookup(list, {.Tuning = run.Tuning, .Seams = &run.Seams});
    std::unordered_map<std::string, TLineIndex> firstByKey;
    std::string key;
    std::vector<TLineIndex> expected;
    for (std::size_t i = 0; i < all.size(); ++i) {
        collator->SortKey(all[i], key);
        expected.push_back(firstByKey.try_emplace(key, static_cast<TLineIndex>(i)).first->second);
    }
    std::vector<TLineIndex> first(all.size(), -2);
    lookup.FirstMatches(all, {}, first);
    FUZZ_CHECK(first == expected);
    std::vector<TLineIndex> firstByHash(all.size(), -2);
    lookup.FirstMatches(all, HashLines(*collator, all, 0, run.Tuning, &run.Seams), firstByHash);
    FUZZ_CHECK(firstByHash == expected);
    for (std::size_t i = 0; i < lines.size() && i < 8; ++i) {
        const std::string_view line = lines[i];
        TLineIndex one = -2;
        lookup.FirstMatches({&line, 1}, {}, {&one, 1});
        FUZZ_CHECK(one == list.IndexOf(line));
    }
    // Prepared for the input's lines, with their hashes taken over by the
    // list's lines that are the same bytes.
    const std::vector<std::string_view> asked(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(lines.size()));
    TAskedPrefixes prefixes;
    const auto askedHashes = HashLines(*collator, asked, 0, run.Tuning, &run.Seams, &prefixes);
    const TLineLookup prepared(list,
                               {.Asked = asked, .AskedHashes = askedHashes, .Tuning = run.Tuning, .Seams = &run.Seams});
    std::vector<TLineIndex> preparedFirst(asked.size(), -2);
    prepared.FirstMatches(asked, askedHashes, preparedFirst);
    FUZZ_CHECK(std::equal(preparedFirst.begin(), preparedFirst.end(), expected.begin()));
    // The same, with the leading primaries gathered while hashing.
    const TLineLookup told(list,
                           {.Asked = asked,
                            .AskedHashes = askedHashes,
                            .AskedPrefixes = &prefixes,
                            .Tuning = run.Tuning,
                            .Seams = &run.Seams});
    FUZZ_CHECK(told.IndexedCount() == prepared.IndexedCount());
    std::vector<TLineIndex> toldFirst(asked.size(), -2);
    told.FirstMatches(asked, askedHashes, toldFirst);
    FUZZ_CHECK(toldFirst == preparedFirst);
    // Every third line of the list, announced or not, hashed here.
    std::vector<std::string_view> sample;
    std::vector<TLineIndex> sampleExpected;
    for (std::size_t i = 0; i < all.size(); i += 3) {
        sample.push_back(all[i]);
        sampleExpected.push_back(expected[i]);
    }
    std::vector<TLineIndex> sampleFirst(sample.size(), -2);
    prepared.FirstMatches(sample, {}, sampleFirst);
    FUZZ_CHECK(sampleFirst == sampleExpected);
}

// The input as the translation; as the original, the input followed by its
// identifier lines in several spellings, to some tens of blocks.
void checkLargeRun(const TFuzzRun& run, const std::shared_ptr<const TLineCollator>& collator, int mode,
                   const std::string& input, const std::vector<std::string>& lines)
{
    std::vector<std::string> identifiers;
    for (const auto& line : lines)
        if (line.find("msgid \"") != std::string::npos)
            identifiers.push_back(line);
    if (identifiers.empty())
        identifiers.push_back("msgid \"x\"");
    std::string original = input + "\n";
    for (std::size_t i = 0; i < 24 * walkBlock; ++i) {
        const std::string& line = identifiers[i % identifiers.size()];
        const std::size_t round = i / identifiers.size();
        original += round % 3 == 0 ? line : round % 3 == 1 ? AsciiUpper(line) : line + std::to_string(round % 7);
        original += '\n';
    }
    TScratchFiles files;
    const std::string originalName = files.Write("large-default.po", original);
    const std::string translatedName = files.Write("large-de.po", input);
    TLinesReport report;
    TCheckOptions options;
    options.Collator = collator;
    options.Tuning = run.Tuning;
    options.Seams = &run.Seams;
    CheckCatalogues(originalName, translatedName, mode, report, options);
    FUZZ_CHECK(report.Lines
               == PlainReport(originalName, original, translatedName, input, mode, collator, TPlainLookup::SortKeys));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t choice = data[0];
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto& collator = FuzzCollator(choice / 3);
    TFuzzRun run;
    run.Tuning.SplitPieceSize = splitPiece;
    run.Tuning.LinesPerThread = linesPerThread;
    run.Tuning.WalkBlock = walkBlock;
    run.Tuning.Threads = 1 + static_cast<unsigned>(size % 4);
    if (size / 4 % 2 == 0)
        run.Tuning.OneThreadBelowBytes = 0; // the catalogues load side by side
    const std::uint64_t masks[] = {~std::uint64_t(0), ~std::uint64_t(0) >> 8, 0};
    run.Seams.IndexHashMask = masks[choice / 84 % 3];
    switch (choice % 3) {
    case 0:
        checkLargeSplit(run, input);
        break;
    case 1:
        if (const auto lines = ref::SplitLines(input); !lines.empty())
            checkLargeLookup(run, collator, lines);
        break;
    default:
        checkLargeRun(run, collator, choice / 21 % 4 - 1, input, ref::SplitLines(input));
        break;
    }
    return 0;
}
