// The PO reader's own view of a catalogue: where entries and faults are,
// what the header says, and how other charsets compare. What it reads of
// the entries themselves is held against gettext's library elsewhere.

#include "entries/PoCatalogue.h"
#include "Parallel.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

TEST(PoCatalogue, EntriesKnowTheirLines)
{
    TPoCatalogue catalogue;
    // Only LF ends a line, as gettext reads: a CR before it is a blank, and
    // a lone CR a byte of its line (here of a comment, which takes the
    // msgctxt behind it along).
    catalogue.SetText("msgid \"\"\r\nmsgstr \"Plural-Forms: nplurals=3; plural=n>2?2:n;\\n\"\r\n\r\n"
                      "#, c-format\rmsgctxt \"c\"\nmsgid \"\"\n\"a %d\"\nmsgid_plural \"b\"\nmsgstr[0] \"x\"\n"
                      "msgstr[1] \"y\"\nmsgstr[2] \"z\"\n");
    ASSERT_TRUE(catalogue.Problems().empty());
    ASSERT_EQ(catalogue.Entries().size(), 2u);
    ASSERT_NE(catalogue.Header(), nullptr);
    EXPECT_EQ(catalogue.PluralCount(), 3);
    EXPECT_EQ(catalogue.PluralExpression(), "n>2?2:n");
    const TPoEntry& entry = catalogue.Entries()[1];
    EXPECT_FALSE(entry.HasContext);
    EXPECT_EQ(entry.Line, 5u);
    EXPECT_EQ(entry.StringLine, 8u);
    EXPECT_EQ(entry.FormLines, (std::vector<std::size_t>{8, 9, 10}));
    EXPECT_EQ(entry.RawId(), "a %d");
    EXPECT_EQ(entry.FormatMark("c"), TPoEntry::fmYes);
    EXPECT_EQ(entry.FormatMark("qt"), TPoEntry::fmUnset);
}

// The texts as written are kept apart only where they are not the decoded
// texts: each case tells the two apart, or not, in its own way.
TEST(PoCatalogue, RawTextsAreTheStringsAsWritten)
{
    using namespace std::literals;
    const struct {
        std::string Text;
        std::string_view Context, RawContext, Id, RawId;
    } rows[] = {
        {"msgid \"a\"\nmsgstr \"b\"\n", "", "", "a", "a"},
        {"msgid \"a\"\n\"b\"\nmsgstr \"b\"\n", "", "", "ab", "ab"},
        {"msgid \"a\\n\"\n\"b\"\nmsgstr \"b\"\n", "", "", "a\nb", "a\\nb"},
        {"msgid \"\\\"q\\\"\"\nmsgstr \"b\"\n", "", "", "\"q\"", "\\\"q\\\""},
        {"msgctxt \"c\\t\"\nmsgid \"a\"\nmsgstr \"b\"\n", "c\t", "c\\t", "a", "a"},
        {"msgctxt \"c\"\n\"d\"\nmsgid \"x\\ty\"\nmsgstr \"b\"\n", "cd", "cd", "x\ty", "x\\ty"},
        // A zero byte ends the decoded text, not the written one.
        {"msgid \"a\0b\"\nmsgstr \"b\"\n"s, "", "", "a", "a\0b"sv},
    };
    for (const auto& row : rows) {
        TPoCatalogue catalogue;
        catalogue.SetText(row.Text);
        ASSERT_EQ(catalogue.Entries().size(), 1u) << row.Text;
        const TPoEntry& entry = catalogue.Entries()[0];
        EXPECT_EQ(entry.Context(), row.Context) << row.Text;
        EXPECT_EQ(entry.RawContext(), row.RawContext) << row.Text;
        EXPECT_EQ(entry.Id, row.Id) << row.Text;
        EXPECT_EQ(entry.RawId(), row.RawId) << row.Text;
        EXPECT_FALSE(entry.HasPreviousId()) << row.Text;
    }
}

