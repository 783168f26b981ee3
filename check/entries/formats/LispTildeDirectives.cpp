#include "LispTildeDirectives.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace formats::lisp {

namespace {

// Constructs nest at most this deep; a deeper text is refused.
constexpr std::size_t maxDepth = 100;
// No text takes more arguments than this.
constexpr std::size_t maxArguments = std::size_t{1} << 16;
// Numeric parameters saturate here.
constexpr std::size_t maxParameter = std::size_t{1} << 20;
constexpr std::size_t growth = static_cast<std::size_t>(-1);

struct TArgList;

// What an argument may be: a set of kinds and, where it may be a list that
// is not empty, what that list's elements may be (null: anything).
struct TType {
    std::uint16_t Mask = kinds::Any;
    // While the directives are read: neededBit where a directive after a
    // "~^" took the argument, stopBit where "~^" may end the arguments. In a
    // finished list: neededBit where the list cannot end before it.
    std::uint8_t Presence = 0;
    std::shared_ptr<const TArgList> Sub;
};

constexpr std::uint16_t nonNil = kinds::Any & ~kinds::Nil;
constexpr std::uint8_t neededBit = 1;
constexpr std::uint8_t stopBit = 2;

// What a text asks of an argument list: the first arguments' kinds and
// where the list may end among them, and what may follow them (a pattern
// repeated, or, when empty, anything; each round of the pattern may end
// after its first RepeatedRequired elements).
struct TArgList {
    std::vector<TType> Initial;
    std::vector<TType> Repeated;
    std::size_t RepeatedRequired = 0;
    bool Closed = false; // nothing after Initial
};

bool operator==(const TType& a, const TType& b);

bool operator==(const TArgList& a, const TArgList& b)
{
    return a.RepeatedRequired == b.RepeatedRequired && a.Closed == b.Closed && a.Initial == b.Initial
        && a.Repeated == b.Repeated;
}

bool operator==(const TType& a, const TType& b)
{
    if (a.Mask != b.Mask || a.Presence != b.Presence)
        return false;
    if (a.Sub == b.Sub)
        return true;
    return a.Sub && b.Sub && *a.Sub == *b.Sub;
}

// Whether a list that a description of its elements needs an element of
// can still be empty.
bool mayBeEmpty(const std::shared_ptr<const TArgList>& sub)
{
    return !sub || sub->Initial.empty() || sub->Initial[0].Presence == 0;
}

bool intersect(const TType& a, const TType& b, TType& result)
{
    result.Mask = static_cast<std::uint16_t>(a.Mask & b.Mask);
    // Where the argument can only be the empty list, that list must do.
    if ((result.Mask & kinds::Cons) == 0 && (!mayBeEmpty(a.Sub) || !mayBeEmpty(b.Sub)))
        result.Mask = static_cast<std::uint16_t>(result.Mask & ~kinds::Nil);
    if (result.Mask == 0)
        return false;
    result.Presence = static_cast<std::uint8_t>(a.Presence | b.Presence);
    // Two different descriptions of a list's elements keep the first.
    result.Sub = (result.Mask & kinds::Cons) == 0 ? nullptr : a.Sub ? a.Sub : b.Sub;
    return true;
}

TType unite(const TType& a, const TType& b)
{
    TType result;
    result.Mask = static_cast<std::uint16_t>(a.Mask | b.Mask);
    result.Presence = static_cast<std::uint8_t>(((a.Presence | b.Presence) & stopBit)
                                                | (a.Presence & b.Presence & neededBit));
    const bool aList = (a.Mask & kinds::Cons) != 0;
    const bool bList = (b.Mask & kinds::Cons) != 0;
    if (aList && bList)
        result.Sub = a.Sub && b.Sub && *a.Sub == *b.Sub ? a.Sub : nullptr;
    else
        result.Sub = aList ? a.Sub : bList ? b.Sub : nullptr;
    return result;
}

const TType anyType{};

// An element that a conditional's clause changed, with its old value;
// Index `growth` records the elements' count and phase before they grew.
struct TChange {
    std::size_t Index = 0;
    std::size_t OldSize = 0;
    std::size_t OldPhase = 0;
    TType Old;
};

// The arguments as a sequence of directives leaves them.
struct TState {
    std::vector<TType> Elements;
    std::vector<TType> Tail; // repeated after Elements; empty: anything
    std::size_t TailRequired = 0;
    std::size_t Phase = 0; // Tail's element at Elements.size()
    std::size_t Position = 0;
    bool Known = true; // whether Position is known
    std::size_t Required = 0;
    bool Escaped = false;      // after "~^" the arguments may have run out
    std::size_t Stop = growth; // where the last "~^" was, if known
    bool Closed = false;       // no arguments after Elements
    bool Dead = false;         // the directives ask what no arguments give
    std::vector<TChange>* Journal = nullptr;

