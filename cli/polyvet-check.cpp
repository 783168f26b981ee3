// polyvet-check: the catalogue check for scripts and CI.
//
// Exit status, as diff's: 0 when the check found no problems, 1 when it
// found problems, 2 on trouble (a catalogue that could not be loaded, a usage
// error, any other error); with several translations the highest of theirs.

#include "CheckProgram.h"
#include "CheckRun.h"
#include "FileOpen.h"
#include "Findings.h"
#include "Kivi18n.h"
#include "Messages.h"
#include "ParameterCheck.h"
#include "LineCollator.h"
#include "entries/EntryRun.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include <getopt.h>
#include <unistd.h>

#ifndef POLYVET_VERSION
// Must be a string literal: readOptions joins it to the literals beside it when it prints the
// version.
#define POLYVET_VERSION "unknown"
#endif

namespace {

// Status 1 has no name here because no function below gives it by itself: it can only come out of
// CheckStatus, by way of TCliWriter::Status.
constexpr int exitClean = 0;
constexpr int exitTrouble = 2;

// Texts in the user's language; TranslateUIText gives them unchanged where
// there is no translation. Formats go through FormatUIText.
std::string usageLine()
{
    return WideToSystemText(TranslateUIText(L"Usage: polyvet-check [OPTIONS] ORIGINAL TRANSLATED...\n"));
}

std::string usageText()
{
    // Both texts end in a newline of their own, so usageError adds none after them.
    return usageLine() + WideToSystemText(TranslateUIText(L"Try 'polyvet-check --help' for more information.\n"));
}

// The help, a paragraph to a message.
std::string helpText()
{
    // The other forms of the command line follow the usage line directly, without an empty line
    // between, so that they read as one block.
    std::string text = usageLine()
        + WideToSystemText(TranslateUIText(
            L"   or: polyvet-check --entries [OPTIONS] ORIGINAL TRANSLATED...\n"
            "   or: polyvet-check --entries [OPTIONS] --original=ORIGINAL TRANSLATED...\n"
            "   or: polyvet-check --entries [OPTIONS] [--no-original] CATALOGUE...\n"));
    for (const std::wstring& paragraph :
         {TranslateUIText(L"Checks each translated gettext catalogue TRANSLATED against the untranslated\n"
                          "catalogue ORIGINAL (\"default.po\"): reports every message identifier missing\n"
                          "from the translation and every entry whose formatting parameters differ.\n"
                          "A TRANSLATED that names a folder stands for the regular files in it whose\n"
                          "names end in .po (in byte order of their names, not in subfolders; ORIGINAL\n"
                          "itself left out). The translations are checked side by side; their output\n"
                          "comes in the order given.\n"),
          TranslateUIText(L"Options:\n"
                          "  -m, --mode=MODE    parameter check: 0 or none (no parameter checking),\n"
                          "                     1 or numbered (%1, %2 style: the same set of parameters;\n"
                          "                     the default), 2 or printf (%s, %d style: the same\n"
                          "                     parameters in the same order)\n"
                          "  -f, --format=FMT   output format: text (the default), gnu, json, github or\n"
                          "                     sarif, as described under Formats\n"
                          "      --fail-on=SEVERITY\n"
                          "                     what makes the exit status 1: error (only findings of\n"
                          "                     severity error) or warning (every finding; the\n"
                          "                     default); the reports stay as they are\n"
                          "      --select=KIND,...\n"
                          "                     report only findings of these kinds\n"
                          "      --ignore=KIND,...\n"
                          "                     report no findings of these kinds\n"
                          "  -h, --help         show this help and exit\n"
                          "      --version      show the version and exit\n"),
          TranslateUIText(L"Entry check:\n"
                          "      --entries      check entry by entry, as the gettext runtime reads them:\n"
                          "                     missing (context, identifier) pairs, untranslated and\n"
                          "                     fuzzy entries, parameters form by form under each\n"
                          "                     entry's format flags (every language of GNU gettext,\n"
                          "                     by its own rules; entries without a flag under MODE),\n"
                          "                     newlines at the beginning and end of each form, and the\n"
                          "                     number of plural forms; each finding with its\n"
                          "                     FILE:LINE, in every format (in the text format each\n"
                          "                     finding ends with (FILE:LINE)); a format flag of a\n"
                          "                     language gettext does not know is noted on standard\n"
                          "                     error, its entries' parameters left unchecked\n"
                          "      --check-accelerators[=CHAR]\n"
                          "                     also: a form whose identifier has one keyboard\n"
                          "                     accelerator mark CHAR (default '&'; doubled, it stands\n"
                          "                     for itself) has exactly one\n"
                          "      --check-header also: the translation's header has the fields gettext\n"
                          "                     wants, none left as the template has it, and a\n"
                          "                     portable charset name\n"
                          "      --original=FILE\n"
                          "                     the original, so that every argument is a translation\n"
                          "      --no-original  check each catalogue against its own identifiers\n"
                          "                     (formats, plural forms, newlines, and accelerators and\n"
                          "                     the header where asked); so does a lone catalogue\n"
                          "      --stdin-name=NAME\n"
                          "                     the name for the catalogue read from standard input\n"
                          "                     (the argument '-'), in the output; default '<stdin>'\n"
                          "      --statistics   count each translation's translated, fuzzy and\n"
                          "                     untranslated entries as msgfmt --statistics does, and\n"
                          "                     the original's entries it lacks\n"
                          "      --fail-under=PERCENT\n"
                          "                     exit status 1 also for a translation whose translated\n"
                          "                     entries are fewer than PERCENT of the original's\n"
                          "                     entries (neither obsolete nor the header); implies\n"
                          "                     --statistics\n"),
          TranslateUIText(L"Severities and kinds (as JSON names them):\n"
                          "  error     parameters-different, format-not-simple, plural-forms, newlines,\n"
                          "            malformed\n"
                          "  warning   missing, untranslated, fuzzy, accelerators, header,\n"
                          "            unused-suppression\n"
                          "A translator comment '# polyvet: ignore KIND,...' on an entry of the\n"
                          "translation (KIND 'parameters' for parameters-different) silences those kinds\n"
                          "for that entry, with --entries; one that silences nothing is reported as\n"
                          "unused-suppression.\n"),
          TranslateUIText(L"Formats:\n"
                          "  text   the report; with several translations each report is headed by a\n"
                          "         line '==> FILE <==', and an empty line comes between two reports\n"
                          "  gnu    one 'FILE:LINE: SEVERITY: MESSAGE' line per problem, for editors and\n"
                          "         CI, SEVERITY being error or warning in every language; a missing\n"
                          "         identifier points at ORIGINAL and names the translation:\n"
                          "         'ORIGINAL:LINE: warning: TRANSLATED: MESSAGE'. In file names a\n"
                          "         backslash is doubled and a control character written as \\n, \\r, \\t\n"
                          "         or \\xHH\n"
                          "  json   one JSON document for the run, as described by the schema\n"
                          "         polyvet-check.schema.json (installed in share/doc/polyvet); text\n"
                          "         that is not UTF-8 comes with its exact bytes in base64 beside it\n"
                          "  github one workflow command of GitHub Actions per problem ('::error\n"
                          "         file=FILE,line=LINE,title=KIND::MESSAGE')\n"
                          "  sarif  one SARIF 2.1.0 log, with a rule for every kind\n"),
          TranslateUIText(L"Lines are numbered from 1, as CR LF, CR or LF end them; an identifier written\n"
                          "over several lines has the number of its first. A catalogue that cannot be\n"
                          "loaded is named on standard error with the reason: 'polyvet-check: FILE:\n"
                          "REASON'.\n"),
          TranslateUIText(L"With --entries, lines end and are numbered as gettext reads them: only LF\n"
                          "ends a line (a CR is a blank, or a byte of a string or comment), and a zero\n"
                          "byte is read on (in a string it ends that piece of it). Bytes that are not\n"
                          "text of the header's charset are a finding of their line; a charset that\n"
                          "does not write ASCII as ASCII (UTF-16, UTF-32, EBCDIC) is refused.\n"),
          TranslateUIText(L"Lines are compared without regard to letter case under the collation of the\n"
                          "locale named by LC_ALL, LC_COLLATE or LANG.\n"),
          TranslateUIText(L"The report and the messages are in the language named by LANGUAGE, LC_ALL,\n"
                          "LC_MESSAGES or LANG, where Polyvet has a translation for it. Scripts that read\n"
                          "the text or gnu output should set LC_ALL=C, or read --format=json, whose\n"
                          "field names never change and whose kinds may be added to, never renamed or\n"
                          "removed.\n"),
          TranslateUIText(L"Exit status:\n"
                          "  0   no translation has a problem that fails under --fail-on\n"
                          "  1   a translation has such problems, or is translated below --fail-under,\n"
                          "      and every one could be checked\n"
                          "  2   a catalogue could not be loaded or another error occurred (also for a\n"
                          "      usage error, or a folder without a .po file), whatever --fail-on says\n")}) {
        // The text so far ends in a newline, so one more makes the empty line that parts two
        // paragraphs. A new paragraph has to end in a newline too.
        text += '\n';
        text += WideToSystemText(paragraph);
    }
    return text;
}

// Standard output in blocks of its own, written straight to the descriptor:
// the first write that fails keeps its reason, and the stream fails from
// then on.
class TOutputBuffer : public std::streambuf
{
public:
    // The whole of FBuffer is the put area: the stream fills it without a call until 65536 bytes
    // are in, then calls overflow.
    TOutputBuffer() { setp(FBuffer, FBuffer + sizeof FBuffer); }
    // A copy would take over pointers into the other object's FBuffer, so there is none.
    TOutputBuffer(const TOutputBuffer&) = delete;
    TOutputBuffer& operator=(const TOutputBuffer&) = delete;

