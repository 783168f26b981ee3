// The plural expressions of Plural-Forms headers: what gettext's msgfmt
// takes and refuses, the values its runtime gives, the operands ?:, && and
// || leave alone, and texts as long and as deeply nested as the limit lets
// them be.

#include "entries/PluralExpression.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// The values below are those of gettext's runtime where unsigned long has
// 64 bits, as on every Linux this tool is built for.
static_assert(sizeof(unsigned long) == 8);

std::string repeated(std::string_view part, std::size_t times)
{
    std::string text;
    text.reserve(part.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += part;
    return text;
}

TEST(PluralExpression, ValuesAreThoseOfC)
{
    const char* const russian = "n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2";
    const struct {
        std::string Expression;
        std::vector<std::pair<unsigned long, unsigned long>> Values; // n and the form
    } rows[] = {
        // Rules catalogues use.
        {"n != 1", {{0, 1}, {1, 0}, {2, 1}}},
        {"(n != 1)", {{1, 0}, {7, 1}}},
        {"0", {{0, 0}, {7, 0}}},
        {"n > 1", {{0, 0}, {1, 0}, {2, 1}}},
        {russian, {{1, 0}, {2, 1}, {4, 1}, {5, 2}, {11, 2}, {12, 2}, {21, 0}, {22, 1}, {25, 2}, {101, 0}, {111, 2}}},
        {"n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2",
         {{1, 0}, {2, 1}, {5, 2}, {12, 2}, {21, 2}, {22, 1}}},
        {"n%100==1 ? 0 : n%100==2 ? 1 : n%100==3 || n%100==4 ? 2 : 3",
         {{0, 3}, {1, 0}, {101, 0}, {2, 1}, {3, 2}, {104, 2}, {5, 3}}},
        {"n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5",
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {110, 3}, {11, 4}, {99, 4}, {100, 5}, {102, 5}}},
        {"n==1 ? 0 : n==2 ? 1 : (n>2 && n<7) ? 2 :(n>6 && n<11) ? 3 : 4", {{1, 0}, {2, 1}, {3, 2}, {7, 3}, {11, 4}}},
        {"n%10==1 && n%100!=11 ? 0 : n != 0 ? 1 : 2", {{0, 2}, {1, 0}, {11, 1}, {21, 0}}},
        // Precedence and grouping: each row tells the C grouping from the
        // others.
        {"1 + 2 * 3", {{0, 7}}},
        {"(1 + 2) * 3", {{0, 9}}},
        {"7 - 3 - 2", {{0, 2}}},
        {"12 / 3 / 2", {{0, 2}}},
        {"2 * 3 % 4", {{0, 2}}},
        {"1 + 2 * 3 % 4", {{0, 3}}},
        {"3 > 2 > 1", {{0, 0}}},
        {"1 < 2 == 1", {{0, 1}}},
        {"2 == 2 != 0", {{0, 1}}},
        {"1 == 1 == 1", {{0, 1}}},
        {"n + 1 == 2", {{1, 1}, {2, 0}}},
        {"n <= 2 >= 1", {{2, 1}, {3, 0}}},
        {"1 || 0 && 0", {{0, 1}}},
        {"0 && 0 || 1", {{0, 1}}},
        {"1 == 2 || 3 < 4", {{0, 1}}},
        {"0 || 1 ? 7 : 8", {{0, 7}}},
        {"0 ? 2 : 3 + 4", {{0, 7}}},
        {"1 ? 2 : 3 ? 4 : 5", {{0, 2}}},
        {"0 ? 2 : 0 ? 4 : 5", {{0, 5}}},
        {"1 ? 0 ? 3 : 4 : 5", {{0, 4}}},
        {"n ? n - 1 ? 2 : 1 : 0", {{0, 0}, {1, 1}, {2, 2}}},
        // ! binds tighter than any binary operator; && and || give 0 or 1.
        {"!n + 1", {{0, 2}, {3, 1}}},
        {"!n * 5", {{0, 5}, {3, 0}}},
        {"!!n", {{0, 0}, {5, 1}}},
        {"! (n - 5)", {{5, 1}, {6, 0}}},
        {"!(n<=1)", {{0, 0}, {2, 1}}},
        {"3 && 4", {{0, 1}}},
        {"0 || 2", {{0, 1}}},
        {"(n && 7) + (n || 0) * 10", {{0, 0}, {3, 11}}},
        {"((((n))))", {{7, 7}}},
        // Unsigned long arithmetic: numbers and results wrap around.
        {"n - 2", {{1, ULONG_MAX}, {2, 0}}},
        {"(n - 2) % 3", {{0, 2}, {1, 0}, {3, 1}}},
        {"(0 - 1) / 9223372036854775807", {{0, 2}}},
        {"18446744073709551615 + 2", {{0, 1}}},
        {"4294967296 * 4294967296", {{0, 0}}},
        {"4294967296 + n", {{1, 4294967297}}},
        {"(4294967296 + n) % 3", {{0, 1}, {1, 2}}},
        {"18446744073709551616 + n", {{0, 0}, {2, 2}}},
        {"18446744073709551617 == 1", {{0, 1}}},
        {"(99999999999999999999999 + n) % 3", {{0, 0}, {1, 1}}},
        {"000000000000000000000000000000000000000042", {{0, 42}}},
        {"n * 2", {{ULONG_MAX, ULONG_MAX - 1}}},
        // Blanks are spaces and tabs; ';', a line break or NUL ends the
        // expression, and what follows is not read.
        {" \t n \t == \t 1 \t ", {{1, 1}, {2, 0}}},
        {"n == 1;", {{1, 1}, {2, 0}}},
        {"n == 1 ; ) ( garbage", {{1, 1}, {2, 0}}},
        {"n == 1;;", {{1, 1}}},
        {"n == 1\nxyz", {{1, 1}, {2, 0}}},
        {std::string("n == 1\0(", 8), {{1, 1}, {2, 0}}},
    };
    for (const auto& row : rows) {
        const auto expression = TPluralExpression::Parse(row.Expression);
        ASSERT_TRUE(expression) << row.Expression;
        for (const auto& [n, form] : row.Values)
            EXPECT_EQ(expression->Evaluate(n), form) << row.Expression << " for " << n;
    }
}

