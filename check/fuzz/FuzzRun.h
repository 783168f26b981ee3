#pragma once

// Shared by the fuzz targets that run whole checks: catalogue files in a
// scratch folder, and the report of a plain run made of the step-by-step
// split and join, a first-match lookup and ParametersMatch.

#include "CheckRun.h"
#include "FuzzSupport.h"
#include "ParameterCheck.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <unordered_map>

#include <unistd.h>

// A path for a scratch file of this process, in /dev/shm where there is one.
inline std::string ScratchPath(const std::string& name)
{
    static const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
        ? std::filesystem::path("/dev/shm")
        : std::filesystem::temp_directory_path();
    return (base / ("polyvet-fuzz-" + std::to_string(::getpid()) + "-" + name)).string();
}

// Scratch files written for one input, removed with it: libFuzzer may end
// the process without running exit handlers.
class TScratchFiles
{
public:
    TScratchFiles() = default;
    TScratchFiles(const TScratchFiles&) = delete;
    TScratchFiles& operator=(const TScratchFiles&) = delete;
    ~TScratchFiles()
    {
        for (const auto& path : FPaths)
            std::filesystem::remove(path, FIgnored);
    }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        FPaths.push_back(ScratchPath(name));
        std::ofstream out(FPaths.back(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        FUZZ_CHECK(out.good());
        return FPaths.back();
    }

private:
    std::vector<std::string> FPaths;
    std::error_code FIgnored;
};

// A catalogue loaded and joined the plain way; nullopt when the join fails.
inline std::optional<TLineList> PlainLoad(const std::string& bytes,
                                          const std::shared_ptr<const TLineCollator>& collator)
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

// How the plain run finds a line: the first-match scan of TLineList::IndexOf,
// or, for long lists, the first line with the same sort key (fuzz_split
// holds the two to be the same).
enum class TPlainLookup
{
    Scan,
    SortKeys
};

inline std::vector<std::string> PlainReport(const std::string& originalName, const std::optional<std::string>& original,
                                            const std::string& translatedName,
                                            const std::optional<std::string>& translated, int mode,
                                            const std::shared_ptr<const TLineCollator>& collator,
                                            TPlainLookup how = TPlainLookup::Scan)
{
    std::vector<std::string> report{"Loading original..."};
    std::optional<TLineList> untranslatedList;
    if (original)
        untranslatedList = PlainLoad(*original, collator);
    if (!untranslatedList)
        report.push_back("Unable to load: " + originalName);
    report.push_back("Loading translation...");
    std::optional<TLineList> translatedList;
    if (translated)
        translatedList = PlainLoad(*translated, collator);
    if (!translatedList)
        report.push_back("Unable to load: " + translatedName);
    if (!untranslatedList || !translatedList)
        return report;

    report.push_back("Checking translation...");
    report.push_back("");
    std::unordered_map<std::string, TLineIndex> firstByKey;
    std::string key;
    if (how == TPlainLookup::SortKeys) {
        for (TLineIndex k = translatedList->Count() - 1; k >= 0; --k) {
            collator->SortKey(translatedList->Get(k), key);
            firstByKey[key] = k;
        }
    }
    auto find = [&](std::string_view line) -> TLineIndex {
        if (how == TPlainLookup::Scan)
            return translatedList->IndexOf(line);
        collator->SortKey(line, key);
        const auto found = firstByKey.find(key);
        return found == firstByKey.end() ? -1 : found->second;
    };
    int issues = 0;
    for (TLineIndex j = 0; j < untranslatedList->Count(); ++j) {
        const std::string line(untranslatedList->Get(j));
        if (line == "msgid \"\"" || line.find("msgid \"") == std::string::npos)
            continue;
        const TLineIndex k = find(line);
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
