#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The text domain of Polyvet's message catalogues (polyvet.mo).
inline constexpr const char* KivTextDomain = "polyvet";

// Where the programs look for their message catalogues: the folder that the
// installed layout puts beside the program's own (from bin/ to share/locale,
// which in the build tree is where the build puts them), or, when the
// program stands elsewhere, the install prefix's locale folder.
std::string KivLocaleDir();

// How KivSetupTranslation finds the process's locale.
enum class TKivLocaleSetting : std::uint8_t
{
    FromEnvironment, // it sets the locale from the environment first
    AlreadySet       // the caller has (a QApplication does so)
};

// Turns the translation of UI texts on for the user's language, as gettext
// reads it (LANGUAGE, LC_ALL, LC_MESSAGES, LANG): sets the process's locale
// from the environment, unless told it is set, and binds the text domain to
// the catalogues in localeDir, their texts delivered in UTF-8. Under the C
// or POSIX locale (C.UTF-8 included, whatever LANGUAGE says) and where no
// catalogue for the language exists, translation stays off and every text
// comes back as written. Returns the language of the catalogue found ("de",
// "pt_BR"), or an empty text when translation stays off. Call once, at
// start-up, before the program starts threads of its own.
std::string KivSetupTranslation(const std::string& localeDir = KivLocaleDir(),
                                TKivLocaleSetting locale = TKivLocaleSetting::FromEnvironment);

// The one point through which every user-visible message passes on its way
// to the user: the text looked up in the catalogue of the user's language,
// or the text unchanged when translation is off or the catalogue lacks it.
std::wstring TranslateUIText(std::wstring_view text);

// A message whose wording depends on a count: the catalogue's form for the
// count under the language's plural rule; without a translation, singular
// for a count of 1 and plural otherwise.
std::wstring TranslateUIPlural(std::wstring_view singular, std::wstring_view plural, std::uint64_t count);

// The message for a failed allocation, "out of memory" in the user's
// language, or in English when even translating it fails: it never raises.
// The engine's diagnostics and the error box both say it.
std::string OutOfMemoryMessage() noexcept;

// Converts a wide-character text to the system's 8-bit text (UTF-8).
// Code points that UTF-8 cannot carry (lone surrogates) become U+FFFD.
std::string WideToSystemText(std::wstring_view text);

// Converts UTF-8 to a wide-character text. A byte that does not begin a
// well-formed sequence becomes U+FFFD.
std::wstring SystemTextToWide(std::string_view text);
