// The entry check: each finding kind, the false alarms of the line check
// that must give nothing, and the faults it misses that must be found.

#include "Findings.h"
#include "LineCollator.h"
#include "ParameterCheck.h"
#include "TestFiles.h"
#include "entries/EntryCheck.h"
#include "entries/EntryRun.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string header = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                           "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n";

std::vector<TEntryFinding> check(const std::string& original, const std::string& translated, int mode = pcmNumbered)
{
    TPoCatalogue a;
    TPoCatalogue b;
    a.SetText(header + original);
    b.SetText(header + translated);
    return CheckEntries(a, b, {.Mode = mode}, *TLineCollator::Create("C"));
}

std::string describe(const std::vector<TEntryFinding>& findings)
{
    std::string out;
    for (const auto& f : findings)
        out += std::to_string(f.Kind) + (f.InOriginal ? " original:" : " translated:") + std::to_string(f.Line) + " "
            + f.Text + "\n";
    return out;
}

struct TCase {
    const char* Name;
    const char* Original;
    const char* Translated;
    int Kind;         // the one finding expected, -1 for none
    std::size_t Line; // its line in the catalogue it points at (0: not checked)
};

// A plural entry translated in 52 forms where the header's nplurals is 2:
// the forms beyond the second, which the runtime never takes, are empty or
// have other parameters.
const std::string beyondNplurals = [] {
    std::string text = "#, c-format\nmsgid \"%d file\"\nmsgid_plural \"%d files\"\nmsgstr[0] \"%d Datei\"\n"
                       "msgstr[1] \"%d Dateien\"\n";
    for (int k = 2; k < 52; ++k)
        text += "msgstr[" + std::to_string(k) + "] \"" + (k % 2 ? "" : "%s") + "\"\n";
    return text;
}();

