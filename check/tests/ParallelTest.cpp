// The engine's threads: the pool runs every part once and passes errors
// on; with no thread to be had the work runs on the caller alone; a check
// run gives the same report however its work is shared out, and an error
// met during the parallel walk ends the report where a walk one by one
// would have ended it. And how many processors the process may use.

#include "CheckRun.h"
#include "FirstFailure.h"
#include "LineCollator.h"
#include "Parallel.h"
#include "ParameterCheck.h"
#include "Processors.h"
#include "TestFiles.h"
#include "TestSeams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

namespace {

using TLines = std::vector<std::string>;

// The threads of a run of the default tuning.
TEngineThreads anyThreads()
{
    return EngineThreads({});
}

} // namespace

TEST(ThreadPool, RunsEveryPartOnceAndRaisesTheLowestPartsError)
{
    for (unsigned parts : {2u, 3u, 17u, 100u}) {
        std::vector<std::atomic<int>> runs(parts);
        RunOnThreads(anyThreads(), parts, [&](unsigned t) { ++runs[t]; });
        for (unsigned t = 0; t < parts; ++t)
            ASSERT_EQ(runs[t].load(), 1) << parts << " parts, part " << t;

        std::atomic<unsigned> ran{0};
        try {
            RunOnThreads(anyThreads(), parts, [&](unsigned t) {
                ++ran;
                if (t % 2 == 1)
                    throw std::runtime_error("part " + std::to_string(t));
            });
            ADD_FAILURE() << "no error raised";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "part 1");
        }
        EXPECT_EQ(ran.load(), parts); // an error stops no other part
    }
}

// Parts that run work of their own on the pool, and callers on several
// threads at once, as when both catalogues load and each splits its text.
// Whatever the order errors are kept in, the lowest position's wins; one
// at the position that means none is not kept.
// Blocks of any size, rounded up to whole words of the bitmap, on one
// thread and on four: the items kept are those of a filter one by one, in
// order, however the blocks end against the words and the items.
TEST(SelectOnThreads, KeepsWhatAFilterOneByOneKeeps)
{
    const struct {
        std::size_t N;
        std::size_t Block;
        unsigned Threads;
    } cases[] = {{0, 64, 4},   {1, 1, 4},      {63, 1, 4},     {64, 64, 4},    {65, 64, 4},
                 {1000, 1, 4}, {1000, 100, 4}, {1000, 100, 1}, {4097, 4096, 4}};
    const struct {
        const char* Name;
        bool (*Keep)(std::size_t);
    } filters[] = {{"none", [](std::size_t) { return false; }},
                   {"all", [](std::size_t) { return true; }},
                   {"some", [](std::size_t i) { return i % 7 == 3 || i % 64 == 63 || i % 64 == 0; }}};
    TEngineTuning tuning;
    tuning.Threads = 4;
    const TEngineThreads threads = EngineThreads(tuning);
    for (const auto& c : cases)
        for (const auto& filter : filters) {
            std::vector<std::uint32_t> expected;
            for (std::size_t i = 0; i < c.N; ++i)
                if (filter.Keep(i))
                    expected.push_back(static_cast<std::uint32_t>(i));
            const auto kept = SelectOnThreads<std::uint32_t>(threads, c.N, c.Block, filter.Keep, c.Threads);
            EXPECT_EQ(std::vector<std::uint32_t>(kept.begin(), kept.end()), expected)
                << filter.Name << ", " << c.N << " items in blocks of " << c.Block << " on " << c.Threads;
        }
}

TEST(FirstFailure, TheLowestPositionWinsInAnyOrder)
{
    struct TCase {
        std::vector<std::size_t> Kept; // in the order kept
        std::size_t At;                // the position that wins; 10 for none
    };
    const TCase cases[] = {
        {{}, 10}, {{3}, 3}, {{5, 2, 7}, 2}, {{2, 2}, 2}, {{10}, 10}, {{10, 4}, 4}, {{0, 9}, 0},
    };
    for (const TCase& c : cases) {
        TFirstFailure failure(10);
        for (const std::size_t at : c.Kept)
            failure.Keep(at, std::make_exception_ptr(std::runtime_error(std::to_string(at))));
        EXPECT_EQ(failure.At(), c.At);
        if (c.At == 10) {
            EXPECT_NO_THROW(failure.Rethrow());
            continue;
        }
        try {
            failure.Rethrow();
            ADD_FAILURE() << "nothing raised";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::to_string(c.At));
        }
    }
}

