#include "ParameterCheck.h"

#include "LineCollator.h"

#include <algorithm>
#include <cstring>

namespace {

// The first '%' of text at or after from; npos when there is none.
std::size_t nextPercent(std::string_view text, std::size_t from) noexcept
{
    if (from >= text.size())
        return std::string_view::npos;
    const void* found = std::memchr(text.data() + from, '%', text.size() - from);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : std::string_view::npos;
}

// The character that a '%' at at pairs with.
char pairedWith(std::string_view text, std::size_t at) noexcept
{
    return at + 1 < text.size() ? text[at + 1] : '\0';
}

// ExtractParameters(a) == ExtractParameters(b), without making either.
bool sameMarkers(std::string_view a, std::string_view b) noexcept
{
    std::size_t i = nextPercent(a, 0);
    std::size_t j = nextPercent(b, 0);
    while (i != std::string_view::npos && j != std::string_view::npos) {
        if (pairedWith(a, i) != pairedWith(b, j))
            return false;
        i = nextPercent(a, i + 2);
        j = nextPercent(b, j + 2);
    }
    return i == j;
}

} // namespace

std::string ExtractParameters(std::string_view text)
{
    std::string markers;
    ExtractParametersInto(text, markers);
    return markers;
}

void ExtractParametersInto(std::string_view text, std::string& markers)
{
    markers.clear();
    for (std::size_t i = nextPercent(text, 0); i != std::string_view::npos; i = nextPercent(text, i + 2)) {
        markers += '%';
        markers += pairedWith(text, i);
    }
}

bool HasParameterMarkers(std::string_view text, std::string_view markers) noexcept
{
    std::size_t j = 0;
    for (std::size_t i = nextPercent(text, 0); i != std::string_view::npos; i = nextPercent(text, i + 2)) {
        if (j + 2 > markers.size() || markers[j] != '%' || markers[j + 1] != pairedWith(text, i))
            return false;
        j += 2;
    }
    return j == markers.size();
}

std::vector<std::string> ParameterItems(std::string_view markers)
{
    std::vector<std::string> items;
    const std::size_t pairs = markers.size() / 2;
    auto following = [&](std::size_t pair) { return static_cast<unsigned char>(markers[2 * pair + 1]); };
    // How a pair is written inside a quoted item.
    auto writeQuoted = [&](std::string& item, std::size_t pair) {
        const unsigned char c = following(pair);
        item += ',';
        if (c == '%')
            item += ',';
        else if (c != 0)
            item += static_cast<char>(c);
    };

    for (std::size_t p = 0; p < pairs; ++p) {
        const unsigned char c = following(p);
        if (c == '"') {
            std::size_t close = p + 1;
            while (close < pairs && following(close) != '"')
                ++close;
            std::string item;
            for (std::size_t q = p + 1; q < close; ++q)
                writeQuoted(item, q);
            if (close < pairs) {
                item += ',';
                items.push_back(std::move(item));
                p = close;
                continue;
            }
            if (!item.empty())
                item.pop_back();
            if (!item.empty())
                items.push_back(std::move(item));
            break;
        }
        if (c > 32 && c != '%' && c != ',')
            items.emplace_back(1, static_cast<char>(c));
    }
    return items;
}

namespace {

// The items, each once byte for byte. Most items are one character: those
// are told apart by a table, only the longer ones by sorting.
void keepDistinct(std::vector<std::string>& items)
{
    bool seen[256] = {};
    std::size_t kept = 0;
    for (auto& item : items) {
        if (item.size() == 1) {
            bool& known = seen[static_cast<unsigned char>(item[0])];
            if (known)
                continue;
            known = true;
        }
        if (&items[kept] != &item)
            items[kept] = std::move(item);
        ++kept;
    }
    items.resize(kept);
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
}

// The items' sort keys, each once: two items are the same exactly when
// their keys are equal, so two lists agree exactly when these agree.
std::vector<std::string> distinctKeys(const std::vector<std::string>& items, const TLineCollator& collator)
{
    std::vector<std::string> keys(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        collator.SortKey(items[i], keys[i]);
    keepDistinct(keys);
    return keys;
}

} // namespace

TParameterSet::TParameterSet(std::string_view markers, const TLineCollator& collator)
    : FCollator(&collator), FItems(ParameterItems(markers))
{
    keepDistinct(FItems);
}

const std::vector<std::string>& TParameterSet::Keys() const
{
    if (!FKeysMade) {
        FKeys = distinctKeys(FItems, *FCollator);
        FKeysMade = true;
    }
    return FKeys;
}

// Only which items occur counts. Each side is reduced to its distinct items
// first; a few are compared with each other directly, more by their sort
// keys, so that an entry of many items costs about linear time.
bool TParameterSet::Same(const TParameterSet& set) const
{
    const auto& source = FItems;
    const auto& translated = set.FItems;
    constexpr std::size_t fewPairs = 16;
    if (source.size() * translated.size() > fewPairs)
        return Keys() == set.Keys();
    const TLineCollator& collator = *FCollator;
    auto coveredBy = [&](const std::vector<std::string>& items, const std::vector<std::string>& others) {
        return std::all_of(items.begin(), items.end(), [&](const std::string& item) {
            return std::any_of(others.begin(), others.end(),
                               [&](const std::string& other) { return collator.Same(item, other); });
        });
    };
    return coveredBy(translated, source) && coveredBy(source, translated);
}

bool SameParameterSet(std::string_view sourceMarkers, std::string_view translatedMarkers, const TLineCollator& collator)
{
    return TParameterSet(sourceMarkers, collator).Same(TParameterSet(translatedMarkers, collator));
}

bool ParametersMatch(std::string_view source, std::string_view translated, int mode, const TLineCollator& collator)
{
    constexpr std::string_view untranslated = "\"\"";
    if (source == untranslated || translated == untranslated)
        return true;
    switch (mode) {
    case pcmNumbered:
        // Most entries keep their markers byte for byte: a set is the same
        // as itself, so only markers that differ are taken apart.
        return sameMarkers(source, translated)
            || SameParameterSet(ExtractParameters(source), ExtractParameters(translated), collator);
    case pcmPrintf:
        return sameMarkers(source, translated);
    default:
        return true;
    }
}