TEST(PluralExpression, TextsThatAreNoExpression)
{
    const struct {
        std::string Text;
        const char* Why;
    } rows[] = {
        {"", "nothing"},
        {" \t ", "only blanks"},
        {";", "nothing before the end"},
        {"n +", "an operand missing"},
        {"n + * 2", "an operand missing"},
        {"(n", "a '(' not closed"},
        {"n)", "a ')' not opened"},
        {"()", "nothing in parentheses"},
        {"n ? 1", "a '?' without ':'"},
        {"n ? : 1", "nothing between '?' and ':'"},
        {"n ? 1 : 0 : 1", "a ':' without '?'"},
        {"(n ? 1) : 0", "a ':' outside the parentheses of its '?'"},
        {"n ? (1 : 0)", "a ':' inside parentheses its '?' is outside"},
        {"x", "only n is the count"},
        {"N != 1", "only n is the count"},
        {"nn", "two operands"},
        {"n1", "two operands"},
        {"1 2", "two operands"},
        {"(n) (1)", "two operands"},
        {"n !", "! is a prefix"},
        {"+n", "no unary +"},
        {"-n", "no unary -"},
        {"~n", "no ~"},
        {"n = 1", "no assignment"},
        {"n & 1", "no bitwise and"},
        {"n | 1", "no bitwise or"},
        {"n << 1", "no shift"},
        {"n ** 2", "no power"},
        {"n ! = 1", "!= split by a blank"},
        {"n = = 1", "== split by a blank"},
        {"n <> 1", "no <>"},
        {"n => 1", "no =>"},
        {"n =< 1", "no =<"},
        {"n !== 1", "!= and a stray ="},
        {"n &&& 1", "&& and a stray &"},
        {"n ||| 1", "|| and a stray |"},
        {"!= 1", "!= is no prefix"},
        {"0x10", "decimal numbers only"},
        {"1.5", "whole numbers only"},
        {"n, 1", "no comma operator"},
        {"n\r== 1", "a carriage return is no blank"},
        {"n\v== 1", "a vertical tab is no blank"},
        {"n\f== 1", "a form feed is no blank"},
        {"n\xc2\xa0== 1", "a no-break space is no blank"},
        {"(n\n== 1)", "a line break ends the expression inside parentheses"},
        {"(n; == 1)", "a ';' ends the expression inside parentheses"},
        {std::string("(n\0)", 4), "a NUL ends the expression inside parentheses"},
    };
    for (const auto& row : rows)
        EXPECT_FALSE(TPluralExpression::Parse(row.Text)) << row.Why << ": " << row.Text;
}

