// Writes what the line collator's shortcuts take from the root collation of
// the ICU this program runs with, as C++ data: the ICU and UCA versions, the
// collation elements of every character below U+0800 of combining class 0,
// and every contraction and prefix string. The collator uses them when it
// runs with the same ICU and derives them from ICU itself otherwise.
//
// Usage: polyvet-collation-facts OUTPUT

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uclean.h>
#include <unicode/uset.h>
#include <unicode/uversion.h>

#include <cstdint>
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
        if (u_getCombiningClass(c) != 0)
            continue;
        ucol_setText(iterator, &c, 1, &status);
        for (;;) {
            const std::int32_t element = ucol_next(iterator, &status);
            if (U_FAILURE(status))
                fail("cannot iterate collation elements", status);
            if (element == UCOL_NULLORDER)
                break;
            elements.push_back(static_cast<std::uint32_t>(element));
        }
    }
    starts.push_back(static_cast<std::uint32_t>(elements.size()));
    ucol_closeElements(iterator);

    USet* contractions = uset_openEmpty();
    ucol_getContractionsAndExpansions(root, contractions, nullptr, true, &status);
    if (U_FAILURE(status))
        fail("cannot list the contractions", status);
    std::vector<std::uint16_t> strings; // each: its length in UTF-16 units, then the units
    for (int32_t i = 0; i < uset_getItemCount(contractions); ++i) {
        UChar32 start = 0;
        UChar32 end = 0;
        UChar text[64];
        const int32_t length = uset_getItem(contractions, i, &start, &end, text, 64, &status);
        if (U_FAILURE(status))
            fail("cannot list the contractions", status);
        if (length == 0)
            continue;
        strings.push_back(static_cast<std::uint16_t>(length));
        strings.insert(strings.end(), text, text + length);
    }
    uset_close(contractions);
    ucol_close(root);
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
    out << "};\n} // namespace builtInFacts\n";
    out.close();
    if (!out) {
        std::cerr << "polyvet-collation-facts: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
