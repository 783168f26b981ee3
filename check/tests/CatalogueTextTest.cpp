#include "CatalogueText.h"
#include "LineCollator.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <sys/mman.h>

using namespace std::string_literals;

namespace {

using TLines = std::vector<std::string>;

std::shared_ptr<const TLineCollator> rootCollator()
{
    static const auto collator = TLineCollator::Create("C");
    return collator;
}

TLines linesOf(const TLineList& list)
{
    return TLines(list.Lines().begin(), list.Lines().end());
}

// The line number of every index, and of the index after the last.
std::vector<std::uint64_t> numbersOf(const TLineList& list)
{
    std::vector<std::uint64_t> numbers;
    for (TLineIndex i = 0; i <= list.Count(); ++i)
        numbers.push_back(list.LineNumber(i));
    return numbers;
}

TLineList listOf(const TLines& lines, std::shared_ptr<const TLineCollator> collator = rootCollator())
{
    TLineList list(std::move(collator));
    for (const auto& line : lines)
        list.Append(line);
    return list;
}

struct TSplitCase {
    const char* Name;
    std::string Bytes;
    TLines Lines;
};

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
        list.Append("previous");
        list.LoadFromFile(dir.Write("case.po", c.Bytes));
        EXPECT_EQ(linesOf(list), c.Lines) << c.Name;
    }
}

TEST(LineLoad, FailureKeepsThePreviousContentAndNamesThePath)
{
    TTempDir dir;
    std::filesystem::create_directory(dir.Path() / "folder");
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
        EXPECT_EQ(linesOf(list), (TLines{"kept", "lines"})) << c.Name;
    }
}

TEST(LineList, IndexErrorsLeaveTheListUnchanged)
{
    TLineList list = listOf({"a", "b", "c"});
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
    TLines After;
    bool Fails; // with the index error for -1
};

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
    for (TLineIndex i = list.Count() - 1; i >= 0; --i) {
        const std::string line(list.Get(i));
        if (line.empty() || line[0] != '"')
            continue;
        if (i == 0)
            return false;
        std::string above(list.Get(i - 1));
        if (!above.empty())
            above.pop_back();
        list.Put(i - 1, above + line.substr(1));
        list.Delete(i);
    }
    return true;
}

} // namespace

TEST(JoinContinuationLines, AgreesWithTheLiteralWalkOnRandomLists)
{
    std::mt19937 random(20261222);
    const std::string alphabet = "\"\"\"a ";
    for (int round = 0; round < 20000; ++round) {
        TLines lines(random() % 7);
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
            expected.Delete(gone);
            actual.Delete(gone);
        }
        const bool expectedOk = literalJoin(expected);
        bool actualOk = true;
        try {
            JoinContinuationLines(actual);
        } catch (const EListError&) {
            actualOk = false;
        }
        ASSERT_EQ(actualOk, expectedOk) << ::testing::PrintToString(lines);
        ASSERT_EQ(linesOf(actual), linesOf(expected)) << ::testing::PrintToString(lines);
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
    EXPECT_EQ(numbersOf(list), (std::vector<std::uint64_t>{1, 3, 4, 5, 6}));
    EXPECT_THROW(list.LineNumber(-1), EListError);
    EXPECT_THROW(list.LineNumber(6), EListError);
    list.Clear();
    EXPECT_EQ(numbersOf(list), (std::vector<std::uint64_t>{1}));
}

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

