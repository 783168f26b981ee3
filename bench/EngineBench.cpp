// polyvet-bench-engine: the engine's steps one by one, each at growing
// sizes, with Google Benchmark's complexity fit to show that every step
// grows linearly with its input: the split, the join (also of one run of a
// million continuation lines), the line hashes, the index and the lookups,
// and the index as the walk builds it.
// Beside them the worst cases: an index whose lines crowd one region or
// share one hash, one entry of many parameters in mode 1, and one plural
// form of many markers that leaves one out, each against a plain case of
// the same size; one entry of many parameters written in many forms; and
// an index given the hashes of the lines asked for, over lines that look
// alike where it compares them with those, against ordinary lines.

#include "CatalogueText.h"
#include "LineCollator.h"
#include "LineLookup.h"
#include "ParameterCheck.h"
#include "TestSeams.h"
#include "entries/EntryCheck.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const auto& collator()
{
    static const auto shared = TLineCollator::Create("de");
    return shared;
}

// A catalogue text of n entries in the shape of a real translation.
std::string catalogueText(std::size_t n)
{
    std::string text = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n";
    for (std::size_t i = 0; i < n; ++i) {
        const std::string id = std::to_string(i);
        text += "\n#: src/unit" + id + ".cpp:" + std::to_string(i % 977) + "\n";
        if (i % 10 == 0)
            text += "msgid \"\"\n\"A longer message number " + id + " that \"\n\"runs over several lines\"\n";
        else
            text += "msgid \"Message number " + id + " with %s\"\n";
        text += i % 3 == 0 ? "msgstr \"Meldung Nummer " + id + " mit %s für Größe\"\n"
                           : "msgstr \"Meldung Nummer " + id + " mit %s\"\n";
    }
    return text;
}

TLineList joinedList(std::size_t n)
{
    TLineList list(collator());
    list.SetText(catalogueText(n));
    JoinContinuationLines(list);
    return list;
}