    // The reason of the first failed write, 0 when none failed.
    int Error() const noexcept { return FError; }

protected:
    // Called when the put area is full. writeOut empties it first, so there is room for c
    // afterwards. With eof for c there is nothing to store, and not_eof turns it into another
    // value, since returning eof would mean failure.
    int_type overflow(int_type c) override
    {
        // The eof makes the stream set its bad bit, and c is not stored. Later output to the
        // stream is then refused until the state is cleared.
        if (!writeOut())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    // The -1 makes std::cout.flush() set the bad bit, which is what flushStandardOutput looks at.
    int sync() override { return writeOut() ? 0 : -1; }

private:
    bool writeOut() noexcept
    {
        // Both ends are taken before setp, which moves pptr back to the beginning of the buffer;
        // read after it, the stretch to write would be empty.
        const char* p = pbase();
        const char* const end = pptr();
        // The buffer counts as empty from here on, whether or not the write succeeds: bytes that
        // could not be written are dropped and not tried again by the next flush.
        setp(FBuffer, FBuffer + sizeof FBuffer);
        if (FError)
            return false;
        // write may take only part of what it is given. Of 65536 bytes with 4096 taken, p moves on
        // by 4096 and the next call asks for the other 61440. A call that a signal interrupted
        // before it wrote anything is simply repeated.
        while (p != end) {
            const ssize_t n = ::write(STDOUT_FILENO, p, static_cast<std::size_t>(end - p));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A write that returns 0 sets no errno, so EIO stands in for the reason. FError
                // must not stay 0 here, as 0 means that no write has failed.
                FError = n < 0 ? errno : EIO;
                return false;
            }
            p += n;
        }
        return true;
    }

