// Inputs of hundreds of megabytes, at the engine's own thresholds. They take
// seconds and much memory, so CTest runs them only under the label "huge"
// (the sanitizer stage and the huge preset); the other tests reach the same
// paths on small inputs with small thresholds.

#include "CheckRun.h"
#include "CliRunner.h"
#include "FileOpen.h"
#include "LineCollator.h"
#include "ParameterCheck.h"
#include "ReportLines.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Compares without printing hundreds of megabytes on a mismatch.
::testing::AssertionResult sameLines(const TLines& actual, const TLines& expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " lines, expected " << expected.size();
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (actual[i] != expected[i])
            return ::testing::AssertionFailure()
                << "line " << i << " differs (" << actual[i].size() << " bytes, expected " << expected[i].size() << ")";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(HugeInput, ALineOf200MegabytesIsLookedUpWhole)
{
    ASSERT_TRUE(GuardMappedFiles()); // mapped, as the programs map them
    const TTempDir dir;
    const std::string hugeLine = "msgid \"" + std::string(200u << 20, 'a') + "\"";
    const std::string huge = dir.Write("huge-line.po", hugeLine);
    const std::string good = dir.Write("good.po", goodCatalogue);
    const struct {
        std::string Original;
        std::string Translation;
        TLines Report;
        int Status;
    } cases[] = {
        {huge, good, walked({"No translation found for: " + hugeLine}), 1},
        {good, huge, walked({"No translation found for: msgid \"Close\""}), 1},
    };
    for (const auto& c : cases) {
        TLinesReport report;
        CheckCatalogues(c.Original, c.Translation, pcmNumbered, report, {TLineCollator::Create("C"), nullptr});
        EXPECT_TRUE(sameLines(report.Lines, c.Report)) << c.Original;
        TCliSetting setting;
        setting.Environment = {"LC_ALL=C"};
        const TCliRun run = runCli({c.Original, c.Translation}, setting);
        ASSERT_FALSE(run.Hung);
        EXPECT_TRUE(sameLines(splitOutput(run.Out), c.Report)) << c.Original;
        EXPECT_EQ(run.Status, c.Status);
    }
}

// A pair of 200,000 entries: split in pieces, hashed, indexed and walked on
// every thread at the real thresholds, the report must be that of one
// thread.
TEST(HugeInput, ALargePairGivesTheReportOfOneThread)
{
    ASSERT_TRUE(GuardMappedFiles()); // mapped, as the programs map them
    std::string original = "msgid \"\"\nmsgstr \"\"\n\"Language: en\\n\"\n\n";
    std::string translation = "msgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n\n";
    for (int i = 0; i < 200'000; ++i) {
        const std::string n = std::to_string(i);
        const std::string id = i % 10 == 0 ? "msgid \"\"\n\"Wrapped %s \"\n\"number " + n + "\"\n"
                                           : "msgid \"Entry %1 of %2 number " + n + "\"\n";
        original += "#: src/file" + n + ".c:" + n + "\n" + id + "msgstr \"\"\n\n";
        if (i % 97 == 3)
            continue;
        translation += i % 10 == 0 ? "msgid \"Wrapped %s number " + n + "\"\n" : id;
        translation += i % 89 == 4 ? "msgstr \"%d Eintrag\"\n\n" : "msgstr \"%2 von %1\"\n\n";
    }
    const TTempDir dir;
    const std::string originalName = dir.Write("default.po", original);
    const std::string translationName = dir.Write("de.po", translation);
    auto check = [&](const TEngineTuning& tuning) {
        TLinesReport report;
        CheckCatalogues(originalName, translationName, pcmNumbered, report,
                        {TLineCollator::Create("de"), nullptr, tuning});
        return report.Lines;
    };
    const TLines all = check({});
    EXPECT_GT(all.size(), 4000u);
    TEngineTuning oneThread;
    oneThread.MaxThreads = 1;
    EXPECT_TRUE(sameLines(check(oneThread), all));
}
