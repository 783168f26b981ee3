#include "PluralExpression.h"

#include <algorithm>
#include <array>

// ---------------------------------------------------------------------------
// Plural expressions: C expressions of n, as gettext's runtime takes them.
// The compiler reads the text once, left to right, keeping the operators
// still waiting for their right operand on a stack of its own (the
// shunting-yard way): whatever the nesting, the only memory it takes is
// that stack and the program, both bounded by the text's length.

class TPluralCompiler
{
public:
    TPluralCompiler(std::string_view text, TPluralExpression& out) : FText(text), FOut(out) {}

    bool Compile()
    {
        bool operand = true; // whether an operand comes next, else an operator or the end
        for (;;) {
            Blanks();
            const char c = FPos < FText.size() ? FText[FPos] : '\0';
            if (operand) {
                if (!ReadOperand(c, operand))
                    return false;
                continue;
            }
            if (c == ';' || c == '\n' || c == '\0') // the end of the expression, as in a header
                return Finish();
            if (!ReadOperator(c, operand))
                return false;
        }
    }

private:
    // What may come where an operand is due: n, a number, or a '!' or '('
    // before the operand. operand is cleared once one has been read.
    bool ReadOperand(char c, bool& operand)
    {
        if (c == 'n') {
            ++FPos;
            Emit(TPluralExpression::pcCount, 0, +1);
            operand = false;
            return true;
        }
        if (c >= '0' && c <= '9') {
            unsigned long value = 0;
            while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9')
                value = value * 10 + static_cast<unsigned long>(FText[FPos++] - '0'); // wraps, as gettext's
            Emit(TPluralExpression::pcNumber, value, +1);
            operand = false;
            return true;
        }
        if (c == '!') { // "!=" here fails on its '='
            ++FPos;
            FPending.push_back({TPluralExpression::pcNot, prefixLevel, 0});
            return true;
        }
        if (c == '(') {
            ++FPos;
            FPending.push_back({openCode, openLevel, 0});
            return true;
        }
        return false;
    }

    // What may come after an operand, but the end: ')', '?', ':' or a
    // binary operator. operand is set where another operand must follow.
    bool ReadOperator(char c, bool& operand)
    {
        if (c == ')') {
            ++FPos;
            ReduceAll();
            if (FPending.empty() || FPending.back().Code != openCode)
                return false;
            FPending.pop_back();
            return true;
        }
        if (c == '?') {
            ++FPos;
            Reduce(1);
            FPending.push_back({questionCode, choiceLevel, FOut.FSteps.size()});
            Emit(TPluralExpression::pcJumpUnlessTaken, 0, -1);
            operand = true;
            return true;
        }
        if (c == ':') {
            ++FPos;
            ReduceAll();
            if (FPending.empty() || FPending.back().Code != questionCode)
                return false;
            const std::size_t question = FPending.back().Patch;
            FPending.back() = {colonCode, choiceLevel, FOut.FSteps.size()};
            Emit(TPluralExpression::pcJump, 0, -1); // the other branch's value takes the same place
            FOut.FSteps[question].Value = FOut.FSteps.size();
            operand = true;
            return true;
        }
        const auto binary = Binary();
        if (!binary)
            return false;
        Reduce(binary->Level); // all binary operators group left to right
        if (binary->Code == TPluralExpression::pcJumpIfFalse || binary->Code == TPluralExpression::pcJumpIfTrue) {
            FPending.push_back({binary->Code, binary->Level, FOut.FSteps.size()});
            Emit(static_cast<TPluralExpression::TCode>(binary->Code), 0, -1);
        } else {
            FPending.push_back(*binary);
        }
        operand = true;
        return true;
    }

    // An operator waiting for its right operand, or a '(' for its ')'.
    struct TPending {
        int Code; // a step's code, or one of the codes below
        int Level;
        std::size_t Patch = 0; // the jump to point past the operand, for ?:, && and ||
    };
    static constexpr int openCode = 256, questionCode = 257, colonCode = 258;
    // Binding levels, the loosest first; a '(' holds back every operator.
    static constexpr int openLevel = -1, choiceLevel = 0, prefixLevel = 7;

    void Blanks()
    {
        while (FPos < FText.size() && (FText[FPos] == ' ' || FText[FPos] == '\t'))
            ++FPos;
    }
    bool Next(char c) const { return FPos + 1 < FText.size() && FText[FPos + 1] == c; }

    // The binary operator at FPos, taking as many characters as make one:
    // "<=" is never read as '<', "!==" is "!=" and a stray '='.
    std::optional<TPending> Binary()
    {
        const char c = FText[FPos];
        const auto two = [&](char second, TPluralExpression::TCode code, int level) -> std::optional<TPending> {
            if (!Next(second))
                return std::nullopt;
            FPos += 2;
            return TPending{code, level};
        };
        std::optional<TPending> found;
        switch (c) {
        case '|':
            return two('|', TPluralExpression::pcJumpIfTrue, 1);
        case '&':
            return two('&', TPluralExpression::pcJumpIfFalse, 2);
        case '=':
            return two('=', TPluralExpression::pcEqual, 3);
        case '!':
            return two('=', TPluralExpression::pcUnequal, 3);
        case '<':
            if ((found = two('=', TPluralExpression::pcLessEqual, 4)))
                return found;
            ++FPos;
            return TPending{TPluralExpression::pcLess, 4};
        case '>':
            if ((found = two('=', TPluralExpression::pcGreaterEqual, 4)))
                return found;
            ++FPos;
            return TPending{TPluralExpression::pcGreater, 4};
        case '+':
            ++FPos;
            return TPending{TPluralExpression::pcAdd, 5};
        case '-':
            ++FPos;
            return TPending{TPluralExpression::pcSubtract, 5};
        case '*':
            ++FPos;
            return TPending{TPluralExpression::pcMultiply, 6};
        case '/':
            ++FPos;
            return TPending{TPluralExpression::pcDivide, 6};
        case '%':
            ++FPos;
            return TPending{TPluralExpression::pcRemainder, 6};
        default:
            return std::nullopt;
        }
    }