    const TType& TailAt(std::size_t index) const
    {
        return Tail.empty() ? anyType : Tail[(Phase + index - Elements.size()) % Tail.size()];
    }
    const TType& At(std::size_t index) const { return index < Elements.size() ? Elements[index] : TailAt(index); }

    void Grow(std::size_t size)
    {
        if (Elements.size() >= size)
            return;
        if (Journal)
            Journal->push_back({growth, Elements.size(), Phase, {}});
        while (Elements.size() < size) {
            Elements.push_back(TailAt(Elements.size()));
            if (!Tail.empty())
                Phase = (Phase + 1) % Tail.size();
        }
    }

    void Set(std::size_t index, TType type)
    {
        if (Journal)
            Journal->push_back({index, 0, 0, Elements[index]});
        Elements[index] = std::move(type);
    }
};

// The list a finished sequence asks for, in the form Compare compares:
// trailing elements that the rest would allow anyway are folded into it.
TArgList finishList(const TState& state)
{
    TArgList list;
    list.Initial = state.Elements;
    for (std::size_t i = 0; i < list.Initial.size(); ++i) {
        TType& type = list.Initial[i];
        const bool needed = (i < state.Required || (type.Presence & neededBit) != 0) && (type.Presence & stopBit) == 0;
        type.Presence = needed ? neededBit : 0;
    }
    list.Repeated = state.Tail;
    list.RepeatedRequired = state.TailRequired;
    list.Closed = state.Closed;
    if (list.Repeated.size() == 1 && list.Repeated[0] == anyType) {
        list.Repeated.clear(); // any number of anything
        list.RepeatedRequired = 0;
    }
    if (list.Repeated.empty() && !list.Closed) {
        while (!list.Initial.empty() && list.Initial.back() == anyType)
            list.Initial.pop_back();
    }
    return list;
}

// A pattern's round may end after `required` elements; the arguments after
// those are left out or given alike where they may be anything.
std::size_t roundRequired(const std::vector<TType>& pattern, std::size_t required)
{
    required = std::min(required, pattern.size());
    if (std::all_of(pattern.begin() + static_cast<std::ptrdiff_t>(required), pattern.end(),
                    [](const TType& type) { return type == anyType; }))
        return pattern.size();
    return required;
}

bool unconstrained(const TArgList& list)
{
    return list.Initial.empty() && list.Repeated.empty() && !list.Closed;
}

std::shared_ptr<const TArgList> share(TArgList list)
{
    if (unconstrained(list))
        return nullptr;
    return std::make_shared<const TArgList>(std::move(list));
}

class TTildeList final : public TDirectives
{
public:
    TArgList FList;
};

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

const TTildeDirective callDirective{"", TTildeAction::Take, kinds::Any};

class TParser
{
public:
    TParser(const TTildeDialect& dialect, std::string_view text) : FDialect(dialect), FText(text) {}

    bool Run(TState& state)
    {
        const TEnd end = parseBody(state, 0);
        return !FFailed && end.Directive == nullptr;
    }

private:
    struct TParam {
        char Type = 0; // 0 absent, 'n' number, 'c' character, 'v' an argument, '#' the count left
        std::size_t Value = 0;
    };

