#include "PrintfDirectives.h"

#include <algorithm>
#include <typeinfo>

namespace formats {

namespace {

// Positions beyond this are no argument list a program passes.
constexpr unsigned maxPosition = 1000000;

} // namespace

void TPrintfArguments::Add(unsigned position, TPrintfType type)
{
    if (position == 0) {
        FArguments.push_back({++FNext, type});
        return;
    }
    FAnyNumbered = true;
    FArguments.push_back({position, type});
}

// Whether the arguments are those of a valid format string, sorted by
// position, each once, where they are numbered.
bool TPrintfArguments::Valid(TPrintfNumbering numbering)
{
    if (!FValid)
        return false;
    if (FAnyNumbered && (numbering == TPrintfNumbering::Unnumbered || FNext > 0))
        return false;
    if (FAnyNumbered) {
        std::sort(FArguments.begin(), FArguments.end(),
                  [](const TPrintfArgument& a, const TPrintfArgument& b) { return a.Position < b.Position; });
        std::size_t kept = 0;
        for (std::size_t i = 0; i < FArguments.size(); ++i) {
            if (kept > 0 && FArguments[kept - 1].Position == FArguments[i].Position) {
                if (FArguments[kept - 1].Type != FArguments[i].Type)
                    return false;
                continue;
            }
            if (numbering == TPrintfNumbering::NoGaps && FArguments[i].Position != kept + 1)
                return false;
            FArguments[kept++] = FArguments[i];
        }
        FArguments.resize(kept);
    }
    return true;
}

std::unique_ptr<TPrintfDirectives> TPrintfArguments::Finish(TPrintfNumbering numbering)
{
    if (!Valid(numbering))
        return nullptr;
    auto directives = std::make_unique<TPrintfDirectives>();
    directives->FMarks = FMarks;
    directives->FArguments = std::move(FArguments);
    return directives;
}

bool TPrintfArguments::FinishInto(TPrintfNumbering numbering, TPrintfDirectives& into)
{
    const bool valid = Valid(numbering);
    into.FMarks = FMarks;
    into.FArguments = std::move(FArguments);
    return valid;
}

unsigned PrintfNumber(std::string_view text, std::size_t& p)
{
    unsigned value = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
        value = std::min(value * 10 + static_cast<unsigned>(text[p] - '0'), maxPosition + 1);
        ++p;
    }
    return value;
}

unsigned PrintfPosition(std::string_view text, std::size_t& p, bool& bad)
{
    std::size_t q = p;
    const unsigned n = PrintfNumber(text, q);
    if (q == p || q >= text.size() || text[q] != '$')
        return 0;
    if (n == 0 || n > maxPosition)
        bad = true;
    p = q + 1;
    return n;
}

namespace {

// The directives of a text in a plain printf-like language, into arguments.
void readPrintf(std::string_view text, const TPrintfSyntax& syntax, TPrintfArguments& arguments)
{
    const bool positions = syntax.Numbering != TPrintfNumbering::Unnumbered;
    bool bad = false;
    for (std::size_t i = text.find('%'); i != std::string_view::npos && !bad; i = text.find('%', i + 1)) {
        std::size_t p = i + 1;
        if (p < text.size() && text[p] == '%') {
            i = p;
            continue;
        }
        const unsigned number = positions ? PrintfPosition(text, p, bad) : 0;
        while (p < text.size() && syntax.Flags.find(text[p]) != std::string_view::npos)
            ++p;
        for (int field = 0; field < 2; ++field) {
            if (field == 1) {
                if (p >= text.size() || text[p] != '.')
                    break;
                ++p;
            }
            if (syntax.Stars && p < text.size() && text[p] == '*') {
                ++p;
                const unsigned star = positions ? PrintfPosition(text, p, bad) : 0;
                if ((number == 0) != (star == 0))
                    bad = true;
                arguments.Add(star, syntax.StarType);
            } else {
                PrintfNumber(text, p);
            }
        }
        const TPrintfType type = p < text.size() ? syntax.Conversion(text[p]) : 0;
        if (type == 0)
            bad = true;
        else if (type != PrintfNoArgument)
            arguments.Add(number, type);
        i = p;
    }
    if (bad)
        arguments.Fail();
}

} // namespace

std::unique_ptr<TDirectives> ParsePrintf(std::string_view text, const TPrintfSyntax& syntax)
{
    TPrintfArguments arguments;
    readPrintf(text, syntax, arguments);
    return arguments.Finish(syntax.Numbering);
}

TPrintfDirectives& PrintfRoom(std::unique_ptr<TDirectives>& into)
{
    // The class is final: its type alone tells its objects.
    if (TDirectives* held = into.get(); held && typeid(*held) == typeid(TPrintfDirectives))
        return static_cast<TPrintfDirectives&>(*held);
    auto made = std::make_unique<TPrintfDirectives>();
    TPrintfDirectives& directives = *made;
    into = std::move(made);
    return directives;
}

bool ParsePrintfInto(std::string_view text, const TPrintfSyntax& syntax, std::unique_ptr<TDirectives>& into)
{
    TPrintfDirectives& directives = PrintfRoom(into);
    TPrintfArguments arguments(std::move(directives.FArguments));
    readPrintf(text, syntax, arguments);
    return arguments.FinishInto(syntax.Numbering, directives);
}

TFormatFault PrintfCompare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount,
                           TPrintfCountable countable)
{
    const auto& want = static_cast<const TPrintfDirectives&>(identifier);
    const auto& got = static_cast<const TPrintfDirectives&>(form);
    if (want.FMarks != got.FMarks)
        return TFormatFault::Differ;
    if (want.FArguments == got.FArguments)
        return TFormatFault::None;
    if (!mayOmitCount || !countable || got.FArguments.size() + 1 != want.FArguments.size())
        return TFormatFault::Differ;
    // The identifier's arguments with one left out, at the first place
    // where the two differ (or the last).
    const auto [gotRest, wantRest] = std::mismatch(got.FArguments.begin(), got.FArguments.end(),
                                                   want.FArguments.begin());
    if (!countable(wantRest->Type))
        return TFormatFault::Differ;
    return std::equal(gotRest, got.FArguments.end(), wantRest + 1) ? TFormatFault::None : TFormatFault::Differ;
}

} // namespace formats
