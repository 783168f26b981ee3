/*
 * Checks how catalogue bytes become a list of lines, how continuation lines are folded into the
 * line above, and how lines are found, numbered and edited afterwards. Tables of literal cases fix
 * the expected results, and fast or threaded paths are compared with a plain reference, either a
 * simple walk written here or the plain fill. The split table serves three tests: splitting in
 * memory, loading from a file, and the two fills. Lists are built by the small helpers below and
 * read back as owned strings or line numbers, so a failure can be printed whole. Random cases use
 * fixed seeds and therefore repeat exactly from run to run.
 */
#include "CatalogueText.h"
#include "LineCollator.h"
#include "LineSplit.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

using TLines = std::vector<std::string>;

// The collator is created on the first call and shared by the later ones, so lists built through
// this helper hold the same object.
std::shared_ptr<const TLineCollator> rootCollator()
{
    static const auto collator = TLineCollator::Create("C");
    return collator;
}

// Builds an owned string from each line, so the result can be compared with a table's lines and
// stays valid when the list changes afterwards.
TLines linesOf(const TLineList& list)
{
    return TLines(list.Lines().begin(), list.Lines().end());
}

// The line number of every index, and of the index after the last.
std::vector<std::uint64_t> numbersOf(const TLineList& list)
{
    // Ends up with one entry more than the list has lines: an empty list gives the single number
    // 1.
    std::vector<std::uint64_t> numbers;
    for (TLineIndex i = 0; i <= list.Count(); ++i)
        numbers.push_back(list.LineNumber(i));
    return numbers;
}

// Appends the lines one by one without splitting, so a test controls exactly what each line holds,
// including empty lines.
TLineList listOf(const TLines& lines, std::shared_ptr<const TLineCollator> collator = rootCollator())
{
    TLineList list(std::move(collator));
    for (const auto& line : lines)
        list.Append(line);
    return list;
}

struct TSplitCase {
    const char* Name;
    // A std::string rather than a C string, because several cases hold zero bytes. Those literals
    // need the s suffix, or the text would end at its first zero.
    std::string Bytes;
    TLines Lines;
};

// CR LF counts as one line end, while LF CR counts as two. In "a\r\r\nb" the first CR ends "a" and
// the CR LF ends an empty line, giving three lines. A line end at the very end adds no further
// line, and a zero byte at a line's start adds none either.
const std::vector<TSplitCase> splitCases = {
    {"crlf", "a\r\nb\r\n", {"a", "b"}},
    {"lf", "a\nb", {"a", "b"}},
    {"lone cr", "a\rb", {"a", "b"}},
    {"no final terminator", "a\r\nb", {"a", "b"}},
    {"cr cr lf", "a\r\r\nb", {"a", "", "b"}},
    {"lf cr", "a\n\rb", {"a", "", "b"}},
    {"only crlf", "\r\n", {""}},
    {"empty", "", {}},
    {"nul ends the text", "a\0b\r\ne"s, {"a"}},
    {"nul at line start", "a\r\n\0b"s, {"a"}},
    {"nul first", "\0a"s, {}},
    {"blanks and tabs kept", " a \t\r\n", {" a \t"}},
    {"bytes above 0x7f kept", "\xef\xbb\xbfmsgid \"\"\n\xff", {"\xef\xbb\xbfmsgid \"\"", "\xff"}},
    {"utf-16 gives a fragment", "\xff\xfem\0s\0"s, {"\xff\xfem"}},
    {"blank lines", "\n\n\n", {"", "", ""}},
};

} // namespace

TEST(LineSplit, FollowsTheTable)
{
    for (const auto& c : splitCases) {
        TLineList list(rootCollator());
        list.SetText(c.Bytes);
        EXPECT_EQ(linesOf(list), c.Lines) << c.Name;
    }
}