TEST(PoCatalogue, FaultsGiveTheirLineAndReadingGoesOn)
{
    const struct {
        const char* Text;
        std::size_t Line; // of the first problem
        std::size_t Entries;
    } rows[] = {
        {"msgid \"a\nmsgstr \"b\"\n\nmsgid \"c\"\nmsgstr \"d\"\n", 1, 2},               // a string left open
        {"msgid \"a\"\n\nmsgid \"c\"\nmsgstr \"d\"\n", 1, 1},                           // no msgstr
        {"msgid \"a\"\nmsgstr \"\\q\"\n\nmsgid \"c\"\nmsgstr \"d\"\n", 2, 2},           // unknown escape
        {"msgid \"a\"\nmsgstr \"b\"\nmsgtxt \"x\"\nmsgid \"c\"\nmsgstr \"d\"\n", 3, 2}, // unknown keyword
        {"msgid \"a\"\nmsgstr[1] \"b\"\n\nmsgid \"c\"\nmsgstr \"d\"\n", 2, 1},          // forms without msgid_plural
        {"msgid \"a\"\nmsgid_plural \"b\"\nmsgstr[0] \"x\"\nmsgstr[2] \"y\"\n", 4, 1},  // a form's index skipped
        {"msgid \"a\"\nmsgstr \"b\"\n\nmsgid \"a\"\nmsgstr \"c\"\n", 4, 1},             // the same identifier twice
        {"msgid \"a\"\n#~ msgstr \"b\"\n", 2, 1},                                       // half obsolete
        {"msgid \"a\"\nmsgstr \"b\"\n\nmsgctxt \"x\"\n", 4, 1},                         // the file ends within an entry
        {"msgid \"\"\nmsgstr \"charset=UTF-8\\n\"\n\nmsgid \"\xff\"\nmsgstr \"\"\n", 4, 2}, // not UTF-8
    };
    for (const auto& row : rows) {
        TPoCatalogue catalogue;
        catalogue.SetText(row.Text);
        ASSERT_FALSE(catalogue.Problems().empty()) << row.Text;
        EXPECT_EQ(catalogue.Problems().front().Line, row.Line) << row.Text << catalogue.Problems().front().Message;
        EXPECT_EQ(catalogue.Entries().size(), row.Entries) << row.Text;
        for (const auto& entry : catalogue.Entries())
            EXPECT_EQ(entry.Forms.size(), entry.FormLines.size()) << row.Text;
        EXPECT_FALSE(catalogue.Entries().empty() || catalogue.Entries().front().Forms.empty()) << row.Text;
    }
}

namespace {

// The text read in parts of two lines on this many threads.
TPoCatalogue readInParts(const std::string& text, unsigned threads)
{
    TEngineTuning tuning;
    tuning.PoLinesPerPart = 2;
    tuning.Threads = threads;
    TPoCatalogue parted;
    parted.SetText(text, tuning);
    return parted;
}

} // namespace

// A header that only the end of a later part completes (the part's last
// entry, finished when the part ends) makes the text read again in one
// go, as a header anywhere in a later part does: its fields, and the
// faults found in them, are those of the reading in one go.
TEST(PoCatalogue, AHeaderCompletedAtAPartsEndReadsAsInOneGo)
{
    const std::string text = "msg!d \"in; charset=Shift_JIsgstS\\n"
                             "\"\n"
                             "\n"
                             "msgid \"a\\\n"
                             "b\"\n"
                             "msgstr \"\x83"
                             "\"\n"
                             "\n"
                             "msgid \"a\\\n"
                             "b\"\n"
                             "msgstr \"\"\n"
                             "maslsgs=4; plural=msgid \"\"\n"
                             "msgstr \"Content-Type: text/plaif; charset=Shift%1IS\\n"
                             "\"\n"
                             "\n"
                             "msgid \"a\\\xaa"
                             "\n"
                             "bmsgstr \"\"\n"
                             "msgstr \"\x83"
                             "\\\"\n"
                             "7\\: nplurals=4; plural=(n mha != 1);et\x08"
                             "#| msgiddura.Jl";
    TPoCatalogue whole;
    whole.SetText(text);
    const TPoCatalogue parted = readInParts(text, 3);
    EXPECT_EQ(parted.Entries().size(), whole.Entries().size());
    EXPECT_EQ(parted.Charset(), whole.Charset());
    ASSERT_EQ(parted.HeaderProblems().size(), whole.HeaderProblems().size());
    for (std::size_t i = 0; i < whole.HeaderProblems().size(); ++i)
        EXPECT_EQ(parted.HeaderProblems()[i].Message, whole.HeaderProblems()[i].Message);
}

