// polyvet-bench-engine: the engine's steps one by one, each at growing
// sizes, with Google Benchmark's complexity fit to show that every step
// grows linearly with its input: the split, the join (also of one run of a
// million continuation lines), the line hashes, the index and the lookups.

#include "CatalogueText.h"
#include "LineCollator.h"
#include "LineLookup.h"

#include <benchmark/benchmark.h>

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
BENCHMARK(joinCatalogue)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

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
        benchmark::DoNotOptimize(TLineLookup::HashLines(*collator(), list.Lines(), 1).data());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * list.Count());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(hashLines)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void buildIndex(benchmark::State& state)
{
    const TLineList list = joinedList(static_cast<std::size_t>(state.range(0)));
    const auto threads = static_cast<unsigned>(state.range(1));
    for (auto _ : state) {
        const TLineLookup lookup(list, threads);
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
    for (auto _ : state) {
        const auto hashes = TLineLookup::HashLines(*collator(), identifiers, 1);
        TLineIndex sum = 0;
        for (std::size_t j = 0; j < identifiers.size(); ++j)
            sum += lookup.IndexOf(identifiers[j], hashes[j]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * identifiers.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(lookUpIdentifiers)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
