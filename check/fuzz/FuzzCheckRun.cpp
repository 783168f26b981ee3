// The whole check run on two fuzzed catalogue files: the report must have
// its shape ("Loading original..." first; it ends after a load failure, or
// with "Finished." and a summary whose count is the number of problem lines)
// and must be the report of a plain run made of the step-by-step split and
// join, the first-match scan and ParametersMatch.

#include "CheckRun.h"
#include "FuzzSupport.h"
#include "ParameterCheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>

#include <unistd.h>

namespace {

const std::filesystem::path& scratchFolder()
{
    static const std::filesystem::path folder = [] {
        const char* shm = "/dev/shm";
        std::filesystem::path base = std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
        auto path = base / ("polyvet-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchFolder(), ignored);
        });
        return path;
    }();
    return folder;
}

std::string writeFile(const char* name, const std::string& bytes)
{
    const auto path = (scratchFolder() / name).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    FUZZ_CHECK(out.good());
    return path;
}

// A catalogue loaded and joined the plain way; nullopt when the join fails.
std::optional<TLineList> plainLoad(const std::string& bytes, const std::shared_ptr<const TLineCollator>& collator)
{
    ref::TList lines(ref::SplitLines(bytes));
    try {
        ref::JoinContinuationLines(lines);
    } catch (const EListError&) {
        return std::nullopt;
    }
    TLineList list(collator);
    for (const auto& line : lines.Lines)
        list.Append(line);
    return list;
}

std::vector<std::string> plainReport(const std::string& originalName, const std::optional<std::string>& original,
                                     const std::string& translatedName, const std::optional<std::string>& translated,
                                     int mode, const std::shared_ptr<const TLineCollator>& collator)
{
    std::vector<std::string> report{"Loading original..."};
    std::optional<TLineList> untranslatedList;
    if (original)
        untranslatedList = plainLoad(*original, collator);
    if (!untranslatedList)
        report.push_back("Unable to load: " + originalName);
    report.push_back("Loading translation...");
    std::optional<TLineList> translatedList;
    if (translated)
        translatedList = plainLoad(*translated, collator);
    if (!translatedList)
        report.push_back("Unable to load: " + translatedName);
    if (!untranslatedList || !translatedList)
        return report;

    report.push_back("Checking translation...");
    report.push_back("");
    int issues = 0;
    for (TLineIndex j = 0; j < untranslatedList->Count(); ++j) {
        const std::string line(untranslatedList->Get(j));
        if (line == "msgid \"\"" || line.find("msgid \"") == std::string::npos)
            continue;
        const TLineIndex k = translatedList->IndexOf(line);
        if (k < 0) {
            ++issues;
            report.push_back("No translation found for: " + line);
            continue;
        }
        // A match on the last translated line: an empty translated text.
        std::string_view target;
        if (k + 1 < translatedList->Count() && translatedList->Get(k + 1).size() >= 8)
            target = translatedList->Get(k + 1).substr(7);
        if (!ParametersMatch(std::string_view(line).substr(6), target, mode, *collator)) {
            ++issues;
            report.push_back("Parameters different for: " + line);
        }
    }
    report.push_back("");
    report.push_back("Finished.");
    report.push_back(issues == 0 ? "Check found no problems" : "Found " + std::to_string(issues) + " issue(s)");
    return report;
}

void checkShape(const std::vector<std::string>& lines, const TCheckResult& result)
{
    FUZZ_CHECK(lines.size() >= 2 && lines[0] == "Loading original...");
    for (const auto& line : lines)
        FUZZ_CHECK(!HasLineBreakOrNul(line));
    if (!result.Loaded) {
        // "Loading original...", its failure if any, "Loading translation...",
        // its failure if any; at least one of the two.
        std::size_t i = 1;
        const bool originalFailed = lines[i].starts_with("Unable to load: ");
        i += originalFailed ? 1 : 0;
        FUZZ_CHECK(i < lines.size() && lines[i] == "Loading translation...");
        ++i;
        const bool translatedFailed = i < lines.size() && lines[i].starts_with("Unable to load: ");
        i += translatedFailed ? 1 : 0;
        FUZZ_CHECK(i == lines.size() && (originalFailed || translatedFailed));
        return;
    }
    FUZZ_CHECK(lines.size() >= 7 && lines[1] == "Loading translation..." && lines[2] == "Checking translation..."
               && lines[3].empty());
    const std::size_t problems = lines.size() - 7;
    for (std::size_t i = 4; i < 4 + problems; ++i)
        FUZZ_CHECK((lines[i].starts_with("No translation found for: ")
                    || lines[i].starts_with("Parameters different for: "))
                   && lines[i].find("msgid \"") != std::string::npos);
    FUZZ_CHECK(lines[lines.size() - 3].empty() && lines[lines.size() - 2] == "Finished.");
    FUZZ_CHECK(static_cast<std::size_t>(result.IssueCount) == problems);
    FUZZ_CHECK(lines.back()
               == (problems == 0 ? std::string("Check found no problems")
                                 : "Found " + std::to_string(problems) + " issue(s)"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::uint8_t flags = input.ConsumeIntegral<std::uint8_t>();
    const auto& collator = FuzzCollator(flags >> 4);
    const int mode = input.ConsumeIntegralInRange<int>(-1, 3);
    const std::string original = input.ConsumeRandomLengthString(size);
    const std::string translated = input.ConsumeRemainingBytesAsString();

    // Now and then a catalogue that is not there, to walk the failure path.
    const bool originalMissing = (flags & 0x0F) == 1;
    const bool translatedMissing = (flags & 0x0F) == 2;
    const std::string originalName =
        originalMissing ? (scratchFolder() / "missing.po").string() : writeFile("default.po", original);
    const std::string translatedName =
        translatedMissing ? (scratchFolder() / "gone %s %n.po").string() : writeFile("de.po", translated);

    TLinesReport report;
    report.Lines.push_back("left from the last run");
    TCheckOptions options;
    options.Collator = collator;
    const TCheckResult result = CheckCatalogues(originalName, translatedName, mode, report, options);

    checkShape(report.Lines, result);
    const auto expected = plainReport(originalName, originalMissing ? std::nullopt : std::optional(original),
                                      translatedName, translatedMissing ? std::nullopt : std::optional(translated),
                                      mode, collator);
    FUZZ_CHECK(report.Lines == expected);
    return 0;
}
