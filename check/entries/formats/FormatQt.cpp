// qt-format: QString::arg's directives, '%' and one or two decimal digits,
// with an 'L' before them for the locale's digits: %1, %L1, %12, %02 (which
// is %2). Every text is a valid format string; a number may occur more than
// once, and a translation takes the same numbers in any order, none left
// out, even for a single count. The several-argument arg() takes only
// "simple" directives, one digit and no 'L': a form that is not simple where
// its identifier is, is a fault of its own.
#include "FormatUnits.h"

#include <bitset>

namespace formats {

namespace {

class TQtDirectives final : public TDirectives
{
public:
    std::bitset<100> FNumbers; // %0 .. %99
    bool FSimple = true;
};

class TQt final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "qt"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        auto directives = std::make_unique<TQtDirectives>();
        for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i)) {
            std::size_t p = i + 1;
            bool simple = true;
            if (p < text.size() && text[p] == 'L') {
                simple = false;
                ++p;
            }
            if (p >= text.size() || !isDigit(text[p])) {
                i = p;
                continue;
            }
            unsigned number = static_cast<unsigned>(text[p++] - '0');
            if (p < text.size() && isDigit(text[p])) {
                number = number * 10 + static_cast<unsigned>(text[p++] - '0');
                simple = false;
            }
            directives->FNumbers.set(number);
            directives->FSimple = directives->FSimple && simple;
            i = p;
        }
        return directives;
    }

    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool) const override
    {
        const auto& want = static_cast<const TQtDirectives&>(identifier);
        const auto& got = static_cast<const TQtDirectives&>(form);
        // Other arguments are the worse fault: say it, not the one that a
        // project may choose to silence.
        if (want.FNumbers != got.FNumbers)
            return TFormatFault::Differ;
        return want.FSimple && !got.FSimple ? TFormatFault::NotSimple : TFormatFault::None;
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
};

} // namespace

const TFormatLanguage& QtFormat()
{
    static const TQt language;
    return language;
}

} // namespace formats