TEST(LineSplit, LoadFromFileSplitsTheSameWay)
{
    TTempDir dir;
    for (const auto& c : splitCases) {
        TLineList list(rootCollator());
        // Shows that loading replaces the content: even the cases that give no lines must lose
        // this one.
        list.Append("previous");
        list.LoadFromFile(dir.Write("case.po", c.Bytes));
        EXPECT_EQ(linesOf(list), c.Lines) << c.Name;
    }
}

// The split's two fills give the same lines as the count says, from any
// bytes: the table's, line ends and zero bytes on either side of the fast
// fill's 64-byte blocks, and random texts of every length up to a few
// blocks; with room for fewer lines, both stop alike.
TEST(LineSplit, BothFillsGiveTheCountedLines)
{
    std::vector<std::pair<std::string, std::string>> cases;
    for (const auto& c : splitCases)
        cases.emplace_back(c.Name, c.Bytes);
    // Places the line end just before, on and after the block edges. With 63 and CR LF, the CR is
    // the last byte of the first block and the LF the first byte of the second, yet they must end
    // one line.
    for (const std::size_t at : {0, 1, 15, 16, 62, 63, 64, 65, 127, 128}) {
        for (const std::string& end : {"\r\n"s, "\r"s, "\n"s, "\n\r"s, "\r\r"s, "\0"s, "\r\0"s}) {
            std::string bytes(at, 'x');
            bytes += end;
            cases.emplace_back("at " + std::to_string(at), bytes);
            // With text behind it, a line end that closes the text elsewhere now sits inside it.
            // After a zero byte, the tail must not be counted.
            cases.emplace_back("at " + std::to_string(at) + " then text", bytes + "tail\n");
        }
    }
    std::mt19937 random(11);
    const char alphabet[] = {'a', 'b', '\r', '\n', '\0', '"'};
    for (std::size_t size = 0; size < 300; ++size)
        for (int round = 0; round < 3; ++round) {
            std::string bytes;
            // Round 0 draws from the first four letters only, so its texts hold no zero byte and
            // are split to their full length. The other rounds draw from all six and often end
            // early.
            for (std::size_t i = 0; i < size; ++i)
                bytes += alphabet[random() % (round == 0 ? 4 : sizeof alphabet)];
            cases.emplace_back("random of " + std::to_string(size), bytes);
        }
    for (const auto& [name, bytes] : cases) {
        const LineSplit::TPieceCount count = LineSplit::Count(bytes);
        EXPECT_EQ(count.EndsText, bytes.find('\0') != std::string::npos) << name;
        // Tries exact room, then about half: five lines are filled into room for five and into
        // room for two.
        for (const std::size_t room : {count.Lines, count.Lines / 2}) {
            // The one slot beyond the room is a guard that must keep its marker.
            std::vector<std::string_view> plain(room + 1, "unwritten");
            std::vector<std::string_view> blocks(room + 1, "unwritten");
            const std::size_t written = LineSplit::FillPlain(bytes, plain.data(), room);
            // A fill that runs out of room returns room + 1, which tells the caller that more
            // lines follow. Five lines with room for two give 3, not 5.
            EXPECT_EQ(written, room == count.Lines ? room : room + 1) << name;
            EXPECT_EQ(LineSplit::FillBlocks(bytes, blocks.data(), room), written) << name;
            EXPECT_EQ(blocks.back(), "unwritten") << name;
            // Compares the addresses as well as the text, since equal or empty lines could
            // otherwise be views of the wrong place.
            for (std::size_t i = 0; i < room; ++i)
                EXPECT_TRUE(blocks[i] == plain[i] && blocks[i].data() == plain[i].data()) << name << " line " << i;
        }
    }
}

