#include "FormatUnits.h"

#include <algorithm>
#include <array>
#include <utility>

namespace formats {

namespace {

// The languages in the order of gettext's manual ("The Format of PO Files").
const std::array<const TFormatLanguage*, 37>& table()
{
    static const std::array<const TFormatLanguage*, 37> languages = {
        &CFormat(),          &ObjCFormat(),        &CxxFormat(),
        &PythonFormat(),     &PythonBraceFormat(), &JavaFormat(),
        &JavaPrintfFormat(), &CSharpFormat(),      &JavaScriptFormat(),
        &SchemeFormat(),     &LispFormat(),        &ElispFormat(),
        &LibrepFormat(),     &RustFormat(),        &GoFormat(),
        &RubyFormat(),       &ShFormat(),          &ShPrintfFormat(),
        &AwkFormat(),        &LuaFormat(),         &ObjectPascalFormat(),
        &Modula2Format(),    &DFormat(),           &OCamlFormat(),
        &SmalltalkFormat(),  &QtFormat(),          &QtPluralFormat(),
        &KdeFormat(),        &KdeKuitFormat(),     &BoostFormat(),
        &TclFormat(),        &PerlFormat(),        &PerlBraceFormat(),
        &PhpFormat(),        &GccInternalFormat(), &GfcInternalFormat(),
        &YcpFormat(),
    };
    return languages;
}

// The languages by name, for finding an entry's flags among them with a few
// comparisons instead of one for each language.
using TNamed = std::pair<std::string_view, const TFormatLanguage*>;

const std::array<TNamed, 37>& byName()
{
    static const std::array<TNamed, 37> named = [] {
        std::array<TNamed, 37> list;
        std::transform(table().begin(), table().end(), list.begin(),
                       [](const TFormatLanguage* language) { return TNamed(language->Name(), language); });
        std::sort(list.begin(), list.end());
        return list;
    }();
    return named;
}

} // namespace

const TFormatLanguage* FindFormatLanguage(std::string_view name)
{
    const auto& named = byName();
    const auto it = std::lower_bound(named.begin(), named.end(), name,
                                     [](const TNamed& item, std::string_view key) { return item.first < key; });
    return it != named.end() && it->first == name ? it->second : nullptr;
}

std::span<const TFormatLanguage* const> FormatLanguages()
{
    return table();
}

TFormatFault CheckFormat(const TFormatLanguage& language, std::string_view identifier, std::string_view form,
                         bool mayOmitCount)
{
    const auto source = language.Parse(identifier, false);
    if (!source)
        return TFormatFault::None;
    const auto translation = language.Parse(form, true);
    if (!translation)
        return TFormatFault::Invalid;
    return language.Compare(*source, *translation, mayOmitCount);
}

} // namespace formats