// Read in parts of two lines, each part's entries go straight into its
// room of one array, sized by its lines that begin with msgid: a part with
// fewer entries leaves a gap that is closed, one with more keeps the rest
// apart until they are copied together. Either way the entries, their
// faults and the key index are those of the reading in one go.
TEST(PoCatalogue, PartsReadAsInOneGo)
{
    const char* header = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    const char* bodies[] = {
        // a msgid line for every entry
        "#, c-format\nmsgid \"a %d\"\nmsgstr \"b %d\"\n\nmsgid \"c\"\nmsgid_plural \"cs\"\nmsgstr[0] \"d\"\n"
        "msgstr[1] \"ds\"\n\nmsgctxt \"x\"\nmsgid \"c\"\nmsgstr \"e\"\n\n#~ msgid \"f\"\n#~ msgstr \"g\"\n",
        // entries whose msgid follows another keyword's string on its line
        "msgid \"a\"\nmsgstr \"b\" msgid \"c\" msgstr \"d\"\n\nmsgid \"e\" msgstr \"f\" msgid \"g\" msgstr \"h\"\n\n"
        "msgid \"i\"\nmsgstr \"j\"\n",
        // an entry left out for its fault within a part, and a duplicate
        "msgid \"a\"\nmsgstr[0] \"x\"\nmsgid \"b\"\nmsgstr \"c\"\n\nmsgid \"b\"\nmsgstr \"f\"\n\nmsgid \"g\"\nmsgstr "
        "\"h\"\n",
        // after a whole entry, an unknown keyword behind "#|#~" is a fault
        // of its own, as at a part's start, not an inconsistent "#~" too
        "msgid \"a\"\nmsgstr \"b\"\n\n#|#~ bogus \"\"\nmsgid \"c\"\nmsgstr \"d\"\n\nmsgid \"e\"\nmsgid_plural "
        "\"es\"\nmsgstr[0] \"f\"\nmsgstr[1] \"fs\"\n\n#|#~ bogus \"\"\nmsgid \"g\"\nmsgstr \"h\"\n",
        // parts that end within a faulty entry: read again in one go
        "msgid \"a\"\n\nmsgid \"b\"\nmsgstr \"c\"\n\nmsgid \"d\"\nmsgstr[0] \"e\"\n\nmsgid \"b\"\nmsgstr \"f\"\n\n"
        "msgid \"g\"\nmsgstr \"h\"\n",
    };
    for (const char* body : bodies) {
        std::string text = header;
        for (int copy = 0; copy < 3; ++copy)
            text += std::string(body) + "\n";
        TPoCatalogue whole;
        whole.SetText(text);
        TPoCatalogue parted = readInParts(text, 4);

        ASSERT_EQ(parted.Entries().size(), whole.Entries().size()) << body;
        ASSERT_EQ(parted.Problems().size(), whole.Problems().size()) << body;
        for (std::size_t i = 0; i < whole.Problems().size(); ++i) {
            EXPECT_EQ(parted.Problems()[i].Line, whole.Problems()[i].Line) << body;
            EXPECT_EQ(parted.Problems()[i].Message, whole.Problems()[i].Message) << body;
        }
        for (std::size_t i = 0; i < whole.Entries().size(); ++i) {
            const TPoEntry& a = whole.Entries()[i];
            const TPoEntry& b = parted.Entries()[i];
            EXPECT_TRUE(a.Line == b.Line && a.StringLine == b.StringLine && a.Obsolete == b.Obsolete
                        && a.Fuzzy == b.Fuzzy && a.HasContext == b.HasContext && a.Context() == b.Context()
                        && a.Id == b.Id && a.HasPlural == b.HasPlural && a.PluralId() == b.PluralId()
                        && a.Forms == b.Forms && a.FormLines == b.FormLines && a.Flags == b.Flags
                        && a.KeyHash == b.KeyHash)
                << body << " entry " << i;
            for (const TPoCatalogue* catalogue : {&whole, &parted}) {
                const TPoEntry& e = catalogue->Entries()[i];
                EXPECT_EQ(catalogue->KeyIndex().Find(e.KeyHash, e.HasContext, e.Context(), e.Id), i) << body;
            }
        }
        EXPECT_EQ(parted.Header(), &parted.Entries().front()) << body;
    }
}

