// Writes what the line collator's shortcuts take from the collations of the
// ICU this program runs with, as C++ data: the ICU and UCA versions; for the
// root collation the collation elements of every character below U+0800 of
// combining class 0 and every contraction and prefix string; for the
// default collation of every locale ICU lists, a hash of its tailoring
// rules, its tailored characters below U+0800 with their elements and its
// tailored strings that begin below U+0800. The collator uses them when it
// runs with the same ICU (and, for a tailoring, the same rules) and derives
// them from ICU itself otherwise.
//
// Usage: polyvet-collation-facts OUTPUT

#include "../CollationFactsFormat.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uclean.h>
#include <unicode/uset.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& what, UErrorCode status)
{
    std::cerr << "polyvet-collation-facts: " << what << ": " << u_errorName(status) << '\n';
    std::exit(1);
}

std::string versionList(const UVersionInfo version)
{
    std::string out;
    for (int i = 0; i < U_MAX_VERSION_LENGTH; ++i)
        out += (i ? ", " : "") + std::to_string(version[i]);
    return out;
}

void appendElements(UCollationElements* iterator, const UChar* text, int32_t length, std::vector<std::uint32_t>& out)
{
    UErrorCode status = U_ZERO_ERROR;
    ucol_setText(iterator, text, length, &status);
    for (;;) {
        const std::int32_t element = ucol_next(iterator, &status);
        if (U_FAILURE(status))
            fail("cannot iterate collation elements", status);
        if (element == UCOL_NULLORDER)
            break;
        out.push_back(static_cast<std::uint32_t>(element));
    }
}

// Whether a string may be taken as one unit by the table: a contraction
// (not a prefix rule) of characters below U+0800 of combining class 0.
bool takenWhole(const USet* contractionsOnly, const UChar* text, int32_t length)
{
    for (int32_t k = 0; k < length; ++k)
        if (text[k] >= 0x800 || u_getCombiningClass(text[k]) != 0)
            return false;
    return uset_containsString(contractionsOnly, text, length);
}

