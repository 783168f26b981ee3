#include "MiscDirectives.h"

#include <algorithm>

namespace formats {

bool TMiscArguments::Settle(TMerge merge)
{
    if (FItems.size() < 2)
        return true;
    std::sort(FItems.begin(), FItems.end(),
              [](const TMiscArgument& a, const TMiscArgument& b) { return a.Number < b.Number; });
    std::size_t kept = 0;
    for (std::size_t i = 1; i < FItems.size(); ++i) {
        if (FItems[i].Number == FItems[kept].Number) {
            if (!merge(FItems[kept].Type, FItems[i].Type, FItems[kept].Type))
                return false;
        } else {
            FItems[++kept] = FItems[i];
        }
    }
    FItems.resize(kept + 1);
    return true;
}

bool MiscSameType(std::uint8_t kept, std::uint8_t added, std::uint8_t& merged)
{
    merged = kept;
    return kept == added;
}

bool MiscArgumentsServe(const TMiscArguments& identifier, const TMiscArguments& form, bool mayOmitCount,
                        TMiscServes serves, TMiscOmittable omittable)
{
    const auto want = identifier.Items();
    const auto got = form.Items();
    // Without a count to leave out, the form has each argument or fails.
    if (got.size() != want.size() && (!mayOmitCount || !omittable || got.size() + 1 != want.size()))
        return false;
    bool omitted = false;
    std::size_t j = 0;
    for (const auto& argument : want) {
        if (j < got.size() && got[j].Number == argument.Number) {
            if (!serves(argument.Type, got[j].Type))
                return false;
            ++j;
            continue;
        }
        if (j < got.size() && got[j].Number < argument.Number)
            return false; // the form takes an argument that the identifier has not
        if (omitted || !mayOmitCount || !omittable || !omittable(argument.Type))
            return false;
        omitted = true;
    }
    return j == got.size();
}

namespace {

bool sameType(std::uint8_t identifier, std::uint8_t form)
{
    return identifier == form;
}

bool anyArgument(std::uint8_t)
{
    return true;
}

} // namespace

std::unique_ptr<TDirectives> TMiscKdeLanguage::Parse(std::string_view text, bool) const
{
    auto directives = std::make_unique<TMiscArgumentDirectives>();
    for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i)) {
        ++i;
        if (i >= text.size() || text[i] < '1' || text[i] > '9')
            continue;
        // Numbers beyond the text's length cannot be valid (every number
        // below them but one would have to occur): they need not be exact.
        std::uint32_t number = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            number = std::min<std::uint32_t>(number * 10 + static_cast<std::uint32_t>(text[i] - '0'), 100000000);
        directives->FArguments.Add(number, 0);
    }
    auto& arguments = directives->FArguments;
    arguments.Settle(MiscSameType);
    // %N wants each of %1 .. %(N-1), but one of them may be missing.
    if (arguments.Largest() > arguments.Items().size() + 1)
        return nullptr;
    return directives;
}

TFormatFault TMiscKdeLanguage::Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const
{
    const auto& want = static_cast<const TMiscArgumentDirectives&>(identifier).FArguments;
    const auto& got = static_cast<const TMiscArgumentDirectives&>(form).FArguments;
    return MiscArgumentsServe(want, got, mayOmitCount, sameType, anyArgument) ? TFormatFault::None
                                                                              : TFormatFault::Differ;
}

std::unique_ptr<TDirectives> TMiscDigitLanguage::Parse(std::string_view text, bool) const
{
    auto directives = std::make_unique<TMiscArgumentDirectives>();
    for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i)) {
        ++i;
        if (i >= text.size())
            return nullptr;
        const char c = text[i++];
        if (c == '%')
            continue;
        if (c < '1' || c > '9')
            return nullptr;
        directives->FArguments.Add(static_cast<std::uint32_t>(c - '0'), 0);
    }
    directives->FArguments.Settle(MiscSameType);
    return directives;
}

TFormatFault TMiscDigitLanguage::Compare(const TDirectives& identifier, const TDirectives& form,
                                         bool mayOmitCount) const
{
    const auto& want = static_cast<const TMiscArgumentDirectives&>(identifier).FArguments;
    const auto& got = static_cast<const TMiscArgumentDirectives&>(form).FArguments;
    return MiscArgumentsServe(want, got, mayOmitCount, sameType, anyArgument) ? TFormatFault::None
                                                                              : TFormatFault::Differ;
}

} // namespace formats
