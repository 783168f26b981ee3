#include "PluralExpression.h"

// ---------------------------------------------------------------------------
// Plural expressions: C expressions of n, as gettext's runtime takes them.

class TPluralParser
{
public:
    TPluralParser(std::string_view text, TPluralExpression& out) : FText(text), FOut(out) {}

    bool Parse()
    {
        FOut.FRoot = Conditional();
        Blanks();
        return !FFailed && FPos == FText.size();
    }

private:
    void Blanks()
    {
        while (FPos < FText.size()
               && (FText[FPos] == ' ' || FText[FPos] == '\t' || FText[FPos] == '\n' || FText[FPos] == '\r'))
            ++FPos;
    }
    bool Take(std::string_view token)
    {
        Blanks();
        if (FText.substr(FPos).starts_with(token)) {
            FPos += token.size();
            return true;
        }
        return false;
    }
    int Node(char op, int a = -1, int b = -1, int c = -1, unsigned long value = 0)
    {
        // Real expressions have some dozens of nodes; a chain of thousands
        // would make the evaluation recurse as deep.
        if (FOut.FNodes.size() >= 1000)
            FFailed = true;
        FOut.FNodes.push_back({op, value, a, b, c});
        return static_cast<int>(FOut.FNodes.size() - 1);
    }
    int Conditional()
    {
        if (++FDepth > 200) {
            FFailed = true;
            return -1;
        }
        int condition = Binary(0);
        if (Take("?")) {
            const int yes = Conditional();
            if (!Take(":"))
                FFailed = true;
            const int no = Conditional();
            condition = Node('?', condition, yes, no);
        }
        --FDepth;
        return condition;
    }
    // Binary operators by precedence, lowest first.
    int Binary(int level)
    {
        static constexpr std::string_view levels[][4] = {
            {"||"}, {"&&"}, {"==", "!="}, {"<=", ">=", "<", ">"}, {"+", "-"}, {"*", "/", "%"},
        };
        static constexpr char codes[][4] = {{'|'},      {'&'},          {'=', '~'}, {'l', 'g', '<', '>'},
                                            {'+', '-'}, {'*', '/', '%'}};
        if (level == 6)
            return Unary();
        int left = Binary(level + 1);
        for (;;) {
            bool found = false;
            for (int k = 0; k < 4 && !levels[level][k].empty(); ++k) {
                // "!=" must not be read as "!" and "<" must not eat "<=".
                if (Take(levels[level][k])) {
                    left = Node(codes[level][k], left, Binary(level + 1));
                    found = true;
                    break;
                }
            }
            if (!found || FFailed)
                return left;
        }
    }
    int Unary()
    {
        if (++FDepth > 200) {
            FFailed = true;
            return -1;
        }
        int result = -1;
        Blanks();
        if (Take("!")) {
            result = Node('!', Unary());
        } else if (Take("(")) {
            result = Conditional();
            if (!Take(")"))
                FFailed = true;
        } else if (Take("n")) {
            result = Node('n');
        } else if (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9') {
            unsigned long value = 0;
            while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9') {
                value = value * 10 + static_cast<unsigned long>(FText[FPos] - '0');
                if (value > 0xFFFFFFFFul)
                    FFailed = true;
                ++FPos;
            }
            result = Node('#', -1, -1, -1, value);
        } else {
            FFailed = true;
        }
        --FDepth;
        return result;
    }

    std::string_view FText;
    TPluralExpression& FOut;
    std::size_t FPos = 0;
    int FDepth = 0;
    bool FFailed = false;
};

std::optional<TPluralExpression> TPluralExpression::Parse(std::string_view text)
{
    TPluralExpression expression;
    TPluralParser parser(text, expression);
    if (!parser.Parse())
        return std::nullopt;
    return expression;
}

std::optional<unsigned long> TPluralExpression::Evaluate(unsigned long n) const
{
    return Eval(FRoot, n);
}

std::optional<unsigned long> TPluralExpression::Eval(int node, unsigned long n) const
{
    if (node < 0)
        return std::nullopt;
    const TNode& x = FNodes[static_cast<std::size_t>(node)];
    switch (x.Op) {
    case 'n':
        return n;
    case '#':
        return x.Value;
    case '!': {
        const auto a = Eval(x.A, n);
        return a ? std::optional<unsigned long>(*a == 0) : std::nullopt;
    }
    case '?': {
        const auto a = Eval(x.A, n);
        if (!a)
            return std::nullopt;
        return Eval(*a ? x.B : x.C, n);
    }
    default:
        break;
    }
    const auto a = Eval(x.A, n);
    if (!a)
        return std::nullopt;
    if (x.Op == '&' && !*a)
        return 0ul;
    if (x.Op == '|' && *a)
        return 1ul;
    const auto b = Eval(x.B, n);
    if (!b)
        return std::nullopt;
    switch (x.Op) {
    case '|':
    case '&':
        return *b != 0;
    case '=':
        return *a == *b;
    case '~':
        return *a != *b;
    case 'l':
        return *a <= *b;
    case 'g':
        return *a >= *b;
    case '<':
        return *a < *b;
    case '>':
        return *a > *b;
    case '+':
        return *a + *b;
    case '-':
        return *a - *b;
    case '*':
        return *a * *b;
    case '/':
        return *b ? std::optional<unsigned long>(*a / *b) : std::nullopt;
    case '%':
        return *b ? std::optional<unsigned long>(*a % *b) : std::nullopt;
    default:
        return std::nullopt;
    }
}
