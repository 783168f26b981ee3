#include "LineCollator.h"
#include "ParameterCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

const TLineCollator& root()
{
    static const auto collator = TLineCollator::Create("C");
    return *collator;
}

// An entry text as the check cuts it: the content between its two quotes.
std::string quoted(const std::string& content)
{
    return "\"" + content + "\"";
}

} // namespace

TEST(ExtractParameters, PairsEachPercentWithTheNextCharacter)
{
    const struct {
        std::string Text;
        std::string Markers;
    } cases[] = {
        {quoted("%1 of %2"), "%1%2"},
        {quoted("%d%%"), "%d%%"},
        {quoted("%%d"), "%%"}, // the second '%' starts nothing
        {quoted("%10"), "%1"},
        {quoted("%-5s"), "%-"},
        {quoted("%0:s"), "%0"},
        {quoted("50%"), "%\""}, // the closing quote follows
        {"\"50%", "%\0"s},      // the text ends in '%'
        {quoted("no parameters"), ""},
        {"", ""},
    };
    // The room of one text's markers serves the next; the one-pass
    // comparison agrees with the markers made, and tells a prefix, a longer
    // string and a changed pair from them.
    std::string room = "%x%y%z%w%v%u%t%s%r%q";
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractParameters(c.Text), c.Markers) << c.Text;
        ExtractParametersInto(c.Text, room);
        EXPECT_EQ(room, c.Markers) << c.Text;
        EXPECT_TRUE(HasParameterMarkers(c.Text, c.Markers)) << c.Text;
        EXPECT_FALSE(HasParameterMarkers(c.Text, c.Markers + "%d")) << c.Text;
        if (!c.Markers.empty()) {
            EXPECT_FALSE(HasParameterMarkers(c.Text, std::string_view(c.Markers).substr(2))) << c.Text;
            std::string changed = c.Markers;
            changed.back() = changed.back() == 'q' ? 'r' : 'q';
            EXPECT_FALSE(HasParameterMarkers(c.Text, changed)) << c.Text;
        }
    }
}

TEST(ParameterItems, QuotedItemsRunUpToTheNextQuotePair)
{
    const struct {
        std::string Text;
        std::vector<std::string> Items;
    } cases[] = {
        {quoted("%d, %s and %1"), {"d", "s", "1"}},
        {quoted("%% %, % %\x01"), {}},          // '%', ',', blank and controls give none
        {quoted("%-%\xc3\xa9"), {"-", "\xc3"}}, // any other byte is an item of its own
        {"\"a%\"b%d\"", {","}},                 // unclosed: ",d" without its last character
        {"\"%\"x%d%\"\"", {",d,"}},             // closed by the last quote pair
        {"\"%\"%\"\"", {","}},                  // two quote pairs in a row
        {"\"%\"%%%\"%s\"", {",,,", "s"}},       // a '%' pair is written ",,"; the walk goes on
        {"\"%\"", {}},                          // nothing after the opening pair
        {"\"%\"%", {}},                         // a NUL pair is written as ',' alone
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParameterItems(ExtractParameters(c.Text)), c.Items) << c.Text;
}

// Source and translated text as the run cuts them, enclosing quotes included;
// the cases written without quoted() lack a quote or hold quotes inside.
struct TMatchCase {
    std::string Source;
    std::string Translated;
    bool Numbered; // mode 1 agrees
    bool Printf;   // mode 2 agrees
};

TEST(ParametersMatch, AgreesAsTheModesDemand)
{
    const std::vector<TMatchCase> cases = {
        {quoted("%1 of %2"), quoted("%2 de %1"), true, false},
        {quoted("%d, %s"), quoted("%s, %d"), true, false},
        {quoted("%d files"), quoted("%d fichiers"), true, true},
        {quoted("%s"), quoted("%S"), true, false},
        {quoted("%1 and %1"), quoted("%1"), true, false},
        {quoted("%1"), quoted("%1 %2"), false, false},
        {quoted("%10"), quoted("%1"), true, true},
        {quoted("%-5s"), quoted("%5s"), false, false},
        {quoted("%d%%"), quoted("%d %%"), true, true},
        {quoted("%%d"), quoted("%d"), false, false},
        {quoted("%,%d"), quoted("%d"), true, false},
        {quoted("100% sure: %s"), quoted("%s, 100% sicher"), true, false},
        {quoted("%d%%"), quoted("%d %"), true, false},
        {quoted("50%"), quoted("50 %"), true, true},
        {quoted("50%"), quoted("50 Prozent"), true, false},
        {quoted("50%"), "\"50%", true, false}, // the translation lacks its closing quote
        {"\"a%", "\"b%", true, true},          // both end in '%'
        // An untranslated side agrees with everything; two quotes and a blank do not count.
        {quoted("%d items"), quoted(""), true, true},
        {quoted(""), quoted("%d Einträge"), true, true},
        {quoted("%d items"), quoted("") + " ", false, false},
        // An empty translated text (a short translation line).
        {quoted("%d items"), "", false, false},
        {quoted("items"), "", true, true},
        // Quoted items, from texts holding quotes inside.
        {"\"a%\"b%d\"", "\"a%\"c%e\"", true, false},
        {"\"a%\"b%d\"", "\"a%\"b\"", false, false},
        {"\"%\"x%d%\"\"", "\"%\"y%D%\"\"", true, false},
        {"\"%\"x%d%\"\"", "\"%\"y%e%\"\"", false, false},
        // The same markers in other words, many items and an unclosed quoted one among them.
        {"\"%1 %2 %3 %4 %5 %s%% %\"%d and %", "\"%1%2%3 - %4%5 %s%%%\"%d und %", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParametersMatch(c.Source, c.Translated, pcmNumbered, root()), c.Numbered)
            << "mode 1: " << c.Source << " / " << c.Translated;
        EXPECT_EQ(ParametersMatch(c.Source, c.Translated, pcmPrintf, root()), c.Printf)
            << "mode 2: " << c.Source << " / " << c.Translated;
    }
}