// Each row is one entry pair; the header above takes lines 1 to 5.
const TCase cases[] = {
    // False alarms of the line check: nothing to report.
    {"plural held against msgid_plural",
     "#, c-format\nmsgid \"One file\"\nmsgid_plural \"%d files\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n",
     "#, c-format\nmsgid \"One file\"\nmsgid_plural \"%d files\"\nmsgstr[0] \"Eine Datei\"\nmsgstr[1] \"%d Dateien\"\n",
     -1, 0},
    {"reordered positional arguments", "#, c-format\nmsgid \"%s of %d\"\nmsgstr \"\"\n",
     "#, c-format\nmsgid \"%s of %d\"\nmsgstr \"%2$d von %1$s\"\n", -1, 0},
    {"width, precision and flags may change", "#, c-format\nmsgid \"%5.2f %-8s %ld%%\"\nmsgstr \"\"\n",
     "#, c-format\nmsgid \"%5.2f %-8s %ld%%\"\nmsgstr \"%.3f %s %ld %%\"\n", -1, 0},
    {"L and ll the same size", "#, c-format\nmsgid \"%Ld of %llf\"\nmsgstr \"\"\n",
     "#, c-format\nmsgid \"%Ld of %llf\"\nmsgstr \"%lld von %Lf\"\n", -1, 0},
    {"length modifiers kept in reordering", "#, c-format\nmsgid \"%zu of %Lg (%td)\"\nmsgstr \"\"\n",
     "#, c-format\nmsgid \"%zu of %Lg (%td)\"\nmsgstr \"(%3$td) %2$Lg von %1$zu\"\n", -1, 0},
    {"literal percent in no-c-format", "#, no-c-format\nmsgid \"100%\"\nmsgstr \"\"\n",
     "#, no-c-format\nmsgid \"100%\"\nmsgstr \"100 %\"\n", -1, 0},
    {"entry under another context",
     "msgctxt \"a\"\nmsgid \"x\"\nmsgstr \"\"\n\nmsgctxt \"b\"\nmsgid \"x\"\nmsgstr \"\"\n",
     "msgctxt \"b\"\nmsgid \"x\"\nmsgstr \"y\"\n\nmsgctxt \"a\"\nmsgid \"x\"\nmsgstr \"%1 z\"\n", efParameters, 12},
    {"qt arguments as a set", "#, qt-format\nmsgid \"%1 of %2 (%n)\"\nmsgstr \"\"\n",
     "#, qt-format\nmsgid \"%1 of %2 (%n)\"\nmsgstr \"(%n) %2 von %1\"\n", -1, 0},
    {"singular form leaves out the count",
     "#, c-format\nmsgid \"%s: %d file\"\nmsgid_plural \"%s: %d files\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n",
     "#, c-format\nmsgid \"%s: %d file\"\nmsgid_plural \"%s: %d files\"\nmsgstr[0] \"%s: eine Datei\"\nmsgstr[1] \"%s: "
     "%d Dateien\"\n",
     -1, 0},
    {"one form for all counts holds the plural's arguments",
     "#, c-format\nmsgid \"One file\"\nmsgid_plural \"%d files\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n",
     "#, c-format\nmsgid \"One file\"\nmsgid_plural \"%d files\"\nmsgstr[0] \"%d Datei\"\nmsgstr[1] \"%d Dateien\"\n",
     -1, 0},
    {"the translator's no-c-format on an unmarked entry", "msgid \"in $PATH\"\nmsgstr \"\"\n",
     "#, no-c-format\nmsgid \"in $PATH\"\nmsgstr \"in %PATH%\"\n", -1, 0},
    {"translation entries the original lacks", "msgid \"a\"\nmsgstr \"\"\n",
     "msgid \"a\"\nmsgstr \"b\"\n\nmsgid \"extra\"\nmsgstr \"\"\n", -1, 0},
    {"obsolete entries are not checked", "#~ msgid \"gone\"\n#~ msgstr \"\"\n", "#~ msgid \"gone\"\n#~ msgstr \"\"\n",
     -1, 0},
    {"escapes compared decoded", "msgid \"a\\tb\"\nmsgstr \"\"\n", "msgid \"a\\011b\"\nmsgstr \"x\"\n", -1, 0},

    // Misses of the line check: each must be found.
    {"msgstr[1] is read", "#, c-format\nmsgid \"%d file\"\nmsgid_plural \"%d files\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n",
     "#, c-format\nmsgid \"%d file\"\nmsgid_plural \"%d files\"\nmsgstr[0] \"%d Datei\"\nmsgstr[1] \"Dateien\"\n",
     efParameters, 10},
    {"fuzzy translation", "msgid \"a\"\nmsgstr \"\"\n", "#, fuzzy\nmsgid \"a\"\nmsgstr \"b\"\n", efFuzzy, 7},
    {"empty translation", "msgid \"a\"\nmsgstr \"\"\n", "msgid \"a\"\nmsgstr \"\"\n", efUntranslated, 7},
    {"one empty plural form", "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n",
     "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"b\"\nmsgstr[1] \"\"\n", efUntranslated, 9},
    {"letter case the runtime does not forgive", "msgid \"Open File\"\nmsgstr \"\"\n",
     "msgid \"Open file\"\nmsgstr \"x\"\n", efMissing, 6},
    {"missing under its context", "msgctxt \"menu\"\nmsgid \"Open\"\nmsgstr \"\"\n", "msgid \"Open\"\nmsgstr \"x\"\n",
     efMissing, 7},
    {"argument types swapped in reordering", "#, c-format\nmsgid \"%s of %d\"\nmsgstr \"\"\n",
     "#, c-format\nmsgid \"%s of %d\"\nmsgstr \"%2$s von %1$d\"\n", efParameters, 8},
    {"length modifier changed", "#, c-format\nmsgid \"%ld\"\nmsgstr \"\"\n",
     "#, c-format\nmsgid \"%ld\"\nmsgstr \"%d\"\n", efParameters, 8},
    {"size_t argument given as a string", "#, c-format\nmsgid \"%zu files\"\nmsgstr \"\"\n",
     "#, c-format\nmsgid \"%zu files\"\nmsgstr \"%s Dateien\"\n", efParameters, 8},
    {"intmax_t argument given as an int", "#, c-format\nmsgid \"%jd\"\nmsgstr \"\"\n",
     "#, c-format\nmsgid \"%jd\"\nmsgstr \"%d\"\n", efParameters, 8},
    {"long double given as a double", "#, c-format\nmsgid \"%Lf\"\nmsgstr \"\"\n",
     "#, c-format\nmsgid \"%Lf\"\nmsgstr \"%f\"\n", efParameters, 8},
    {"double given as a long double", "#, c-format\nmsgid \"%.2f\"\nmsgstr \"\"\n",
     "#, c-format\nmsgid \"%.2f\"\nmsgstr \"%.2Lf\"\n", efParameters, 8},
    {"positional argument skipped", "#, c-format\nmsgid \"%s %s\"\nmsgstr \"\"\n",
     "#, c-format\nmsgid \"%s %s\"\nmsgstr \"%2$s\"\n", efParameters, 8},
    {"a singular form may leave out the count only",
     "#, c-format\nmsgid \"%d file in %s\"\nmsgid_plural \"%d files in %s\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n",
     "#, c-format\nmsgid \"%d file in %s\"\nmsgid_plural \"%d files in %s\"\nmsgstr[0] \"eine Datei\"\nmsgstr[1] \"%d "
     "Dateien in %s\"\n",
     efParameters, 9},
    {"qt argument lost", "#, qt-format\nmsgid \"%1 of %2\"\nmsgstr \"\"\n",
     "#, qt-format\nmsgid \"%1 of %2\"\nmsgstr \"%1\"\n", efParameters, 8},
    {"parameter added to a text with no format flag", "msgid \"could not open\"\nmsgstr \"\"\n",
     "msgid \"could not open\"\nmsgstr \"konnte '%s' nicht öffnen\"\n", efParameters, 7},
    {"plural forms other than nplurals", "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n",
     "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"b\"\nmsgstr[1] \"bs\"\nmsgstr[2] \"bss\"\n", efPluralForms, 8},
    {"forms beyond nplurals are counted, not checked",
     "#, c-format\nmsgid \"%d file\"\nmsgid_plural \"%d files\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n",
     beyondNplurals.c_str(), efPluralForms, 9},
    {"plural entry translated as a singular one", "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n",
     "msgid \"a\"\nmsgstr \"b\"\n", efPluralForms, 7},
    {"malformed translation", "msgid \"a\"\nmsgstr \"\"\n", "msgid \"a\"\nmsgstr \"b\"\nmsgid \"c\"\n", efMalformed, 8},

    // Each format language by its own rules, not the mode's.
    {"python names are not translated", "#, python-format\nmsgid \"%(name)s\"\nmsgstr \"\"\n",
     "#, python-format\nmsgid \"%(name)s\"\nmsgstr \"%(nom)s\"\n", efParameters, 8},
    {"python-brace names are not translated", "#, python-brace-format\nmsgid \"{name}\"\nmsgstr \"\"\n",
     "#, python-brace-format\nmsgid \"{name}\"\nmsgstr \"{nom}\"\n", efParameters, 8},
    {"python names reordered", "#, python-format\nmsgid \"%(a)s of %(b)d\"\nmsgstr \"\"\n",
     "#, python-format\nmsgid \"%(a)s of %(b)d\"\nmsgstr \"%(b)d von %(a)s\"\n", -1, 0},
    {"possible- marks as the flag does", "#, possible-python-format\nmsgid \"%(a)s\"\nmsgstr \"\"\n",
     "msgid \"%(a)s\"\nmsgstr \"%(b)s\"\n", efParameters, 7},
    {"the last flag of a language counts", "#, python-format, no-python-format\nmsgid \"%(a)s\"\nmsgstr \"\"\n",
     "msgid \"%(a)s\"\nmsgstr \"%(b)s\"\n", -1, 0},
    {"a language the program does not know checks nothing", "#, klingon-format\nmsgid \"%1 %2\"\nmsgstr \"\"\n",
     "msgid \"%1 %2\"\nmsgstr \"%1\"\n", -1, 0},
    {"qt several-argument arg() takes no %L1 for %1", "#, qt-format\nmsgid \"%1 of %2\"\nmsgstr \"\"\n",
     "#, qt-format\nmsgid \"%1 of %2\"\nmsgstr \"%L1 von %2\"\n", efFormatNotSimple, 8},

    // Newlines at the ends of a form, as its identifier has them.
    {"newlines kept at both ends", "msgid \"\\nA\\n\"\nmsgstr \"\"\n", "msgid \"\\nA\\n\"\nmsgstr \"\\nB\\n\"\n", -1,
     0},
    {"newline lost at the beginning", "msgid \"\\nA\"\nmsgstr \"\"\n", "msgid \"\\nA\"\nmsgstr \"B\"\n", efNewlines, 7},
    {"newline added at the end", "msgid \"A\"\nmsgstr \"\"\n", "msgid \"A\"\nmsgstr \"B\\n\"\n", efNewlines, 7},
    {"a plural form answers the plural identifier",
     "msgid \"a\\n\"\nmsgid_plural \"as\\n\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n",
     "msgid \"a\\n\"\nmsgid_plural \"as\\n\"\nmsgstr[0] \"b\\n\"\nmsgstr[1] \"bs\"\n", efNewlines, 9},
    {"an empty form has no newlines to hold",
     "msgid \"a\\n\"\nmsgid_plural \"as\\n\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n",
     "msgid \"a\\n\"\nmsgid_plural \"as\\n\"\nmsgstr[0] \"b\\n\"\nmsgstr[1] \"\"\n", efUntranslated, 9},
};