    // The directive that ended a sequence (null: the end of the text).
    struct TEnd {
        const TTildeDirective* Directive = nullptr;
        bool Colon = false;
        bool At = false;
    };

    // The first parameter as the directive reads it: absent, a known number,
    // or one only the arguments tell.
    struct TFirst {
        bool Given = false;
        bool Known = false;
        std::size_t Value = 0;
    };

    bool fail()
    {
        FFailed = true;
        return false;
    }

    // Narrows the argument at `index` to `type`; where nothing is left the
    // sequence cannot run (a clause that cannot be chosen, say).
    bool narrow(TState& state, std::size_t index, const TType& type, TType& result)
    {
        if (index >= maxArguments)
            return fail();
        if ((state.Closed && index >= state.Elements.size())
            || (state.Grow(index + 1), !intersect(state.Elements[index], type, result))) {
            impossible(state);
            return false;
        }
        return true;
    }

    // The directives cannot go on with any arguments: past a "~^" that
    // means the arguments end there; otherwise the sequence cannot run.
    void impossible(TState& state)
    {
        if (!state.Escaped || state.Stop == growth || state.Closed) {
            state.Dead = true;
            return;
        }
        const std::size_t stop = state.Stop;
        const std::size_t size = state.Elements.size();
        if (size > stop) {
            for (std::size_t i = stop; i < size; ++i)
                state.Set(i, state.Elements[i]);
            if (state.Journal)
                state.Journal->push_back({growth, size, state.Phase, {}});
            state.Elements.resize(stop);
        }
        state.Tail.clear();
        state.TailRequired = 0;
        state.Phase = 0;
        state.Closed = true;
        state.Known = false;
    }

    bool consume(TState& state, const TType& type)
    {
        if (!state.Known || state.Dead)
            return true;
        TType result;
        if (!narrow(state, state.Position, type, result))
            return !FFailed;
        if (state.Escaped && state.Stop != growth && state.Position > state.Stop)
            result.Presence |= neededBit;
        if (!(result == state.Elements[state.Position]))
            state.Set(state.Position, std::move(result));
        ++state.Position;
        if (!state.Escaped)
            state.Required = std::max(state.Required, state.Position);
        return true;
    }

    bool consume(TState& state, std::uint16_t mask) { return consume(state, TType{mask, 0, nullptr}); }

    // Narrows the argument at `index` without taking it.
    void restrict(TState& state, std::size_t index, std::uint16_t mask)
    {
        TType result;
        if (!state.Dead && narrow(state, index, TType{mask, 0, nullptr}, result) && !(result == state.Elements[index]))
            state.Set(index, std::move(result));
    }

    // Reads the parameters, modifiers and name after a '~'; takes the
    // arguments of 'V' parameters.
    const TTildeDirective* readDirective(TState& state, bool& colon, bool& at, TFirst& first)
    {
        if (!readParams())
            return nullptr;
        colon = at = false;
        while (FPos < FText.size() && (FText[FPos] == ':' || FText[FPos] == '@')) {
            (FText[FPos] == ':' ? colon : at) = true;
            ++FPos;
        }
        const TTildeDirective* directive = readName();
        if (!directive || !takeParams(state, *directive, first))
            return nullptr;
        return directive;
    }

    // The parameters, separated by commas, into FParams.
    bool readParams()
    {
        FParams.clear();
        for (;;) {
            TParam param;
            if (!readParam(param)) {
                fail();
                return false;
            }
            FParams.push_back(param);
            if (FPos >= FText.size() || FText[FPos] != ',')
                return true;
            ++FPos;
        }
    }

