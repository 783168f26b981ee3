// The line lookup of a long list, whose hashes are computed on several
// threads (one per 4096 lines). The first byte picks a collation; the lines
// of the rest, followed by the starts of those lines in several spellings up
// to a little over 4096 lines, make the list. The hashes must not depend on
// the number of threads, and every line must find the first line with its
// sort key.

#include "FuzzSupport.h"
#include "LineLookup.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto& collator = FuzzCollator(data[0]);
    const auto lines = ref::SplitLines(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    if (lines.empty())
        return 0;

    TLineList list(collator);
    for (const auto& line : lines)
        list.Append(line);
    for (std::size_t i = 0; list.Count() <= 4096; ++i) {
        const std::string start = lines[i % lines.size()].substr(0, 24);
        const std::size_t round = i / lines.size();
        list.Append(round % 2 ? AsciiUpper(start) : AsciiLower(start) + std::to_string(round % 5));
    }
    const auto all = list.Lines();
    FUZZ_CHECK(TLineLookup::HashLines(*collator, all, 1) == TLineLookup::HashLines(*collator, all, 2));

    const TLineLookup lookup(list, 2);
    std::unordered_map<std::string, TLineIndex> firstByKey;
    std::string key;
    for (std::size_t i = 0; i < all.size(); ++i) {
        collator->SortKey(all[i], key);
        const TLineIndex first = firstByKey.try_emplace(key, static_cast<TLineIndex>(i)).first->second;
        FUZZ_CHECK(lookup.IndexOf(all[i]) == first);
    }
    // A sample against the plain scan itself.
    for (std::size_t i = 0; i < lines.size() && i < 8; ++i)
        FUZZ_CHECK(lookup.IndexOf(lines[i]) == list.IndexOf(lines[i]));
    return 0;
}
