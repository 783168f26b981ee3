// polyvet-bench-phases: runs the whole check in-process and prints how long
// each phase of the engine took, as one line of JSON.
//
//   polyvet-bench-phases [--mode MODE] [--locale LOCALE] [--runs N] ORIGINAL TRANSLATED
//
// With several runs every figure is the median over the runs. The report's
// lines are counted, not kept.

#include "CheckRun.h"
#include "FileOpen.h"
#include "LineCollator.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

class TCountingReport : public TReport
{
public:
    void Clear() override { Lines = 0; }
    void Append(std::string_view line) override
    {
        ++Lines;
        Bytes += line.size();
    }
    std::size_t Lines = 0;
    std::size_t Bytes = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double ms(std::chrono::nanoseconds d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char** argv)
{
    GuardMappedFiles();
    int mode = 1;
    int runs = 1;
    std::string locale = TLineCollator::LocaleFromEnvironment();
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--mode" && i + 1 < argc)
            mode = std::atoi(argv[++i]);
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--locale" && i + 1 < argc)
            locale = argv[++i];
        else
            files.push_back(arg);
    }
    if (files.size() != 2) {
        std::cerr << "usage: polyvet-bench-phases [--mode MODE] [--locale LOCALE] [--runs N] ORIGINAL TRANSLATED\n";
        return 2;
    }

    using TClock = std::chrono::steady_clock;
    const auto setupStart = TClock::now();
    TCheckOptions options;
    options.Collator = TLineCollator::Create(locale);
    const double collatorMs = ms(TClock::now() - setupStart);

    std::vector<double> load, join, index, walk, total;
    TCountingReport report;
    TCheckResult result;
    for (int r = 0; r < runs; ++r) {
        TCheckPhases phases;
        options.Phases = &phases;
        const auto start = TClock::now();
        result = CheckCatalogues(files[0], files[1], mode, report, options);
        total.push_back(ms(TClock::now() - start));
        load.push_back(ms(phases.Load));
        join.push_back(ms(phases.Join));
        index.push_back(ms(phases.Index));
        walk.push_back(ms(phases.Walk));
    }
    if (!result.Loaded) {
        std::cerr << "polyvet-bench-phases: a catalogue could not be loaded\n";
        return 2;
    }
    std::cout << "{\"collator_ms\": " << collatorMs << ", \"load_ms\": " << median(load)
              << ", \"join_ms\": " << median(join) << ", \"index_ms\": " << median(index)
              << ", \"walk_ms\": " << median(walk) << ", \"total_ms\": " << median(total)
              << ", \"issues\": " << result.IssueCount << ", \"report_lines\": " << report.Lines << ", \"locale\": \""
              << options.Collator->Locale() << "\"}\n";
    return 0;
}
