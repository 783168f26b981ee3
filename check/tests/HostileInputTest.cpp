// Hostile and broken catalogues. Whatever a path names or a file holds, the
// check run and polyvet-check end with the report or with "Unable to load",
// and nothing hangs or crashes. One table of inputs serves both; each input
// is tried as the original (against a good translation) and as the
// translation (against a good original).

#include "CheckRun.h"
#include "CliRunner.h"
#include "FileOpen.h"
#include "LineCollator.h"
#include "ParameterCheck.h"
#include "entries/EntryCheck.h"
#include "ReportLines.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const std::string closeMissing = "No translation found for: msgid \"Close\"";

// One hostile input: a path, and either the load fails, or the walk writes
// these problem lines when the input is the original / the translation.
struct THostile {
    std::string Name;
    std::string Path;
    bool Unable = false;
    TLines AsOriginal;
    TLines AsTranslation;
};

TLines unable(const std::string* original, const std::string* translated)
{
    TLines lines = {"Loading original..."};
    if (original)
        lines.push_back("Unable to load: " + *original);
    lines.push_back("Loading translation...");
    if (translated)
        lines.push_back("Unable to load: " + *translated);
    return lines;
}

// Some lines here are megabytes long: on a mismatch, say where and
// show the start of the two lines only.
::testing::AssertionResult sameLines(const TLines& actual, const TLines& expected)
{
    auto shown = [](const std::string& line) {
        return ::testing::PrintToString(line.size() > 120 ? line.substr(0, 120) + "..." : line) + " ("
            + std::to_string(line.size()) + " bytes)";
    };
    for (std::size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        if (i >= actual.size())
            return ::testing::AssertionFailure() << "line " << i << " missing, expected " << shown(expected[i]);
        if (i >= expected.size())
            return ::testing::AssertionFailure() << "extra line " << i << ": " << shown(actual[i]);
        if (actual[i] != expected[i])
            return ::testing::AssertionFailure()
                << "line " << i << ": " << shown(actual[i]) << ", expected " << shown(expected[i]);
    }
    return ::testing::AssertionSuccess();
}

std::string randomBinary(std::size_t size)
{
    std::mt19937 random(20240611);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    bytes[0] = 'x'; // line 0 begins with no double quote, so the join cannot fail
    return bytes;
}