TEST(EntryCheck, FindingsOfEachKind)
{
    for (const auto& c : cases) {
        const auto findings = check(c.Original, c.Translated);
        if (c.Kind < 0) {
            EXPECT_TRUE(findings.empty()) << c.Name << "\n" << describe(findings);
            continue;
        }
        ASSERT_EQ(findings.size(), 1u) << c.Name << "\n" << describe(findings);
        EXPECT_EQ(findings[0].Kind, c.Kind) << c.Name << "\n" << describe(findings);
        EXPECT_EQ(findings[0].InOriginal, c.Kind == efMissing) << c.Name;
        if (c.Line) {
            EXPECT_EQ(findings[0].Line, c.Line) << c.Name << "\n" << describe(findings);
        }
    }
}

// The checks that options ask for, each with a finding of its own.
TEST(EntryCheck, AcceleratorsAndHeaderWhenAsked)
{
    const std::string fullHeader =
        "msgid \"\"\nmsgstr \"\"\n\"Project-Id-Version: x 1\\n\"\n"
        "\"PO-Revision-Date: 2026-12-26 10:00+0100\\n\"\n\"Last-Translator: A <a@b>\\n\"\n"
        "\"Language-Team: German <de@b>\\n\"\n\"Language: de\\n\"\n\"MIME-Version: 1.0\\n\"\n"
        "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
        "\"Content-Transfer-Encoding: 8bit\\n\"\n"
        "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n";
    const struct {
        const char* Name;
        char Mark;
        bool Header;
        std::string Translated; // against the original "&Open", "A & B", "&&Tom", a plural "&File"
        std::string Findings;   // kind and line of each
    } rows[] = {
        {"every mark kept", '&', false,
         fullHeader
             + "msgid \"&Open\"\nmsgstr \"\u00d6&ffnen\"\n\nmsgid \"A & B\"\nmsgstr \"A&B\"\n\nmsgid \"&&Tom\"\nmsgstr "
               "\"Tom\"\n\nmsgid \"&File\"\nmsgid_plural \"&Files\"\nmsgstr[0] \"&Datei\"\nmsgstr[1] \"&Dateien\"\n",
         ""},
        {"a mark lost, a mark doubled, one form without", '&', false,
         fullHeader
             + "msgid \"&Open\"\nmsgstr \"\u00d6ffnen\"\n\nmsgid \"A & B\"\nmsgstr \"&A &B\"\n\nmsgid \"&&Tom\"\n"
               "msgstr \"Tom\"\n\nmsgid \"&File\"\nmsgid_plural \"&Files\"\nmsgstr[0] \"&Datei\"\nmsgstr[1] "
               "\"Date&&ien\"\n",
         "8 14\n8 17\n8 25\n"},
        {"another mark", '_', false,
         fullHeader
             + "msgid \"&Open\"\nmsgstr \"\u00d6ffnen\"\n\nmsgid \"A & B\"\nmsgstr \"A\"\n\nmsgid \"&&Tom\"\nmsgstr "
               "\"Tom\"\n\nmsgid \"&File\"\nmsgid_plural \"&Files\"\nmsgstr[0] \"D\"\nmsgstr[1] \"D\"\n",
         ""},
        {"marks unchecked unless asked", 0, false, fullHeader + "msgid \"&Open\"\nmsgstr \"\u00d6ffnen\"\n", ""},
        {"a header as a translation's", 0, true, fullHeader + "msgid \"&Open\"\nmsgstr \"O\"\n", ""},
        {"the template's header", 0, true,
         "msgid \"\"\nmsgstr \"\"\n\"Project-Id-Version: PACKAGE VERSION\\n\"\n"
         "\"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\\n\"\n\"Last-Translator: FULL NAME <EMAIL@ADDRESS>\\n\"\n"
         "\"Language-Team: LANGUAGE <LL@li.org>\\n\"\n\"Language: \\n\"\n\"MIME-Version: 1.0\\n\"\n"
         "\"Content-Type: text/plain; charset=UTF-8\\n\"\n\"Content-Transfer-Encoding: ENCODING\\n\"\n\n"
         "msgid \"&Open\"\nmsgstr \"O\"\n",
         "9 2\n9 2\n9 2\n9 2\n9 2\n9 2\n"},
        {"fields missing, a charset not portable", 0, true,
         "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=latin1\\n\"\n\"Language:de\\n\"\n\n"
         "msgid \"&Open\"\nmsgstr \"O\"\n",
         "9 2\n9 2\n9 2\n9 2\n9 2\n9 2\n9 2\n"},
        {"no header", 0, true, "msgid \"&Open\"\nmsgstr \"O\"\n", "9 1\n"},
    };
    TPoCatalogue original;
    original.SetText(
        header
        + "msgid \"&Open\"\nmsgstr \"\"\n\nmsgid \"A & B\"\nmsgstr \"\"\n\nmsgid \"&&Tom\"\nmsgstr \"\"\n\n"
          "msgid \"&File\"\nmsgid_plural \"&Files\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n");
    for (const auto& row : rows) {
        TPoCatalogue translated;
        translated.SetText(row.Translated);
        TEntryCheckOptions options;
        options.AcceleratorMark = row.Mark;
        options.CheckHeader = row.Header;
        std::string got;
        const auto findings = CheckEntries(original, translated, options, *TLineCollator::Create("C"));
        for (const auto& f : findings)
            if (f.Kind != efMissing)
                got += std::to_string(f.Kind) + " " + std::to_string(f.Line) + "\n";
        EXPECT_EQ(got, row.Findings) << row.Name << "\n" << describe(findings);
    }
}