TEST(FirstFailure, ThreadsKeepingAtOnceLeaveTheLowest)
{
    TFirstFailure failure(1000);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 4; ++t)
        threads.emplace_back([&failure, t] {
            for (std::size_t at = 999 - t; at >= 10; at -= 4)
                failure.Keep(at, std::make_exception_ptr(std::runtime_error(std::to_string(at))));
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failure.At(), 10u);
}

TEST(ThreadPool, NestedAndConcurrentRunsEnd)
{
    std::atomic<unsigned> leaves{0};
    auto nested = [&] {
        RunOnThreads(anyThreads(), 6, [&](unsigned) { RunOnThreads(anyThreads(), 5, [&](unsigned) { ++leaves; }); });
    };
    std::vector<std::thread> callers;
    for (int c = 0; c < 3; ++c)
        callers.emplace_back(nested);
    nested();
    for (auto& caller : callers)
        caller.join();
    EXPECT_EQ(leaves.load(), 4u * 6u * 5u);
}

// A pool starts no more workers than the engine may use besides the
// caller, and keeps them from one run to the next.
TEST(ThreadPool, StartsWorkersOnceAndNoMoreThanMayRun)
{
    for (unsigned most : {1u, 2u, 3u}) {
        TEngineTuning tuning;
        tuning.MaxThreads = most;
        const TEngineThreads threads = EngineThreads(tuning);
        TThreadPool pool;
        auto run = [&] {
            std::atomic<unsigned> parts{0};
            pool.Run(
                threads, 16, [](void* count, unsigned) { ++*static_cast<std::atomic<unsigned>*>(count); }, &parts);
            EXPECT_EQ(parts.load(), 16u);
        };
        run();
        const unsigned workers = pool.Workers();
        EXPECT_LE(workers, threads.Most - 1) << most;
        if (threads.Most == most) {
            EXPECT_EQ(workers, most - 1);
        }
        for (int again = 0; again < 5; ++again)
            run();
        EXPECT_EQ(pool.Workers(), workers) << most;
    }
}

namespace {

// Two threads, however many processors there are.
TEngineThreads twoThreads()
{
    TEngineTuning tuning;
    tuning.Threads = 2;
    return EngineThreads(tuning);
}

// Waits until flag is set, or gives up after ten seconds; whether it is set.
bool waitFor(const std::atomic<bool>& flag)
{
    using namespace std::chrono_literals;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!flag.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    return flag.load();
}

} // namespace

// On two threads, a caller whose own parts are done and who waits for
// its helper takes the parts of the work that helper shares out: the
// nested work's first part waits until its second has started on another
// thread, which, when the helper took the outer second part, only the
// waiting caller can be.
TEST(ThreadPool, AWaitingCallerHelpsWithTheWorkOfItsHelpers)
{
    const TEngineThreads two = twoThreads();
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> outerSecondStarted{false};
        std::atomic<bool> secondStarted{false};
        bool helped = false;
        std::set<std::thread::id> nestedThreads;
        std::mutex lock;
        RunOnThreads(two, 2, [&](unsigned t) {
            if (t == 0) {
                EXPECT_TRUE(waitFor(outerSecondStarted));
                return;
            }
            outerSecondStarted = true;
            RunOnThreads(two, 2, [&](unsigned k) {
                {
                    const std::lock_guard<std::mutex> guard(lock);
                    nestedThreads.insert(std::this_thread::get_id());
                }
                if (k == 1)
                    secondStarted = true;
                else
                    helped = waitFor(secondStarted);
            });
        });
        ASSERT_TRUE(helped) << "round " << round;
        EXPECT_EQ(nestedThreads.size(), 2u);
    }
}

