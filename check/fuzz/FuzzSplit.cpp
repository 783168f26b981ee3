// The line split and the line lookup. The first byte picks a collation, the
// rest is a catalogue's content. Holds SplitCatalogueText and
// TLineList::SetText against the step-by-step split, and TLineLookup against
// the first-match scan of TLineList::IndexOf.

#include "FuzzSupport.h"
#include "LineLookup.h"

#include <cstddef>
#include <cstdint>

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

    // Appending keeps what the vector held.
    std::vector<std::string_view> more{std::string_view("kept")};
    SplitCatalogueText(bytes, more);
    FUZZ_CHECK(more.size() == expected.size() + 1 && more[0] == "kept");
}

void checkLookup(const TLineList& list, const TLineCollator& collator)
{
    const TLineLookup lookup(list, 1);
    std::string keyA;
    std::string keyB;
    auto expectSame = [&](std::string_view query) {
        FUZZ_CHECK(lookup.IndexOf(query) == list.IndexOf(query));
    };
    const auto lines = list.Lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const TLineIndex first = list.IndexOf(line);
        FUZZ_CHECK(first >= 0 && first <= static_cast<TLineIndex>(i));
        FUZZ_CHECK(lookup.IndexOf(line) == first);
        const std::string upper = AsciiUpper(line);
        expectSame(upper);
        expectSame(AsciiLower(line));
        expectSame(std::string(line) + " ");
        if (!line.empty())
            expectSame(line.substr(0, line.size() - 1));
        // Characters the collation may ignore: a control character, a
        // soft hyphen, a zero-width no-break space.
        const std::size_t middle = line.size() / 2;
        for (std::string_view ignorable : {"\x01", "\xc2\xad", "\xef\xbb\xbf"})
            expectSame(std::string(line.substr(0, middle)).append(ignorable).append(line.substr(middle)));

        // The lookup hashes sort keys: equal keys exactly for the same line.
        collator.SortKey(line, keyA);
        collator.SortKey(upper, keyB);
        FUZZ_CHECK((keyA == keyB) == collator.Same(line, upper));
        if (i > 0) {
            collator.SortKey(lines[i - 1], keyB);
            FUZZ_CHECK((keyA == keyB) == collator.Same(line, lines[i - 1]));
        }
    }
    expectSame("");
    expectSame("msgid \"\"");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::vector<std::string> expected = ref::SplitLines(bytes);
    checkSplit(bytes, expected);

    TLineList list(FuzzCollator(data[0]));
    list.Append("left over");
    list.SetText(bytes);
    FUZZ_CHECK(list.Count() == static_cast<TLineIndex>(expected.size()));
    for (TLineIndex i = 0; i < list.Count(); ++i)
        FUZZ_CHECK(list.Get(i) == expected[static_cast<std::size_t>(i)]);
    checkLookup(list, list.Collator());
    return 0;
}