// A header whose plural expression the runtime cannot use: the form it
// gives is named as the runtime computes it, unsigned.
TEST(EntryCheck, PluralExpressionsBeyondNplurals)
{
    const struct {
        const char* Expression;
        const char* Finding;
    } rows[] = {
        {"n", "The header's plural expression gives form 2 for n = 2, beyond nplurals"},
        {"n - 1", "The header's plural expression gives form 18446744073709551615 for n = 0, beyond nplurals"},
        {"1 / (n - 3)", "The header's plural expression divides by zero for n = 3"},
        {"n +", "The header's plural expression is not valid: n +"},
    };
    for (const auto& row : rows) {
        TPoCatalogue a;
        TPoCatalogue b;
        a.SetText(header + "msgid \"a\"\nmsgstr \"\"\n");
        b.SetText(std::string("msgid \"\"\nmsgstr \"\"\n\"Plural-Forms: nplurals=2; plural=") + row.Expression
                  + ";\\n\"\n\nmsgid \"a\"\nmsgstr \"b\"\n");
        const auto findings = CheckEntries(a, b, {}, *TLineCollator::Create("C"));
        ASSERT_EQ(findings.size(), 1u) << row.Expression << "\n" << describe(findings);
        EXPECT_EQ(findings[0].Kind, efMalformed);
        EXPECT_EQ(findings[0].Text, row.Finding);
    }
}