// A part that waits for another part's result (HelpUntil) lends its
// thread to the work that part shares out: the shared work's first part
// waits until its second has started on another thread, which only the
// waiting part can be.
TEST(ThreadPool, APartWaitingForAnotherHelpsWithTheWorkThatOneSharesOut)
{
    const TEngineThreads two = twoThreads();
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> waiting{false};
        std::atomic<bool> done{false};
        std::atomic<bool> secondStarted{false};
        bool helped = false;
        RunWaitingPartsOnThreads(two, 2, [&](unsigned t) {
            if (t == 1) {
                waiting = true;
                TThreadPool::Engine().HelpUntil([&] { return done.load(); });
                return;
            }
            EXPECT_TRUE(waitFor(waiting));
            RunOnThreads(two, 2, [&](unsigned k) {
                if (k == 1)
                    secondStarted = true;
                else
                    helped = waitFor(secondStarted);
            });
            done = true;
            TThreadPool::Engine().Wake();
        });
        ASSERT_TRUE(helped) << "round " << round;
    }
}

TEST(ThreadPool, WithNoThreadToBeHadTheCallerRunsEveryPart)
{
    RunOnThreads(anyThreads(), 8, [](unsigned) {}); // the pool may have workers already
    TTestSeams seams;
    seams.FailThreadStarts = true;
    std::set<std::thread::id> threads;
    std::vector<unsigned> order;
    RunOnThreads(EngineThreads({}, &seams), 8, [&](unsigned t) {
        threads.insert(std::this_thread::get_id());
        order.push_back(t);
    });
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(order, (std::vector<unsigned>{0, 1, 2, 3, 4, 5, 6, 7}));
}

namespace {

// A pair of catalogues of some hundreds of entries: some missing from the
// translation, some with other parameters, some in other letter case,
// wrapped identifiers, duplicates.
struct TPair {
    std::string Original;
    std::string Translation;
};

TPair samplePair()
{
    TPair pair;
    pair.Original = "msgid \"\"\nmsgstr \"\"\n\"Language: en\\n\"\n\n";
    pair.Translation = "msgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n\n";
    for (int i = 0; i < 400; ++i) {
        const std::string n = std::to_string(i);
        const std::string id = i % 10 == 0 ? "msgid \"\"\n\"Wrapped %s \"\n\"number " + n + "\"\n"
                                           : "msgid \"Entry %1 of %2 number " + n + "\"\n";
        pair.Original += id + "msgstr \"\"\n\n";
        if (i % 7 == 3)
            continue; // missing
        std::string translated = i % 5 == 0 ? "MSGID \"ENTRY %1 OF %2 NUMBER " + n + "\"\n" : id;
        if (i % 10 == 0)
            translated = "msgid \"Wrapped %s number " + n + "\"\n";
        pair.Translation += translated;
        pair.Translation += i % 11 == 4 ? "msgstr \"%d Eintrag " + n + "\"\n\n"
                                        : "msgstr \"%2 von %1 Nummer " + n + "\"\n\n";
    }
    return pair;
}

// Thresholds that share the sample's work out in many small parts.
TEngineTuning smallParts()
{
    TEngineTuning tuning;
    tuning.SplitPieceSize = 512;
    tuning.LinesPerThread = 32;
    tuning.WalkBlock = 16;
    tuning.JoinPartLines = 8;
    tuning.Threads = 4;
    tuning.OneThreadBelowBytes = 0;
    return tuning;
}

class ParallelRun : public ::testing::Test
{
protected:
    ParallelRun()
    {
        const TPair pair = samplePair();
        FOriginal = FDir.Write("default.po", pair.Original);
        FTranslation = FDir.Write("de.po", pair.Translation);
    }

    TLines Check(int mode, const TEngineTuning& tuning = {}, const TTestSeams* seams = nullptr)
    {
        TLinesReport report;
        CheckCatalogues(FOriginal, FTranslation, mode, report, {FCollator, nullptr, tuning, seams});
        return report.Lines;
    }

    TTempDir FDir;
    std::string FOriginal;
    std::string FTranslation;
    std::shared_ptr<const TLineCollator> FCollator = TLineCollator::Create("C");
};

} // namespace