    char FBuffer[1 << 16];
    int FError = 0;
};

// RunCheckProgram puts this one object behind std::cout, and flushStandardOutput asks it for the
// reason of a failure, which the stream itself does not keep.
TOutputBuffer standardOutput;

// Flushes standard output; when that fails, raises an error with the
// message and the reason of the failed write.
void flushStandardOutput(const std::string& message)
{
    // A failure of an earlier write shows here as well, since the stream's bad bit stays set until
    // something clears it.
    std::cout.flush();
    if (std::cout)
        return;
    // The error is 0 when the stream failed without a failed write; the message then stands
    // without a reason.
    const int error = standardOutput.Error();
    throw std::runtime_error(error ? message + ": " + std::strerror(error) : message);
}

// Matches the whole text and its letter case: "Printf" and "01" give nullopt, which
// takeReportOption turns into a usage error.
std::optional<int> parseMode(std::string_view text)
{
    if (text == "0" || text == "none")
        return pcmNone;
    if (text == "1" || text == "numbered")
        return pcmNumbered;
    if (text == "2" || text == "printf")
        return pcmPrintf;
    return std::nullopt;
}

// Names are matched exactly, as in parseMode; a new format needs its name here and in the help.
std::optional<TOutputFormat> parseFormat(std::string_view text)
{
    if (text == "text")
        return TOutputFormat::Text;
    if (text == "gnu")
        return TOutputFormat::Gnu;
    if (text == "json")
        return TOutputFormat::Json;
    if (text == "github")
        return TOutputFormat::Github;
    if (text == "sarif")
        return TOutputFormat::Sarif;
    return std::nullopt;
}

// A type of its own so that run can answer mistakes of the command line with the usage text, while
// other errors pass on to the handlers of RunCheckProgram.
class EUsage : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Goes to standard error, so that a script reading the report from standard output finds no usage
// text in it.
int usageError(const std::string& message)
{
    std::cerr << "polyvet-check: " << message << '\n' << usageText();
    return exitTrouble;
}

// The translations an argument stands for: a folder's regular files whose
// names end in ".po", in byte order of their names, leaving out the
// original; any other argument itself.
void addTranslations(const std::string& arg, const std::string& original, std::vector<std::string>& files)
{
    namespace fs = std::filesystem;
    // With an error code is_directory does not throw. A path that does not exist or cannot be
    // examined counts as no folder and is passed on as a file name, so that loading it gives the
    // reason.
    std::error_code error;
    if (arg.empty() || !fs::is_directory(arg, error)) {
        files.push_back(arg);
        return;
    }
    std::vector<std::string> names;
    // A folder that cannot be opened sets error, so the loop is not entered and the check after it
    // reports the reason. A failing increment ends the loop the same way.
    fs::directory_iterator it(arg, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code ignored;
        // The entry's own errors go to ignored, not to error, which would end the loop as if the
        // folder had failed. is_regular_file follows links, so a link to a file counts. equivalent
        // compares the files themselves and not their paths, so the original is left out even when
        // it was named by another path; it gives false when it fails, as for the empty name that
        // translationsOf passes when there is no original.
        if (name.ends_with(".po") && it->is_regular_file(ignored) && !fs::equivalent(it->path(), original, ignored))
            names.push_back(name);
    }
    // A folder read only in part is refused as a whole: the names found so far are not checked,
    // since a good status for them would hide the rest.
    if (error)
        throw EUsage(FormatUIText(L"cannot read the folder '%s': %s", {arg, error.message()}));
    // This also meets a folder whose only .po file is the original.
    if (names.empty())
        throw EUsage(FormatUIText(L"no .po file in the folder '%s'", {arg}));
    // The iterator gives the names in no set order, and sorting makes the output repeatable. Only
    // this folder's names are sorted; the arguments keep the order in which they were given.
    std::sort(names.begin(), names.end());
    // "po" and "po/" both give names such as "po/de.po".
    const std::string prefix = arg.ends_with('/') ? arg : arg + '/';
    for (const auto& name : names)
        files.push_back(prefix + name);
}

void flushReport()
{
    // Raises when the output has failed, for instance on a full disk, so that the run does not go
    // on for a report nobody receives. TCliWriter calls it after each part of the report.
    flushStandardOutput(FormatUIText(L"cannot write the report to standard output"));
}

// Writes the run in the chosen format, names every catalogue that did not
// load and every error on standard error, and keeps the highest status.
class TCliWriter : public TFindingWriter
{
public:
    // The format is held by reference and must outlive this object; the rule is copied.
    TCliWriter(TFindingWriter& format, TKindSet kinds, const TStatusRule& rule)
        : FFormat(format), FKinds(kinds), FRule(rule)
    {
    }