TEST(LineLoad, FailureKeepsThePreviousContentAndNamesThePath)
{
    TTempDir dir;
    std::filesystem::create_directory(dir.Path() / "folder");
    // Four ways for an open or read to fail; the last path goes through a regular file as if it
    // were a folder.
    const struct {
        const char* Name;
        std::string Path;
    } cases[] = {
        {"empty name", ""},
        {"missing file", (dir.Path() / "missing.po").string()},
        {"folder", (dir.Path() / "folder").string()},
        {"file below a file", dir.Write("plain.po", "x") + "/below.po"},
    };
    for (const auto& c : cases) {
        TLineList list = listOf({"kept", "lines"});
        try {
            list.LoadFromFile(c.Path);
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EFileOpenError& e) {
            EXPECT_EQ(e.Path(), c.Path) << c.Name;
            EXPECT_FALSE(e.Reason().empty()) << c.Name;
            EXPECT_NE(std::string(e.what()).find(c.Path), std::string::npos) << c.Name;
        }
        // Runs after the catch, so it proves that the failed load left the old lines in place.
        EXPECT_EQ(linesOf(list), (TLines{"kept", "lines"})) << c.Name;
    }
}

TEST(LineList, IndexErrorsLeaveTheListUnchanged)
{
    TLineList list = listOf({"a", "b", "c"});
    // Runs one call that must throw, checks the index in the error and its message, then checks
    // that the list still has its three lines.
    const auto expectIndexError = [&](auto&& call, TLineIndex index) {
        try {
            call();
            ADD_FAILURE() << "no error for index " << index;
        } catch (const EListError& e) {
            EXPECT_EQ(e.Index(), index);
            EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(index) + ")");
        }
        EXPECT_EQ(linesOf(list), (TLines{"a", "b", "c"}));
    };
    // Covers one below the range, the first index past the end and one far beyond it.
    for (TLineIndex index : {TLineIndex(-1), TLineIndex(3), TLineIndex(1000)}) {
        expectIndexError([&] { (void)list.Get(index); }, index);
        expectIndexError([&] { list.Put(index, "x"); }, index);
        expectIndexError([&] { list.Delete(index); }, index);
    }
}

