#pragma once

#include <string>
#include <string_view>

// The one point through which every user-visible message passes on its way
// to the user. Polyvet ships untranslated, so the text comes back unchanged;
// a translation layer would hook in here.
std::wstring TranslateUIText(std::wstring_view text);

// Converts a wide-character text to the system's 8-bit text (UTF-8).
// Code points that UTF-8 cannot carry (lone surrogates) become U+FFFD.
std::string WideToSystemText(std::wstring_view text);