// A header dropped as a duplicate of an earlier, obsolete entry of the
// same empty identifier still gave the plural forms read after it: a fault
// of its expression is told at its line, not at a line 0.
TEST(EntryCheck, APluralFaultOfADroppedHeaderNamesItsLine)
{
    TPoCatalogue a;
    TPoCatalogue b;
    a.SetText(header + "msgid \"a\"\nmsgstr \"\"\n");
    b.SetText("#~ msgid \"\"\n#~ msgstr \"\"\n\nmsgid \"\"\nmsgstr \"\"\n"
              "\"Plural-Forms: nplurals=2; plural=n +;\\n\"\n\nmsgid \"a\"\nmsgstr \"b\"\n");
    const auto findings = CheckEntries(a, b, {}, *TLineCollator::Create("C"));
    bool told = false;
    for (const auto& finding : findings) {
        EXPECT_GE(finding.Line, 1u) << describe(findings);
        if (finding.Text == "The header's plural expression is not valid: n +") {
            told = true;
            EXPECT_EQ(finding.Line, 5u);
        }
    }
    EXPECT_TRUE(told) << describe(findings);
}

// A fault of the original's own: its identifiers disagree on newlines.
TEST(EntryCheck, IdentifiersThatDisagreeOnNewlines)
{
    const auto findings = check("msgid \"a\\n\"\nmsgid_plural \"as\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n",
                                "msgid \"a\\n\"\nmsgid_plural \"as\"\nmsgstr[0] \"b\\n\"\nmsgstr[1] \"bs\"\n");
    ASSERT_EQ(findings.size(), 1u) << describe(findings);
    EXPECT_EQ(findings[0].Kind, efNewlines);
    EXPECT_TRUE(findings[0].InOriginal);
    EXPECT_EQ(findings[0].Line, 6u);
}

// A flag of a language the program does not know is one note for each
// catalogue that has it, at its first entry, whatever the number of entries.
TEST(EntryCheck, UnknownFormatFlagsAreNotedOncePerCatalogue)
{
    TPoCatalogue original;
    TPoCatalogue translated;
    original.SetText(header
                     + "#, klingon-format\nmsgid \"a\"\nmsgstr \"\"\n\n#, vulcan-format\nmsgid \"b\"\nmsgstr \"\"\n\n"
                       "msgid \"c\"\nmsgstr \"\"\n");
    translated.SetText(header
                       + "msgid \"a\"\nmsgstr \"A\"\n\nmsgid \"b\"\nmsgstr \"B\"\n\n#, romulan-format\nmsgid \"c\"\n"
                         "msgstr \"C\"\n");
    std::vector<TEntryNote> notes;
    const auto findings = CheckEntries(original, translated, {}, *TLineCollator::Create("C"), &notes);
    EXPECT_TRUE(findings.empty()) << describe(findings);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_TRUE(notes[0].InOriginal);
    EXPECT_EQ(notes[0].Line, 7u);
    EXPECT_EQ(notes[0].Text, "unknown format flag klingon-format on 2 entries, whose parameters are not checked");
    EXPECT_FALSE(notes[1].InOriginal);
    EXPECT_EQ(notes[1].Line, 13u);
}

TEST(EntryCheck, EveryFormIsCheckedAfterAnEmptyOne)
{
    const auto findings =
        check("#, c-format\nmsgid \"%d file\"\nmsgid_plural \"%d files\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n",
              "#, c-format\nmsgid \"%d file\"\nmsgid_plural \"%d files\"\nmsgstr[0] \"\"\n"
              "msgstr[1] \"%s Dateien\"\n");
    ASSERT_EQ(findings.size(), 2u) << describe(findings);
    EXPECT_EQ(findings[0].Kind, efUntranslated);
    EXPECT_EQ(findings[1].Kind, efParameters);
    EXPECT_EQ(findings[1].Line, 10u);
}