// A catalogue that keeps no key index finds its duplicate entries all the
// same: the first entry of each key stays, each later one is a fault at its
// line, with a context or without, obsolete or not, read in one go or in
// parts.
TEST(PoCatalogue, DuplicatesFoundWithoutIndex)
{
    std::string text = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    for (int i = 0; i < 300; ++i) {
        const std::string id = "\"id " + std::to_string(i % 97) + "\"";
        if (i % 5 == 0)
            text += "msgctxt \"c\"\n";
        text += (i % 7 == 3 ? "#~ msgid " + id + "\n#~ msgstr \"x\"\n\n" : "msgid " + id + "\nmsgstr \"x\"\n\n");
    }
    TPoCatalogue indexed;
    indexed.SetText(text);
    ASSERT_GT(indexed.Problems().size(), 100u);
    for (const std::size_t linesPerPart : {std::size_t(1) << 20, std::size_t(16)}) {
        TEngineTuning tuning;
        tuning.PoLinesPerPart = linesPerPart;
        tuning.Threads = 4;
        TPoCatalogue catalogue;
        catalogue.KeepKeyIndex(false);
        catalogue.SetText(text, tuning);
        ASSERT_EQ(catalogue.Entries().size(), indexed.Entries().size()) << linesPerPart;
        for (std::size_t i = 0; i < indexed.Entries().size(); ++i) {
            const TPoEntry& entry = catalogue.Entries()[i];
            EXPECT_TRUE(entry.Line == indexed.Entries()[i].Line && entry.Id == indexed.Entries()[i].Id) << i;
            EXPECT_EQ(catalogue.KeyIndex().Find(entry.KeyHash, entry.HasContext, entry.Context(), entry.Id),
                      TPoKeyIndex::None);
        }
        ASSERT_EQ(catalogue.Problems().size(), indexed.Problems().size()) << linesPerPart;
        for (std::size_t i = 0; i < indexed.Problems().size(); ++i)
            EXPECT_TRUE(catalogue.Problems()[i].Line == indexed.Problems()[i].Line
                        && catalogue.Problems()[i].Message == indexed.Problems()[i].Message)
                << i;
    }
}

// The index's cost is bounded whatever the hashes are (a crafted catalogue
// can give thousands of identifiers one std::hash): a key probes a few
// slots at most, and keys that find neither room nor their equal there are
// kept apart, ordered by their bytes. Every key is found either way, in
// an index that keeps its keys and in one of entries' keys, which looks
// those that are the entries' own up in the entries as it grows and keeps
// the others (here every third, a copy of its entry's).
TEST(PoKeyIndex, KeysOfCrowdedHashesAreFoundAndKeptApart)
{
    const struct {
        const char* Name;
        std::uint64_t (*Hash)(std::uint32_t i);
        bool Crowded;
    } rows[] = {
        {"spread hashes", [](std::uint32_t i) { return TPoKeyIndex::Hash(false, {}, std::to_string(i)); }, false},
        {"one hash for all", [](std::uint32_t) { return std::uint64_t(42); }, true},
        {"one slot, tags apart", [](std::uint32_t i) { return std::uint64_t(i) << 32; }, true},
    };
    constexpr std::uint32_t keys = 5000;
    for (const auto& row : rows)
        for (const bool ofEntries : {false, true}) {
            std::vector<std::string> ids;
            for (std::uint32_t i = 0; i < keys; ++i)
                ids.push_back("id " + std::to_string(i));
            const std::vector<std::string> copies = ids;
            // The entries of the keys, and then of each key again.
            TPoRare context;
            context.Context = "id 0";
            std::vector<TPoEntry> entries(2 * keys);
            for (std::uint32_t i = 0; i < 2 * keys; ++i) {
                TPoEntry& entry = entries[i];
                entry.HasContext = i % 2 == 1;
                entry.Rare = entry.HasContext ? &context : nullptr;
                entry.Id = ids[i % keys];
                entry.KeyHash = row.Hash(i % keys);
            }
            TPoKeyIndex index = ofEntries ? TPoKeyIndex(entries.data()) : TPoKeyIndex();
            auto id = [&](std::uint32_t i) -> std::string_view { return i % 3 == 0 ? copies[i] : ids[i]; };
            // Half of the keys with a context: a key with a context is not the
            // key without.
            for (std::uint32_t i = 0; i < keys; ++i)
                EXPECT_EQ(index.Add(row.Hash(i), i % 2 == 1, context.Context, id(i), i), TPoKeyIndex::None)
                    << row.Name << i;
            for (std::uint32_t i = 0; i < keys; ++i) {
                EXPECT_EQ(index.Add(row.Hash(i), i % 2 == 1, "id 0", ids[i], keys + i), i) << row.Name << i;
                EXPECT_EQ(index.Find(row.Hash(i), i % 2 == 1, "id 0", ids[i]), i) << row.Name << i;
                EXPECT_EQ(index.Find(row.Hash(i), i % 2 == 0, "id 0", ids[i]), TPoKeyIndex::None) << row.Name << i;
            }
            EXPECT_EQ(index.Find(row.Hash(1), false, {}, "no such id"), TPoKeyIndex::None) << row.Name;
            if (row.Crowded)
                EXPECT_GT(index.SpillCount(), keys / 2) << row.Name;
            else
                EXPECT_EQ(index.SpillCount(), 0u) << row.Name;
        }
}