    void Begin(const TCatalogueLoad& original, std::size_t translations) override
    {
        // Kept because CheckStatus needs the original's state again for every translation.
        FOriginal = original;
        FFormat.Begin(original, translations);
        // The report goes out before anything is written to standard error, so that the two come
        // in order where both lead to the same place.
        flushReport();
        if (!original.Loaded)
            diagnose(original.File, original.Reason);
    }

    void Translation(const TTranslationCheck& given) override
    {
        // Filled only when some kind is left out, because given is const and must be copied before
        // KeepKinds can take findings away. With every kind chosen the copy is saved; with
        // --ignore=fuzzy one bit is lacking and the copy is made.
        TTranslationCheck selected;
        const bool select = (FKinds & allFindingKinds) != allFindingKinds;
        if (select) {
            selected = given;
            KeepKinds(selected, FKinds);
        }
        // From here on only check may be used, so that the report, the messages and the status
        // rest on the same findings. The reference binds to one of the two objects without copying
        // it.
        const TTranslationCheck& check = select ? selected : given;
        FFormat.Translation(check);
        flushReport();
        if (!check.Catalogue.Loaded)
            diagnose(check.Catalogue.File, check.Catalogue.Reason);
        if (check.Error)
            diagnose(check.Catalogue.File, ErrorMessage(check.Error));
        // Notes go to standard error in every format, which keeps JSON or SARIF on standard output
        // readable by a program.
        for (const auto& note : check.Notes)
            std::cerr << "polyvet-check: "
                      << FormatUIText(L"%s:%d: note: %s", {note.File, std::int64_t(note.Line), note.Text}) << '\n';
        // The share means something only for a translation that was counted and checked to the
        // end; one that failed has had its reason named above. This block only writes the message,
        // while the status comes from CheckStatus, which is given the same rule.
        if (FRule.FailUnder && check.Statistics && check.Checked && !check.Error) {
            const double percent = TranslatedPercent(*check.Statistics);
            // The shares are compared unrounded and a translation exactly at the limit passes: 80
            // under --fail-under=80 gives no message, 79.5 does.
            if (percent < *FRule.FailUnder)
                diagnose(check.Catalogue.File,
                         FormatUIText(L"%s%% of the original's %d entries translated, fewer than %s%%",
                                      {percentText(percent), std::int64_t(check.Statistics->Original),
                                       percentText(*FRule.FailUnder)}));
        }
        // Statuses rise with gravity, so the maximum keeps the worst: after translations with 0, 2
        // and 1 it is 2. A clean translation never lowers it.
        Status = std::max(Status, CheckStatus(FOriginal, check, FRule));
    }

    void End() override
    {
        // The format may still write its ending here, so the flush has to come after it.
        FFormat.End();
        flushReport();
    }

    // Read by runCheck once the check has returned; it stays at exitClean if no translation was
    // ever handed over.
    int Status = exitClean;

private:
    static void diagnose(const std::string& file, const std::string& reason)
    {
        std::cerr << "polyvet-check: " << file << ": " << reason << '\n';
    }