    // One parameter: a number with an optional sign, a character "'c",
    // 'V' (an argument) or '#' (the number of arguments left), or none.
    bool readParam(TParam& param)
    {
        if (FPos >= FText.size())
            return true;
        char c = FText[FPos];
        if (c == '+' || c == '-') {
            ++FPos;
            if (FPos == FText.size() || !isDigit(FText[FPos]))
                return false;
            c = FText[FPos];
        }
        if (isDigit(c)) {
            param.Type = 'n';
            while (FPos < FText.size() && isDigit(FText[FPos])) {
                param.Value = std::min(param.Value * 10 + static_cast<std::size_t>(FText[FPos] - '0'), maxParameter);
                ++FPos;
            }
        } else if (c == '\'') {
            if (FPos + 1 >= FText.size())
                return false;
            param.Type = 'c';
            FPos += 2;
        } else if (c == 'v' || c == 'V') {
            param.Type = 'v';
            ++FPos;
        } else if (c == '#') {
            param.Type = '#';
            ++FPos;
        }
        return true;
    }

    // The directive's name, or "/name/" for a call where the dialect has
    // it; null, having failed, when there is none.
    const TTildeDirective* readName()
    {
        if (FPos == FText.size()) {
            fail();
            return nullptr;
        }
        const char name = upper(FText[FPos++]);
        const TTildeDirective* directive = nullptr;
        if (name == '/' && FDialect.CallByName) {
            const std::size_t close = FText.find('/', FPos);
            if (close == std::string_view::npos) {
                fail();
                return nullptr;
            }
            FPos = close + 1;
            directive = &callDirective;
        } else {
            directive = FDialect.Find(name);
        }
        if (!directive)
            fail();
        return directive;
    }

    // Holds the parameters to the directive's and takes the arguments of
    // 'V' parameters; first is the first parameter as given.
    bool takeParams(TState& state, const TTildeDirective& directive, TFirst& first)
    {
        first = {};
        for (std::size_t i = 0; i < FParams.size(); ++i) {
            const TParam& param = FParams[i];
            if (param.Type == 0)
                continue;
            const char slot = directive.Params == "*" ? 'x' : i < directive.Params.size() ? directive.Params[i] : 0;
            if (param.Type == 'v') {
                // A parameter the directive has none for must be left out: nil.
                const std::uint16_t mask = slot == 'i' ? kinds::Integer | kinds::Nil
                    : slot == 'c'                      ? kinds::Character | kinds::Nil
                    : slot == 'x'                      ? kinds::Integer | kinds::Character | kinds::Nil
                                                       : kinds::Nil;
                if (!consume(state, mask))
                    return false;
            } else if (slot == 0 || (param.Type == 'n' && slot == 'c') || (param.Type == 'c' && slot == 'i')) {
                fail();
                return false;
            }
            if (i == 0) {
                first.Given = true;
                first.Known = param.Type == 'n';
                first.Value = param.Value;
            }
        }
        return true;
    }

    // Reads directives up to one that ends a sequence, or the end.
    TEnd parseBody(TState& state, std::size_t depth)
    {
        while (!FFailed) {
            const std::size_t tilde = FText.find('~', FPos);
            if (tilde == std::string_view::npos) {
                FPos = FText.size();
                return {};
            }
            FPos = tilde + 1;
            bool colon = false;
            bool at = false;
            TFirst first;
            const TTildeDirective* directive = readDirective(state, colon, at, first);
            if (!directive)
                break;
            switch (directive->Action) {
            case TTildeAction::Take:
                consume(state, directive->Kind);
                break;
            case TTildeAction::Nothing:
                break;
            case TTildeAction::Plural:
                if (colon && state.Known)
                    state.Position = state.Position == 0 ? 0 : state.Position - 1;
                consume(state, directive->Kind);
                break;
            case TTildeAction::Skip:
                skip(state, colon, at, first);
                break;
            case TTildeAction::Indirect:
                takeIndirect(state, at);
                break;
            case TTildeAction::Condition:
            case TTildeAction::Iteration:
            case TTildeAction::Case:
            case TTildeAction::Justify:
                if (depth + 1 > maxDepth)
                    fail();
                else
                    parseNested(state, depth + 1, directive->Action, colon, at, first);
                break;
            case TTildeAction::Escape:
                escape(state);
                break;
            case TTildeAction::Separator:
            case TTildeAction::CloseCondition:
            case TTildeAction::CloseIteration:
            case TTildeAction::CloseCase:
            case TTildeAction::CloseJustify:
                return {directive, colon, at};
            }
        }
        return {};
    }