TEST(LineCollator, ComparesUnderTheChosenLocale)
{
    const struct {
        std::string Locale;
        std::string A;
        std::string B;
        bool Same;
    } cases[] = {
        {"C", "Finished", "FINISHED", true},
        {"C", "i", "I", true},
        {"C", "e", "\xc3\xa9", false},                // accents count
        {"C", "a b", "ab", false},                    // blanks count
        {"C", "file1", "file2", false},               // digits count
        {"C", "\xff", "\xfe", false},                 // undecodable bytes stay apart
        {"C", "\xc3\xa9", "\xe9", false},             // UTF-8 é against a Latin-1 byte
        {"C", "a\xc3", "a\xc3", true},                // equal bytes are the same line
        {"C", "\xed\xa0\x80", "\xed\xa0\x81", false}, // encoded surrogates are undecodable
        {"POSIX", "abc", "ABC", true},
        {"C.UTF-8", "abc", "ABC", true},
        {"en_US",
         "Stra\xc3\x9f"
         "e",
         "STRA\xc3\x9f"
         "E",
         true},
        {"tr", "i", "I", false},
        {"tr", "\xc4\xb1", "I", true}, // dotless i
        {"tr", "\xc4\xb0", "i", true}, // dotted capital I
        {"tr_TR.UTF-8", "i", "I", false},
        {"th_TH.UTF-8", "Close", "Close ", false}, // blanks count in every collation
        {"th", "a-b", "ab", false},                // and so does punctuation
        {"th", "Close", "CLOSE", true},
        {"en_US_POSIX", "File", "FILE", true}, // a POSIX variant is the C locale
        {"en_US_POSIX.UTF-8", "abc", "ABC", true},
        {"de_DE_POSIX@euro", "abc", "ABC", true},
        {"en_US_posix", "abc", "ABC", true},
        {std::string(400, 'x'), "File", "FILE", true}, // ICU cannot open the name: root
        {"xx_" + std::string(200, 'Y'), "e", "\xc3\xa9", false},
    };
    for (const auto& c : cases) {
        const auto collator = TLineCollator::Create(c.Locale);
        EXPECT_EQ(collator->Same(c.A, c.B), c.Same) << c.Locale << ": " << c.A << " / " << c.B;
        std::string keyA, keyB;
        collator->SortKey(c.A, keyA);
        collator->SortKey(c.B, keyB);
        EXPECT_EQ(keyA == keyB, c.Same) << c.Locale << " keys: " << c.A << " / " << c.B;
    }
    for (const std::string& root : {std::string("C"), std::string("en_US_POSIX.UTF-8"), std::string(400, 'x')})
        EXPECT_EQ(TLineCollator::Create(root)->Locale(), "root") << root;
}

namespace {

// Sets the locale variables for one test and restores them afterwards.
class TLocaleEnvironment
{
public:
    TLocaleEnvironment(const char* all, const char* collate, const char* lang)
    {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            FSaved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        set("LC_ALL", all);
        set("LC_COLLATE", collate);
        set("LANG", lang);
    }
    ~TLocaleEnvironment()
    {
        for (std::size_t i = 0; i < 3; ++i)
            set(names[i], FSaved[i] ? FSaved[i]->c_str() : nullptr);
    }
    TLocaleEnvironment(const TLocaleEnvironment&) = delete;
    TLocaleEnvironment& operator=(const TLocaleEnvironment&) = delete;

private:
    static void set(const char* name, const char* value)
    {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    static constexpr const char* names[3] = {"LC_ALL", "LC_COLLATE", "LANG"};
    std::vector<std::optional<std::string>> FSaved;
};

} // namespace

TEST(LineCollator, TakesTheLocaleFromTheEnvironment)
{
    const struct {
        const char* All;
        const char* Collate;
        const char* Lang;
        const char* Locale;
    } cases[] = {
        {"de_DE.UTF-8@euro", "tr_TR", "fr_FR", "de_DE"},
        {"", "tr_TR.UTF-8", "fr_FR", "tr_TR"},
        {nullptr, nullptr, "sr_RS@latin", "sr_RS"},
        {nullptr, nullptr, "C", "C"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        TLocaleEnvironment environment(c.All, c.Collate, c.Lang);
        EXPECT_EQ(TLineCollator::LocaleFromEnvironment(), c.Locale);
    }
}

TEST(LineCollator, RefusesALineTooLongToCompare)
{
    // Address space for the line, never touched, so it costs no memory.
    const std::size_t length = TLineCollator::MaxLineLength + 1;
    void* bytes = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(bytes, MAP_FAILED);
    const std::string_view line(static_cast<const char*>(bytes), length);
    const auto collator = TLineCollator::Create("C");
    std::string key;
    EXPECT_THROW(collator->Same(line, "x"), std::length_error);
    EXPECT_THROW(collator->SortKey(line, key), std::length_error);
    ::munmap(bytes, length);
}