    // A share with one decimal at most, as "12.5" or "80", as C writes it.
    static std::string percentText(double percent)
    {
        // to_chars takes no notice of the locale, so the decimal mark is a point in every
        // language. 12.5 gives "12.5", 66.666 gives "66.7", and 80 gives "80.0", which loses its
        // ".0" below. The longest share within 0 to 100 is "100.0", well inside 32 characters.
        char text[32];
        const auto [end, error] = std::to_chars(text, text + sizeof text, percent, std::chars_format::fixed, 1);
        // to_chars writes no terminating zero, so the end it returns bounds the text; if the
        // conversion failed the result is empty.
        std::string result(text, error == std::errc() ? end : text);
        if (result.ends_with(".0"))
            result.resize(result.size() - 2);
        return result;
    }

    // Not owned: runCheck holds the format writer and declares it first, so it is destroyed after
    // this object.
    TFindingWriter& FFormat;
    TKindSet FKinds;
    TStatusRule FRule;
    TCatalogueLoad FOriginal;
};

// The kinds of a list "KIND,...", by their names in JSON.
TKindSet parseKinds(std::string_view list)
{
    TKindSet kinds = 0;
    std::size_t from = 0;
    // The comparison is <= so that the empty name of an empty list, or the one after a last comma,
    // is looked up too and not passed over. For "missing,fuzzy" (13 characters) the first comma is
    // at 7 and from becomes 8; the second find reaches the end, comma is 13, from becomes 14 and
    // the loop stops.
    while (from <= list.size()) {
        const std::size_t comma = std::min(list.find(',', from), list.size());
        const std::string_view name = list.substr(from, comma - from);
        // The value only gives the variable a beginning; FindingKindByName puts the kind found in
        // its place.
        TFindingKind kind = fkMissing;
        if (!FindingKindByName(name, kind)) {
            // The message lists every kind there is, built from the same names that the lookup
            // takes, so it needs no care when a kind is added.
            std::string names;
            for (unsigned k = 0; k < findingKindCount; ++k)
                names.append(k ? ", " : "").append(FindingKindName(TFindingKind(k)));
            throw EUsage(FormatUIText(L"unknown kind '%s' (kinds: %s)", {name, names}));
        }
        // A kind named twice sets the same bit again and changes nothing.
        kinds |= KindBit(kind);
        from = comma + 1;
    }
    return kinds;
}

// The long options; those without a short one have codes of their own.
enum
{
    // Starts above every value of a character, so that no code can be taken for a short option's
    // letter. readOptions relies on it: a refused code below 256 is a letter.
    optVersion = 256,
    optEntries,
    optCheckAccelerators,
    optCheckHeader,
    optFailOn,
    optSelect,
    optIgnore,
    optStatistics,
    optFailUnder,
    optOriginal,
    optNoOriginal,
    optStdinName,
};

// The null flag in each entry makes getopt_long return the entry's code. The optional value of
// --check-accelerators is taken only after '=': in "--check-accelerators ! a.po" the '!' is a
// catalogue. The last entry of zeros ends the table for getopt_long and for the loop in
// refusedOption.
const option longOptions[] = {
    {"mode", required_argument, nullptr, 'm'},
    {"format", required_argument, nullptr, 'f'},
    {"fail-on", required_argument, nullptr, optFailOn},
    {"select", required_argument, nullptr, optSelect},
    {"ignore", required_argument, nullptr, optIgnore},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, optVersion},
    {"entries", no_argument, nullptr, optEntries},
    {"check-accelerators", optional_argument, nullptr, optCheckAccelerators},
    {"check-header", no_argument, nullptr, optCheckHeader},
    {"original", required_argument, nullptr, optOriginal},
    {"no-original", no_argument, nullptr, optNoOriginal},
    {"stdin-name", required_argument, nullptr, optStdinName},
    {"statistics", no_argument, nullptr, optStatistics},
    {"fail-under", required_argument, nullptr, optFailUnder},
    {nullptr, 0, nullptr, 0},
};

// The message of an option that getopt_long refused: the argument as
// given, and what was wrong with it.
std::string refusedOption(const std::string& arg, int code, bool missingValue)
{
    // The code is the same for the short and the long spelling, so 'm' covers both -m and --mode.
    if (missingValue) {
        if (code == 'm')
            return FormatUIText(L"option '%s' needs a mode", {arg});
        if (code == 'f')
            return FormatUIText(L"option '%s' needs a format", {arg});
        return FormatUIText(L"option '%s' needs a value", {arg});
    }
    if (arg.starts_with("--")) {
        // The name without its dashes and value: in "--entries=x" the '=' is at 9, and 7
        // characters from 2 on give "entries". Without '=' find gives npos, and npos - 2 is still
        // so large that substr takes all the rest.
        const std::string_view name = std::string_view(arg).substr(2, arg.find('=') - 2);
        int matches = 0;
        bool exact = false;
        // getopt_long answers '?' alike for an unknown name, an ambiguous one and a value too
        // many, so its matching of abbreviations is repeated here to tell them apart.
        for (const option* o = longOptions; o->name; ++o) {
            if (std::string_view(o->name).starts_with(name))
                ++matches;
            exact = exact || name == o->name;
        }
        // The name is a known one and no value is missing, so what was refused can only be a value
        // given to an option that takes none, as in "--entries=x" or, abbreviated, "--ent=x".
        if (exact || matches == 1)
            return FormatUIText(L"option '%s' takes no value", {arg});
        // "--st" begins both --stdin-name and --statistics and is ambiguous. An empty name, as in
        // "--=x", begins every option and is called unknown instead.
        if (matches > 1 && !name.empty())
            return FormatUIText(L"option '%s' is ambiguous", {arg});
    }
    return FormatUIText(L"unknown option '%s'", {arg});
}

