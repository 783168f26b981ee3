// Catalogues that another process changes while they are checked: the check
// ends with the file's reason and no findings, never with a report of a mix
// of two versions; and a file mapped and cut short under a walk on many
// threads costs the process no more than a mapping or two.

#include "CheckRun.h"
#include "FileOpen.h"
#include "LineCollator.h"
#include "ParameterCheck.h"
#include "entries/EntryCheck.h"
#include "TestFiles.h"
#include "TestSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string changedReason = "The file changed while it was read";
const std::string cutReason = "The file was cut short while it was checked";

// A catalogue of n entries, written as both the original and its
// translation: nothing is missing from it.
std::string catalogueOf(int n)
{
    std::string text = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    for (int i = 0; i < n; ++i)
        text += "msgid \"entry %1 number " + std::to_string(i) + "\"\nmsgstr \"Eintrag %1 Nummer " + std::to_string(i)
            + "\"\n\n";
    return text;
}

// The file's modification time is set far back, so that a change made in
// the same clock tick as the write still moves it.
std::string writeAged(const TTempDir& dir, const std::string& name, const std::string& text)
{
    const std::string path = dir.Write(name, text);
    const timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    return path;
}

// A child process that changes a file when asked: rewrites it in place with
// the same bytes shifted by one ('r'), or cuts it to nothing ('t') or to
// half ('h'); then it answers. It ends when the pipe closes.
class TChangerChild
{
public:
    explicit TChangerChild(const std::string& path)
    {
        int ask[2];
        int answer[2];
        if (::pipe(ask) != 0 || ::pipe(answer) != 0)
            return;
        FPid = ::fork();
        if (FPid == 0) {
            ::close(ask[1]);
            ::close(answer[0]);
            serve(path, ask[0], answer[1]);
            ::_exit(0);
        }
        ::close(ask[0]);
        ::close(answer[1]);
        FAsk = ask[1];
        FAnswer = answer[0];
    }
    ~TChangerChild()
    {
        ::close(FAsk);
        ::close(FAnswer);
        if (FPid > 0)
            ::waitpid(FPid, nullptr, 0);
    }
    TChangerChild(const TChangerChild&) = delete;
    TChangerChild& operator=(const TChangerChild&) = delete;

    bool Started() const { return FPid > 0; }

    // Asks for the change and waits until it is made; true when it was.
    bool Change(char how) const
    {
        char done = 'n';
        return ::write(FAsk, &how, 1) == 1 && ::read(FAnswer, &done, 1) == 1 && done == 'y';
    }

private:
    // Only calls that are safe in the child of a process with threads.
    static void serve(const std::string& path, int ask, int answer)
    {
        char how = 0;
        while (::read(ask, &how, 1) == 1) {
            bool done = false;
            const int fd = ::open(path.c_str(), O_RDWR);
            struct stat info {};
            if (fd >= 0 && ::fstat(fd, &info) == 0) {
                if (how == 't' || how == 'h') {
                    done = ::ftruncate(fd, how == 't' ? 0 : info.st_size / 2) == 0;
                } else if (info.st_size > 1) {
                    // Every byte moves one place on: the last comes first.
                    const auto size = static_cast<std::size_t>(info.st_size);
                    char* bytes = static_cast<char*>(::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0));
                    if (bytes != MAP_FAILED) {
                        const char last = bytes[size - 1];
                        done = ::pwrite(fd, bytes, size - 1, 1) == static_cast<ssize_t>(size - 1)
                            && ::pwrite(fd, &last, 1, 0) == 1;
                        ::munmap(bytes, size);
                    }
                }
            }
            if (fd >= 0)
                ::close(fd);
            const char state = done ? 'y' : 'n';
            if (::write(answer, &state, 1) != 1)
                return;
        }
    }

    pid_t FPid = -1;
    int FAsk = -1;
    int FAnswer = -1;
};

// The seams are plain functions: they reach the child through these.
const TChangerChild* changer = nullptr;
std::string changedPath; // the file the child changes
char changeHow = 'r';
std::atomic<bool> changed{false};
std::atomic<bool> changeFailed{false};

void changeOnce()
{
    if (!changed.exchange(true) && !changer->Change(changeHow))
        changeFailed = true;
}

