#include "PfxDirectives.h"

#include <algorithm>

namespace formats::pfx {

int SameKindOnly(unsigned char a, unsigned char b)
{
    return a == b ? a : -1;
}

bool TArguments::Settle(TMergeKinds merge)
{
    auto fold = [&](auto& slots, auto key) {
        std::stable_sort(slots.begin(), slots.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
        std::size_t kept = 0;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (kept > 0 && key(slots[kept - 1]) == key(slots[i])) {
                const int kind = merge(slots[kept - 1].Kind, slots[i].Kind);
                if (kind < 0)
                    return false;
                slots[kept - 1].Kind = static_cast<unsigned char>(kind);
                continue;
            }
            if (kept != i)
                slots[kept] = std::move(slots[i]);
            ++kept;
        }
        slots.resize(kept, {});
        return true;
    };
    return fold(FNumbered, [](const TSlot& slot) { return slot.Position; })
        && fold(FNamed, [](const TNamedSlot& slot) -> std::string_view { return slot.Name; });
}

TFormatFault CompareArguments(const TArguments& identifier, const TArguments& form, bool mayOmit, TCountable countable)
{
    int omitted = 0;
    // Walks two sorted lists side by side: a key only the form has is an
    // argument the identifier does not pass; one only the identifier has is
    // left out.
    auto walk = [&](const auto& want, const auto& got, auto key) {
        std::size_t i = 0;
        std::size_t j = 0;
        while (i < want.size() || j < got.size()) {
            if (j == got.size() || (i < want.size() && key(want[i]) < key(got[j]))) {
                if (!mayOmit || ++omitted > 1 || !countable(want[i].Kind))
                    return false;
                ++i;
            } else if (i == want.size() || key(got[j]) < key(want[i])) {
                return false;
            } else {
                if (want[i].Kind != got[j].Kind)
                    return false;
                ++i;
                ++j;
            }
        }
        return true;
    };
    const bool agree = walk(identifier.FNumbered, form.FNumbered, [](const TSlot& slot) { return slot.Position; })
        && walk(identifier.FNamed, form.FNamed, [](const TNamedSlot& slot) -> std::string_view { return slot.Name; });
    return agree ? TFormatFault::None : TFormatFault::Differ;
}

unsigned ReadNumber(std::string_view text, std::size_t& p)
{
    unsigned value = 0;
    while (p < text.size() && IsDigit(text[p])) {
        value = std::min(value * 10 + static_cast<unsigned>(text[p] - '0'), LargestNumber);
        ++p;
    }
    return value;
}

} // namespace formats::pfx