// What the command line asks for.
struct TCommand {
    int Mode = pcmNumbered;
    TOutputFormat Format = TOutputFormat::Text;
    bool Entries = false;
    TEntryCheckOptions EntryOptions;
    TStatusRule Rule;
    // Empty when --select was not given, which means every kind. It is kept apart from Ignored
    // until runCheck joins them, so the order of --select and --ignore does not matter.
    std::optional<TKindSet> Selected;
    TKindSet Ignored = 0;
    // Original and NoOriginal exclude each other: takeEntryOption clears the one when it sets the
    // other.
    std::optional<std::string> Original;
    bool NoOriginal = false;
    std::optional<std::string> StdinName;
    std::vector<std::string> Args; // the catalogues named, the original first
};

// The accelerator mark of --check-accelerators[=CHAR]: one character of
// ASCII, as gettext takes it; not a letter, a digit or a blank, which every
// text has.
char acceleratorMark(const std::string& mark)
{
    // The size is tested first, which refuses an empty mark and a character of several bytes, such
    // as an accented letter in UTF-8. The casts are needed because isalnum and isspace are
    // undefined for a negative char.
    if (mark.size() != 1 || static_cast<unsigned char>(mark[0]) >= 0x80
        || std::isalnum(static_cast<unsigned char>(mark[0])) || std::isspace(static_cast<unsigned char>(mark[0])))
        throw EUsage(
            FormatUIText(L"the accelerator mark must be one punctuation character of ASCII, not '%s'", {mark}));
    return mark[0];
}

// The share of --fail-under, read as C reads it, whatever the locale's
// decimal mark.
double failUnderShare(const std::string& value)
{
    double percent = -1;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), percent);
    // The whole value must have been read: "80%" and "12,5" stop early and are refused. The range
    // is written as a negation so that "nan", which from_chars accepts, fails as well, since every
    // comparison with it is false. Both 0 and 100 are allowed.
    if (value.empty() || error != std::errc() || end != value.data() + value.size()
        || !(percent >= 0 && percent <= 100))
        throw EUsage(FormatUIText(L"the share must be a percentage from 0 to 100, not '%s'", {value}));
    return percent;
}

// Takes one option of the report: its format, its kinds and its status.
// False when code is none of those.
bool takeReportOption(int code, const std::string& value, TCommand& command)
{
    switch (code) {
    case 'm': {
        const auto parsed = parseMode(value);
        if (!parsed)
            throw EUsage(FormatUIText(L"unknown mode '%s'", {value}));
        command.Mode = *parsed;
        return true;
    }
    case 'f': {
        const auto parsed = parseFormat(value);
        if (!parsed)
            throw EUsage(FormatUIText(L"unknown format '%s'", {value}));
        command.Format = *parsed;
        return true;
    }
    case optFailOn:
        if (value == "error")
            command.Rule.FailOn = TSeverity::Error;
        else if (value == "warning")
            command.Rule.FailOn = TSeverity::Warning;
        else
            throw EUsage(FormatUIText(L"unknown severity '%s' (error or warning)", {value}));
        return true;
    case optSelect:
        // Several --select options add up: the first starts from 0, not from all kinds, and each
        // later one adds its own.
        command.Selected = command.Selected.value_or(0) | parseKinds(value);
        return true;
    case optIgnore:
        command.Ignored |= parseKinds(value);
        return true;
    case optFailUnder:
        command.Rule.FailUnder = failUnderShare(value);
        // The share is worked out from the statistics, so they have to be counted.
        // settleCatalogues also relies on this flag to refuse --fail-under without --entries.
        command.EntryOptions.Statistics = true;
        return true;
    // Reached for the entry check's codes, and for the ':' and '?' of getopt_long, which neither
    // function takes and readOptions then words as an error.
    default:
        return false;
    }
}

