// polyvet-check: the catalogue check for scripts and CI.
//
// Exit status, as diff's: 0 when the check found no problems, 1 when it
// found problems, 2 on trouble (a catalogue that could not be loaded, a usage
// error, any other error); with several translations the highest of theirs.

#include "CheckRun.h"
#include "FileOpen.h"
#include "Findings.h"
#include "Kivi18n.h"
#include "Messages.h"
#include "Parallel.h"
#include "ParameterCheck.h"
#include "LineCollator.h"
#include "entries/EntryRun.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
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

#include <unistd.h>

#ifndef POLYVET_VERSION
#define POLYVET_VERSION "unknown"
#endif

namespace {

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
    return usageLine() + WideToSystemText(TranslateUIText(L"Try 'polyvet-check --help' for more information.\n"));
}

// The help, a paragraph to a message.
std::string helpText()
{
    std::string text = usageLine()
        + WideToSystemText(TranslateUIText(
            L"   or: polyvet-check --entries [--check-accelerators[=CHAR]] [--check-header]\n"
            "                        [--mode MODE] [--format=FMT] ORIGINAL TRANSLATED...\n"));
    for (const std::wstring& paragraph :
         {TranslateUIText(L"Checks each translated gettext catalogue TRANSLATED against the untranslated\n"
                          "catalogue ORIGINAL (\"default.po\"): reports every message identifier missing\n"
                          "from the translation and every entry whose formatting parameters differ.\n"
                          "A TRANSLATED that names a folder stands for the regular files in it whose\n"
                          "names end in .po (in byte order of their names, not in subfolders; ORIGINAL\n"
                          "itself left out). The translations are checked side by side; their output\n"
                          "comes in the order given.\n"),
          TranslateUIText(L"Options:\n"
                          "  -m, --mode MODE    parameter check: 0 or none (no parameter checking),\n"
                          "                     1 or numbered (%1, %2 style: the same set of parameters;\n"
                          "                     the default), 2 or printf (%s, %d style: the same\n"
                          "                     parameters in the same order)\n"
                          "  -f, --format FMT   output format: text (the default), gnu or json, as\n"
                          "                     described under Formats\n"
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
                          "                     portable charset name\n"),
          TranslateUIText(L"Formats:\n"
                          "  text   the report; with several translations each report is headed by a\n"
                          "         line '==> FILE <==' and followed by an empty line\n"
                          "  gnu    one 'FILE:LINE: MESSAGE' line per problem, for editors and CI; a\n"
                          "         missing identifier points at ORIGINAL and names the translation:\n"
                          "         'ORIGINAL:LINE: TRANSLATED: MESSAGE'\n"
                          "  json   one JSON document for the run, as described by\n"
                          "         docs/polyvet-check.schema.json in Polyvet's sources; text that is\n"
                          "         not UTF-8 comes with its exact bytes in base64 beside it\n"),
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
                          "  0   no translation has a problem\n"
                          "  1   a translation has problems, and every one could be checked\n"
                          "  2   a catalogue could not be loaded or another error occurred (also for a\n"
                          "      usage error, or a folder without a .po file)\n")}) {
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
    TOutputBuffer() { setp(FBuffer, FBuffer + sizeof FBuffer); }
    TOutputBuffer(const TOutputBuffer&) = delete;
    TOutputBuffer& operator=(const TOutputBuffer&) = delete;

    // The reason of the first failed write, 0 when none failed.
    int Error() const noexcept { return FError; }

protected:
    int_type overflow(int_type c) override
    {
        if (!writeOut())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override { return writeOut() ? 0 : -1; }

private:
    bool writeOut() noexcept
    {
        const char* p = pbase();
        const char* const end = pptr();
        setp(FBuffer, FBuffer + sizeof FBuffer);
        if (FError)
            return false;
        while (p != end) {
            const ssize_t n = ::write(STDOUT_FILENO, p, static_cast<std::size_t>(end - p));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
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

TOutputBuffer standardOutput;

// Flushes standard output; when that fails, raises an error with the
// message and the reason of the failed write.
void flushStandardOutput(const std::string& message)
{
    std::cout.flush();
    if (std::cout)
        return;
    const int error = standardOutput.Error();
    throw std::runtime_error(error ? message + ": " + std::strerror(error) : message);
}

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

std::optional<TOutputFormat> parseFormat(std::string_view text)
{
    if (text == "text")
        return TOutputFormat::Text;
    if (text == "gnu")
        return TOutputFormat::Gnu;
    if (text == "json")
        return TOutputFormat::Json;
    return std::nullopt;
}

class EUsage : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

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
    std::error_code error;
    if (arg.empty() || !fs::is_directory(arg, error)) {
        files.push_back(arg);
        return;
    }
    std::vector<std::string> names;
    fs::directory_iterator it(arg, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code ignored;
        if (name.ends_with(".po") && it->is_regular_file(ignored) && !fs::equivalent(it->path(), original, ignored))
            names.push_back(name);
    }
    if (error)
        throw EUsage(FormatUIText(L"cannot read the folder '%s': %s", {arg, error.message()}));
    if (names.empty())
        throw EUsage(FormatUIText(L"no .po file in the folder '%s'", {arg}));
    std::sort(names.begin(), names.end());
    const std::string prefix = arg.ends_with('/') ? arg : arg + '/';
    for (const auto& name : names)
        files.push_back(prefix + name);
}

void flushReport()
{
    flushStandardOutput(FormatUIText(L"cannot write the report to standard output"));
}

// Writes the run in the chosen format, names every catalogue that did not
// load and every error on standard error, and keeps the highest status.
class TCliWriter : public TFindingWriter
{
public:
    explicit TCliWriter(TFindingWriter& format) : FFormat(format) {}

    void Begin(const TCatalogueLoad& original, std::size_t translations) override
    {
        FOriginal = original;
        FFormat.Begin(original, translations);
        flushReport();
        if (!original.Loaded)
            diagnose(original.File, original.Reason);
    }

    void Translation(const TTranslationCheck& check) override
    {
        FFormat.Translation(check);
        flushReport();
        if (!check.Catalogue.Loaded)
            diagnose(check.Catalogue.File, check.Catalogue.Reason);
        if (check.Error)
            diagnose(check.Catalogue.File, ErrorMessage(check.Error));
        for (const auto& note : check.Notes)
            std::cerr << "polyvet-check: "
                      << FormatUIText(L"%s:%d: note: %s", {note.File, std::int64_t(note.Line), note.Text}) << '\n';
        Status = std::max(Status, CheckStatus(FOriginal, check));
    }

    void End() override
    {
        FFormat.End();
        flushReport();
    }

    int Status = exitClean;

private:
    static void diagnose(const std::string& file, const std::string& reason)
    {
        std::cerr << "polyvet-check: " << file << ": " << reason << '\n';
    }

    TFindingWriter& FFormat;
    TCatalogueLoad FOriginal;
};

int run(int argc, char** argv)
{
    int mode = pcmNumbered;
    TOutputFormat format = TOutputFormat::Text;
    bool entries = false;
    TEntryCheckOptions entryOptions;
    std::vector<std::string> args;
    bool optionsEnded = false;
    // An option with a value, given as "--name=VALUE", "-xVALUE" or with
    // the value in the next argument.
    struct TOptionValue {
        bool Given = false;
        bool Missing = false; // the option ends the arguments
        std::string Value;
    };
    auto value = [&](int& i, std::string_view arg, std::string_view longName,
                     std::string_view shortName) -> TOptionValue {
        if (arg == longName || arg == shortName) {
            if (i + 1 >= argc)
                return {true, true, {}};
            return {true, false, argv[++i]};
        }
        if (arg.starts_with(std::string(longName) + "="))
            return {true, false, std::string(arg.substr(longName.size() + 1))};
        if (arg.starts_with(shortName) && !arg.starts_with("--") && arg.size() > shortName.size())
            return {true, false, std::string(arg.substr(shortName.size()))};
        return {};
    };
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string_view arg = argv[i];
            if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
                args.emplace_back(arg);
                continue;
            }
            if (arg == "--") {
                optionsEnded = true;
            } else if (arg == "--help" || arg == "-h") {
                std::cout << helpText();
                return exitClean;
            } else if (arg == "--version") {
                std::cout << "polyvet-check " POLYVET_VERSION "\n";
                return exitClean;
            } else if (arg == "--entries") {
                entries = true;
            } else if (arg == "--check-header") {
                entryOptions.CheckHeader = true;
            } else if (arg == "--check-accelerators" || arg.starts_with("--check-accelerators=")) {
                const std::string_view mark = arg == "--check-accelerators" ? std::string_view("&")
                                                                            : arg.substr(arg.find('=') + 1);
                // One character of ASCII, as gettext takes it; not a letter,
                // a digit or a blank, which every text has.
                if (mark.size() != 1 || static_cast<unsigned char>(mark[0]) >= 0x80
                    || std::isalnum(static_cast<unsigned char>(mark[0]))
                    || std::isspace(static_cast<unsigned char>(mark[0])))
                    throw EUsage(
                        FormatUIText(L"the accelerator mark must be one punctuation character of ASCII, not '%s'",
                                     {mark}));
                entryOptions.AcceleratorMark = mark[0];
            } else if (const auto modeText = value(i, arg, "--mode", "-m"); modeText.Given) {
                if (modeText.Missing)
                    throw EUsage(FormatUIText(L"option '%s' needs a mode", {arg}));
                const auto parsed = parseMode(modeText.Value);
                if (!parsed)
                    throw EUsage(FormatUIText(L"unknown mode '%s'", {modeText.Value}));
                mode = *parsed;
            } else if (const auto formatText = value(i, arg, "--format", "-f"); formatText.Given) {
                if (formatText.Missing)
                    throw EUsage(FormatUIText(L"option '%s' needs a format", {arg}));
                const auto parsed = parseFormat(formatText.Value);
                if (!parsed)
                    throw EUsage(FormatUIText(L"unknown format '%s'", {formatText.Value}));
                format = *parsed;
            } else {
                throw EUsage(FormatUIText(L"unknown option '%s'", {arg}));
            }
        }
        if (args.size() < 2)
            throw EUsage(FormatUIText(L"an original and at least one translation are needed"));
    } catch (const EUsage& e) {
        return usageError(e.what());
    }

    std::vector<std::string> translations;
    try {
        for (std::size_t a = 1; a < args.size(); ++a)
            addTranslations(args[a], args[0], translations);
    } catch (const EUsage& e) {
        return usageError(e.what());
    }

    if (!entries && (entryOptions.CheckHeader || entryOptions.AcceleratorMark))
        return usageError(
            FormatUIText(L"--check-header and --check-accelerators belong to the entry check: add --entries"));

    const auto formatWriter = MakeFindingWriter(format, std::cout);
    TCliWriter writer(*formatWriter);
    if (entries) {
        entryOptions.Mode = mode;
        CheckEntryTranslations(args[0], translations, entryOptions, writer);
    } else {
        CheckTranslations(args[0], translations, mode, writer);
    }
    return writer.Status;
}

} // namespace

// Whatever fails, the program ends with a message and status 2: nothing
// runs outside the handlers below, and the out-of-memory message allocates
// nothing.
int main(int argc, char** argv)
{
    struct TOutputGuard {
        std::streambuf* Previous = std::cout.rdbuf(&standardOutput);
        ~TOutputGuard()
        {
            std::cout.flush();
            std::cout.rdbuf(Previous);
        }
    } output;
    try {
        KivSetupTranslation();
        GuardMappedFiles();
        const int status = run(argc, argv);
        flushStandardOutput(FormatUIText(L"cannot write to standard output"));
        return status;
    } catch (const std::bad_alloc&) {
        std::cout.flush();
        std::cerr << "polyvet-check: " << OutOfMemoryMessage() << '\n';
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "polyvet-check: " << e.what() << '\n';
    } catch (...) {
        std::cout.flush();
        std::cerr << "polyvet-check: " << FormatUIText(L"unknown error") << '\n';
    }
    return exitTrouble;
}