TEST(LineList, PutDeleteAppendAndClear)
{
    TLineList list = listOf({"a", "b", "c"});
    list.Put(1, "B");
    EXPECT_EQ(list.Get(1), "B");
    list.Delete(0);
    EXPECT_EQ(linesOf(list), (TLines{"B", "c"}));
    list.Append(list.Get(0)); // a line of the list itself
    list.Append("");
    EXPECT_EQ(linesOf(list), (TLines{"B", "c", "B", ""}));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// Join cases; Q stands for a double quote in the names.
struct TJoinCase {
    const char* Name;
    TLines Before;
    // The expected lines also for a failing case: joins made before the error stay made.
    TLines After;
    bool Fails; // with the index error for -1
};

// Joining drops the last byte of the line above, whatever it is, and the first quote of the
// continuation. The walk goes from the bottom up, so in "lone quote cuts the run" the last line
// first turns the lone quote into Close", which no longer starts with a quote and stays a line of
// its own. The line above it then joins the msgid line.
const std::vector<TJoinCase> joinCases = {
    {"identifier over two continuation lines",
     {R"(msgid "")", R"("Loading ")", R"("translation...")"},
     {R"(msgid "Loading translation...")"},
     false},
    {"identifier over three continuation lines",
     {R"(msgid "")", R"("a ")", R"("b ")", R"("c")", R"(msgstr "")"},
     {R"(msgid "a b c")", R"(msgstr "")"},
     false},
    {"blank after the closing quote is the byte removed",
     {R"(msgid "Close" )", R"("...")"},
     {R"(msgid "Close"...")"},
     false},
    {"a blank before the quote is no continuation",
     {R"(msgid "")", R"( "Close")"},
     {R"(msgid "")", R"( "Close")"},
     false},
    {"empty line takes the continuation", {R"(msgid "")", "", R"("Close")"}, {R"(msgid "")", R"(Close")"}, false},
    {"lone quote joins as an empty piece", {R"(msgid "Close")", R"(")"}, {R"(msgid "Close)"}, false},
    {"lone quote cuts the run",
     {R"(msgid "")", R"("Finished.")", R"(")", R"("Close")"},
     {R"(msgid "Finished.")", R"(Close")"},
     false},
    {"header msgstr absorbs the header's lines",
     {R"(msgid "")", R"(msgstr "")", R"("Project-Id-Version: x\n")", R"("Language: de\n")", "", R"(msgid "A")"},
     {R"(msgid "")", R"(msgstr "Project-Id-Version: x\nLanguage: de\n")", "", R"(msgid "A")"},
     false},
    {"continuation at line 0 alone", {R"("x")"}, {R"("x")"}, true},
    {"continuation at line 0 after joins below it", {R"("a")", R"("b")", "c", R"("d")"}, {R"("ab")", R"(d")"}, true},
    {"empty list", {}, {}, false},
    {"no continuation lines", {"a", "", " b"}, {"a", "", " b"}, false},
};

TEST(JoinContinuationLines, FollowsTheCases)
{
    for (const auto& c : joinCases) {
        TLineList list = listOf(c.Before);
        bool failed = false;
        try {
            JoinContinuationLines(list);
        } catch (const EListError& e) {
            failed = true;
            EXPECT_EQ(e.Index(), -1) << c.Name;
        }
        EXPECT_EQ(failed, c.Fails) << c.Name;
        EXPECT_EQ(linesOf(list), c.After) << c.Name;
    }
}

namespace {

// The walk exactly as defined, one get/put/delete at a time.
bool literalJoin(TLineList& list)
{
    // Going upwards means a merged line is visited next and can itself move on, and a deletion
    // shifts only lines already visited.
    for (TLineIndex i = list.Count() - 1; i >= 0; --i) {
        const std::string line(list.Get(i));
        if (line.empty() || line[0] != '"')
            continue;
        // Stops with the joins below already made, which is the state the real join must leave
        // when it throws.
        if (i == 0)
            return false;
        std::string above(list.Get(i - 1));
        if (!above.empty())
            above.pop_back();
        // For msgid "" above "x", the line above loses its closing quote, the continuation its
        // opening one, and the result is msgid "x".
        list.Put(i - 1, above + line.substr(1));
        list.Delete(i);
    }
    return true;
}

} // namespace

// On one thread, and cut in parts on four threads: parts begin wherever a
// line stops every join, and lists of up to 24 lines have several. The
// parts' lines then move up to follow one another, several stretches at
// once where the lines joined away above leave room: parts of 64 lines, in
// lists of up to 2,000, move so in many rounds, and in lists of a few parts
// of one line each line moves on its own.
class JoinInParts : public ::testing::TestWithParam<std::size_t>
{};

INSTANTIATE_TEST_SUITE_P(JoinContinuationLines, JoinInParts,
                         ::testing::Values(std::size_t(0), std::size_t(1), std::size_t(64)), [](const auto& param) {
                             return param.param == 0 ? "Default"
                                 : param.param == 1  ? "PartsOfOneLine"
                                                     : "PartsOf64Lines";
                         });

TEST_P(JoinInParts, AgreesWithTheLiteralWalkOnRandomLists)
{
    TEngineTuning tuning;
    // Parameter 0 keeps the default tuning; the others set the part size and ask for four threads.
    if (GetParam()) {
        tuning.JoinPartLines = GetParam();
        tuning.Threads = 4;
    }
    const bool longLists = GetParam() > 1;
    // An exclusive bound: lists have at most 1,999, 24 or 6 lines.
    const std::size_t longest = longLists ? 2000 : GetParam() ? 25 : 7;
    std::mt19937 random(20261222);
    const std::string alphabet = "\"\"\"a ";
    for (int round = 0; round < (longLists ? 200 : 20000); ++round) {
        TLines lines(random() % longest);
        for (auto& line : lines) {
            line.resize(random() % 4);
            for (auto& c : line)
                c = alphabet[random() % alphabet.size()];
        }
        TLineList expected = listOf(lines);
        TLineList actual = listOf(lines);
        // Now and then a line deleted first, so that numbers no longer
        // follow the indices when the join begins.
        if (!lines.empty() && round % 3 == 0) {
            const auto gone = static_cast<TLineIndex>(random() % lines.size());
            // Both lists lose the same line, so they still start out equal.
            expected.Delete(gone);
            actual.Delete(gone);
        }
        const bool expectedOk = literalJoin(expected);
        bool actualOk = true;
        try {
            JoinContinuationLines(actual, tuning);
        } catch (const EListError&) {
            actualOk = false;
        }
        ASSERT_EQ(actualOk, expectedOk) << ::testing::PrintToString(lines);
        ASSERT_EQ(linesOf(actual), linesOf(expected)) << ::testing::PrintToString(lines);
        // Numbers are compared only after a join that succeeded; the lines are compared in both
        // cases.
        if (actualOk) {
            ASSERT_EQ(numbersOf(actual), numbersOf(expected)) << ::testing::PrintToString(lines);
        }
    }
}

TEST(LineNumbers, CountAsTheSplitAndKeepTheFirstLineOfAJoin)
{
    const struct {
        const char* Name;
        std::string Bytes;
        std::vector<std::uint64_t> Numbers; // of each line after the join, then of the line after the last
    } cases[] = {
        {"lf", "a\nb\nc", {1, 2, 3, 4}},
        {"crlf, cr and lf each end one line", "a\r\nb\rc\nd\r\n", {1, 2, 3, 4, 5}},
        {"lf cr and cr cr lf add an empty line", "a\n\rb\r\r\nc", {1, 2, 3, 4, 5, 6}},
        {"a joined identifier has its keyword line's number",
         "x\nmsgid \"\"\n\"a\"\n\"b\"\nmsgstr \"\"\n",
         {1, 2, 5, 6}},
        {"a header and a joined last line",
         "msgid \"\"\nmsgstr \"\"\n\"A\"\n\"B\"\n\nmsgid \"a\"\nmsgstr \"\"\n\"b\"",
         {1, 2, 5, 6, 7, 9}},
        {"an empty line takes the continuation below it", "msgid \"\"\n\n\"x\"\ny", {1, 2, 4, 5}},
        {"cr-only lines", "msgid \"\"\r\"a\"\rmsgstr \"b\"\r", {1, 3, 4}},
        {"empty", "", {1}},
    };
    for (const auto& c : cases) {
        TLineList list(rootCollator());
        list.SetText(c.Bytes);
        JoinContinuationLines(list);
        EXPECT_EQ(numbersOf(list), c.Numbers) << c.Name;
    }
}

TEST(LineNumbers, FollowPutDeleteAndAppend)
{
    TLineList list(rootCollator());
    list.SetText("a\nb\nc\nd");
    list.Delete(1);
    list.Put(0, "x");
    list.Append("e");
    // Deleting "b" leaves 1, 3, 4; replacing "a" keeps its 1; the appended line takes 5, the
    // number that came after the last, which then becomes 6.
    EXPECT_EQ(numbersOf(list), (std::vector<std::uint64_t>{1, 3, 4, 5, 6}));
    EXPECT_THROW(list.LineNumber(-1), EListError);
    // With five lines, index 5 is still valid as the one after the last, so 6 is the first to
    // fail.
    EXPECT_THROW(list.LineNumber(6), EListError);
    list.Clear();
    // Clearing starts the numbering again at 1.
    EXPECT_EQ(numbersOf(list), (std::vector<std::uint64_t>{1}));
}

// All 100,000 continuations belong to one run, so each join works on the result of the one before.
// A walk like literalJoin would copy the growing text at every step.
TEST(JoinContinuationLines, ALongRunFoldsIntoOneLine)
{
    TLines lines{R"(msgid "")"};
    for (int i = 0; i < 100000; ++i)
        lines.push_back(R"("x")");
    TLineList list = listOf(lines);
    JoinContinuationLines(list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Get(0), "msgid \"" + std::string(100000, 'x') + "\"");
}

TEST(IndexOf, FindsTheFirstLineEqualWithoutRegardToCase)
{
    const TLineList list = listOf(
        {"# comment", R"(MSGID "finished.")", "x", "y", R"(msgid "Close")", "a", "b", "c", "d", R"(msgid "CLOSE")"});
    const struct {
        const char* Sought;
        TLineIndex Found;
    } cases[] = {
        {R"(msgid "Finished.")", 1}, {R"(msgid "Close")", 4}, {R"(msgid "CLOSE")", 4},  {R"(msgid "Close" )", -1},
        {R"(msgid "Close...")", -1}, {R"(msgid "Clos")", -1}, {R"(msgid "Clöse")", -1}, {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list.IndexOf(c.Sought), c.Found) << c.Sought;
    EXPECT_EQ(listOf({}).IndexOf("a"), -1);
    EXPECT_EQ(listOf({R"(msgid "Close...")"}).IndexOf(R"(msgid "Close")"), -1);
}

// Large texts are split in pieces on several threads; the lines must be
// those of a split in one piece, whatever line ends meet at the cuts. Pieces
// of 4 KiB put texts of kilobytes on that path.
TEST(LineSplit, ALargeTextSplitsAsInOnePiece)
{
    TEngineTuning tuning;
    tuning.SplitPieceSize = 4096;
    // The reference split, one byte at a time. A line starts only if a byte other than zero is
    // there, so a final line end adds no line.
    auto splitOneByOne = [](std::string_view bytes) {
        std::vector<std::string_view> lines;
        std::size_t p = 0;
        while (p < bytes.size() && bytes[p] != '\0') {
            const std::size_t start = p;
            while (p < bytes.size() && bytes[p] != '\r' && bytes[p] != '\n' && bytes[p] != '\0')
                ++p;
            lines.push_back(bytes.substr(start, p - start));
            // Taking an optional CR and then an optional LF makes CR LF one end. For LF CR only
            // the LF is taken here, and the CR then ends an empty line on the next pass.
            if (p < bytes.size() && bytes[p] == '\r')
                ++p;
            if (p < bytes.size() && bytes[p] == '\n')
                ++p;
        }
        return lines;
    };
    std::mt19937 random(5);
    const std::vector<std::string> ends = {"\n", "\r\n", "\r", "\n\r", "\r\r\n", "\n\n"};
    std::string text;
    // Grows to at least 147,456 bytes, 36 pieces' worth, so that many cuts fall among mixed line
    // ends.
    while (text.size() < (std::size_t(9) << 14)) {
        text.append(random() % 40, 'x');
        text += ends[random() % ends.size()];
    }
    std::string onlyCr(std::size_t(3) << 14, 'y'); // no LF to cut after
    for (std::size_t i = 50; i < onlyCr.size(); i += 97)
        onlyCr[i] = '\r';
    // The text behind the zero byte reaches into later pieces, whose lines must not appear. The
    // single line of 81,920 bytes is as long as twenty pieces and must still come out whole.
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"mixed line ends", text},
        {"ends with a lone CR", text + "tail\r"},
        {"zero byte in the middle", text.substr(0, text.size() / 2) + "z"s + '\0' + text},
        {"only CR line ends", onlyCr},
        {"one line", std::string(std::size_t(5) << 14, 'w')},
    };
    for (const auto& c : cases) {
        // The split adds to the vector it is given, so an entry already there must stay in front.
        std::vector<std::string_view> lines = {"kept"};
        SplitCatalogueText(c.Bytes, lines, tuning);
        auto expected = splitOneByOne(c.Bytes);
        expected.insert(expected.begin(), "kept");
        // Stops at a wrong count first, so that the comparison of contents is made on lists of
        // equal length.
        ASSERT_EQ(lines.size(), expected.size()) << c.Name;
        EXPECT_TRUE(lines == expected) << c.Name;
    }
}