// Only once that file's own bytes are taken: a change before its open would
// be no change of the file that was opened.
void changeAfterReading(const std::string& path)
{
    if (path == changedPath)
        changeOnce();
}

void changeBeforeLookUp(std::string_view)
{
    changeOnce();
}

// A tuning that forces threads.
TEngineTuning forcedThreads()
{
    TEngineTuning tuning;
    tuning.Threads = 4;
    tuning.LinesPerThread = 64;
    tuning.WalkBlock = 64;
    tuning.SplitPieceSize = 4096;
    tuning.PoLinesPerPart = 256;
    tuning.OneThreadBelowBytes = 0;
    return tuning;
}

// The seams that change the file while it loads, or else during the walk.
TTestSeams changingSeams(bool loading)
{
    TTestSeams seams;
    if (loading)
        seams.AfterReading = changeAfterReading;
    else
        seams.BeforeLookUp = changeBeforeLookUp;
    return seams;
}

struct TChangeCase {
    const char* Name;
    bool Mapped;  // the files are large enough to be mapped
    bool Loading; // changed while it loads, else while it is checked
    char How;     // 'r' rewritten in place, 't' cut to nothing, 'h' to half
    std::string Reason;
};

const TChangeCase changeCases[] = {
    {"rewritten while it loads, read", false, true, 'r', changedReason},
    {"rewritten while it loads, mapped", true, true, 'r', changedReason},
    {"rewritten during the walk, read", false, false, 'r', changedReason},
    {"rewritten during the walk, mapped", true, false, 'r', changedReason},
    {"cut to nothing while it loads, mapped", true, true, 't', changedReason},
    {"cut to half while it loads, read", false, true, 'h', changedReason},
    {"cut to half while it loads, mapped", true, true, 'h', changedReason},
    {"cut to half during the walk, read", false, false, 'h', cutReason},
    {"cut to nothing during the walk, mapped", true, false, 't', cutReason},
};