// Takes one option of the entry check. False when code is none of those.
bool takeEntryOption(int code, const std::string& value, bool hasValue, TCommand& command)
{
    switch (code) {
    case optEntries:
        command.Entries = true;
        return true;
    case optCheckHeader:
        command.EntryOptions.CheckHeader = true;
        return true;
    case optCheckAccelerators:
        // value is empty both without a value and for "--check-accelerators=", so hasValue
        // decides: the first takes '&', the second is refused by acceleratorMark.
        command.EntryOptions.AcceleratorMark = acceleratorMark(hasValue ? value : "&");
        return true;
    case optOriginal:
        // Of --original and --no-original the last one given holds, so a later option can override
        // one set in a script.
        command.Original = value;
        command.NoOriginal = false;
        return true;
    case optNoOriginal:
        command.Original.reset();
        command.NoOriginal = true;
        return true;
    case optStdinName:
        command.StdinName = value;
        return true;
    case optStatistics:
        command.EntryOptions.Statistics = true;
        return true;
    default:
        return false;
    }
}

// The options, by getopt_long: errors are ours to word; it permutes, so
// options may follow the catalogues, and takes unambiguous abbreviations.
// An exit status when the program is to end with --help or --version.
std::optional<int> readOptions(int argc, char** argv, TCommand& command)
{
    // getopt_long keeps its state in globals: opterr at 0 silences its own messages, and optind at
    // 1 begins with the first argument after the program's name.
    opterr = 0;
    optind = 1;
    for (;;) {
        // Kept to find the refused argument: optind stays where it is while getopt_long is still
        // inside a cluster of short options.
        const int before = optind;
        // The colon at the front of the short options makes a missing value come back as ':' and
        // not as '?', which lets refusedOption tell the two apart.
        const int code = getopt_long(argc, argv, ":m:f:h", longOptions, nullptr);
        if (code == -1)
            break;
        const std::string value = optarg ? optarg : "";
        if (code == 'h') {
            // Ends the reading at once: a mistake before --help is still reported, one after it is
            // never seen. The text is only in the buffer yet, and RunCheckProgram flushes it and
            // reports a failure.
            std::cout << helpText();
            return exitClean;
        }
        if (code == optVersion) {
            std::cout << "polyvet-check " POLYVET_VERSION "\n";
            return exitClean;
        }
        if (takeReportOption(code, value, command) || takeEntryOption(code, value, optarg != nullptr, command))
            continue;
        // The argument getopt_long stopped at: the one before optind, or the
        // one it is still inside of (a cluster of short ones).
        const int at = std::clamp(optind > before ? optind - 1 : before, 1, argc - 1);
        std::string arg = argv[at];
        // For ':' and '?' optopt holds the letter or the code of the option concerned; for a long
        // name that is not known it is 0, which the next test leaves out.
        const int refused = code == ':' || code == '?' ? optopt : code;
        // Of a cluster only the letter at fault is named: "-xy" is refused as "-x". A long option
        // keeps its spelling as given.
        if (!arg.starts_with("--") && refused > 0 && refused < 256)
            arg = std::string("-") + static_cast<char>(refused);
        throw EUsage(refusedOption(arg, refused, code == ':'));
    }
    // getopt_long has moved the catalogues behind the options by now, so the rest of argv is all
    // of them. A lone "-" counts as a catalogue and not as an option.
    for (int i = optind; i < argc; ++i)
        command.Args.emplace_back(argv[i]);
    return std::nullopt;
}

// Refuses options that belong to the entry check without it, and settles
// which catalogue is the original.
void settleCatalogues(TCommand& command)
{
    auto& args = command.Args;
    // Such options are refused and not passed over, because a user who forgot --entries would
    // otherwise take a good status for a check that was never made.
    if (!command.Entries) {
        if (command.EntryOptions.CheckHeader || command.EntryOptions.AcceleratorMark)
            throw EUsage(
                FormatUIText(L"--check-header and --check-accelerators belong to the entry check: add --entries"));
        // The message names --fail-under although only Statistics is tested, since
        // takeReportOption sets that flag for it.
        if (command.Original || command.NoOriginal || command.StdinName || command.EntryOptions.Statistics
            || std::find(args.begin(), args.end(), "-") != args.end())
            throw EUsage(FormatUIText(L"--original, --no-original, --stdin-name, --statistics, --fail-under and "
                                      "standard input ('-') belong to the entry check: add --entries"));
    }
    // From here on the original is at Args[0] whichever way it was named, as translationsOf and
    // runCheck expect.
    if (command.Original)
        args.insert(args.begin(), *command.Original);
    // A lone catalogue of the entry check is checked against itself.
    if (command.Entries && !command.Original && args.size() == 1)
        command.NoOriginal = true;
    // "--original=a.po" alone leaves one argument and is refused: the original was named outright,
    // so the rule for a lone catalogue does not apply. With --no-original one catalogue is enough.
    if (args.empty() || (!command.NoOriginal && args.size() < 2))
        throw EUsage(FormatUIText(L"an original and at least one translation are needed"));
    // The first reader would leave nothing for a second. The original is already in the list, so
    // "--original=- -" is caught too.
    if (std::count(args.begin(), args.end(), "-") > 1)
        throw EUsage(FormatUIText(L"standard input ('-') can be read only once"));
}

