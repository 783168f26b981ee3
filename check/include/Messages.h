#pragma once

#include "Kivi18n.h" // OutOfMemoryMessage

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

// One argument of a message: a byte string inserted as it stands, or an
// integer written in plain decimal digits.
using TMessageArg = std::variant<std::string_view, std::int64_t>;

// Builds a user-visible message: the wide-character literal passes through
// TranslateUIText, is converted to the system's 8-bit text, and only then are
// its "%s" and "%d" filled in order from args ("%%" gives one '%'). A
// translation may take the arguments in another order: "%2$s" is the second
// argument. The arguments are never read as a format, so catalogue text
// containing '%' stands in the message byte for byte; a conversion without an
// argument stays as written.
std::string FormatUIText(std::wstring_view literal, std::initializer_list<TMessageArg> args = {});

// A message made 8-bit once and filled many times: TUIFormat(
// TranslateUIText(literal)).Fill(args) is FormatUIText(literal, args).
class TUIFormat
{
public:
    explicit TUIFormat(std::wstring_view translated);
    std::string Fill(std::initializer_list<TMessageArg> args) const;

private:
    std::string FFormat;
};

// As FormatUIText for a message whose wording depends on a count: the
// translation's form for the count (TranslateUIPlural), filled from args.
std::string FormatUIPlural(std::wstring_view singular, std::wstring_view plural, std::int64_t count,
                           std::initializer_list<TMessageArg> args);