// ?:, && and || evaluate only the operand they take, as C does, so that
// guarded divisions do not fail.
TEST(PluralExpression, OnlyTheOperandTakenIsEvaluated)
{
    const struct {
        const char* Expression;
        unsigned long N;
        std::optional<unsigned long> Value; // null: divides by zero
    } rows[] = {
        {"5 / n", 0, std::nullopt},
        {"5 % n", 0, std::nullopt},
        {"n % 0", 3, std::nullopt},
        {"5 / n", 2, 2},
        {"5 % (n - 1) ? 2 : 1", 1, std::nullopt},
        {"n == 0 || 5 / n", 0, 1},
        {"n == 0 || 5 / n", 1, 1},
        {"n != 0 && 5 / n", 0, 0},
        {"n != 0 && 5 / n", 9, 0},
        {"n && 5 / (n - 1)", 1, std::nullopt},
        {"0 && 1 / 0", 0, 0},
        {"1 || 1 / 0", 0, 1},
        {"0 || 1 / 0", 0, std::nullopt},
        {"1 && 1 / 0", 0, std::nullopt},
        {"1 || 1 / 0 || 1 / 0", 0, 1},
        {"0 && 1 / 0 && 1 / 0", 0, 0},
        {"0 && 1 / 0 || 3", 0, 1},
        {"(0 && 1 / 0) + 4", 0, 4},
        {"(1 || 1 / 0) * 3 + (0 && 1 / 0)", 0, 3},
        {"n ? 5 / n : 9", 0, 9},
        {"n ? 5 / n : 9", 1, 5},
        {"n ? 9 : 5 / n", 0, std::nullopt},
        {"!n ? 9 : 5 / n", 0, 9},
        {"1 ? 2 : 1 / 0", 0, 2},
        {"0 ? 1 / 0 : 2", 0, 2},
        {"n ? 0 ? 1 / 0 : 7 : 1 / 0", 1, 7},
        {"0 ? (1 ? 1 / 0 : 1 / 0) : (0 || 1 / n)", 2, 0},
        {"0 ? (1 ? 1 / 0 : 1 / 0) : (0 || 1 / n)", 0, std::nullopt},
        {"(n ? 1 : 1 / 0) + (n ? 1 / 0 : 2)", 0, std::nullopt},
        {"(n ? 1 : 1 / 0) + (n ? 1 / 0 : 2)", 1, std::nullopt},
    };
    for (const auto& row : rows) {
        const auto expression = TPluralExpression::Parse(row.Expression);
        ASSERT_TRUE(expression) << row.Expression;
        EXPECT_EQ(expression->Evaluate(row.N), row.Value) << row.Expression << " for " << row.N;
    }
    // A failed evaluation leaves nothing behind for the next one.
    const auto guarded = TPluralExpression::Parse("5 / n + 1");
    ASSERT_TRUE(guarded);
    EXPECT_FALSE(guarded->Evaluate(0));
    EXPECT_EQ(guarded->Evaluate(5), 2u);
}

