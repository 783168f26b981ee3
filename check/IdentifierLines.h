#pragma once

#include <string_view>

// Which lines of the original the line check looks up in the translation:
// those that hold the identifier keyword and its opening double quote
// (msgid "), the bare header line (msgid "" alone) excepted.
//
// The plain test looks for each double quote in turn; the fast one takes a
// line 16 bytes at a time as a bit mask of its double quotes and checks the
// bytes before each. Both give the same answer for every line (the tests and
// the check-run fuzzer hold them to it).
namespace IdentifierLines {

bool IsPlain(std::string_view line) noexcept;
bool IsBlocks(std::string_view line) noexcept;

// The test the check uses.
inline bool Is(std::string_view line) noexcept
{
    return IsBlocks(line);
}

} // namespace IdentifierLines