std::string utf16WithMark(const std::string& ascii)
{
    std::string bytes = "\xff\xfe";
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// A child process that holds a file open for writing until it is ended.
class TWriterChild
{
public:
    explicit TWriterChild(const std::string& path)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        const pid_t parent = ::getpid();
        FPid = ::fork();
        if (FPid == 0) {
            // Ends with the test, also when the test ends by a crash: a child
            // left behind would keep the test's output open, and CTest would
            // wait for it until its time-out.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(1);
            ::close(ready[0]);
            const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
            const char state = fd >= 0 ? 'y' : 'n';
            if (::write(ready[1], &state, 1) != 1)
                ::_exit(1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char state = 'n';
        FOpen = FPid > 0 && ::read(ready[0], &state, 1) == 1 && state == 'y';
        ::close(ready[0]);
    }
    ~TWriterChild()
    {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
    }
    TWriterChild(const TWriterChild&) = delete;
    TWriterChild& operator=(const TWriterChild&) = delete;
    bool Open() const { return FOpen; }

private:
    pid_t FPid = -1;
    bool FOpen = false;
};

// Whether this file system gives read leases to us at all: where it does
// not, a writer cannot be seen and the file loads.
bool leasesWork(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    ::fcntl(fd, F_SETSIG, SIGURG);
    const bool taken = ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
    if (taken)
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    ::close(fd);
    return taken;
}

// Makes the inputs once for the suite: some are megabytes.
class HostileInput : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Large inputs are mapped, as polyvet-check maps them.
        ASSERT_TRUE(GuardMappedFiles());
        FDir = new TTempDir;
        const auto& dir = FDir->Path();
        auto path = [&](const std::string& name) { return (dir / name).string(); };
        FGood = FDir->Write("good.po", goodCatalogue);

        const std::string fifo = path("fifo.po");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::filesystem::create_symlink(fifo, dir / "link-to-fifo.po");
        const std::string socketPath = path("socket.po");
        FSocket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(socketPath.size(), sizeof address.sun_path);
        socketPath.copy(address.sun_path, socketPath.size());
        ASSERT_EQ(::bind(FSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(FSocket, 1), 0);
        std::filesystem::create_directory(dir / "folder.po");
        // Larger than the machine's memory, and taking no disk space: its
        // bytes are never read.
        const std::string tooLarge = path("too-large.po");
        const auto memory = std::uintmax_t(::sysconf(_SC_PHYS_PAGES)) * std::uintmax_t(::sysconf(_SC_PAGESIZE));
        std::filesystem::resize_file(FDir->Write("too-large.po", ""), memory + (std::uintmax_t(1) << 30));
        std::filesystem::create_symlink(dir / "loop-b.po", dir / "loop-a.po");
        std::filesystem::create_symlink(dir / "loop-a.po", dir / "loop-b.po");

        const std::string oneLine = [] {
            std::string text = goodCatalogue;
            std::replace(text.begin(), text.end(), '\n', ' ');
            return text;
        }();
        const std::string hugeLine = "msgid \"" + std::string(2u << 20, 'a') + "\"";
        std::string continuations = "msgid \"\"\n";
        for (int i = 0; i < 1'000'000; ++i)
            continuations += "\"\"\n";
        continuations += "\"Close\"\nmsgstr \"Schlie\xc3\x9f"
                         "en\"\n";

        FCases = new std::vector<THostile>{
            {"empty file name", "", true, {}, {}},
            {"missing file", path("missing.po"), true, {}, {}},
            {"folder", path("folder.po"), true, {}, {}},
            {"regular file written as a folder", FGood + "/", true, {}, {}},
            {"missing, named with %s, %n and blanks", path(" gone 100%s %n %d .po"), true, {}, {}},
            {"missing, named with bytes that are no UTF-8", path("\xff\xfe%s.po"), true, {}, {}},
            {"name longer than a path may be", path(std::string(5000, 'n')), true, {}, {}},
            {"symbolic link loop", path("loop-a.po"), true, {}, {}},
            {"FIFO without a writer", fifo, true, {}, {}},
            {"symbolic link to a FIFO", path("link-to-fifo.po"), true, {}, {}},
            {"socket", socketPath, true, {}, {}},
            {"endless device", "/dev/zero", true, {}, {}},
            {"sparse file larger than memory", tooLarge, true, {}, {}},
            {"present, named with %s, %n and blanks", FDir->Write(" 100%s %n %d .po", goodCatalogue), false, {}, {}},
            // Its first zero byte ends the text: line 0 is the mark and "m".
            {"UTF-16 with a byte-order mark",
             FDir->Write("utf16.po", utf16WithMark(goodCatalogue)),
             false,
             {},
             {closeMissing}},
            {"random binary", FDir->Write("binary.po", randomBinary(1 << 20)), false, {}, {closeMissing}},
            {"no line ends at all",
             FDir->Write("one-line.po", oneLine),
             false,
             {"No translation found for: " + oneLine},
             {closeMissing}},
            {"a line of 2 MB",
             FDir->Write("huge-line.po", hugeLine),
             false,
             {"No translation found for: " + hugeLine},
             {closeMissing}},
            // Each join takes the quote off the line above and puts one back.
            {"a million continuation lines", FDir->Write("continuations.po", continuations), false, {}, {}},
        };
        const std::string written = FDir->Write("held-for-writing.po", goodCatalogue);
        if (leasesWork(written)) {
            FWriter = new TWriterChild(written);
            ASSERT_TRUE(FWriter->Open()) << "no child holds " << written << " open for writing";
            FCases->push_back({"a file a child process holds open for writing", written, true, {}, {}});
        }
    }

    static void TearDownTestSuite()
    {
        delete FCases;
        delete FWriter;
        ::close(FSocket);
        delete FDir;
    }

    static inline TTempDir* FDir = nullptr;
    static inline std::vector<THostile>* FCases = nullptr;
    static inline std::string FGood;
    static inline int FSocket = -1;
    static inline TWriterChild* FWriter = nullptr;

    struct TSides {
        std::string Label;
        std::string Original;
        std::string Translated;
        TLines Report;
        int Issues;
        int Status; // of polyvet-check
    };

    // The runs of a case: as the original, as the translation and, for a
    // path that cannot be loaded, on both sides.
    static std::vector<TSides> Sides(const THostile& c)
    {
        const auto original = c.Name + " as the original";
        const auto translation = c.Name + " as the translation";
        if (c.Unable)
            return {{original, c.Path, FGood, unable(&c.Path, nullptr), 0, 2},
                    {translation, FGood, c.Path, unable(nullptr, &c.Path), 0, 2},
                    {c.Name + " on both sides", c.Path, c.Path, unable(&c.Path, &c.Path), 0, 2}};
        const auto issues = [](const TLines& problems) { return static_cast<int>(problems.size()); };
        return {{original, c.Path, FGood, walked(c.AsOriginal), issues(c.AsOriginal), c.AsOriginal.empty() ? 0 : 1},
                {translation, FGood, c.Path, walked(c.AsTranslation), issues(c.AsTranslation),
                 c.AsTranslation.empty() ? 0 : 1}};
    }
};

} // namespace