// The forms the runtime takes are checked one by one; an entry reports six
// forms of a kind one by one and more of them together, whatever the
// header's nplurals. Without a Plural-Forms header the runtime takes two.
TEST(EntryCheck, FormsAreCheckedAsTheRuntimeTakesThem)
{
    auto entry = [](int forms, auto form) {
        std::string text = "#, c-format\nmsgid \"%d file\"\nmsgid_plural \"%d files\"\n";
        for (int k = 0; k < forms; ++k)
            text += "msgstr[" + std::to_string(k) + "] \"" + form(k) + "\"\n";
        return text;
    };
    auto headerWith = [](const char* pluralForms) {
        return std::string("msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n") + pluralForms
            + "\n";
    };
    auto run = [&](const std::string& pluralForms, const std::string& translated) {
        TPoCatalogue a;
        TPoCatalogue b;
        a.SetText(headerWith("") + entry(2, [](int) { return ""; }));
        b.SetText(headerWith(pluralForms.c_str()) + translated);
        std::string out;
        for (const auto& f : CheckEntries(a, b, {.Mode = pcmNumbered}, *TLineCollator::Create("C")))
            out += std::to_string(f.Line) + " " + f.Text + "\n";
        return out;
    };
    const std::string many = "\"Plural-Forms: nplurals=40; plural=n % 40;\\n\"\n";
    const std::string seven = "\"Plural-Forms: nplurals=7; plural=n % 7;\\n\"\n";
    const std::string quote = "msgid \"%d file\"";
    const struct {
        const char* Name;
        std::string PluralForms;
        std::string Translated;
        std::string Findings;
    } rows[] = {
        {"six of a kind one by one", many,
         entry(40,
               [](int k) {
                   if (k == 3 || k > 34)
                       return "%s";
                   return k == 1 || (k > 8 && k < 14) ? "" : "%d";
               }),
         "10 Form msgstr[1] not translated: " + quote + "\n12 Parameters different in msgstr[3] for: " + quote
             + "\n18 Form msgstr[9] not translated: " + quote + "\n19 Form msgstr[10] not translated: " + quote
             + "\n20 Form msgstr[11] not translated: " + quote + "\n21 Form msgstr[12] not translated: " + quote
             + "\n22 Form msgstr[13] not translated: " + quote + "\n44 Parameters different in msgstr[35] for: " + quote
             + "\n45 Parameters different in msgstr[36] for: " + quote + "\n46 Parameters different in msgstr[37] for: "
             + quote + "\n47 Parameters different in msgstr[38] for: " + quote
             + "\n48 Parameters different in msgstr[39] for: " + quote + "\n"},
        {"more together", many, entry(40, [](int k) { return k < 10 ? "" : "%s"; }),
         "9 Form msgstr[0] not translated: " + quote + "\n10 Form msgstr[1] not translated: " + quote
             + "\n11 Form msgstr[2] not translated: " + quote + "\n12 Form msgstr[3] not translated: " + quote
             + "\n13 Form msgstr[4] not translated: " + quote + "\n14 5 forms not translated, msgstr[5] to msgstr[9]: "
             + quote + "\n19 Parameters different in msgstr[10] for: " + quote
             + "\n20 Parameters different in msgstr[11] for: " + quote + "\n21 Parameters different in msgstr[12] for: "
             + quote + "\n22 Parameters different in msgstr[13] for: " + quote
             + "\n23 Parameters different in msgstr[14] for: " + quote
             + "\n24 Parameters different in 25 forms, msgstr[15] to msgstr[39], for: " + quote + "\n"},
        {"seven: five one by one, two together", seven, entry(7, [](int) { return "%s"; }),
         "9 Parameters different in msgstr[0] for: " + quote + "\n10 Parameters different in msgstr[1] for: " + quote
             + "\n11 Parameters different in msgstr[2] for: " + quote + "\n12 Parameters different in msgstr[3] for: "
             + quote + "\n13 Parameters different in msgstr[4] for: " + quote
             + "\n14 Parameters different in 2 forms, msgstr[5] to msgstr[6], for: " + quote + "\n"},
        {"without Plural-Forms, two", "", entry(52, [](int k) { return k == 1 ? "%s"
                                                                    : k < 2   ? "%d"
                                                                              : ""; }),
         "2 The catalogue has plural forms, but its header gives no \"Plural-Forms: nplurals=...; plural=...;\"\n"
         "9 Parameters different in msgstr[1] for: "
             + quote + "\n"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(run(row.PluralForms, row.Translated), row.Findings) << row.Name;
}

TEST(EntryCheck, MissingEntryPointsAtItsLetterCaseVariant)
{
    const auto findings = check("msgid \"Open File\"\nmsgstr \"\"\n",
                                "msgid \"x\"\nmsgstr \"y\"\n\nmsgid \"open file\"\nmsgstr \"z\"\n");
    ASSERT_EQ(findings.size(), 1u) << describe(findings);
    EXPECT_EQ(findings[0].Text,
              "No translation found for: msgid \"Open File\" (line 9 of the translation has it with "
              "other letter case: msgid \"open file\")");
}

// The variant named is the first by its line among those of the same
// letters, whether or not it translates an entry of its own; an entry
// without one is missing plainly.
TEST(EntryCheck, MissingEntryPointsAtItsFirstLetterCaseVariant)
{
    const auto findings = check("msgid \"Save\"\nmsgstr \"\"\n\nmsgid \"save\"\nmsgstr \"\"\n\n"
                                "msgid \"Close\"\nmsgstr \"\"\n",
                                "msgid \"SAVE\"\nmsgstr \"x\"\n\nmsgid \"Save\"\nmsgstr \"y\"\n\n"
                                "msgid \"Closed\"\nmsgstr \"z\"\n");
    ASSERT_EQ(findings.size(), 2u) << describe(findings);
    EXPECT_EQ(findings[0].Line, 9u);
    EXPECT_EQ(findings[0].Text,
              "No translation found for: msgid \"save\" (line 6 of the translation has it with "
              "other letter case: msgid \"SAVE\")");
    EXPECT_EQ(findings[0].Subject, "msgid \"save\"");
    EXPECT_EQ(findings[1].Line, 12u);
    EXPECT_EQ(findings[1].Text, "No translation found for: msgid \"Close\"");
}

TEST(EntryCheck, EntriesWithoutFormatFlagFollowTheMode)
{
    const char* original = "msgid \"%s and %d\"\nmsgstr \"\"\n";
    const char* translated = "msgid \"%s and %d\"\nmsgstr \"%d und %s\"\n";
    EXPECT_TRUE(check(original, translated, pcmNone).empty());
    EXPECT_TRUE(check(original, translated, pcmNumbered).empty());
    EXPECT_EQ(check(original, translated, pcmPrintf).size(), 1u);
}

// Under the printf mode's rules a form that serves one count may leave out
// one of the source's markers, wherever it stands, and nothing else.
TEST(EntryCheck, AFormMayLeaveOutOneMarkerUnderThePrintfMode)
{
    const std::string many = [] {
        std::string text;
        for (int i = 0; i < 5000; ++i)
            text += "%s %d ";
        return text;
    }();
    const struct {
        std::string Source;
        std::string Translated;
        bool MayOmitCount;
        bool Agree;
    } rows[] = {
        {"%d files in %s", "Dateien in %s", true, true},
        {"%s: %d files", "%s: Dateien", true, true},
        {"%s %d %s", "%s %s", true, true},
        {"%s %s %s", "%s %s", true, true},
        {"%s %d %s", "%s %d", true, true},
        {"%s %d", "%d", true, true},
        {"%d", "", true, true},
        {"%s %d %s", "%s %s", false, false},
        {"%s %d %s", "%d %s %s", true, false},
        {"%s %d %s", "%s", true, false},
        {"%s %d", "%s %u", true, false},
        {many + "%u", many, true, true},
        {"%u " + many, many, true, true},
        {many + "%u", many.substr(2), true, false},
    };
    const auto collator = TLineCollator::Create("C");
    for (const auto& row : rows)
        EXPECT_EQ(EntryParametersAgree(row.Source, row.Translated, "", pcmPrintf, row.MayOmitCount, *collator),
                  row.Agree)
            << row.Source.substr(0, 40) << " / " << row.Translated.substr(0, 40);
}

TEST(EntryCheck, ReportsQuoteTheCataloguesBytes)
{
    // A Latin-1 translation: compared converted, quoted as written.
    TPoCatalogue original;
    TPoCatalogue translated;
    original.SetText(header + "msgid \"caf\xc3\xa9 %s\"\nmsgstr \"\"\n");
    translated.SetText("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n\n"
                       "msgid \"caf\xe9 %s\"\nmsgstr \"Caf\xe9\\t\"\n");
    const auto findings = CheckEntries(original, translated, {.Mode = pcmNumbered}, *TLineCollator::Create("C"));
    ASSERT_EQ(findings.size(), 1u) << describe(findings);
    EXPECT_EQ(findings[0].Kind, efParameters);
    EXPECT_EQ(findings[0].Text, "Parameters different for: msgid \"caf\xe9 %s\"");
}

// Catalogues in a single-byte charset and in a multibyte one find what the
// same catalogues in UTF-8 find, entry for entry, when they are many (the
// check runs in blocks on several threads, each converting on its own):
// keys beyond ASCII looked up, an obsolete entry, a missing one, one that
// the translation has with other letter case, forms whose parameters
// differ.
TEST(EntryCheck, OtherCharsetsFindWhatUtf8Finds)
{
    struct TCharset {
        const char* Name;
        std::string Accent; // "é" in the charset
        std::string Umlaut; // "ü"
    };
    const TCharset charsets[] = {
        {"ISO-8859-1", "\xe9", "\xfc"}, {"EUC-JP", "\xa4\xa2", "\xa4\xa4"}, // two kana stand for the two letters here
    };
    for (const TCharset& charset : charsets) {
        auto catalogue = [&](bool utf8, bool translation) {
            const std::string accent = utf8 ? (charset.Name == std::string("EUC-JP") ? "\xe3\x81\x82" : "\xc3\xa9")
                                            : charset.Accent;
            const std::string umlaut = utf8 ? (charset.Name == std::string("EUC-JP") ? "\xe3\x81\x84" : "\xc3\xbc")
                                            : charset.Umlaut;
            std::string text = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset="
                + std::string(utf8 ? "UTF-8" : charset.Name) + "\\n\"\n\n";
            for (int i = 0; i < 12000; ++i) {
                const std::string n = std::to_string(i);
                if (translation && i % 97 == 5)
                    continue; // missing
                if (i % 211 == 7) {
                    // Missing but for letter case.
                    text += "msgid \"" + std::string(translation ? "CL" : "cl") + accent + " " + n + "\"\nmsgstr \""
                        + (translation ? umlaut : "") + "\"\n\n";
                    continue;
                }
                if (translation && i % 389 == 11)
                    text += "#~ ";
                text += "msgid \"cl" + accent + " " + n + " %s\"\nmsgstr \"";
                if (translation)
                    text += "Schl" + umlaut + "ssel " + n + (i % 53 == 0 ? " %d" : " %s");
                text += "\"\n\n";
            }
            return text;
        };
        auto findings = [&](bool utf8) {
            TPoCatalogue original;
            TPoCatalogue translated;
            original.SetText(catalogue(utf8, false));
            translated.SetText(catalogue(utf8, true));
            std::vector<std::pair<int, std::size_t>> found;
            for (const auto& f : CheckEntries(original, translated, {.Mode = pcmPrintf}, *TLineCollator::Create("C")))
                found.emplace_back(f.Kind, f.Line);
            return found;
        };
        const auto converted = findings(false);
        EXPECT_GT(converted.size(), 300u) << charset.Name;
        EXPECT_EQ(converted, findings(true)) << charset.Name;
    }
}

} // namespace

namespace {

// Writes each check of a run as it comes in the text format, and keeps it,
// with its findings held, for later.
class TKeepingWriter : public TFindingWriter
{
public:
    void Begin(const TCatalogueLoad& original, std::size_t) override { Original = original; }
    void Translation(const TTranslationCheck& check) override
    {
        Reports.push_back(report(Original, check));
        TTranslationCheck& kept = Checks.emplace_back(check);
        HoldFindings(kept);
    }
    void End() override {}

    static std::string report(const TCatalogueLoad& original, const TTranslationCheck& check)
    {
        std::ostringstream out;
        const auto writer = MakeFindingWriter(TOutputFormat::Text, out);
        writer->Begin(original, 1);
        writer->Translation(check);
        writer->End();
        return out.str();
    }

    TCatalogueLoad Original;
    std::vector<std::string> Reports;
    std::vector<TTranslationCheck> Checks;
};

} // namespace

// Translations checked in one run, each loading while the one before is
// checked, report what each reports alone, each quoting its own entries;
// a check kept with HoldFindings reports the same once its catalogues are
// gone.
TEST(EntryRun, EachTranslationOfARunReportsAsAlone)
{
    TTempDir dir;
    const std::string original = dir.Write("default.po",
                                           header
                                               + "msgid \"a %d\"\nmsgstr \"\"\n\n"
                                                 "msgid \"b\"\nmsgstr \"\"\n");
    const std::vector<std::string> translations = {
        dir.Write("t0.po", header + "msgid \"a %d\"\nmsgstr \"A %s\"\n"),
        (dir.Path() / "absent.po").string(),
        dir.Write("t2.po", header + "#, fuzzy\nmsgid \"b\"\nmsgstr \"B\"\n\nmsgid \"a %d\"\nmsgstr \"\\nA %d\"\n"),
        dir.Write("t3.po", header + "msgid \"b\"\nmsgstr \"\"\n"),
    };
    const auto collator = TLineCollator::Create("C");
    TKeepingWriter run;
    CheckEntryTranslations(original, translations, {.Mode = pcmPrintf}, run, collator);
    ASSERT_EQ(run.Reports.size(), translations.size());
    for (std::size_t i = 0; i < translations.size(); ++i) {
        TKeepingWriter alone;
        CheckEntryTranslations(original, {translations[i]}, {.Mode = pcmPrintf}, alone, collator);
        ASSERT_EQ(alone.Reports.size(), 1u);
        EXPECT_EQ(run.Reports[i], alone.Reports[0]) << translations[i];
        EXPECT_EQ(TKeepingWriter::report(run.Original, run.Checks[i]), alone.Reports[0]) << translations[i];
        EXPECT_EQ(CheckStatus(run.Original, run.Checks[i]), i == 1 ? 2 : 1) << translations[i];
    }
    EXPECT_NE(run.Reports[2].find("Fuzzy translation, not used at run time, for: msgid \"b\" (" + translations[2]
                                  + ":7)"),
              std::string::npos)
        << run.Reports[2];
    EXPECT_NE(run.Reports[3].find("No translation found for: msgid \"a %d\" (" + original + ":6)"), std::string::npos)
        << run.Reports[3];
}
