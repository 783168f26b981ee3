// polyvet-check when memory runs out: each allocation of a run fails in turn
// (alone, and with every one after it). The run ends with the report it
// would have written anyway, or with "Unable to load" for a catalogue that
// could not be held, or with "out of memory" and status 2 after a part of
// the report; never with an abort, a hang or a different report.

#include "CliRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string examples = POLYVET_EXAMPLES;

// A run that an allocation failure ended has left behind what it had made
// so far, and ends with it: the sanitizer build looks for leaks elsewhere.
TCliSetting failing(std::vector<std::string> environment)
{
    TCliSetting setting;
    setting.Program = POLYVET_FAILING_EXE;
    environment.push_back("POLYVET_SMALL_TUNING=1");
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":detect_leaks=0");
    setting.Environment = std::move(environment);
    return setting;
}

// The report when the catalogue at side (0 original, 1 translation) or
// both could not be loaded.
std::vector<std::string> unableReports(const std::string& original, const std::string& translated)
{
    const std::string first = "Loading original...\n";
    const std::string second = "Loading translation...\n";
    return {first + "Unable to load: " + original + "\n" + second,
            first + second + "Unable to load: " + translated + "\n",
            first + "Unable to load: " + original + "\n" + second + "Unable to load: " + translated + "\n"};
}

// True when every line of err is "polyvet-check: FILE: REASON" for one of
// the files, and there is at least one.
bool namesOnly(const std::string& err, const std::vector<std::string>& files)
{
    if (err.empty() || err.back() != '\n')
        return false;
    for (std::size_t at = 0; at < err.size(); at = err.find('\n', at) + 1) {
        const bool named = std::any_of(files.begin(), files.end(), [&](const std::string& file) {
            return err.compare(at, 15 + file.size() + 2, "polyvet-check: " + file + ": ") == 0;
        });
        if (!named)
            return false;
    }
    return true;
}

} // namespace

TEST(AllocationFailure, EveryFailureEndsWithTheReportOrSaysSo)
{
    const std::string original = examples + "/default.po";
    const std::string translated = examples + "/de.po";
    const std::vector<std::string> args = {original, translated};

    const std::string countFile =
        (std::filesystem::temp_directory_path() / ("polyvet-allocations-" + std::to_string(::getpid()))).string();
    const TCliRun normal = runCli(args, failing({"POLYVET_COUNT_ALLOCATIONS=" + countFile}));
    ASSERT_EQ(normal.Status, 1) << normal.Err;
    ASSERT_EQ(normal.Out, runCli(args).Out) << "the test build writes another report";
    long total = 0;
    std::ifstream(countFile) >> total;
    std::filesystem::remove(countFile);
    ASSERT_GT(total, 10) << "no allocation was counted";

    const auto unable = unableReports(original, translated);
    // Every allocation up to a few hundred, then about as many spread over
    // the rest.
    std::vector<long> picks;
    for (long n = 1; n <= total; n += n < 300 ? 1 : std::max(1L, total / 300))
        picks.push_back(n);
    int outOfMemory = 0;
    for (const long n : picks) {
        for (const char* onward : {"", "+"}) {
            SCOPED_TRACE("allocation " + std::to_string(n) + onward + " of " + std::to_string(total));
            const TCliRun run = runCli(args, failing({"POLYVET_FAIL_ALLOCATION=" + std::to_string(n) + onward}));
            ASSERT_FALSE(run.Hung);
            ASSERT_EQ(run.Signal, 0) << run.Err;
            if (run.Status == normal.Status && run.Out == normal.Out && run.Err.empty())
                continue;
            ASSERT_EQ(run.Status, 2) << run.Out << run.Err;
            // A catalogue that could not be held is named on standard error.
            if (std::find(unable.begin(), unable.end(), run.Out) != unable.end() && namesOnly(run.Err, args))
                continue;
            // The error ends the run, or only the check of the translation
            // (then named).
            if (run.Err != "polyvet-check: " + translated + ": out of memory\n") {
                ASSERT_EQ(run.Err, "polyvet-check: out of memory\n") << run.Out;
            }
            ASSERT_EQ(normal.Out.compare(0, run.Out.size(), run.Out), 0) << "not the start of the report:\n" << run.Out;
            ++outOfMemory;
        }
    }
    EXPECT_GT(outOfMemory, 0) << "no failure reached the out-of-memory path";
}
