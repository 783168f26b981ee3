#pragma once

// The directives of the printf-like format languages (c, objc, awk, lua,
// sh-printf, d, modula2, gcc-internal, gfc-internal) as the arguments they
// take: each argument's position and its type as the language codes it.
// Each language reads its own syntax into a TPrintfArguments and compares
// the results with PrintfCompare.

#include "FormatLanguage.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace formats {

// An argument's type in a language's own coding. Two arguments agree when
// their codes are equal.
using TPrintfType = std::uint32_t;

struct TPrintfArgument {
    unsigned Position = 0; // from 1
    TPrintfType Type = 0;
    bool operator==(const TPrintfArgument&) const = default;
};

class TPrintfDirectives final : public TDirectives
{
public:
    // By position, each position once.
    std::vector<TPrintfArgument> FArguments;
    // The language's bits for directives that take no argument but must
    // be kept by a translation (gcc-internal's %m).
    unsigned FMarks = 0;
};

// The positions a text may use.
enum class TPrintfNumbering : unsigned char
{
    Unnumbered,  // no "%N$": the directives take the arguments in turn
    NoGaps,      // "%N$" or none, never both; positions run from 1 on
    GapsAllowed, // "%N$" or none, never both; a position may be skipped
};

// The arguments of one text as its directives take them.
class TPrintfArguments
{
public:
    TPrintfArguments() = default;
    // Arguments read into room that directives read before leave.
    explicit TPrintfArguments(std::vector<TPrintfArgument> room) : FArguments(std::move(room)) { FArguments.clear(); }

    // An argument at a position, or the next one when position is 0.
    void Add(unsigned position, TPrintfType type);
    // The text is no valid format string.
    void Fail() { FValid = false; }
    // A directive that takes no argument but must be kept.
    void Mark(unsigned bits) { FMarks |= bits; }

    // The directives, or null when the text is no valid format string: a
    // failure, numbered and unnumbered directives mixed, a position given
    // two types, or a gap where the numbering allows none.
    std::unique_ptr<TPrintfDirectives> Finish(TPrintfNumbering numbering);
    // Finish into directives made before, which take the arguments' room
    // whether the text is valid or not: false where Finish gives null.
    bool FinishInto(TPrintfNumbering numbering, TPrintfDirectives& into);

private:
    bool Valid(TPrintfNumbering numbering);

    std::vector<TPrintfArgument> FArguments;
    unsigned FNext = 0;
    unsigned FMarks = 0;
    bool FAnyNumbered = false;
    bool FValid = true;
};

// The decimal number at p, if any, moving p past its digits; large values
// are held at a bound rather than overflowing.
unsigned PrintfNumber(std::string_view text, std::size_t& p);

// A position "N$" at p: N (0 when there is none, p unmoved). A "0$" or an
// absurdly large N makes `bad` true.
unsigned PrintfPosition(std::string_view text, std::size_t& p, bool& bad);

// Whether an argument of a type may be filled by the count where a form
// serves a single count.
using TPrintfCountable = bool (*)(TPrintfType);

// The comparison of a form's arguments with its identifier's: the same
// positions with the same types and the same marks. With mayOmitCount and
// a countable predicate (null: the language lets no argument be left
// out), the form may lack one countable argument of the identifier's, the
// others keeping their positions: any one where the form's numbering
// allows a gap, else only the last.
TFormatFault PrintfCompare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount,
                           TPrintfCountable countable);

// What a directive that takes no argument ("%%") reads as.
constexpr TPrintfType PrintfNoArgument = ~TPrintfType(0);

// The syntax of a plain printf-like language: "%", a position "N$" where
// the numbering allows, flags, a width of digits, a precision of '.' and
// digits, and a conversion letter.
struct TPrintfSyntax {
    std::string_view Flags;
    bool Stars = false; // '*' (or "*N$") for width and precision
    TPrintfType StarType = 0;
    // A conversion's argument type, PrintfNoArgument for one that takes
    // none, 0 for no conversion of the language.
    TPrintfType (*Conversion)(char c) = nullptr;
    TPrintfNumbering Numbering = TPrintfNumbering::Unnumbered;
};

// The directives of a text in such a language, or null. "%%" is read
// before anything else; a conversion '%' after flags or a width is the
// Conversion's to accept or not.
std::unique_ptr<TDirectives> ParsePrintf(std::string_view text, const TPrintfSyntax& syntax);

// The printf directives that `into` holds, or new ones made in it where it
// holds none (or another language's): the room a reading into them keeps.
TPrintfDirectives& PrintfRoom(std::unique_ptr<TDirectives>& into);

// ParsePrintf as a language's ParseInto: into the room of PrintfRoom(into).
bool ParsePrintfInto(std::string_view text, const TPrintfSyntax& syntax, std::unique_ptr<TDirectives>& into);

// C's printf directives, the reading of c-format (FormatC.cpp) that
// objc-format shares: `translation` allows the 'I' flag, `objects` the
// Objective-C "%@".
std::unique_ptr<TDirectives> ParseCPrintf(std::string_view text, bool translation, bool objects);
// ParseCPrintf as a language's ParseInto: into the room of PrintfRoom(into).
bool ParseCPrintfInto(std::string_view text, bool translation, bool objects, std::unique_ptr<TDirectives>& into);
// The C arguments the count may fill: the integers.
bool CPrintfCountable(TPrintfType type);

} // namespace formats