// The line check: the run ends with the translation's error, and the
// report holds no finding.
TEST(ChangingFile, TheLineCheckEndsWithTheReasonAndNoFindings)
{
    ASSERT_TRUE(GuardMappedFiles());
    const auto collator = TLineCollator::Create("C");
    for (const auto& c : changeCases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        const std::string text = catalogueOf(c.Mapped ? 20'000 : 200);
        ASSERT_EQ(text.size() >= TCatalogueFile::MapFrom, c.Mapped);
        const std::string original = writeAged(dir, "default.po", text);
        const std::string translation = writeAged(dir, "de.po", text);
        const TChangerChild child(translation);
        ASSERT_TRUE(child.Started());
        changer = &child;
        changedPath = translation;
        changeHow = c.How;
        changed = false;
        changeFailed = false;
        const TTestSeams seams = changingSeams(c.Loading);
        TLinesReport report;
        TCheckOptions options;
        options.Collator = collator;
        options.Tuning = forcedThreads();
        options.Seams = &seams;
        if (c.Loading) {
            const TCheckResult result = CheckCatalogues(original, translation, pcmNumbered, report, options);
            EXPECT_FALSE(result.Loaded);
            EXPECT_NE(std::find(report.Lines.begin(), report.Lines.end(), "Unable to load: " + translation),
                      report.Lines.end())
                << ::testing::PrintToString(report.Lines);
        } else {
            try {
                CheckCatalogues(original, translation, pcmNumbered, report, options);
                ADD_FAILURE() << "the run ended without an error";
            } catch (const EFileOpenError& e) {
                EXPECT_EQ(e.Path(), translation);
                EXPECT_EQ(e.Reason(), c.Reason);
            }
        }
        EXPECT_TRUE(changed);
        EXPECT_FALSE(changeFailed);
        for (const auto& line : report.Lines)
            EXPECT_EQ(line.find(" for: "), std::string::npos) << line;
        changer = nullptr;
    }
}

// The entry check: a catalogue changed while it loads is not loaded, with
// the reason; one changed after it loaded ends its check with the reason
// and no findings.
TEST(ChangingFile, TheEntryCheckEndsWithTheReasonAndNoFindings)
{
    ASSERT_TRUE(GuardMappedFiles());
    const auto collator = TLineCollator::Create("C");
    for (const auto& c : changeCases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        const std::string text = catalogueOf(c.Mapped ? 20'000 : 200);
        const std::string originalPath = writeAged(dir, "default.po", text);
        const std::string translatedPath = writeAged(dir, "de.po", text);
        const TChangerChild child(translatedPath);
        ASSERT_TRUE(child.Started());
        changer = &child;
        changedPath = translatedPath;
        changeHow = c.How;
        changed = false;
        changeFailed = false;
        TPoCatalogue original;
        TPoCatalogue translated;
        const TCatalogueLoad originalLoad = LoadEntryCatalogue(originalPath, original, collator);
        ASSERT_TRUE(originalLoad.Loaded);
        if (c.Loading) {
            const TTestSeams seams = changingSeams(true);
            const TCatalogueLoad load = LoadEntryCatalogue(translatedPath, translated, collator, forcedThreads(),
                                                           &seams);
            EXPECT_FALSE(load.Loaded);
            EXPECT_EQ(load.Reason, c.Reason);
            EXPECT_TRUE(translated.Entries().empty());
        } else {
            const TCatalogueLoad load = LoadEntryCatalogue(translatedPath, translated, collator);
            ASSERT_TRUE(load.Loaded);
            ASSERT_TRUE(child.Change(c.How));
            const TTranslationCheck check = CheckEntryTranslation(originalLoad, original, load, translated,
                                                                  {.Mode = pcmNumbered}, *collator);
            EXPECT_EQ(FindingCount(check), 0u);
            ASSERT_TRUE(check.Error);
            try {
                std::rethrow_exception(check.Error);
            } catch (const EFileOpenError& e) {
                EXPECT_EQ(e.Path(), translatedPath);
                EXPECT_EQ(e.Reason(), c.Reason);
            }
            EXPECT_EQ(CheckStatus(originalLoad, check), 2);
        }
        EXPECT_FALSE(changeFailed);
        changer = nullptr;
    }
}

// What is not a change of the file: its mode, and another file put in its
// place under its name (an editor saving by rename). The check of the file
// that was opened goes on as if nothing happened.
TEST(ChangingFile, AChangeOfModeOrANewFileUnderTheNameIsNoChange)
{
    TTempDir dir;
    const std::string text = catalogueOf(50);
    const std::string path = writeAged(dir, "de.po", text);
    const TCatalogueFile file(path);
    const auto bytes = file.Bytes();
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(bytes->Change(), TFileChange::None);
    const std::string other = dir.Write("de.po.new", "msgid \"other\"\n");
    ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
    EXPECT_EQ(bytes->Change(), TFileChange::None);
    EXPECT_EQ(bytes->Bytes(), text);
}

// The mappings of the range that [first, last) lies in, from the kernel's
// list of this process's mappings.
std::size_t mappingsOver(const char* first, const char* last)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    std::size_t count = 0;
    const auto from = reinterpret_cast<std::uintptr_t>(first);
    const auto to = reinterpret_cast<std::uintptr_t>(last);
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::uintptr_t begin = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        fields >> std::hex >> begin >> dash >> end;
        if (begin < to && end > from)
            ++count;
    }
    return count;
}