    // "~?" (Scheme's "~K" too) takes a format string and its arguments: a
    // list, or with '@' the arguments left.
    void takeIndirect(TState& state, bool at)
    {
        if (!consume(state, kinds::String))
            return;
        if (at)
            state.Known = false;
        else
            consume(state, kinds::List);
    }

    // The body of a directive that opens one, at depth.
    void parseNested(TState& state, std::size_t depth, TTildeAction action, bool colon, bool at, const TFirst& first)
    {
        switch (action) {
        case TTildeAction::Condition:
            parseCondition(state, depth, colon, at, first.Given);
            return;
        case TTildeAction::Iteration:
            parseIteration(state, depth, colon, at);
            return;
        case TTildeAction::Case:
            parseCase(state, depth);
            return;
        default:
            parseJustify(state, depth);
            return;
        }
    }

    // "~(...~)": a case conversion of its body.
    void parseCase(TState& state, std::size_t depth)
    {
        const TEnd end = parseBody(state, depth);
        if (!FFailed && (!end.Directive || end.Directive->Action != TTildeAction::CloseCase))
            fail();
    }

    // "~<...~>": justified segments, separated by "~;".
    void parseJustify(TState& state, std::size_t depth)
    {
        for (;;) {
            const TEnd end = parseBody(state, depth);
            if (FFailed)
                return;
            if (end.Directive && end.Directive->Action == TTildeAction::Separator)
                continue;
            if (!end.Directive || end.Directive->Action != TTildeAction::CloseJustify)
                fail();
            return;
        }
    }

    // "~^": the arguments may end here; past here they are needed again.
    void escape(TState& state)
    {
        state.Escaped = true;
        state.Stop = growth;
        if (!state.Known || state.Position >= maxArguments)
            return;
        state.Grow(state.Position + 1);
        if ((state.Elements[state.Position].Presence & stopBit) == 0) {
            TType type = state.Elements[state.Position];
            type.Presence |= stopBit;
            state.Set(state.Position, std::move(type));
        }
        state.Stop = state.Position;
    }

    void skip(TState& state, bool colon, bool at, const TFirst& first)
    {
        if (first.Given && !first.Known) {
            state.Known = false; // "~V*", "~#*": by a count the arguments tell
            return;
        }
        if (at) {
            state.Position = first.Given ? first.Value : 0;
            state.Known = true;
            return;
        }
        if (!state.Known)
            return;
        const std::size_t count = first.Given ? first.Value : 1;
        if (colon)
            state.Position = count > state.Position ? 0 : state.Position - count;
        else
            state.Position = std::min(state.Position + count, maxArguments + 1);
    }

    // The clauses of a conditional each start where it starts; afterwards an
    // argument may be what any of them leaves it, and the place is known
    // only where all of them leave it at the same one.
    class TMerge
    {
    public:
        explicit TMerge(TState& state)
            : FState(state), FOuter(state.Journal), FTail(state.Tail), FTailRequired(state.TailRequired),
              FPhase(state.Phase), FPosition(state.Position), FKnown(state.Known), FRequired(state.Required),
              FEscaped(state.Escaped), FStop(state.Stop), FClosed(state.Closed), FDead(state.Dead)
        {
        }

        void Begin()
        {
            FJournal.clear();
            FState.Journal = &FJournal;
            restore();
        }

