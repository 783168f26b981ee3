#pragma once

#include <optional>
#include <string_view>
#include <vector>

// The plural expression of a Plural-Forms header, evaluated for a count.
class TPluralExpression
{
public:
    // Null when the text is no valid expression.
    static std::optional<TPluralExpression> Parse(std::string_view text);
    // Null when the evaluation divides by zero.
    std::optional<unsigned long> Evaluate(unsigned long n) const;

private:
    struct TNode {
        char Op = 0; // 'n', '#' (number), '!', '?', or a binary operator; "==" is '=', "!=" '~', "<=" 'l',
                     // ">=" 'g', "&&" '&', "||" '|'
        unsigned long Value = 0;
        int A = -1, B = -1, C = -1;
    };
    std::optional<unsigned long> Eval(int node, unsigned long n) const;
    std::vector<TNode> FNodes;
    int FRoot = -1;
    friend class TPluralParser;
};