// A mapped file cut to nothing, its pages then touched from the last one
// down, every other one, on several threads: each fault on a page the file
// no longer holds would once have put a mapping of its own in the range, and
// the kernel refuses mappings past a limit (the process then died of the
// next fault). The range now holds two mappings at most, and every byte
// reads as zero.
TEST(ChangingFile, ATruncationStormLeavesTheMappingWhole)
{
    ASSERT_TRUE(GuardMappedFiles());
    TTempDir dir;
    const std::string text = catalogueOf(200'000); // about 11 MB, 2,700 pages
    const std::string path = dir.Write("storm.po", text);
    TLineList list;
    list.LoadFromFile(path);
    ASSERT_EQ(list.Change(), TFileChange::None);
    const char* const first = list.Lines().front().data();
    const char* const last = list.Lines().back().data() + list.Lines().back().size();
    ASSERT_EQ(static_cast<std::size_t>(last - first), text.size() - 1) << "the lines are views of the file's bytes";
    ASSERT_EQ(mappingsOver(first, last), 1u);
    ASSERT_EQ(::truncate(path.c_str(), 0), 0);

    const long page = ::sysconf(_SC_PAGESIZE);
    const auto pages = static_cast<std::size_t>((last - first) / page);
    std::atomic<std::size_t> nonZero{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t p = pages - t * 2; p-- > 0;) {
                if (p % 2 != 0)
                    continue;
                if (first[p * static_cast<std::size_t>(page)] != '\0')
                    ++nonZero;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(nonZero, 0u);
    EXPECT_LE(mappingsOver(first, last), 2u);
    EXPECT_EQ(list.Change(), TFileChange::CutShort);
}

// Where a read lease cannot be had (the file is another user's, and the
// reader may not take leases), a writer is not seen at the open: the file
// loads. What protects the report then is that a change is seen. Run as
// root, the check runs in a child process that has become another user.
struct TNonOwnerOutcome {
    bool Loaded = false;
    std::string Reason; // of the load, or of the run's error
};

TEST(ChangingFile, ANonOwnerIsProtectedByTheChangeRule)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can check a file as another user";
    const uid_t nobody = 65534;
    TTempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string text = catalogueOf(200);
    const std::string original = writeAged(dir, "default.po", text);
    const std::string translation = writeAged(dir, "de.po", text);
    ::chmod(original.c_str(), 0644);
    ::chmod(translation.c_str(), 0644);
    const int writer = ::open(translation.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(writer, 0);
    const TChangerChild child(translation);
    ASSERT_TRUE(child.Started());

    const struct {
        const char* Name;
        bool Change;
        bool Loading;
        bool Loaded;
        std::string Reason;
    } rows[] = {
        {"held open for writing, unchanged", false, false, true, ""},
        {"changed while it loads", true, true, false, changedReason},
        {"changed during the walk", true, false, true, changedReason},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        int result[2];
        ASSERT_EQ(::pipe(result), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child: another user, who does not own the files and may
            // take no lease, checking on one thread.
            ::close(result[0]);
            std::string outcome = "x";
            if (::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0) {
                changer = &child;
                changedPath = translation;
                changeHow = 'r';
                TEngineTuning tuning = forcedThreads();
                // No thread but this one: the pool's workers were not
                // forked with it.
                tuning.Threads = 1;
                tuning.OneThreadBelowBytes = UINTMAX_MAX;
                const TTestSeams seams = row.Change ? changingSeams(row.Loading) : TTestSeams();
                TLinesReport report;
                TCheckOptions options;
                options.Collator = TLineCollator::Create("C");
                options.Tuning = tuning;
                options.Seams = &seams;
                try {
                    const TCheckResult run = CheckCatalogues(original, translation, pcmNumbered, report, options);
                    outcome = run.Loaded ? "L" : "U";
                    for (const auto& line : report.Lines)
                        if (line.rfind("Unable to load", 0) == 0)
                            outcome += line;
                } catch (const EFileOpenError& e) {
                    outcome = "L" + e.Reason();
                } catch (...) {
                    outcome = "?";
                }
            }
            const ssize_t written = ::write(result[1], outcome.data(), outcome.size());
            ::_exit(written == static_cast<ssize_t>(outcome.size()) ? 0 : 1);
        }
        ::close(result[1]);
        std::string outcome;
        char buffer[512];
        for (ssize_t n; (n = ::read(result[0], buffer, sizeof buffer)) > 0;)
            outcome.append(buffer, static_cast<std::size_t>(n));
        ::close(result[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        ASSERT_FALSE(outcome.empty());
        ASSERT_NE(outcome, "x") << "the child could not become another user";
        EXPECT_EQ(outcome[0] == 'L', row.Loaded) << outcome;
        if (row.Loading)
            EXPECT_EQ(outcome, "UUnable to load: " + translation) << "the reason is not in the report";
        else
            EXPECT_EQ(outcome.substr(1), row.Reason);
        // Each change shifted the file by one: put it back for the next row.
        if (row.Change)
            writeAged(dir, "de.po", text);
    }
    ::close(writer);
}

} // namespace