        void End()
        {
            if (FState.Dead) {
                rollback();
                return;
            }
            FIndices.clear();
            for (const TChange& change : FJournal) {
                if (change.Index != growth) {
                    FIndices.push_back(change.Index);
                    continue;
                }
                for (std::size_t i = change.OldSize; i < FState.Elements.size(); ++i)
                    FIndices.push_back(i);
            }
            std::sort(FIndices.begin(), FIndices.end());
            FIndices.erase(std::unique(FIndices.begin(), FIndices.end()), FIndices.end());
            for (const std::size_t index : FIndices) {
                if (index >= FState.Elements.size())
                    continue; // cut where the arguments end
                auto [it, fresh] = FTouched.try_emplace(index, FState.Elements[index], 0);
                if (!fresh)
                    it->second.first = unite(it->second.first, FState.Elements[index]);
                ++it->second.second;
            }
            if (FCount == 0) {
                FEndTail = FState.Tail;
                FEndTailRequired = FState.TailRequired;
                FEndPhase = FState.Phase;
                FEndPosition = FState.Position;
                FEndKnown = FState.Known;
                FEndRequired = FState.Required;
                FEndEscaped = FState.Escaped;
                FEndStop = FState.Stop;
                FEndClosed = FState.Closed;
            } else {
                if (!(FEndTail == FState.Tail) || FEndPhase != FState.Phase
                    || FEndTailRequired != FState.TailRequired) {
                    FEndTail.clear();
                    FEndPhase = 0;
                    FEndTailRequired = 0;
                }
                FEndKnown = FEndKnown && FState.Known && FEndPosition == FState.Position;
                FEndRequired = std::min(FEndRequired, FState.Required);
                FEndEscaped = FEndEscaped || FState.Escaped;
                if (FEndStop != FState.Stop)
                    FEndStop = growth;
                FEndClosed = FEndClosed && FState.Closed;
            }
            ++FCount;
            rollback();
        }

        void Finish()
        {
            restore();
            if (FCount == 0) {
                FState.Dead = true; // no clause can be chosen
                return;
            }
            std::size_t size = FState.Elements.size();
            for (const auto& [index, merged] : FTouched)
                size = std::max(size, index + 1);
            // What an untouched argument was before the conditional joins in
            // where a clause left it so.
            for (auto& [index, merged] : FTouched)
                if (merged.second < FCount)
                    merged.first = unite(merged.first, FState.At(index));
            FState.Grow(size);
            for (auto& [index, merged] : FTouched)
                if (!(merged.first == FState.Elements[index]))
                    FState.Set(index, std::move(merged.first));
            if (FCount > 0) {
                FState.Tail = std::move(FEndTail);
                FState.TailRequired = FEndTailRequired;
                FState.Phase = FEndPhase;
                FState.Position = FEndPosition;
                FState.Known = FEndKnown;
                FState.Required = FEndRequired;
                FState.Escaped = FEndEscaped;
                FState.Stop = FEndStop;
                FState.Closed = FEndClosed;
            }
        }

    private:
        void rollback()
        {
            for (auto change = FJournal.rbegin(); change != FJournal.rend(); ++change) {
                if (change->Index == growth) {
                    FState.Elements.resize(change->OldSize); // back to fewer, or, where cut, more
                    FState.Phase = change->OldPhase;
                } else {
                    FState.Elements[change->Index] = change->Old;
                }
            }
            FState.Journal = FOuter;
        }

        void restore()
        {
            FState.Tail = FTail;
            FState.TailRequired = FTailRequired;
            FState.Phase = FPhase;
            FState.Position = FPosition;
            FState.Known = FKnown;
            FState.Required = FRequired;
            FState.Escaped = FEscaped;
            FState.Stop = FStop;
            FState.Closed = FClosed;
            FState.Dead = FDead;
        }

        TState& FState;
        std::vector<TChange>* FOuter;
        std::vector<TChange> FJournal;
        std::vector<std::size_t> FIndices;
        std::unordered_map<std::size_t, std::pair<TType, std::size_t>> FTouched;
        std::size_t FCount = 0;
        std::vector<TType> FTail;
        std::size_t FTailRequired;
        std::size_t FPhase;
        std::size_t FPosition;
        bool FKnown;
        std::size_t FRequired;
        bool FEscaped;
        std::size_t FStop;
        bool FClosed;
        bool FDead;
        std::vector<TType> FEndTail;
        std::size_t FEndTailRequired = 0;
        std::size_t FEndPhase = 0;
        std::size_t FEndPosition = 0;
        bool FEndKnown = true;
        std::size_t FEndRequired = 0;
        bool FEndEscaped = false;
        std::size_t FEndStop = growth;
        bool FEndClosed = false;
    };