void split(benchmark::State& state)
{
    const std::string text = catalogueText(static_cast<std::size_t>(state.range(0)));
    std::vector<std::string_view> lines;
    for (auto _ : state) {
        lines.clear();
        SplitCatalogueText(text, lines);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(split)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void joinCatalogue(benchmark::State& state)
{
    const std::string text = catalogueText(static_cast<std::size_t>(state.range(0)));
    TLineList list(collator());
    for (auto _ : state) {
        state.PauseTiming();
        list.SetText(text);
        state.ResumeTiming();
        JoinContinuationLines(list);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(joinCatalogue)
    ->RangeMultiplier(4)
    ->Range(1 << 12, 1 << 18)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// One identifier followed by n continuation lines: a literal walk copies
// O(n^2) bytes and deletes n times from the list. pattern 0 uses ordinary
// quoted pieces, 1 two lone quotes per line (every joined line begins with a
// quote again, the longest possible run).
void joinOneRun(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    std::string text = "msgid \"\"\n";
    const std::string piece = state.range(1) == 0 ? "\"a piece of text \"\n" : "\"\"\n";
    text.reserve(text.size() + n * piece.size());
    for (std::size_t i = 0; i < n; ++i)
        text += piece;
    TLineList list(collator());
    for (auto _ : state) {
        state.PauseTiming();
        list.SetText(text);
        state.ResumeTiming();
        JoinContinuationLines(list);
        if (list.Count() != 1)
            state.SkipWithError("the run did not fold into one line");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(joinOneRun)
    ->ArgsProduct({{1 << 16, 1 << 18, 1 << 20}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// threads 1: the cost of one core.
void hashLines(benchmark::State& state)
{
    const TLineList list = joinedList(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(HashLines(*collator(), list.Lines(), 1).data());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * list.Count());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(hashLines)
    ->RangeMultiplier(4)
    ->Range(1 << 12, 1 << 18)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void buildIndex(benchmark::State& state)
{
    const TLineList list = joinedList(static_cast<std::size_t>(state.range(0)));
    const auto threads = static_cast<unsigned>(state.range(1));
    for (auto _ : state) {
        const TLineLookup lookup(list, {.Threads = threads});
        benchmark::DoNotOptimize(&lookup);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(buildIndex)
    ->ArgsProduct({{1 << 12, 1 << 14, 1 << 16, 1 << 18}, {1, 2, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Every identifier line of the list looked up once, as the walk does.
void lookUpIdentifiers(benchmark::State& state)
{
    const TLineList list = joinedList(static_cast<std::size_t>(state.range(0)));
    const TLineLookup lookup(list);
    std::vector<std::string_view> identifiers;
    for (auto line : list.Lines())
        if (line.starts_with("msgid \""))
            identifiers.push_back(line);
    std::vector<TLineIndex> first(identifiers.size());
    for (auto _ : state) {
        lookup.FirstMatches(identifiers, {}, first);
        benchmark::DoNotOptimize(first.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * identifiers.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(lookUpIdentifiers)
    ->RangeMultiplier(4)
    ->Range(1 << 12, 1 << 18)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The index as the walk builds it: told the catalogue's identifier lines
// and their hashes, it leaves out the lines whose leading primaries no
// identifier has and takes the identifiers' hashes over for their own
// lines; then every identifier is looked up once with its hash. threads as
// in buildIndex.
void walkIndex(benchmark::State& state)
{
    const TLineList list = joinedList(static_cast<std::size_t>(state.range(0)));
    const auto threads = static_cast<unsigned>(state.range(1));
    std::vector<std::string_view> identifiers;
    for (auto line : list.Lines())
        if (line.starts_with("msgid \""))
            identifiers.push_back(line);
    const auto hashes = HashLines(*collator(), identifiers);
    std::vector<TLineIndex> first(identifiers.size());
    for (auto _ : state) {
        const TLineLookup lookup(list, {.Asked = identifiers, .AskedHashes = hashes, .Threads = threads});
        lookup.FirstMatches(identifiers, hashes, first);
        benchmark::DoNotOptimize(first.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(walkIndex)
    ->ArgsProduct({{1 << 12, 1 << 14, 1 << 16, 1 << 18}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// n identifier lines, each followed by its translation line. crowd 0:
// ordinary lines; 1: lines picked so that the top six bits of their hashes
// are 0, so that they all fall into the index's first region, as a hostile
// translation can make them; 2: ordinary lines, the index made to give all
// lines one hash (its test seam). The index is built and every identifier
// looked up once.
void crowdedIndex(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto crowd = state.range(1);
    TLineList list(collator());
    std::vector<std::string> identifiers;
    for (std::size_t i = 0; identifiers.size() < n; ++i) {
        std::string line = "msgid \"Message " + std::to_string(i) + "\"";
        if (crowd != 1 || collator()->LineHash(line) >> 58 == 0)
            identifiers.push_back(std::move(line));
    }
    for (const auto& line : identifiers) {
        list.Append(line);
        list.Append("msgstr \"Meldung\"");
    }
    const std::vector<std::string_view> views(identifiers.begin(), identifiers.end());
    std::vector<TLineIndex> first(views.size());
    TTestSeams seams;
    if (crowd == 2)
        seams.IndexHashMask = 0;
    std::size_t spilled = 0;
    for (auto _ : state) {
        const TLineLookup lookup(list, {.Seams = &seams});
        lookup.FirstMatches(views, {}, first);
        spilled = lookup.SpillCount();
        benchmark::DoNotOptimize(first.data());
    }
    state.counters["spilled"] = static_cast<double>(spilled);
}
BENCHMARK(crowdedIndex)->ArgsProduct({{4200, 16384}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

// An index given the hashes of 200,000 identifier lines, over a
// translation of as many other identifier lines, none of them among those
// (so every one is sought among the known lines). kind 0: ordinary lines;
// 1: lines alike in their length and in their first, middle and last eight
// bytes, which the search for a known line goes by, as a hostile pair can
// make them.
void knownLines(benchmark::State& state)
{
    const auto kind = state.range(0);
    const std::size_t n = 200000;
    auto line = [&](std::size_t i, char side) {
        if (kind == 0)
            return "msgid \"Message " + std::string(1, side) + std::to_string(i) + "\"";
        char digits[32];
        std::snprintf(digits, sizeof digits, "%012zu", i);
        return "msgid \"A" + std::string(digits) + "BBBBBBBB" + side + std::string(digits + 1) + "CCCCCCC\"";
    };
    std::vector<std::string> identifiers;
    TLineList list(collator());
    for (std::size_t i = 0; i < n; ++i) {
        identifiers.push_back(line(i, 'o'));
        list.Append(line(i, 't'));
        list.Append("msgstr \"Meldung\"");
    }
    const std::vector<std::string_view> views(identifiers.begin(), identifiers.end());
    const auto hashes = HashLines(*collator(), views);
    for (auto _ : state) {
        const TLineLookup lookup(list, {.Asked = views, .AskedHashes = hashes});
        benchmark::DoNotOptimize(lookup.IndexedCount());
    }
}
BENCHMARK(knownLines)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// One entry in mode 1. kind 0: an ordinary text of the same length as the
// others, with two parameters; 1: 20,000 parameters whose characters are
// Latin-1 bytes (not UTF-8: each goes through ICU), where each side's items
// are found in the other only at its end, or not at all: a comparison of
// every item with every other takes 20,000 x 20,000 comparisons; 2: 20,000
// such parameters, 96 different ones, the translated text holding them in
// the opposite order.
void manyParameters(benchmark::State& state)
{
    const auto kind = state.range(0);
    const std::size_t pairs = 20000;
    std::string source = "\"";
    std::string translated = "\"";
    if (kind == 0) {
        source += "Copied %1 files of %2 " + std::string(2 * pairs - 20, 'x');
        translated += "%2 " + std::string(2 * pairs - 20, 'y') + " %1 Dateien kopiert";
    } else if (kind == 1) {
        for (std::size_t p = 0; p + 1 < pairs; ++p)
            source += "%\xe9";
        source += "%\xe8";
        for (std::size_t p = 0; p < pairs; ++p)
            translated += "%\xe8";
    } else {
        for (std::size_t p = 0; p < pairs; ++p) {
            source += '%';
            source += static_cast<char>(0xA0 + p % 96);
        }
        for (std::size_t p = pairs; p-- > 0;)
            translated += source.substr(1 + 2 * p, 2);
    }
    source += '"';
    translated += '"';
    bool same = false;
    for (auto _ : state) {
        same = ParametersMatch(source, translated, pcmNumbered, *collator());
        benchmark::DoNotOptimize(same);
    }
    if (same != (kind != 1))
        state.SkipWithError("unexpected result");
}
BENCHMARK(manyParameters)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// One plural form of the entry check under the printf mode that may leave
// out one of its source's markers. kind 0: an ordinary text of the same
// length as the other's, with two markers, one left out; 1: 200,000 markers,
// the one left out the last: a comparison of the translation with the
// source less each marker in turn costs 200,000 copies of 400 kB.
void leftOutMarker(benchmark::State& state)
{
    const auto kind = state.range(0);
    const std::size_t markers = 200000;
    std::string source;
    std::string translated;
    if (kind == 0) {
        source = "%d files in %s " + std::string(2 * markers - 15, 'x');
        translated = "Dateien in %s " + std::string(2 * markers - 16, 'y');
    } else {
        for (std::size_t m = 0; m + 1 < markers; ++m)
            source += "%s";
        translated = source;
        source += "%d";
    }
    bool agree = false;
    for (auto _ : state) {
        agree = EntryParametersAgree(source, translated, "", pcmPrintf, true, *collator());
        benchmark::DoNotOptimize(agree);
    }
    if (!agree)
        state.SkipWithError("unexpected result");
}
BENCHMARK(leftOutMarker)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// One plural entry of the entry check whose identifiers hold 20,000
// parameters, its translation written in 999 forms of a few bytes each
// where the header's nplurals is 999, the most the reader takes: kind 0
// c-format, 1 no format flag in mode 1, 2 no format flag in mode 2. Every
// form is held against the identifiers' parameters; reading them again for
// each form costs 999 readings of 60 kB.
void manyForms(benchmark::State& state)
{
    const auto kind = state.range(0);
    const std::string header = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                               "\"Plural-Forms: nplurals=999; plural=n % 999;\\n\"\n\n";
    std::string id;
    for (int p = 0; p < 20000; ++p)
        id += "%d ";
    const std::string entry = std::string(kind == 0 ? "#, c-format\n" : "") + "msgid \"" + id + "\"\nmsgid_plural \""
        + id + "\"\n";
    std::string forms;
    for (int k = 0; k < 999; ++k)
        forms += "msgstr[" + std::to_string(k) + "] \"%d\"\n";
    TPoCatalogue original;
    TPoCatalogue translated;
    original.SetText(header + entry + "msgstr[0] \"\"\nmsgstr[1] \"\"\n");
    translated.SetText(header + entry + forms);
    std::size_t findings = 0;
    for (auto _ : state) {
        findings =
            CheckEntries(original, translated, {.Mode = kind == 2 ? pcmPrintf : pcmNumbered}, *collator()).size();
        benchmark::DoNotOptimize(findings);
    }
    state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(manyForms)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