// The modes read the markers of both texts as they go, without making
// them: the answer must be the one the marker strings give.
TEST(ParametersMatch, AgreesWithTheMarkerStringsOnRandomTexts)
{
    const std::string alphabet = "%%%aAsSd1\" ,";
    std::mt19937 random(23);
    auto text = [&] {
        std::string t;
        for (std::size_t n = random() % 12; n > 0; --n)
            t += alphabet[random() % alphabet.size()];
        return t;
    };
    for (int n = 0; n < 4000; ++n) {
        const std::string source = text();
        // Half the pairs share their first part, so that many agree far.
        const std::string translated = n % 2 ? source.substr(0, random() % (source.size() + 1)) + text() : text();
        const bool untranslated = source == "\"\"" || translated == "\"\"";
        const std::string a = ExtractParameters(source);
        const std::string b = ExtractParameters(translated);
        EXPECT_EQ(ParametersMatch(source, translated, pcmPrintf, root()), untranslated || a == b)
            << source << " / " << translated;
        EXPECT_EQ(ParametersMatch(source, translated, pcmNumbered, root()),
                  untranslated || SameParameterSet(a, b, root()))
            << source << " / " << translated;
    }
}

TEST(ParametersMatch, ModeZeroAndUnknownModesAgreeAlways)
{
    for (int mode : {0, 3, -1, 1000})
        EXPECT_TRUE(ParametersMatch(quoted("%1"), quoted("%2"), mode, root())) << mode;
}

TEST(SameParameterSet, ItemsCompareUnderTheCollation)
{
    const auto turkish = TLineCollator::Create("tr");
    const auto thai = TLineCollator::Create("th_TH.UTF-8");
    EXPECT_TRUE(SameParameterSet("%i", "%I", root()));
    EXPECT_FALSE(SameParameterSet("%i", "%I", *turkish));
    EXPECT_TRUE(SameParameterSet("%s", "%S", *thai));
    EXPECT_FALSE(SameParameterSet("%-", "%.", *thai)); // punctuation counts under Thai too
    EXPECT_FALSE(ParametersMatch(quoted("%-5s"), quoted("%.5s"), pcmNumbered, *thai));
    EXPECT_TRUE(SameParameterSet("", "", root()));
    EXPECT_TRUE(SameParameterSet("%%%,", "", root()));
    EXPECT_FALSE(SameParameterSet("%s", "%d", root()));
}

namespace {

// The set comparison as it reads: every item of each list against every
// item of the other, duplicates and all.
bool everyItemAgainstEveryOther(std::string_view source, std::string_view translated, const TLineCollator& collator)
{
    const auto a = ParameterItems(source);
    const auto b = ParameterItems(translated);
    auto covered = [&](const std::vector<std::string>& items, const std::vector<std::string>& others) {
        for (const auto& item : items) {
            bool found = false;
            for (const auto& other : others)
                found = found || collator.Same(item, other);
            if (!found)
                return false;
        }
        return true;
    };
    return covered(b, a) && covered(a, b);
}

} // namespace

// Random marker strings over characters whose case, accents and quoting
// matter, from none to a few hundred pairs, and pairs of strings made to
// agree (the same items shuffled, repeated and in other case) with one item
// changed or not.
TEST(SameParameterSet, AgreesWithComparingEveryItemWithEveryOther)
{
    const std::string following = "aAbBiIsSdD12\"\",%% \x01\xe9\xc9\xff\xc3\xa9";
    std::mt19937 random(17);
    auto markers = [&](std::size_t pairs) {
        std::string m;
        for (std::size_t p = 0; p < pairs; ++p)
            m += "%"s + following[random() % following.size()];
        return m;
    };
    auto turned = [&](std::string m) {
        // Pairs shuffled and some in other case: the same items, unless a
        // quote pair moved.
        std::vector<std::string> pairs;
        for (std::size_t i = 0; i + 1 < m.size(); i += 2)
            pairs.push_back(m.substr(i, 2));
        std::shuffle(pairs.begin(), pairs.end(), random);
        std::string out;
        for (auto& pair : pairs) {
            if (random() % 2 && pair[1] >= 'a' && pair[1] <= 'z')
                pair[1] = static_cast<char>(pair[1] - 'a' + 'A');
            out += pair;
        }
        return out;
    };
    for (const char* locale : {"C", "tr", "th", "da"}) {
        SCOPED_TRACE(locale);
        const auto collator = TLineCollator::Create(locale);
        int agreeing = 0;
        for (int n = 0; n < 400; ++n) {
            const std::size_t pairs = n % 10 == 0 ? 100 + random() % 200 : random() % 12;
            const std::string source = markers(pairs);
            std::string translated = n % 2 ? turned(source) : markers(pairs);
            if (n % 4 == 1)
                translated += "%"s + following[random() % following.size()];
            const bool expected = everyItemAgainstEveryOther(source, translated, *collator);
            agreeing += expected;
            ASSERT_EQ(SameParameterSet(source, translated, *collator), expected) << source << " / " << translated;
            ASSERT_EQ(SameParameterSet(translated, source, *collator), expected) << translated << " / " << source;
        }
        EXPECT_GT(agreeing, 50); // both outcomes are well represented
        EXPECT_LT(agreeing, 350);
    }
}