// The duplicate search of a large catalogue runs in regions of the index on
// several threads: the first entry of each key stays, each later one is a
// fault at its line in the order of the lines, and the index answers for
// every key as the search on one thread does, with duplicates that lie in
// different parts, obsolete ones, contexts (an empty one is a context) and
// keys that end a catalogue.
TEST(PoCatalogue, DuplicatesFoundOnThreadsAsOnOne)
{
    const std::string header = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    auto entry = [](const std::string& id, const char* context = nullptr, bool obsolete = false) {
        const std::string mark = obsolete ? "#~ " : "";
        std::string text = context ? mark + "msgctxt \"" + context + "\"\n" : "";
        return text + mark + "msgid \"" + id + "\"\n" + mark + "msgstr \"x\"\n\n";
    };
    auto many = [&](int count, const std::function<std::string(int)>& each) {
        std::string text = header;
        for (int i = 0; i < count; ++i)
            text += each(i);
        return text;
    };
    const struct {
        const char* Name;
        std::string Text;
    } rows[] = {
        {"no duplicates", many(400, [&](int i) { return entry("id " + std::to_string(i)); })},
        {"every key again after all keys", many(400, [&](int i) { return entry("id " + std::to_string(i % 200)); })},
        {"each key twice in a row", many(400, [&](int i) { return entry("id " + std::to_string(i / 2)); })},
        {"contexts, an empty one among them, and obsolete entries",
         many(600,
              [&](int i) {
                  const char* contexts[] = {nullptr, "", "c", "id 1"};
                  return entry("id " + std::to_string(i % 53), contexts[i % 4], i % 7 == 3);
              })},
        {"an obsolete entry first, then a live one",
         many(300, [&](int i) { return entry("id " + std::to_string(i % 150), nullptr, i < 150); })},
        {"one key over and over", many(300, [&](int i) { return entry(i % 3 ? "same" : "id " + std::to_string(i)); })},
    };
    for (const auto& row : rows) {
        TPoCatalogue plain;
        plain.SetText(row.Text);
        for (const unsigned threads : {2u, 3u, 8u}) {
            TEngineTuning tuning;
            tuning.PoKeysPerPart = 2;
            tuning.PoLinesPerPart = 64;
            tuning.Threads = threads;
            TPoCatalogue parted;
            parted.SetText(row.Text, tuning);
            ASSERT_EQ(parted.Problems().size(), plain.Problems().size()) << row.Name << threads;
            for (std::size_t i = 0; i < plain.Problems().size(); ++i)
                EXPECT_TRUE(parted.Problems()[i].Line == plain.Problems()[i].Line
                            && parted.Problems()[i].Message == plain.Problems()[i].Message)
                    << row.Name << threads << " problem " << i;
            ASSERT_EQ(parted.Entries().size(), plain.Entries().size()) << row.Name << threads;
            for (std::size_t i = 0; i < plain.Entries().size(); ++i) {
                const TPoEntry& a = plain.Entries()[i];
                const TPoEntry& b = parted.Entries()[i];
                EXPECT_TRUE(a.Line == b.Line && a.Id == b.Id && a.Context() == b.Context()) << row.Name << i;
                EXPECT_EQ(parted.KeyIndex().Find(b.KeyHash, b.HasContext, b.Context(), b.Id), i) << row.Name << i;
                // The same identifier with a context, or without one, is
                // found where one-thread search finds it, or not at all.
                const std::string_view other = b.HasContext ? std::string_view() : std::string_view("c");
                const std::uint64_t hash = TPoKeyIndex::Hash(!b.HasContext, other, b.Id);
                EXPECT_EQ(parted.KeyIndex().Find(hash, !b.HasContext, other, b.Id),
                          plain.KeyIndex().Find(hash, !b.HasContext, other, a.Id))
                    << row.Name << i;
            }
        }
    }
}