TEST_F(HostileInput, TheRunEndsWithItsReportOrUnableToLoad)
{
    ASSERT_NE(FCases, nullptr) << "the inputs could not be made";
    for (const auto& c : *FCases) {
        for (const auto& side : Sides(c)) {
            SCOPED_TRACE(side.Label);
            TLinesReport report;
            TCheckResult result;
            ASSERT_NO_THROW(result = CheckCatalogues(side.Original, side.Translated, pcmNumbered, report));
            EXPECT_TRUE(sameLines(report.Lines, side.Report));
            EXPECT_EQ(result.Loaded, !c.Unable);
            EXPECT_EQ(result.IssueCount, side.Issues);
        }
    }
}

TEST_F(HostileInput, PolyvetCheckPrintsTheSameReportAndExitsAccordingly)
{
    ASSERT_NE(FCases, nullptr) << "the inputs could not be made";
    for (const auto& c : *FCases) {
        for (const auto& side : Sides(c)) {
            SCOPED_TRACE(side.Label);
            const TCliRun run = runCli({side.Original, side.Translated});
            ASSERT_FALSE(run.Hung);
            std::error_code ignored;
            if (std::filesystem::is_directory(side.Translated, ignored)) {
                // A folder stands for its .po files, and this one holds none.
                EXPECT_EQ(run.Status, 2);
                EXPECT_EQ(run.Out, "");
                EXPECT_NE(run.Err.find("no .po file in the folder"), std::string::npos) << run.Err;
                continue;
            }
            EXPECT_TRUE(sameLines(splitOutput(run.Out), side.Report));
            EXPECT_EQ(run.Status, side.Status);
            // A catalogue that did not load is named on standard error.
            if (side.Status == 2)
                EXPECT_EQ(run.Err.rfind("polyvet-check: ", 0), 0u) << run.Err;
            else
                EXPECT_EQ(run.Err, "");
        }
    }
}