// Each argument after the original, or every argument when there is none;
// "-" stands for standard input, never for a folder.
std::vector<std::string> translationsOf(const TCommand& command)
{
    std::vector<std::string> translations;
    // A named string, since originalName is a reference and needs something that lives as long as
    // the loop.
    const std::string none;
    const std::string& originalName = command.NoOriginal ? none : command.Args[0];
    for (std::size_t a = command.NoOriginal ? 0 : 1; a < command.Args.size(); ++a) {
        // A folder of that name can still be given as "./-".
        if (command.Args[a] == "-")
            translations.push_back(command.Args[a]);
        else
            addTranslations(command.Args[a], originalName, translations);
    }
    return translations;
}

// Runs the check asked for on the translations; the exit status.
int runCheck(TCommand& command, const std::vector<std::string>& translations, const TEngineTuning& tuning)
{
    // What is ignored goes out even if it was selected: --select=missing,fuzzy with --ignore=fuzzy
    // leaves missing alone.
    const TKindSet kinds = command.Selected.value_or(allFindingKinds) & ~command.Ignored;
    TEntryCheckOptions& entryOptions = command.EntryOptions;
    entryOptions.Kinds = kinds;
    entryOptions.Tuning = tuning;
    // The program ends once the report is written.
    entryOptions.LeaveToExit = true;
    // Writes to std::cout, behind which RunCheckProgram has put standardOutput; each flushReport
    // of the TCliWriter around it sends the text on.
    const auto formatWriter = MakeFindingWriter(command.Format, std::cout, command.Rule);
    TCliWriter writer(*formatWriter, kinds, command.Rule);
    if (command.Entries) {
        entryOptions.Mode = command.Mode;
        TEntrySources sources;
        // Without --stdin-name the name that TEntrySources starts with stays.
        if (command.StdinName)
            sources.StdinName = *command.StdinName;
        if (command.NoOriginal)
            CheckEntryCatalogues(translations, entryOptions, writer, nullptr, sources);
        else
            CheckEntryTranslations(command.Args[0], translations, entryOptions, writer, nullptr, sources);
    } else {
        // These options are given no kinds, so for this check the selection is made by TCliWriter
        // alone.
        TCheckOptions options;
        options.Tuning = tuning;
        options.LeaveToExit = true;
        CheckTranslations(command.Args[0], translations, command.Mode, writer, options);
    }
    return writer.Status;
}

int run(int argc, char** argv, const TEngineTuning& tuning)
{
    TCommand command;
    std::vector<std::string> translations;
    try {
        // Tests whether there is a status, not its value: after --help it is 0 and the program
        // still ends here.
        if (const auto status = readOptions(argc, argv, command))
            return *status;
        // Must come before translationsOf, which reads Args[0] and relies on there being enough
        // arguments.
        settleCatalogues(command);
        translations = translationsOf(command);
    } catch (const EUsage& e) {
        // Only reading the command line lies inside this try, folders included; an error of the
        // check itself goes to RunCheckProgram and is reported without the usage text.
        return usageError(e.what());
    }
    return runCheck(command, translations, tuning);
}

} // namespace

// Whatever fails, the program ends with a message and status 2: nothing
// runs outside the handlers below, and the out-of-memory message allocates
// nothing.
int RunCheckProgram(int argc, char** argv, const TEngineTuning& tuning)
{
    // Puts standardOutput behind std::cout for the length of the call and takes it away again on
    // every way out, so that a caller finds the stream with its own buffer.
    struct TOutputGuard {
        std::streambuf* Previous = std::cout.rdbuf(&standardOutput);
        ~TOutputGuard()
        {
            // Must come before the buffer is changed back: bytes still in standardOutput would
            // otherwise stay there, since nothing flushes it afterwards.
            std::cout.flush();
            std::cout.rdbuf(Previous);
        }
    } output;
    try {
        // Both calls are inside the try, so an exception from either ends in a message and status
        // 2 as well.
        KivSetupTranslation();
        GuardMappedFiles();
        const int status = run(argc, argv, tuning);
        // Catches what was not flushed yet, such as the help and the version. If it fails the
        // exception takes the place of the status, so a text that was lost never ends with 0.
        flushStandardOutput(FormatUIText(L"cannot write to standard output"));
        return status;
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler has to stand first. In each
        // handler the flush sends out what the report has so far before the message appears; if
        // the output is what failed, it does nothing more.
        std::cout.flush();
        std::cerr << "polyvet-check: " << OutOfMemoryMessage() << '\n';
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "polyvet-check: " << e.what() << '\n';
    } catch (...) {
        std::cout.flush();
        std::cerr << "polyvet-check: " << FormatUIText(L"unknown error") << '\n';
    }
    // Every handler ends here; the try block itself returns its status when nothing was thrown.
    return exitTrouble;
}
