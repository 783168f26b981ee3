// polyvet-check: the catalogue check for scripts and CI.
//
// Exit status, as diff's: 0 when the check found no problems, 1 when it
// found problems, 2 on trouble (a catalogue that could not be loaded, a usage
// error, any other error).

#include "CheckRun.h"
#include "Kivi18n.h"
#include "Messages.h"
#include "ParameterCheck.h"
#include "PoCheck.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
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
constexpr int exitProblems = 1;
constexpr int exitTrouble = 2;

// Texts in the user's language; TranslateUIText gives them unchanged where
// there is no translation. Formats go through FormatUIText.
std::string usageLine()
{
    return WideToSystemText(TranslateUIText(L"Usage: polyvet-check [--mode MODE] ORIGINAL TRANSLATED\n"));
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
            L"   or: polyvet-check --entries [--mode MODE] [--format=text|gnu] ORIGINAL TRANSLATED\n"));
    for (const std::wstring& paragraph :
         {TranslateUIText(L"Checks the translated gettext catalogue TRANSLATED against the untranslated\n"
                          "catalogue ORIGINAL (\"default.po\"): reports every message identifier missing\n"
                          "from the translation and every entry whose formatting parameters differ.\n"),
          TranslateUIText(L"Options:\n"
                          "  -m, --mode MODE  parameter check: 0 or none (no parameter checking),\n"
                          "                   1 or numbered (%1, %2 style: the same set of parameters;\n"
                          "                   the default), 2 or printf (%s, %d style: the same\n"
                          "                   parameters in the same order)\n"
                          "      --help       show this help and exit\n"
                          "      --version    show the version and exit\n"),
          TranslateUIText(L"Entry check:\n"
                          "      --entries    check entry by entry, as the gettext runtime reads them:\n"
                          "                   missing (context, identifier) pairs, untranslated and\n"
                          "                   fuzzy entries, parameters form by form under each\n"
                          "                   entry's c-format or qt-format flag (other entries under\n"
                          "                   MODE), and the number of plural forms; each finding\n"
                          "                   with its FILE:LINE\n"
                          "      --format=FMT text (the default) or gnu (one FILE:LINE: MESSAGE line\n"
                          "                   per finding)\n"),
          TranslateUIText(L"Lines are compared without regard to letter case under the collation of the\n"
                          "locale named by LC_ALL, LC_COLLATE or LANG.\n"),
          TranslateUIText(L"The report and the messages are in the language named by LANGUAGE, LC_ALL,\n"
                          "LC_MESSAGES or LANG, where Polyvet has a translation for it. Scripts that read\n"
                          "the report should set LC_ALL=C.\n"),
          TranslateUIText(L"Exit status: 0 if no problems were found, 1 if problems were found,\n"
                          "2 if a catalogue could not be loaded or another error occurred.\n")}) {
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

int usageError(const std::string& message)
{
    std::cerr << "polyvet-check: " << message << '\n' << usageText();
    return exitTrouble;
}

// The out-of-memory message, in English when even translating it fails.
std::string outOfMemory()
{
    try {
        return FormatUIText(L"out of memory");
    } catch (...) {
        return "out of memory";
    }
}

int run(int argc, char** argv)
{
    int mode = pcmNumbered;
    bool entries = false;
    TEntryReportFormat format = erfText;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            files.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help") {
            std::cout << helpText();
            return exitClean;
        } else if (arg == "--version") {
            std::cout << "polyvet-check " POLYVET_VERSION "\n";
            return exitClean;
        } else if (arg == "--entries") {
            entries = true;
        } else if (arg == "--format=text" || arg == "--format=gnu") {
            format = arg == "--format=gnu" ? erfGnu : erfText;
        } else if (arg == "--mode" || arg == "-m") {
            if (i + 1 >= argc)
                return usageError(FormatUIText(L"option '%s' needs a mode", {arg}));
            const auto parsed = parseMode(argv[++i]);
            if (!parsed)
                return usageError(FormatUIText(L"unknown mode '%s'", {std::string_view(argv[i])}));
            mode = *parsed;
        } else if (arg.starts_with("--mode=") || (arg.starts_with("-m") && arg.size() > 2)) {
            const auto value = arg.substr(arg.starts_with("--mode=") ? 7 : 2);
            const auto parsed = parseMode(value);
            if (!parsed)
                return usageError(FormatUIText(L"unknown mode '%s'", {value}));
            mode = *parsed;
        } else {
            return usageError(FormatUIText(L"unknown option '%s'", {arg}));
        }
    }
    if (files.size() != 2)
        return usageError(files.size() < 2 ? FormatUIText(L"two catalogue files are needed")
                                           : FormatUIText(L"too many arguments"));

    TStreamReport report(std::cout);
    if (entries) {
        const TEntryRunResult result = CheckEntryCatalogues(files[0], files[1], mode, format, report);
        flushStandardOutput(FormatUIText(L"cannot write the report to standard output"));
        for (const auto& error : result.LoadErrors)
            std::cerr << "polyvet-check: " << error << '\n';
        if (!result.Loaded)
            return exitTrouble;
        return result.IssueCount == 0 ? exitClean : exitProblems;
    }
    const TCheckResult result = CheckCatalogues(files[0], files[1], mode, report);
    flushStandardOutput(FormatUIText(L"cannot write the report to standard output"));
    if (!result.Loaded)
        return exitTrouble;
    return result.IssueCount == 0 ? exitClean : exitProblems;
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
        const int status = run(argc, argv);
        flushStandardOutput(FormatUIText(L"cannot write to standard output"));
        return status;
    } catch (const std::bad_alloc&) {
        std::cout.flush();
        std::cerr << "polyvet-check: " << outOfMemory() << '\n';
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "polyvet-check: " << e.what() << '\n';
    } catch (...) {
        std::cout.flush();
        std::cerr << "polyvet-check: " << FormatUIText(L"unknown error") << '\n';
    }
    return exitTrouble;
}