TEST_F(ParallelRun, TheReportIsTheSameHoweverTheWorkIsShared)
{
    for (int mode : {pcmNumbered, pcmPrintf}) {
        const TLines plain = Check(mode);
        ASSERT_GT(plain.size(), 100u);
        const TEngineTuning small = smallParts();
        TEngineTuning oneThread = small;
        oneThread.MaxThreads = 1;
        TTestSeams noThreads;
        noThreads.FailThreadStarts = true;
        TTestSeams oneHash;
        oneHash.IndexHashMask = 0;
        const struct {
            const char* Name;
            TEngineTuning Tuning;
            const TTestSeams* Seams;
        } cases[] = {{"small parts", small, nullptr},
                     {"no thread can be started", small, &noThreads},
                     {"one thread", oneThread, nullptr},
                     {"one hash for all lines", small, &oneHash}};
        for (const auto& c : cases)
            EXPECT_EQ(Check(mode, c.Tuning, c.Seams), plain) << c.Name << ", mode " << mode;
    }
}

namespace {

std::string firstFailing;
std::string secondFailing;

// The first line fails late, so that on threads the second is usually met
// first.
void failOnLines(std::string_view line)
{
    if (line == firstFailing)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (line == firstFailing || line == secondFailing)
        throw std::runtime_error("cannot look up " + std::string(line));
}

} // namespace

// Errors met for two lines in different blocks, which free threads may
// reach in either order: the run raises the first line's, and the report
// holds exactly what a walk one by one writes before reaching it.
TEST_F(ParallelRun, AnErrorDuringTheWalkKeepsTheLinesBeforeIt)
{
    const TLines plain = Check(pcmNumbered);
    const std::string first = "msgid \"Entry %1 of %2 number 151\"";
    firstFailing = first;
    secondFailing = "msgid \"Entry %1 of %2 number 333\"";
    TTestSeams seams;
    seams.BeforeLookUp = failOnLines;
    for (bool threads : {true, false}) {
        seams.FailThreadStarts = !threads;
        TLinesReport report;
        try {
            CheckCatalogues(FOriginal, FTranslation, pcmNumbered, report, {FCollator, nullptr, smallParts(), &seams});
            ADD_FAILURE() << "no error raised";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), "cannot look up " + first);
        }
        // The report up to the first problem line of an entry from number
        // 151 on.
        auto numberOf = [](const std::string& line) {
            const auto at = line.rfind("number ");
            return at == std::string::npos ? -1 : std::stoi(line.substr(at + 7));
        };
        TLines expected;
        for (const auto& line : plain) {
            if (numberOf(line) >= 151)
                break;
            expected.push_back(line);
        }
        ASSERT_GT(expected.size(), 20u);
        ASSERT_LT(expected.size(), plain.size() - 20);
        EXPECT_EQ(report.Lines, expected) << (threads ? "threads" : "no threads");
    }
}

// A run's seams reach that run alone: while one run fails at a line its
// seams make fail, runs of the same catalogues on other threads, handed
// none, go on to the plain report.
TEST_F(ParallelRun, ARunsSeamsReachThatRunAlone)
{
    const TLines plain = Check(pcmNumbered);
    firstFailing = "msgid \"Entry %1 of %2 number 151\"";
    secondFailing = "msgid \"Entry %1 of %2 number 333\"";
    TTestSeams failing;
    failing.BeforeLookUp = failOnLines;
    std::atomic<bool> failingDone{false};
    std::atomic<int> failed{0};
    std::atomic<int> plainRuns{0};
    std::atomic<int> otherReports{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int round = 0; round < 4; ++round) {
            try {
                Check(pcmNumbered, smallParts(), &failing);
            } catch (const std::runtime_error&) {
                ++failed;
            }
        }
        failingDone = true;
    });
    for (int other = 0; other < 3; ++other)
        threads.emplace_back([&] {
            do {
                try {
                    ++(Check(pcmNumbered, smallParts()) == plain ? plainRuns : otherReports);
                } catch (const std::runtime_error&) {
                    ++otherReports;
                }
            } while (!failingDone);
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failed.load(), 4);
    EXPECT_GE(plainRuns.load(), 3);
    EXPECT_EQ(otherReports.load(), 0);
}