// AddEntries in regions, on several threads, against Add of each entry in
// turn, where hashes crowd: every hash in one region, or all one hash, so
// that keys meet in their slots and spill, and each key comes back later as
// a duplicate, with a context or without.
TEST(PoKeyIndex, EntriesAddedInRegionsAsOneByOne)
{
    const struct {
        const char* Name;
        std::uint64_t (*Hash)(std::uint32_t key);
    } rows[] = {
        {"spread hashes", [](std::uint32_t key) { return TPoKeyIndex::Hash(false, {}, std::to_string(key)); }},
        {"one region", [](std::uint32_t key) { return std::uint64_t(key) * 0x9e3779b9u & 0xffffffffu; }},
        {"one hash for all", [](std::uint32_t) { return std::uint64_t(42); }},
        {"a region's slots, tags apart", [](std::uint32_t key) { return std::uint64_t(key % 7) << 32 | 5; }},
    };
    constexpr std::uint32_t keys = 700;
    std::vector<std::string> ids;
    for (std::uint32_t key = 0; key < keys; ++key)
        ids.push_back("id " + std::to_string(key));
    TPoRare context;
    context.Context = "c";
    for (const auto& row : rows) {
        // Keys 0 to keys - 1, three times over, in an order of their own; a key
        // is its identifier and whether it has the context.
        std::vector<TPoEntry> entries(3 * keys);
        for (std::uint32_t i = 0; i < entries.size(); ++i) {
            const std::uint32_t key = (i * 7919u) % keys;
            TPoEntry& entry = entries[i];
            entry.Line = i + 1;
            entry.HasContext = key % 3 == 0;
            entry.Rare = entry.HasContext ? &context : nullptr;
            entry.Id = ids[key];
            entry.KeyHash = row.Hash(key);
        }
        TPoKeyIndex plain(entries.data());
        const std::vector<std::uint32_t> duplicates = plain.AddEntries(entries.size(), TEngineThreads{1}, 1);
        EXPECT_EQ(duplicates.size(), 2 * keys) << row.Name;
        for (const unsigned parts : {2u, 3u, 8u}) {
            TPoKeyIndex parted(entries.data());
            EXPECT_EQ(parted.AddEntries(entries.size(), TEngineThreads{parts}, parts), duplicates) << row.Name << parts;
            for (std::uint32_t key = 0; key < keys; ++key)
                for (const bool hasContext : {false, true}) {
                    const std::string_view c = hasContext ? context.Context : std::string_view();
                    EXPECT_EQ(parted.Find(row.Hash(key), hasContext, c, ids[key]),
                              plain.Find(row.Hash(key), hasContext, c, ids[key]))
                        << row.Name << parts << " key " << key;
                }
            EXPECT_EQ(parted.Find(row.Hash(1), false, {}, "no such id"), TPoKeyIndex::None) << row.Name;
        }
    }
}