// A file that holds fewer bytes than its size says, as a file truncated
// between the size being taken and the read: lines come only from the bytes
// that were read. Attributes in /sys are such files on every kernel (size
// 4096, a few bytes of text).
TEST(ShrinkingFile, ShortReadGivesOnlyTheLinesRead)
{
    std::string path;
    std::string content;
    for (const char* candidate : {"/sys/kernel/mm/transparent_hugepage/enabled", "/sys/devices/system/cpu/online",
                                  "/sys/devices/system/cpu/possible", "/sys/power/state"}) {
        struct stat info {};
        if (::stat(candidate, &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        std::ifstream in(candidate, std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(in), {});
        if (in.bad() || content.empty() || static_cast<std::size_t>(info.st_size) <= content.size())
            continue;
        path = candidate;
        break;
    }
    if (path.empty())
        GTEST_SKIP() << "no file in /sys holds fewer bytes than its size";

    std::vector<std::string_view> expected;
    SplitCatalogueText(content, expected);
    TLineList list;
    list.LoadFromFile(path);
    ASSERT_EQ(list.Count(), static_cast<TLineIndex>(expected.size())) << path;
    for (TLineIndex i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.Get(i), expected[static_cast<std::size_t>(i)]) << path;
}

// The same, with a file that another thread cuts short while it is loaded.
// Where the cut falls depends on timing; whatever it is, the load is refused
// (a cut under way at the open is a writer; one after it is a change), or
// the cut came after the load and the list holds every line of the file.
// Never a part of the file, as if that were all of it.
TEST(ShrinkingFile, ACutWhileLoadingIsRefusedOrComesAfterTheLoad)
{
    TTempDir dir;
    std::string content;
    for (int i = 0; content.size() < (64u << 20); ++i)
        content += "msgid \"entry " + std::to_string(i) + "\"\n";
    const std::size_t kept = content.find('\n', 1u << 20) + 1;
    std::vector<std::string_view> expected;
    SplitCatalogueText(content, expected);

    for (int attempt = 0; attempt < 4; ++attempt) {
        const std::string path = dir.Write("shrinking.po", content);
        std::atomic<bool> go{false};
        std::thread cutter([&] {
            while (!go.load())
                std::this_thread::yield();
            EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(kept)), 0);
        });
        TLineList list;
        go = true;
        try {
            list.LoadFromFile(path);
        } catch (const EFileOpenError& e) {
            cutter.join();
            EXPECT_EQ(e.Path(), path);
            continue;
        }
        cutter.join();
        ASSERT_EQ(list.Count(), static_cast<TLineIndex>(expected.size())) << "attempt " << attempt;
        EXPECT_EQ(list.Get(list.Count() - 1), expected.back()) << "attempt " << attempt;
        EXPECT_EQ(list.Change(), TFileChange::CutShort) << "attempt " << attempt;
    }
}

// A large file is mapped, not read. Cut short after it was opened and
// before the load ends, it is refused; cut short after the load, the list
// says that it lost lines, and reading them is safe.
TEST(ShrinkingFile, AMappedFileCutShortIsRefusedOrSaysSo)
{
    ASSERT_TRUE(GuardMappedFiles());
    TTempDir dir;
    std::string content;
    for (int i = 0; content.size() < 4 * TCatalogueFile::MapFrom; ++i)
        content += "msgid \"entry " + std::to_string(i) + "\"\n";
    const std::size_t kept = content.find('\n', TCatalogueFile::MapFrom) + 1;

    const std::string path = dir.Write("cut.po", content);
    {
        const TCatalogueFile file(path);
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kept)), 0);
        TLineList list;
        list.SetText("kept");
        try {
            list.LoadFromFile(file);
            ADD_FAILURE() << "a file cut short while it loads is refused";
        } catch (const EFileOpenError& e) {
            EXPECT_EQ(e.Reason(), "The file changed while it was read");
        }
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.Get(0), "kept");
    }

    dir.Write("cut.po", content);
    TLineList list;
    list.LoadFromFile(path);
    ASSERT_EQ(list.Change(), TFileChange::None);
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kept)), 0);
    std::size_t zeros = 0;
    for (const std::string_view line : list.Lines())
        zeros += static_cast<std::size_t>(std::count(line.begin(), line.end(), '\0'));
    EXPECT_EQ(list.Change(), TFileChange::CutShort);
    EXPECT_GT(zeros, 0u);
    EXPECT_EQ(list.Get(0), "msgid \"entry 0\"");
}