    // "~[...~;...~]": the argument chooses the clause (unless a parameter
    // does), one past the last chooses none unless "~:;" marks a default;
    // "~:[" has two clauses for false and true, "~@[" one for an argument
    // that is not nil, which it leaves to the clause.
    void parseCondition(TState& state, std::size_t depth, bool colon, bool at, bool parameter)
    {
        if (colon && at) {
            fail();
            return;
        }
        // The argument tested: false is nil, true anything else.
        const bool tested = state.Known && (at || (colon && !parameter));
        const std::size_t selector = state.Position;
        if (!at && !parameter && !consume(state, kinds::Any))
            return;
        TMerge merge(state);
        if (at) {
            merge.Begin();
            consume(state, kinds::Nil);
            merge.End();
        }
        std::size_t clauses = 0;
        bool fallback = false;
        for (;;) {
            merge.Begin();
            if (tested && clauses < 2)
                restrict(state, selector, colon && clauses == 0 ? kinds::Nil : nonNil);
            const TEnd end = parseBody(state, depth);
            merge.End();
            if (FFailed)
                return;
            ++clauses;
            if (end.Directive && end.Directive->Action == TTildeAction::Separator) {
                if (fallback || (end.Colon && at)) {
                    fail();
                    return;
                }
                fallback = end.Colon && !colon;
                continue;
            }
            if (!end.Directive || end.Directive->Action != TTildeAction::CloseCondition) {
                fail();
                return;
            }
            break;
        }
        if ((colon && clauses != 2) || (at && clauses != 1)) {
            fail();
            return;
        }
        if (!colon && !at && !fallback) {
            merge.Begin();
            merge.End();
        }
        merge.Finish();
    }

    // Takes `pattern` repeated for the arguments from the current one on.
    void takeRest(TState& state, const std::vector<TType>& pattern, std::size_t required)
    {
        if (!state.Known)
            return;
        const std::size_t start = state.Position;
        state.Grow(start);
        for (std::size_t i = start; i < state.Elements.size(); ++i) {
            TType result;
            if (!intersect(state.Elements[i], pattern[(i - start) % pattern.size()], result)) {
                state.Dead = true;
                return;
            }
            if (!(result == state.Elements[i]))
                state.Set(i, std::move(result));
        }
        // Whole rounds of the pattern, so that the tail starts with it.
        const std::size_t rounds = (state.Elements.size() - start + pattern.size() - 1) / pattern.size();
        const std::size_t size = start + rounds * pattern.size();
        for (std::size_t i = state.Elements.size(); i < size; ++i) {
            state.Grow(i + 1);
            state.Set(i, pattern[(i - start) % pattern.size()]);
        }
        state.Tail = pattern;
        state.TailRequired = required;
        state.Phase = 0;
        state.Known = false;
    }