TEST(PoCatalogue, OtherCharsetsCompareConverted)
{
    TPoCatalogue catalogue;
    // In Shift_JIS the second byte of U+30BD is a backslash: it must not
    // start an escape.
    catalogue.SetText("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=Shift_JIS\\n\"\n\n"
                      "msgid \"so\"\nmsgstr \"\x83\\\"\n");
    ASSERT_TRUE(catalogue.Problems().empty()) << catalogue.Problems().front().Message;
    ASSERT_EQ(catalogue.Entries().size(), 2u);
    EXPECT_EQ(catalogue.Entries()[1].Forms[0], "\x83\\");
    EXPECT_EQ(catalogue.Comparable(catalogue.Entries()[1].Forms[0]), "\xe3\x82\xbd");

    TPoCatalogue unknown;
    unknown.SetText("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=NO-SUCH-SET\\n\"\n");
    ASSERT_EQ(unknown.HeaderProblems().size(), 1u);
    EXPECT_EQ(unknown.HeaderProblems()[0].Line, 2u);
    EXPECT_EQ(unknown.Comparable("\xe9"), "\xe9");
}

// The converter of a thread gives what Comparable gives, text by text, in
// charsets of one byte (by its table), of several, and with shift states,
// and for texts of ASCII alone, bytes the charset cannot read, and long
// texts; one buffer serves one text after another.
TEST(PoTextConverter, GivesWhatComparableGives)
{
    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += static_cast<char>(b);
    std::string pairs; // every byte after every byte of the upper half and some of ASCII
    for (int a = 0x7e; a < 256; ++a)
        for (int b = 0; b < 256; b += 3)
            pairs.append({static_cast<char>(a), static_cast<char>(b)});
    const std::vector<std::string> texts = {
        "",
        "plain ASCII %s and \t tabs",
        std::string("a\0b", 3),
        "caf\xe9 \xc0 \xff",
        "\x82\xa0\x83\x5c\x81",             // Shift_JIS and stray lead bytes
        "\x8e\xa2\xa1\xa1\x8f",             // EUC and a cut sequence
        "\x81\x30\x81\x30\x95\x32\x82\x36", // GB18030's four-byte sequences, beyond the BMP
        "\x1b$B\x30\x21\x1b(B ~{x~}",       // shifts of ISO-2022-JP and HZ
        everyByte,
        pairs,
        std::string(70000, '\xe4'),
    };
    for (const char* charset :
         {"ISO-8859-1", "ISO-8859-15", "KOI8-R", "CP1251", "windows-1252", "US-ASCII", "Shift_JIS", "CP932", "EUC-JP",
          "EUC-KR", "GBK", "GB18030", "BIG5", "ISO-2022-JP", "HZ-GB-2312", "UTF-8", "NO-SUCH-SET"}) {
        TPoCatalogue catalogue;
        catalogue.SetText("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=" + std::string(charset) + "\\n\"\n");
        if (!catalogue.Refusal().empty())
            continue;
        TPoTextConverter converter(catalogue);
        EXPECT_EQ(converter.Identity(), !catalogue.NeedsConversion()) << charset;
        std::string buffer;
        for (int round = 0; round < 2; ++round)
            for (const std::string& text : texts)
                EXPECT_EQ(converter.Convert(text, buffer), catalogue.Comparable(text))
                    << charset << ", " << text.size() << " bytes";
    }
}

TEST(PoCatalogue, LoadsFromAFile)
{
    TPoCatalogue catalogue;
    EXPECT_THROW(catalogue.LoadFromFile("/nonexistent/polyvet.po"), EFileOpenError);
}

} // namespace