    void Emit(TPluralExpression::TCode code, unsigned long value, int depthChange)
    {
        FOut.FSteps.push_back({code, value});
        FDepth = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(FDepth) + depthChange);
        FOut.FDepth = std::max(FOut.FDepth, FDepth);
    }

    // Completes the pending operators that bind at least as tightly as level.
    void Reduce(int level)
    {
        while (!FPending.empty() && FPending.back().Level >= level && FPending.back().Level > choiceLevel) {
            Complete(FPending.back());
            FPending.pop_back();
        }
    }
    // Completes every pending operator back to the nearest '(' or '?'.
    void ReduceAll()
    {
        Reduce(1);
        while (!FPending.empty() && FPending.back().Code == colonCode) {
            Complete(FPending.back());
            FPending.pop_back();
            Reduce(1);
        }
    }
    void Complete(const TPending& pending)
    {
        switch (pending.Code) {
        case colonCode:
            FOut.FSteps[pending.Patch].Value = FOut.FSteps.size();
            break;
        case TPluralExpression::pcJumpIfFalse:
        case TPluralExpression::pcJumpIfTrue:
            // Both ways meet at the truth of the value left: that of the
            // right operand, or of the left one that decided.
            FOut.FSteps[pending.Patch].Value = FOut.FSteps.size();
            Emit(TPluralExpression::pcTruth, 0, 0);
            break;
        case TPluralExpression::pcNot:
            Emit(TPluralExpression::pcNot, 0, 0);
            break;
        default:
            Emit(static_cast<TPluralExpression::TCode>(pending.Code), 0, -1);
            break;
        }
    }
    bool Finish()
    {
        ReduceAll();
        return FPending.empty(); // else a '(' without its ')' or a '?' without its ':'
    }

    std::string_view FText;
    TPluralExpression& FOut;
    std::size_t FPos = 0;
    std::size_t FDepth = 0;
    std::vector<TPending> FPending;
};

std::optional<TPluralExpression> TPluralExpression::Parse(std::string_view text)
{
    if (text.size() >= MaxText)
        return std::nullopt;
    TPluralExpression expression;
    TPluralCompiler compiler(text, expression);
    if (!compiler.Compile())
        return std::nullopt;
    expression.FSteps.shrink_to_fit();
    return expression;
}

std::optional<unsigned long> TPluralExpression::Evaluate(unsigned long n) const
{
    // Real expressions hold a few values at once; only crafted ones need
    // the heap.
    std::array<unsigned long, 32> local;
    std::vector<unsigned long> heap;
    unsigned long* values = local.data();
    if (FDepth > local.size()) {
        heap.resize(FDepth);
        values = heap.data();
    }
    std::size_t top = 0; // how many values are held
    const std::size_t end = FSteps.size();
    std::size_t at = 0;
    while (at < end) {
        const TStep& step = FSteps[at++];
        switch (step.Code) {
        case pcCount:
            values[top++] = n;
            continue;
        case pcNumber:
            values[top++] = step.Value;
            continue;
        case pcNot:
            values[top - 1] = values[top - 1] == 0;
            continue;
        case pcTruth:
            values[top - 1] = values[top - 1] != 0;
            continue;
        case pcJumpUnlessTaken:
            if (values[--top] == 0)
                at = step.Value;
            continue;
        case pcJump:
            at = step.Value;
            continue;
        case pcJumpIfFalse:
            if (values[top - 1] == 0)
                at = step.Value;
            else
                --top;
            continue;
        case pcJumpIfTrue:
            if (values[top - 1] != 0)
                at = step.Value;
            else
                --top;
            continue;
        default:
            break;
        }
        const unsigned long b = values[--top];
        if (!ApplyBinary(step.Code, values[top - 1], b))
            return std::nullopt;
    }
    return values[0];
}

bool TPluralExpression::ApplyBinary(TCode code, unsigned long& a, unsigned long b)
{
    switch (code) {
    case pcAdd:
        a += b;
        return true;
    case pcSubtract:
        a -= b;
        return true;
    case pcMultiply:
        a *= b;
        return true;
    case pcDivide:
        if (b == 0)
            return false;
        a /= b;
        return true;
    case pcRemainder:
        if (b == 0)
            return false;
        a %= b;
        return true;
    case pcEqual:
        a = a == b;
        return true;
    case pcUnequal:
        a = a != b;
        return true;
    case pcLess:
        a = a < b;
        return true;
    case pcGreater:
        a = a > b;
        return true;
    case pcLessEqual:
        a = a <= b;
        return true;
    case pcGreaterEqual:
        a = a >= b;
        return true;
    default:
        return false;
    }
}
