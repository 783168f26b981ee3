#pragma once

// The report that a check run writes, as lines, for the tests that run
// catalogues through the engine or polyvet-check and compare whole reports.

#include <string>
#include <vector>

using TLines = std::vector<std::string>;

// A catalogue with a header and one translated entry, "Close".
inline const std::string goodCatalogue =
    "msgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n\nmsgid \"Close\"\nmsgstr \"Schlie\xc3\x9f"
    "en\"\n";

// The whole report of a run that loaded both catalogues and found these
// problem lines.
inline TLines walked(const TLines& problems)
{
    TLines lines = {"Loading original...", "Loading translation...", "Checking translation...", ""};
    lines.insert(lines.end(), problems.begin(), problems.end());
    lines.insert(lines.end(), {"", "Finished."});
    lines.push_back(problems.empty() ? "Check found no problems"
                                     : "Found " + std::to_string(problems.size()) + " issue(s)");
    return lines;
}

// Output split at its line feeds; a last line without one is marked.
inline TLines splitOutput(const std::string& out)
{
    TLines lines;
    std::size_t start = 0;
    while (start < out.size()) {
        const auto end = out.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(out.substr(start) + "<no line feed at the end>");
            break;
        }
        lines.push_back(out.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