TEST(Processors, ReadTheCgroupFiles)
{
    const struct {
        const char* Text;
        std::optional<unsigned> Processors;
    } quotas[] = {
        {"max 100000\n", std::nullopt}, {"200000 100000\n", 2u},    {"150000 100000", 2u},
        {"50000 100000\n", 1u},         {"1 100000", 1u},           {"", std::nullopt},
        {"100000 0", std::nullopt},     {"x 100000", std::nullopt},
    };
    for (const auto& q : quotas)
        EXPECT_EQ(QuotaProcessors(q.Text), q.Processors) << q.Text;

    EXPECT_EQ(UnifiedCgroup("12:cpu,cpuacct:/a\n0::/user.slice/session-1.scope\n"),
              std::optional<std::string>("/user.slice/session-1.scope"));
    EXPECT_EQ(UnifiedCgroup("0::/\n"), std::optional<std::string>("/"));
    EXPECT_EQ(UnifiedCgroup("4:memory:/x\n1:cpu:/\n"), std::nullopt);

    const std::string mountInfo = "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
                                  "30 25 0:26 / /sys/fs/cgroup ro,nosuid shared:9 - cgroup2 cgroup2 rw\n";
    EXPECT_EQ(Cgroup2Mount(mountInfo), std::optional<std::string>("/sys/fs/cgroup"));
    EXPECT_EQ(Cgroup2Mount("22 1 0:21 / /proc rw - proc proc rw\n"), std::nullopt);

    // The least quota on the way up from the process's cgroup.
    const std::map<std::string, std::string> files = {
        {"/cg/a/b/cpu.max", "max 100000\n"},
        {"/cg/a/cpu.max", "300000 100000\n"},
        {"/cg/cpu.max", "800000 100000\n"},
    };
    auto read = [&](const std::string& path) -> std::optional<std::string> {
        const auto found = files.find(path);
        return found == files.end() ? std::nullopt : std::optional(found->second);
    };
    EXPECT_EQ(CgroupQuota("/cg", "/a/b", read), std::optional<unsigned>(3));
    EXPECT_EQ(CgroupQuota("/cg", "/", read), std::optional<unsigned>(8));
    EXPECT_EQ(CgroupQuota("/none", "/a", read), std::nullopt);
}

TEST(Processors, FollowTheAffinityMask)
{
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    const unsigned all = UsableProcessors();
    EXPECT_LE(all, static_cast<unsigned>(CPU_COUNT(&saved)));
    int cpu = 0;
    while (!CPU_ISSET(cpu, &saved))
        ++cpu;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(UsableProcessors(), 1u);
    EXPECT_EQ(EngineThreads({}).Most, 1u);
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);

    TEngineTuning tuning;
    tuning.MaxThreads = 1;
    EXPECT_EQ(EngineThreads(tuning).Most, 1u);
}

// A thread started away from its creator runs, when the call returns, on
// another processor of the mask, chosen by its number among the others,
// and has the whole mask again; with no other processor in the mask it is
// left as it was.
TEST(Processors, AThreadStartsAwayFromItsCreator)
{
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    const int count = CPU_COUNT(&saved);
    const int creator = CurrentProcessor();
    ASSERT_GE(creator, 0);
    ASSERT_TRUE(CPU_ISSET(creator, &saved));
    auto onNewThread = [](auto work) {
        std::thread thread(work);
        thread.join();
    };
    if (count >= 2) {
        onNewThread([&] {
            const int moved = StartAwayFrom(creator, 0);
            EXPECT_NE(moved, creator);
            EXPECT_TRUE(moved >= 0 && CPU_ISSET(moved, &saved)) << moved;
            cpu_set_t now;
            ASSERT_EQ(sched_getaffinity(0, sizeof now, &now), 0);
            EXPECT_TRUE(CPU_EQUAL(&now, &saved));
            // The others are counted round: the last of them and then the
            // first again.
            EXPECT_EQ(StartAwayFrom(creator, static_cast<unsigned>(count - 1)), moved);
            std::set<int> seen;
            for (int nth = 0; nth < count - 1; ++nth)
                seen.insert(StartAwayFrom(creator, static_cast<unsigned>(nth)));
            EXPECT_EQ(seen.size(), static_cast<std::size_t>(count - 1));
            EXPECT_FALSE(seen.contains(creator));
        });
    }
    onNewThread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(creator, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        EXPECT_EQ(StartAwayFrom(creator, 0), -1);
        cpu_set_t now;
        ASSERT_EQ(sched_getaffinity(0, sizeof now, &now), 0);
        EXPECT_TRUE(CPU_EQUAL(&now, &one));
    });
    EXPECT_EQ(StartAwayFrom(-1, 0), -1);
}
