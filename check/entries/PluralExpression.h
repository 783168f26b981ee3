#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// The plural expression of a Plural-Forms header, evaluated for a count as
// gettext's runtime evaluates it: the C operators ?:, ||, &&, == !=,
// < > <= >=, + -, * / % and unary !, parentheses, n and unsigned decimal
// numbers, all in unsigned long arithmetic, where numbers too long and
// results below zero or too large wrap around. Blanks are spaces and tabs.
// The expression ends at the text's end or at its first ';', line break or
// NUL, as in a header; what follows is not read.
//
// Texts of MaxText bytes and more are refused whatever they hold; any
// shorter one is taken however long or deeply nested it is (gettext's own
// parser gives up near 10,000 levels of nesting, which no real rule comes
// near). Neither the parser nor the evaluation recurses: the expression is
// compiled into a postfix program in which ?:, && and || jump over the
// operand they do not take, so that "n == 0 || 5 / n" does not divide for
// n = 0.
class TPluralExpression
{
public:
    static constexpr std::size_t MaxText = 64 * 1024;

    // Null when the text is no valid expression, or too long.
    static std::optional<TPluralExpression> Parse(std::string_view text);
    // Null when the evaluation divides by zero, or takes the remainder of it.
    std::optional<unsigned long> Evaluate(unsigned long n) const;

private:
    TPluralExpression() = default;

    enum TCode : std::uint8_t
    {
        pcCount,  // pushes n
        pcNumber, // pushes Value
        pcNot,    // !x
        pcTruth,  // x != 0, the value of && and ||
        pcAdd,    // the binary operators take two values, give one
        pcSubtract,
        pcMultiply,
        pcDivide,
        pcRemainder,
        pcEqual,
        pcUnequal,
        pcLess,
        pcGreater,
        pcLessEqual,
        pcGreaterEqual,
        pcJumpUnlessTaken, // ?: takes the condition, goes on to Value if it is 0
        pcJump,            // goes on to Value
        pcJumpIfFalse,     // &&: goes on to Value, keeping x, if x is 0; else drops x
        pcJumpIfTrue,      // ||: goes on to Value, keeping x, if x is not 0; else drops x
    };
    struct TStep {
        TCode Code;
        unsigned long Value; // the number, or the step a jump goes on to; always a later one
    };
    // The binary operator of a step on a, its left operand, and b: false
    // for a division by zero or no binary operator.
    static bool ApplyBinary(TCode code, unsigned long& a, unsigned long b);

    std::vector<TStep> FSteps;
    std::size_t FDepth = 0; // the most values the program holds at once
    friend class TPluralCompiler;
};
