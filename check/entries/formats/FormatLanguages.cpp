#include "FormatUnits.h"

#include <algorithm>
#include <array>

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

} // namespace

const TFormatLanguage* FindFormatLanguage(std::string_view name)
{
    const auto& languages = table();
    const auto it = std::find_if(languages.begin(), languages.end(),
                                 [&](const TFormatLanguage* language) { return language->Name() == name; });
    return it == languages.end() ? nullptr : *it;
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