// The entry check reads its catalogues' bytes where they are mapped: a
// catalogue cut short after it loaded gives no findings of the zeros that
// stand for its lost bytes, but the error, as the line check does.
TEST(ShrinkingFile, AMappedCatalogueCutShortEndsTheEntryCheck)
{
    ASSERT_TRUE(GuardMappedFiles());
    std::string content = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    for (int i = 0; content.size() < 4 * TCatalogueFile::MapFrom; ++i)
        content += "msgid \"entry " + std::to_string(i) + "\"\nmsgstr \"Eintrag " + std::to_string(i) + "\"\n\n";
    const std::size_t kept = content.find('\n', TCatalogueFile::MapFrom) + 1;
    const auto collator = TLineCollator::Create("C");
    for (const bool cutOriginal : {true, false}) {
        TTempDir dir;
        const std::string originalPath = dir.Write("default.po", content);
        const std::string translatedPath = dir.Write("de.po", content);
        TPoCatalogue original;
        TPoCatalogue translated;
        const TCatalogueLoad originalLoad = LoadEntryCatalogue(originalPath, original, collator);
        const TCatalogueLoad translatedLoad = LoadEntryCatalogue(translatedPath, translated, collator);
        ASSERT_TRUE(originalLoad.Loaded && translatedLoad.Loaded);
        const TTranslationCheck intact = CheckEntryTranslation(originalLoad, original, translatedLoad, translated,
                                                               {.Mode = pcmNumbered}, *collator);
        EXPECT_TRUE(FindingCount(intact) == 0 && !intact.Error) << cutOriginal;

        const std::string& cut = cutOriginal ? originalPath : translatedPath;
        ASSERT_EQ(::truncate(cut.c_str(), static_cast<off_t>(kept)), 0);
        const TTranslationCheck check = CheckEntryTranslation(originalLoad, original, translatedLoad, translated,
                                                              {.Mode = pcmNumbered}, *collator);
        EXPECT_EQ(FindingCount(check), 0u) << cutOriginal;
        EXPECT_EQ(check.IssueCount, 0) << cutOriginal;
        ASSERT_TRUE(check.Error) << cutOriginal;
        try {
            std::rethrow_exception(check.Error);
        } catch (const EFileOpenError& e) {
            EXPECT_EQ(e.Path(), cut);
            // It was opened: the message says what went wrong after that.
            EXPECT_EQ(std::string(e.what()),
                      "Cannot check file \"" + cut + "\". The file was cut short while it was checked");
        } catch (...) {
            ADD_FAILURE() << cutOriginal << ": " << ErrorMessage(check.Error);
        }
        EXPECT_EQ(CheckStatus(originalLoad, check), 2) << cutOriginal;
    }
}

// The size is taken once, when the file is opened: bytes that another
// process appends afterwards are not among the file's bytes, whether the
// file is read or mapped; and a load that sees the file grown refuses it,
// for what was appended may have been written over what it read too.
TEST(GrowingFile, BytesAddedAfterTheOpenAreNotReadAndTheLoadIsRefused)
{
    ASSERT_TRUE(GuardMappedFiles());
    TTempDir dir;
    for (const std::size_t size : {std::size_t(100), std::size_t(4 * TCatalogueFile::MapFrom)}) {
        std::string content;
        for (int i = 0; content.size() < size; ++i)
            content += "msgid \"entry " + std::to_string(i) + "\"\n";
        const std::string path = dir.Write("growing.po", content);
        const TCatalogueFile file(path);
        {
            std::ofstream more(path, std::ios::binary | std::ios::app);
            more << "msgid \"added\"\n" << std::string(TCatalogueFile::MapFrom, 'x') << "\n";
        }
        const auto bytes = file.Bytes();
        EXPECT_EQ(bytes->Bytes(), content) << content.size() << " bytes";
        EXPECT_EQ(bytes->Change(), TFileChange::Changed) << content.size() << " bytes";
        TLineList list;
        EXPECT_THROW(list.LoadFromFile(file), EFileOpenError) << content.size() << " bytes";
        EXPECT_EQ(list.Count(), 0) << content.size() << " bytes";
    }
}