// Texts under the limit are taken however long or deeply nested they are,
// and evaluated without recursion; longer ones are refused, not read.
TEST(PluralExpression, LongAndDeepTextsUpToTheLimit)
{
    constexpr std::size_t limit = TPluralExpression::MaxText;
    const std::size_t depth = 30000; // parentheses or operators nested in 60 KiB

    std::string choices; // n==0?0:n==1?1:...:n==K?K:K+1
    unsigned long last = 0;
    for (; choices.size() < 60000; ++last)
        choices += "n==" + std::to_string(last) + "?" + std::to_string(last) + ":";
    choices += std::to_string(last);

    const struct {
        const char* Name;
        std::string Text;
        std::vector<std::pair<unsigned long, unsigned long>> Values;
    } rows[] = {
        {"a 500-term sum", "n" + repeated("+n", 499), {{0, 0}, {3, 1500}}},
        {"a 500-term sum in a header's rule", "(n" + repeated("+n", 499) + ") % 7 == 3 ? 0 : 1", {{1, 0}, {2, 1}}},
        {"a 30000-term sum", "n" + repeated("+n", depth - 1), {{2, 2 * depth}}},
        {"nested parentheses", repeated("(", depth) + "n" + repeated(")", depth), {{7, 7}}},
        {"nested !", repeated("!", 2 * depth) + "n", {{0, 0}, {5, 1}}},
        {"sums nested to the right",
         repeated("n+(", depth / 2) + "1" + repeated(")", depth / 2),
         {{0, 1}, {2, depth + 1}}},
        {"choices nested to the right",
         choices,
         {{0, 0}, {1, 1}, {last - 1, last - 1}, {last, last}, {last + 9, last}}},
        {"choices nested in the middle", repeated("n?", depth / 2) + "7" + repeated(":0", depth / 2), {{0, 0}, {3, 7}}},
        {"a chain of &&", repeated("1&&", depth / 2) + "n", {{0, 0}, {4, 1}}},
        {"a chain of ||", repeated("0||", depth / 2) + "n", {{0, 0}, {4, 1}}},
        {"&& nested to the right", repeated("n&&(", depth / 4) + "1" + repeated(")", depth / 4), {{0, 0}, {4, 1}}},
        {"one byte under the limit", "n" + std::string(limit - 2, ' '), {{4, 4}}},
    };
    for (const auto& row : rows) {
        ASSERT_LT(row.Text.size(), limit) << row.Name;
        const auto expression = TPluralExpression::Parse(row.Text);
        ASSERT_TRUE(expression) << row.Name;
        for (const auto& [n, value] : row.Values)
            EXPECT_EQ(expression->Evaluate(n), value) << row.Name << " for " << n;
    }

    // As many values held at once as the evaluation keeps at hand, and one
    // more, nested to the right so that each sum waits for its right operand.
    for (const std::size_t held : {2, 31, 32, 33, 34, 64, 65, 200}) {
        const auto expression = TPluralExpression::Parse(repeated("n+(", held - 1) + "1" + repeated(")", held - 1));
        ASSERT_TRUE(expression) << held;
        EXPECT_EQ(expression->Evaluate(3), 3 * (held - 1) + 1) << held;
    }

    const struct {
        const char* Name;
        std::string Text;
    } tooLong[] = {
        {"blanks up to the limit", "n" + std::string(limit - 1, ' ')},
        {"a sum over the limit", "n" + repeated("+n", limit / 2)},
        {"parentheses over the limit", repeated("(", 100000) + "n" + repeated(")", 100000)},
        {"a sum of 100000 terms", "n" + repeated("+n", 100000)},
        {"an end before the limit and text after it", "n;" + std::string(limit, 'x')},
    };
    for (const auto& row : tooLong) {
        ASSERT_GE(row.Text.size(), limit) << row.Name;
        EXPECT_FALSE(TPluralExpression::Parse(row.Text)) << row.Name;
    }
    // Still refused when the text is not valid to begin with, and at any depth.
    EXPECT_FALSE(TPluralExpression::Parse(repeated("(", limit - 10) + "n"));
    EXPECT_FALSE(TPluralExpression::Parse(repeated("n?", limit / 2 - 10)));
}

// Random expressions, written with no more parentheses than C needs, and
// the values C gives them, worked out from the tree they were written from.
class TRandomExpression
{
public:
    explicit TRandomExpression(unsigned seed) : FRandom(seed) {}

    struct TNode {
        char Op; // 'n', '#', '!', '?', or a binary operator ("==" is '=', "!=" '~', "<=" 'l', ">=" 'g')
        unsigned long Value = 0;
        std::unique_ptr<TNode> A, B, C;
    };

    std::unique_ptr<TNode> Make(int depth)
    {
        auto node = std::make_unique<TNode>();
        const int kind = depth == 0 ? 0 : Pick(10);
        static constexpr char binary[] = "|&=~<>lg+-*/%";
        if (kind <= 1) {
            node->Op = Pick(2) ? 'n' : '#';
            node->Value = Pick(8) ? static_cast<unsigned long>(Pick(12))
                                  : ULONG_MAX - static_cast<unsigned long>(Pick(3));
        } else if (kind == 2) {
            node->Op = '!';
            node->A = Make(depth - 1);
        } else if (kind == 3) {
            node->Op = '?';
            node->A = Make(depth - 1);
            node->B = Make(depth - 1);
            node->C = Make(depth - 1);
        } else {
            node->Op = binary[Pick(sizeof binary - 1)];
            node->A = Make(depth - 1);
            node->B = Make(depth - 1);
        }
        return node;
    }

