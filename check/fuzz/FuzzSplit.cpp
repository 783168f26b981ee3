// The line split and the line lookup. The first byte picks a collation, the
// rest is a catalogue's content. Holds SplitCatalogueText,
// TLineList::SetText and both of the split's fills against the step-by-step
// split, TLineLookup against the
// first-match scan of TLineList::IndexOf, and the collator's tables against
// the plain ICU collator.

#include "FuzzSupport.h"
#include "IcuLineCollator.h"
#include "LineCollatorTables.h"
#include "LineLookup.h"
#include "LineSplit.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

namespace {

void checkSplit(std::string_view bytes, const std::vector<std::string>& expected)
{
    std::vector<std::string_view> lines;
    SplitCatalogueText(bytes, lines);
    FUZZ_CHECK(lines.size() == expected.size());
    const char* previousEnd = bytes.data();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        FUZZ_CHECK(lines[i] == expected[i]);
        FUZZ_CHECK(!HasLineBreakOrNul(lines[i]));
        // Views into the bytes, in order, never overlapping.
        FUZZ_CHECK(lines[i].data() >= previousEnd);
        FUZZ_CHECK(lines[i].data() + lines[i].size() <= bytes.data() + bytes.size());
        previousEnd = lines[i].data() + lines[i].size();
    }

    // The plain fill and the fast one give the counted lines, and stop alike
    // with room for fewer.
    const auto count = LineSplit::Count(bytes);
    FUZZ_CHECK(count.Lines == expected.size());
    for (const std::size_t room : {count.Lines, count.Lines / 3}) {
        std::vector<std::string_view> plain(room + 1);
        std::vector<std::string_view> blocks(room + 1);
        const std::size_t written = LineSplit::FillPlain(bytes, plain.data(), room);
        FUZZ_CHECK(written == (room == count.Lines ? room : room + 1));
        FUZZ_CHECK(LineSplit::FillBlocks(bytes, blocks.data(), room) == written);
        for (std::size_t i = 0; i < room; ++i)
            FUZZ_CHECK(plain[i] == expected[i] && blocks[i].data() == plain[i].data() && blocks[i] == plain[i]);
    }

    // Appending keeps what the vector held.
    std::vector<std::string_view> more{std::string_view("kept")};
    SplitCatalogueText(bytes, more);
    FUZZ_CHECK(more.size() == expected.size() + 1 && more[0] == "kept");
}

TLineIndex firstMatch(const TLineLookup& lookup, std::string_view line)
{
    TLineIndex first = -2;
    lookup.FirstMatches({&line, 1}, {}, {&first, 1});
    return first;
}

// The plain ICU collator of the locale, which the tables are held against.
const TIcuLineCollator& plainCollator(const std::string& locale)
{
    static std::map<std::string, std::unique_ptr<const TIcuLineCollator>> plain;
    auto& made = plain[locale];
    if (!made)
        made = std::make_unique<const TIcuLineCollator>(locale);
    return *made;
}

void checkLookup(const TLineList& list, const TLineCollator& collator)
{
    const TLineLookup lookup(list, {.Threads = 1});
    TLineCollator::THasher hasher(collator);
    const TIcuLineCollator& plain = plainCollator(collator.Locale());
    TIcuLineCollator::THasher plainHasher(plain);
    std::string lineKey;
    std::string otherKey;
    const auto lines = list.Lines();
    std::string_view line;
    // The query finds what the scan finds; it is the same line as the list's
    // line exactly when their sort keys are equal, and then has its hash.
    auto expectSame = [&](std::string_view query) {
        FUZZ_CHECK(firstMatch(lookup, query) == list.IndexOf(query));
        collator.SortKey(query, otherKey);
        const bool same = collator.Same(line, query);
        FUZZ_CHECK(same == plain.Same(line, query));
        FUZZ_CHECK(same == (lineKey == otherKey));
        FUZZ_CHECK(same == collator.Same(query, line));
        FUZZ_CHECK(!same || collator.LineHash(query) == collator.LineHash(line));
        FUZZ_CHECK(collator.LineHash(query) == plainHasher.Hash(query));
    };
    // Every line finds the first line with its sort key; the scans, which
    // cost the list's length each, are made for a sample of a long list.
    std::unordered_map<std::string, TLineIndex> firstByKey;
    const std::size_t stride = lines.size() <= 128 ? 1 : lines.size() / 64;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        line = lines[i];
        collator.SortKey(line, lineKey);
        FUZZ_CHECK(hasher.Hash(line) == collator.LineHash(line));
        FUZZ_CHECK(hasher.Hash(line) == plainHasher.Hash(line));
        const TLineIndex first = firstByKey.try_emplace(lineKey, static_cast<TLineIndex>(i)).first->second;
        FUZZ_CHECK(firstMatch(lookup, line) == first);
        if (i % stride != 0)
            continue;
        FUZZ_CHECK(list.IndexOf(line) == first);

        expectSame(AsciiUpper(line));
        expectSame(AsciiLower(line));
        expectSame(std::string(line) + " ");
        if (!line.empty())
            expectSame(line.substr(0, line.size() - 1));
        // Characters the collation may ignore: a control character, a
        // soft hyphen, a zero-width no-break space.
        const std::size_t middle = line.size() / 2;
        for (std::string_view ignorable : {"\x01", "\xc2\xad", "\xef\xbb\xbf"})
            expectSame(std::string(line.substr(0, middle)).append(ignorable).append(line.substr(middle)));
        if (i > 0)
            expectSame(lines[i - 1]);
    }
    line = "";
    collator.SortKey(line, lineKey);
    expectSame("");
    expectSame("msgid \"\"");
}

// A collator whose tables derive every fact from ICU instead of taking the
// facts written at build time.
std::shared_ptr<const TLineCollator> derivedCollator(const char* locale)
{
    auto icu = std::make_unique<const TIcuLineCollator>(locale);
    auto tables = TCollationTables::Make(*icu, TTableFacts::Derived);
    return std::make_shared<const TLineCollator>(std::move(icu), std::move(tables));
}

// The fuzzers' collations, and besides them collations whose contractions
// the table must see in a line (Hungarian, Welsh), whose characters above
// U+0800 it takes as lines meet them (Chinese, Korean), and collators that
// derive every fact from ICU instead of the facts written at build time.
const std::shared_ptr<const TLineCollator>& splitCollator(std::uint8_t selector)
{
    static const std::array<std::shared_ptr<const TLineCollator>, 6> more{
        TLineCollator::Create("hu"), TLineCollator::Create("cy"), TLineCollator::Create("zh"),
        TLineCollator::Create("ko"), derivedCollator("root"),     derivedCollator("da")};
    return selector < 128 ? FuzzCollator(selector) : more[selector % more.size()];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::vector<std::string> expected = ref::SplitLines(bytes);
    checkSplit(bytes, expected);

    TLineList list(splitCollator(data[0]));
    list.Append("left over");
    list.SetText(bytes);
    FUZZ_CHECK(list.Count() == static_cast<TLineIndex>(expected.size()));
    for (TLineIndex i = 0; i < list.Count(); ++i)
        FUZZ_CHECK(list.Get(i) == expected[static_cast<std::size_t>(i)]);
    checkLookup(list, list.Collator());
    return 0;
}