// The strings of a set, each as its length and its UTF-16 units, those
// whose first unit is below limit; its single characters below limit. For
// each string, in elements, the count of its collation elements and the
// elements when the table may take it whole, else PrefixRule for a prefix
// rule and NotWhole for any other string.
void readSet(const USet* set, UChar limit, std::vector<std::uint16_t>& strings, std::vector<UChar>* singles,
             const USet* contractionsOnly, UCollationElements* iterator, std::vector<std::uint32_t>& elements)
{
    UErrorCode status = U_ZERO_ERROR;
    for (int32_t i = 0; i < uset_getItemCount(set); ++i) {
        UChar32 start = 0;
        UChar32 end = 0;
        UChar text[64];
        const int32_t length = uset_getItem(set, i, &start, &end, text, 64, &status);
        if (U_FAILURE(status))
            fail("cannot read a set of the collation", status);
        if (length > 0 && text[0] < limit) {
            strings.push_back(static_cast<std::uint16_t>(length));
            strings.insert(strings.end(), text, text + length);
            if (takenWhole(contractionsOnly, text, length)) {
                elements.push_back(0);
                const std::size_t count = elements.size() - 1;
                appendElements(iterator, text, length, elements);
                elements[count] = static_cast<std::uint32_t>(elements.size() - count - 1);
            } else {
                elements.push_back(uset_containsString(contractionsOnly, text, length) ? collationFacts::NotWhole
                                                                                       : collationFacts::PrefixRule);
            }
        } else if (length == 0 && singles) {
            for (UChar32 c = start; c <= end && c < limit; ++c)
                if (u_getCombiningClass(c) == 0)
                    singles->push_back(static_cast<UChar>(c));
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: polyvet-collation-facts OUTPUT\n";
        return 2;
    }
    UErrorCode status = U_ZERO_ERROR;
    UCollator* root = ucol_open("root", &status);
    if (U_FAILURE(status))
        fail("cannot open the root collation", status);

    UVersionInfo icuVersion;
    UVersionInfo ucaVersion;
    u_getVersion(icuVersion);
    ucol_getUCAVersion(root, ucaVersion);

    std::vector<std::uint32_t> elements;
    std::vector<std::uint32_t> starts;
    UCollationElements* iterator = ucol_openElements(root, nullptr, 0, &status);
    if (U_FAILURE(status))
        fail("cannot iterate collation elements", status);
    for (UChar c = 0; c < 0x800; ++c) {
        starts.push_back(static_cast<std::uint32_t>(elements.size()));
        if (u_getCombiningClass(c) == 0)
            appendElements(iterator, &c, 1, elements);
    }
    starts.push_back(static_cast<std::uint32_t>(elements.size()));

    USet* contractions = uset_openEmpty();
    USet* contractionsOnly = uset_openEmpty();
    ucol_getContractionsAndExpansions(root, contractions, nullptr, true, &status);
    ucol_getContractionsAndExpansions(root, contractionsOnly, nullptr, false, &status);
    if (U_FAILURE(status))
        fail("cannot list the contractions", status);
    std::vector<std::uint16_t> strings;
    std::vector<std::uint32_t> stringElements;
    readSet(contractions, 0xFFFF, strings, nullptr, contractionsOnly, iterator, stringElements);
    std::vector<std::u16string> rootWhole; // the root contractions the table takes whole
    for (std::size_t i = 0, e = 0; i < strings.size(); i += 1 + strings[i]) {
        const std::uint32_t count = stringElements[e++];
        if (count != collationFacts::PrefixRule && count != collationFacts::NotWhole) {
            rootWhole.emplace_back(strings.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                   strings.begin() + static_cast<std::ptrdiff_t>(i) + 1 + strings[i]);
            e += count;
        }
    }
    uset_close(contractions);
    uset_close(contractionsOnly);
    ucol_closeElements(iterator);
    ucol_close(root);

    // The tailorings: each once, by the hash of its rules.
    std::vector<std::string> tailorings;
    std::vector<std::uint64_t> seen;
    std::vector<std::uint32_t> tailoredSingles; // each: character, count, elements
    std::vector<std::uint16_t> tailoredStrings;
    std::vector<std::uint32_t> tailoredStringElements;
    for (int32_t i = 0; i < ucol_countAvailable(); ++i) {
        UCollator* collator = ucol_open(ucol_getAvailable(i), &status);
        if (U_FAILURE(status))
            fail(std::string("cannot open the collation of ") + ucol_getAvailable(i), status);
        int32_t length = 0;
        const UChar* rules = ucol_getRules(collator, &length);
        const std::uint64_t hash = collationFacts::RulesHash(rules, length);
        if (length == 0 || std::find(seen.begin(), seen.end(), hash) != seen.end()) {
            ucol_close(collator);
            continue;
        }
        seen.push_back(hash);
        USet* tailored = ucol_getTailoredSet(collator, &status);
        if (U_FAILURE(status))
            fail("cannot read a tailoring", status);
        USet* tailoredContractions = uset_openEmpty();
        ucol_getContractionsAndExpansions(collator, tailoredContractions, nullptr, false, &status);
        UCollationElements* tailoredIterator = ucol_openElements(collator, nullptr, 0, &status);
        if (U_FAILURE(status))
            fail("cannot read a tailoring", status);
        std::vector<UChar> singles;
        const std::size_t firstSingle = tailoredSingles.size();
        const std::size_t firstString = tailoredStrings.size();
        const std::size_t firstElement = tailoredStringElements.size();
        readSet(tailored, 0x800, tailoredStrings, &singles, tailoredContractions, tailoredIterator,
                tailoredStringElements);
        // A root contraction that the tailoring suppresses is no unit there:
        // listed as a string the table does not take whole, it holds over
        // the root's.
        for (const auto& text : rootWhole) {
            const auto* units = reinterpret_cast<const UChar*>(text.data());
            if (!uset_containsString(tailoredContractions, units, static_cast<int32_t>(text.size()))) {
                tailoredStrings.push_back(static_cast<std::uint16_t>(text.size()));
                tailoredStrings.insert(tailoredStrings.end(), text.begin(), text.end());
                tailoredStringElements.push_back(collationFacts::NotWhole);
            }
        }
        uset_close(tailored);
        uset_close(tailoredContractions);
        for (const UChar c : singles) {
            tailoredSingles.push_back(c);
            tailoredSingles.push_back(0);
            const std::size_t count = tailoredSingles.size() - 1;
            appendElements(tailoredIterator, &c, 1, tailoredSingles);
            tailoredSingles[count] = static_cast<std::uint32_t>(tailoredSingles.size() - count - 1);
        }
        ucol_closeElements(tailoredIterator);
        ucol_close(collator);
        tailorings.push_back("    {" + std::to_string(hash) + "ull, " + std::to_string(length) + "u, "
                             + std::to_string(firstSingle) + "u, " + std::to_string(tailoredSingles.size()) + "u, "
                             + std::to_string(firstString) + "u, " + std::to_string(tailoredStrings.size()) + "u, "
                             + std::to_string(firstElement) + "u}, // " + ucol_getAvailable(i) + "\n");
    }
    u_cleanup();

    std::ofstream out(argv[1]);
    auto list = [&](const auto& values) {
        for (std::size_t i = 0; i < values.size(); ++i)
            out << (i % 12 == 0 ? "\n    " : " ") << values[i] << "u,";
        out << "\n";
    };
    out << "// Written by polyvet-collation-facts from the ICU the program is built with.\n"
        << "namespace builtInFacts {\n"
        << "constexpr std::uint8_t IcuVersion[U_MAX_VERSION_LENGTH] = {" << versionList(icuVersion) << "};\n"
        << "constexpr std::uint8_t UcaVersion[U_MAX_VERSION_LENGTH] = {" << versionList(ucaVersion) << "};\n"
        << "// The root collation's elements of character c: ElementStart[c] to ElementStart[c + 1].\n"
        << "constexpr std::uint32_t ElementStart[] = {";
    list(starts);
    out << "};\nconstexpr std::uint32_t Elements[] = {";
    list(elements);
    out << "};\n// Contraction and prefix strings, each its length and its UTF-16 units.\n"
        << "constexpr std::uint16_t Contractions[] = {";
    list(strings);
    out << "};\n// Per contraction string in turn: the count of its elements and the elements when the\n"
        << "// table may take it whole, else 0xFFFFFFFE for a prefix rule and 0xFFFFFFFF for any other.\n"
        << "constexpr std::uint32_t ContractionElements[] = {";
    list(stringElements);
    out << "};\n// The tailorings of the locales' default collations: the hash and length of the rules,\n"
        << "// the stretch of TailoredSingles (character, count, elements) and of TailoredStrings, and\n"
        << "// where the strings' elements begin in TailoredStringElements (as ContractionElements).\n"
        << "struct TTailoring {\n"
        << "    std::uint64_t RulesHash;\n    std::uint32_t RulesLength;\n"
        << "    std::uint32_t SinglesFrom, SinglesTo, StringsFrom, StringsTo, ElementsFrom;\n};\n"
        << "constexpr TTailoring Tailorings[] = {\n";
    for (const auto& t : tailorings)
        out << t;
    // Each array ends in a 0 that belongs to no stretch, so that none is empty.
    out << "};\nconstexpr std::uint32_t TailoredSingles[] = {";
    list(tailoredSingles);
    out << "    0u};\nconstexpr std::uint16_t TailoredStrings[] = {";
    list(tailoredStrings);
    out << "    0u};\nconstexpr std::uint32_t TailoredStringElements[] = {";
    list(tailoredStringElements);
    out << "    0u};\n} // namespace builtInFacts\n";
    out.close();
    if (!out) {
        std::cerr << "polyvet-collation-facts: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
