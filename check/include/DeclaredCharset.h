#pragma once

#include <string>
#include <string_view>

// The character set that a catalogue's header entry declares
// ("Content-Type: text/plain; charset=ISO-8859-1"), read from the
// catalogue's first 64 KiB: the first "Content-Type:" field there (in any
// letter case, its value up to the next "\n" of the quoted text, so that it
// may go on over several quoted lines) and its "charset=" parameter, made of
// letters, digits and "-_.:". An empty text where it declares none or the
// placeholder "CHARSET" of a template.
//
// This is how the report's lines are shown where they are not UTF-8; the
// entry check reads the header as gettext does (TPoCatalogue::Charset).
std::string DeclaredCharset(std::string_view catalogue);