    // How tightly the node binds: ?: loosest, operands tightest.
    static int Level(char op)
    {
        switch (op) {
        case '?':
            return 0;
        case '|':
            return 1;
        case '&':
            return 2;
        case '=':
        case '~':
            return 3;
        case '<':
        case '>':
        case 'l':
        case 'g':
            return 4;
        case '+':
        case '-':
            return 5;
        case '*':
        case '/':
        case '%':
            return 6;
        case '!':
            return 7;
        default:
            return 8;
        }
    }

    // The node written where its context binds at least as tightly as
    // least: in parentheses when it binds looser, and now and then anyway.
    std::string Write(const TNode& node, int least)
    {
        static constexpr const char* spelling[] = {"||", "&&", "==", "!=", "<", ">", "<=",
                                                   ">=", "+",  "-",  "*",  "/", "%"};
        static constexpr char codes[] = "|&=~<>lg+-*/%";
        std::string text;
        const int level = Level(node.Op);
        switch (node.Op) {
        case 'n':
            text = "n";
            break;
        case '#':
            text = std::to_string(node.Value);
            break;
        case '!':
            text = "!" + Blank() + Write(*node.A, 7);
            break;
        case '?':
            text = Write(*node.A, 1) + Blank() + "?" + Blank() + Write(*node.B, 0) + Blank() + ":" + Blank()
                + Write(*node.C, 0);
            break;
        default:
            for (std::size_t k = 0; codes[k]; ++k)
                if (codes[k] == node.Op)
                    text = Write(*node.A, level) + Blank() + spelling[k] + Blank() + Write(*node.B, level + 1);
            break;
        }
        if (level < least || Pick(8) == 0)
            text = "(" + Blank() + text + Blank() + ")";
        return text;
    }

    static std::optional<unsigned long> Value(const TNode& node, unsigned long n)
    {
        switch (node.Op) {
        case 'n':
            return n;
        case '#':
            return node.Value;
        case '!': {
            const auto a = Value(*node.A, n);
            return a ? std::optional<unsigned long>(*a == 0) : std::nullopt;
        }
        case '?': {
            const auto a = Value(*node.A, n);
            return a ? Value(*a ? *node.B : *node.C, n) : std::nullopt;
        }
        default:
            break;
        }
        const auto a = Value(*node.A, n);
        if (!a || (node.Op == '&' && !*a) || (node.Op == '|' && *a))
            return a ? std::optional<unsigned long>(node.Op == '|') : std::nullopt;
        const auto b = Value(*node.B, n);
        if (!b)
            return std::nullopt;
        switch (node.Op) {
        case '|':
        case '&':
            return *b != 0;
        case '=':
            return *a == *b;
        case '~':
            return *a != *b;
        case '<':
            return *a < *b;
        case '>':
            return *a > *b;
        case 'l':
            return *a <= *b;
        case 'g':
            return *a >= *b;
        case '+':
            return *a + *b;
        case '-':
            return *a - *b;
        case '*':
            return *a * *b;
        case '/':
            return *b ? std::optional<unsigned long>(*a / *b) : std::nullopt;
        default:
            return *b ? std::optional<unsigned long>(*a % *b) : std::nullopt;
        }
    }

private:
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(FRandom); }
    std::string Blank() { return Pick(4) == 0 ? (Pick(2) ? " " : "\t") : ""; }

    std::mt19937 FRandom;
};

TEST(PluralExpression, RandomExpressionsEvaluateAsC)
{
    TRandomExpression random(20261226);
    const unsigned long counts[] = {0, 1, 2, 3, 5, 7, 11, 12, 100, 1001, ULONG_MAX};
    for (int i = 0; i < 3000; ++i) {
        const auto tree = random.Make(1 + i % 6);
        const std::string text = random.Write(*tree, 0);
        const auto expression = TPluralExpression::Parse(text);
        ASSERT_TRUE(expression) << text;
        for (const unsigned long n : counts)
            ASSERT_EQ(expression->Evaluate(n), TRandomExpression::Value(*tree, n)) << text << " for " << n;
    }
}

} // namespace
