#pragma once

// What several of the languages of this directory share: arguments taken
// by number, each with a type of its language, held against an
// identifier's; KDE's numbered directives, which kde-format and
// kde-kuit-format read alike; and the one-digit directives of Smalltalk and
// YCP.

#include "FormatLanguage.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace formats {

// One argument that a text takes: its number from 1, and what its
// language makes of its type (0 where the language has no types).
struct TMiscArgument {
    std::uint32_t Number = 0;
    std::uint8_t Type = 0;
};

// The arguments of one text by number, each once.
class TMiscArguments
{
public:
    // How two directives of one text taking the same argument go together:
    // false when they cannot (the text is then no valid format string),
    // else true with the type that the argument keeps in `merged`.
    using TMerge = bool (*)(std::uint8_t kept, std::uint8_t added, std::uint8_t& merged);

    void Add(std::uint32_t number, std::uint8_t type) { FItems.push_back({number, type}); }

    // Orders the arguments by number and takes each number once, merging
    // its types; false when two of them do not go together.
    bool Settle(TMerge merge);

    std::span<const TMiscArgument> Items() const { return FItems; }
    std::uint32_t Largest() const { return FItems.empty() ? 0 : FItems.back().Number; }

private:
    std::vector<TMiscArgument> FItems;
};

// The same type, or no valid format string: a TMerge for languages whose
// argument keeps one type wherever the text uses it.
bool MiscSameType(std::uint8_t kept, std::uint8_t added, std::uint8_t& merged);

// Whether a form's arguments (settled) serve where an identifier's are
// expected: the same numbers, each with a type that `serves` the
// identifier's. With mayOmitCount one identifier argument may be missing
// from the form where `omittable` holds for its type (null: none may).
using TMiscServes = bool (*)(std::uint8_t identifier, std::uint8_t form);
using TMiscOmittable = bool (*)(std::uint8_t identifier);
bool MiscArgumentsServe(const TMiscArguments& identifier, const TMiscArguments& form, bool mayOmitCount,
                        TMiscServes serves, TMiscOmittable omittable);

// The directives of a text whose whole reading is its arguments.
class TMiscArgumentDirectives final : public TDirectives
{
public:
    TMiscArguments FArguments;
};

// kde-format: '%' and a number from 1 on. A text that uses %N must use
// every number below N but at most one. A form takes the same numbers in
// any order; a form for a single count may leave out any one of them.
class TMiscKdeLanguage : public TFormatLanguage
{
public:
    std::unique_ptr<TDirectives> Parse(std::string_view text, bool translation) const override;
    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override;
};

// smalltalk-format and ycp-format: '%' and a digit from 1 to 9, or "%%"
// for a '%'; any other '%' makes the text no valid format string. Numbers
// may repeat, leave gaps and be reordered; a form for a single count may
// leave out one of them.
class TMiscDigitLanguage : public TFormatLanguage
{
public:
    std::unique_ptr<TDirectives> Parse(std::string_view text, bool translation) const override;
    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override;
};

} // namespace formats