// Where the reader once read otherwise than gettext: zero bytes, carriage
// returns, bytes a multibyte charset cannot read, and charsets that do not
// write ASCII as ASCII. Each row says what gettext's library reads.
TEST(PoCatalogue, ReadsZeroBytesLineEndsAndCharsetsAsGettextDoes)
{
    using namespace std::literals;
    auto header = [](std::string_view charset) {
        return "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=" + std::string(charset) + "\\n\"\n\n";
    };
    const struct {
        const char* Name;
        std::string Text;
        std::vector<std::string> Ids; // of the entries after the header
        std::size_t ProblemLine;      // of the first problem, 0 for none
        bool Refused = false;
    } rows[] = {
        {"a zero byte in a comment", header("UTF-8") + "# a\0b\nmsgid \"a\"\nmsgstr \"b\"\n"s, {"a"}, 0},
        {"a zero byte in a template's comment hides nothing",
         "# SOME TITLE\0\n#, fuzzy\nmsgid \"\"\nmsgstr \"\"\n\nmsgid \"a\"\nmsgstr \"\"\n\nmsgid \"b\"\nmsgstr \"\"\n"s,
         {"a", "b"},
         0},
        {"a zero byte ends its string's piece", header("UTF-8") + "msgid \"a\0c\" \"d\"\nmsgstr \"b\"\n"s, {"ad"}, 0},
        {"a zero byte outside a string",
         header("UTF-8") + "msgid \"a\"\0\nmsgstr \"b\"\n\nmsgid \"c\"\nmsgstr \"d\"\n"s,
         {"c"},
         4},
        {"a lone CR is a blank between tokens", header("UTF-8") + "msgid \"a\"\rmsgstr \"b\"\n", {"a"}, 0},
        {"a lone CR is a byte of a string", header("UTF-8") + "msgid \"a\rx\"\nmsgstr \"b\"\n", {"a\rx"}, 0},
        {"a lone CR does not end a comment",
         header("UTF-8") + "# c\rmsgid \"z\"\nmsgid \"a\"\nmsgstr \"b\"\n",
         {"a"},
         0},
        {"lines are counted at LF only", header("UTF-8") + "msgid \"a\"\r\rmsgstr \"b\"\r\n\r\rzz\n", {"a"}, 5},
        {"EUC-JP, a lead byte alone", header("EUC-JP") + "msgid \"a\"\nmsgstr \"\xa4\"\n", {"a"}, 5},
        {"EUC-JP, well formed", header("EUC-JP") + "msgid \"a\"\nmsgstr \"\xa4\xa2\"\n", {"a"}, 0},
        {"EUC-JP, not read in comments", header("EUC-JP") + "#\xff\xfe\nmsgid \"a\"\nmsgstr \"b\"\n", {"a"}, 0},
        {"Shift_JIS, a lead byte before the quote", header("Shift_JIS") + "msgid \"a\"\nmsgstr \"\x81\"\n", {"a"}, 5},
        {"Shift_JIS, a lead byte and a backslash", header("Shift_JIS") + "msgid \"a\"\nmsgstr \"\x81\\\"\n", {"a"}, 0},
        {"GB18030, a lead byte alone", header("GB18030") + "msgid \"a\"\nmsgstr \"x\x81\"\n", {"a"}, 5},
        {"Big5, a lead byte and a blank", header("BIG5") + "msgid \"a\"\nmsgstr \"\x81 \"\n", {"a"}, 5},
        {"UTF-16 in the header", header("UTF-16") + "msgid \"a\"\nmsgstr \"b\"\n", {}, 0, true},
        {"UTF-32 in the header", header("UTF-32") + "msgid \"a\"\nmsgstr \"b\"\n", {}, 0, true},
        {"EBCDIC in the header", header("IBM037") + "msgid \"a\"\nmsgstr \"b\"\n", {}, 0, true},
        {"BOCU-1 in the header", header("BOCU-1") + "msgid \"a\"\nmsgstr \"b\"\n", {}, 0, true},
    };
    TTempDir dir;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TPoCatalogue catalogue;
        catalogue.SetText(row.Text);
        EXPECT_EQ(!catalogue.Refusal().empty(), row.Refused) << catalogue.Refusal();
        std::vector<std::string> ids;
        for (const auto& entry : catalogue.Entries())
            if (!entry.IsHeader())
                ids.emplace_back(entry.Id);
        EXPECT_EQ(ids, row.Ids);
        EXPECT_EQ(catalogue.Problems().empty() ? 0 : catalogue.Problems().front().Line, row.ProblemLine);

        // From a file the same, and a refused one does not load.
        const std::string path = dir.Write("row.po", row.Text);
        TPoCatalogue loaded;
        if (row.Refused) {
            try {
                loaded.LoadFromFile(path);
                ADD_FAILURE() << "loaded";
            } catch (const EFileOpenError& e) {
                EXPECT_NE(e.Reason().find("does not write ASCII text as ASCII"), std::string::npos) << e.Reason();
            }
            continue;
        }
        loaded.LoadFromFile(path);
        EXPECT_EQ(loaded.Entries().size(), catalogue.Entries().size());
        EXPECT_EQ(loaded.LineCount(), catalogue.LineCount());
    }
}