    // "~{...~}" goes through a list, "~:{" through a list of lists, "~@{" and
    // "~:@{" through the arguments left; an empty body takes a format string
    // from the arguments first.
    void parseIteration(TState& state, std::size_t depth, bool colon, bool at)
    {
        const std::string_view rest = FText.substr(FPos);
        if (rest.starts_with("~}") || rest.starts_with("~:}")) {
            FPos += rest[1] == '}' ? 2u : 3u;
            parseEmptyIteration(state, colon, at);
            return;
        }
        TState body;
        const TEnd end = parseBody(body, depth);
        if (FFailed)
            return;
        if (!end.Directive || end.Directive->Action != TTildeAction::CloseIteration) {
            fail();
            return;
        }
        if (body.Dead) {
            // The body cannot run: the list, or the arguments left, are empty.
            if (!at) {
                consume(state, kinds::Nil);
            } else if (state.Known && !state.Dead) {
                state.Grow(state.Position);
                state.Closed = true;
                state.Tail.clear();
            }
            return;
        }
        std::vector<TType> pattern;
        std::size_t required = 1;
        std::shared_ptr<const TArgList> unknownEnd;
        if (colon) {
            pattern.push_back({kinds::List, 0, share(finishList(body))});
        } else if (!body.Known || (at && body.Position == 0)) {
            // Where the body ends is unknown, or it takes nothing: what it asks
            // of one round's arguments, then anything.
            unknownEnd = share(finishList(body));
        } else if (body.Position > 0) {
            body.Grow(body.Position);
            pattern.assign(body.Elements.begin(), body.Elements.begin() + static_cast<std::ptrdiff_t>(body.Position));
            for (TType& type : pattern)
                type.Presence = 0;
            required = roundRequired(pattern, body.Required);
        }
        if (!at) {
            std::shared_ptr<const TArgList> sub = unknownEnd;
            if (!pattern.empty() && !(pattern.size() == 1 && pattern[0] == anyType)) {
                TArgList list;
                list.Repeated = std::move(pattern);
                list.RepeatedRequired = required;
                sub = std::make_shared<const TArgList>(std::move(list));
            }
            consume(state, TType{kinds::List, 0, std::move(sub)});
            return;
        }
        if (!pattern.empty()) {
            takeRest(state, pattern, required);
            return;
        }
        if (unknownEnd && state.Known && !takeRound(state, *unknownEnd))
            return;
        state.Known = false;
    }

    // An iteration with an empty body, which takes its format string from
    // the arguments, then what the iteration goes through.
    void parseEmptyIteration(TState& state, bool colon, bool at)
    {
        if (!consume(state, kinds::String))
            return;
        const std::vector<TType> lists{{kinds::List, 0, nullptr}};
        if (at && colon) {
            takeRest(state, lists, 1);
        } else if (at) {
            state.Known = false;
        } else if (colon) {
            TArgList list;
            list.Repeated = lists;
            list.RepeatedRequired = 1;
            consume(state, TType{kinds::List, 0, std::make_shared<const TArgList>(std::move(list))});
        } else {
            consume(state, kinds::List);
        }
    }

    // The arguments of one round of a body whose end is unknown, from the
    // current one on, none of them needed; false when one cannot be taken.
    bool takeRound(TState& state, const TArgList& round)
    {
        for (const TType& type : round.Initial) {
            const bool escaped = state.Escaped;
            const std::size_t stop = state.Stop;
            state.Escaped = true;
            state.Stop = growth;
            TType element = type;
            element.Presence = 0;
            const bool taken = consume(state, element);
            state.Escaped = escaped;
            state.Stop = stop;
            if (!taken)
                return false;
        }
        return true;
    }

    const TTildeDialect& FDialect;
    std::string_view FText;
    std::size_t FPos = 0;
    bool FFailed = false;
    std::vector<TParam> FParams;
};

} // namespace

std::unique_ptr<TDirectives> ParseTilde(const TTildeDialect& dialect, std::string_view text)
{
    auto directives = std::make_unique<TTildeList>();
    if (text.find('~') == std::string_view::npos)
        return directives;
    TState state;
    TParser parser(dialect, text);
    if (!parser.Run(state) || state.Dead)
        return nullptr;
    directives->FList = finishList(state);
    return directives;
}

TFormatFault CompareTilde(const TDirectives& identifier, const TDirectives& form, bool)
{
    // A form for a single count is held to the same: msgfmt's check of such
    // forms lets a form narrow an argument's kinds but leave none out.
    const TArgList& expected = static_cast<const TTildeList&>(identifier).FList;
    const TArgList& given = static_cast<const TTildeList&>(form).FList;
    return expected == given ? TFormatFault::None : TFormatFault::Differ;
}

} // namespace formats::lisp
