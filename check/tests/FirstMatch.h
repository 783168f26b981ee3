#pragma once

#include "LineLookup.h"

#include <string_view>

// The lookup's answer for one line, hashed there.
inline TLineIndex FirstMatch(const TLineLookup& lookup, std::string_view line)
{
    TLineIndex first = -2;
    lookup.FirstMatches({&line, 1}, {}, {&first, 1});
    return first;
}
