// The parameter check: ExtractParameters (and HasParameterMarkers and
// ExtractParametersInto beside it) and the mode-1 items against their
// step-by-step walks, SameParameterSet against a comparison of sort-key
// sets, and ParametersMatch against its rules, on two fuzzed entry texts.

#include "FuzzSupport.h"
#include "ParameterCheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <set>

namespace {

void checkMarkers(std::string_view text, const std::string& markers)
{
    FUZZ_CHECK(markers == ref::ExtractParameters(text));
    FUZZ_CHECK(markers.size() % 2 == 0);
    for (std::size_t i = 0; i < markers.size(); i += 2)
        FUZZ_CHECK(markers[i] == '%');
    if (text.find('\0') == std::string_view::npos) {
        const auto nul = markers.find('\0');
        FUZZ_CHECK(nul == std::string::npos || nul == markers.size() - 1);
    }
}

std::vector<std::string> checkItems(const std::string& markers)
{
    const std::vector<std::string> items = ParameterItems(markers);
    FUZZ_CHECK(items == ref::ParameterItems(markers));
    for (const auto& item : items) {
        FUZZ_CHECK(!item.empty());
        // A single character, or a quoted item: ',' first.
        const auto c = static_cast<unsigned char>(item[0]);
        FUZZ_CHECK(c == ',' || (item.size() == 1 && c > 32 && c != '"' && c != '%'));
    }
    return items;
}

std::set<std::string> keySet(const std::vector<std::string>& items, const TLineCollator& collator)
{
    std::set<std::string> keys;
    std::string key;
    for (const auto& item : items) {
        collator.SortKey(item, key);
        keys.insert(key);
    }
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const auto& shared = FuzzCollator(input.ConsumeIntegral<std::uint8_t>());
    const TLineCollator& collator = *shared;
    const int mode = input.ConsumeIntegralInRange<int>(-2, 4);
    const std::string source = input.ConsumeRandomLengthString(size);
    const std::string translated = input.ConsumeRemainingBytesAsString();

    const std::string sourceMarkers = ExtractParameters(source);
    const std::string translatedMarkers = ExtractParameters(translated);
    checkMarkers(source, sourceMarkers);
    checkMarkers(translated, translatedMarkers);
    // The one-pass comparison and the reuse of a marker string's room
    // against the markers made.
    FUZZ_CHECK(HasParameterMarkers(translated, sourceMarkers) == (translatedMarkers == sourceMarkers));
    FUZZ_CHECK(HasParameterMarkers(source, sourceMarkers));
    std::string room = translatedMarkers;
    ExtractParametersInto(source, room);
    FUZZ_CHECK(room == sourceMarkers);
    const auto sourceItems = checkItems(sourceMarkers);
    const auto translatedItems = checkItems(translatedMarkers);

    const bool sameSet = SameParameterSet(sourceMarkers, translatedMarkers, collator);
    FUZZ_CHECK(sameSet == (keySet(sourceItems, collator) == keySet(translatedItems, collator)));
    FUZZ_CHECK(sameSet == SameParameterSet(translatedMarkers, sourceMarkers, collator));
    FUZZ_CHECK(SameParameterSet(sourceMarkers, sourceMarkers, collator));

    // Without quoted items, order and repetition of the pairs don't count.
    bool quotePair = false;
    std::string reversed;
    for (std::size_t i = sourceMarkers.size(); i >= 2; i -= 2) {
        quotePair = quotePair || sourceMarkers[i - 1] == '"';
        reversed += sourceMarkers.substr(i - 2, 2);
    }
    if (!quotePair)
        FUZZ_CHECK(SameParameterSet(sourceMarkers, reversed + sourceMarkers, collator));

    const bool untranslated = source == "\"\"" || translated == "\"\"";
    bool expected = true;
    if (!untranslated && mode == pcmNumbered)
        expected = sameSet;
    else if (!untranslated && mode == pcmPrintf)
        expected = sourceMarkers == translatedMarkers;
    FUZZ_CHECK(ParametersMatch(source, translated, mode, collator) == expected);

    // Under the root collation letter case never makes a set differ.
    if (collator.Locale() == "root") {
        FUZZ_CHECK(ParametersMatch(source, AsciiUpper(source), pcmNumbered, collator));
        FUZZ_CHECK(ParametersMatch(AsciiLower(translated), translated, pcmNumbered, collator));
    }
    return 0;
}
