// The writers on findings made of any bytes: the json document must parse
// (strict UTF-8) and give back every text field's exact bytes, through its
// base64 twin where the bytes are not UTF-8; the gnu format writes one line
// per finding whose texts hold no line break, each beginning with its file
// and line.

#include "Findings.h"
#include "FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string decodeBase64(const std::string& text)
{
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (const char c : text) {
        if (c == '=')
            break;
        const auto digit = digits.find(c);
        FUZZ_CHECK(digit != std::string::npos);
        bits = bits << 6 | static_cast<unsigned>(digit);
        if ((count += 6) >= 8) {
            count -= 8;
            out += static_cast<char>(bits >> count & 0xFF);
        }
    }
    return out;
}

// The exact bytes of a text field.
std::string bytesOf(const nlohmann::json& object, const std::string& key)
{
    if (object.contains(key + "_base64"))
        return decodeBase64(object.at(key + "_base64").get<std::string>());
    const std::string text = object.at(key).get<std::string>();
    FUZZ_CHECK(IsUtf8(text));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const TCatalogueLoad original{input.ConsumeRandomLengthString(64), input.ConsumeBool(),
                                  input.ConsumeRandomLengthString(32)};
    std::vector<TTranslationCheck> checks(input.ConsumeIntegralInRange<std::size_t>(1, 3));
    for (auto& check : checks) {
        check.Catalogue = {input.ConsumeRandomLengthString(64), input.ConsumeBool(),
                           input.ConsumeRandomLengthString(32)};
        check.Checked = original.Loaded && check.Catalogue.Loaded;
        const auto findings = input.ConsumeIntegralInRange<std::size_t>(0, 4);
        for (std::size_t f = 0; f < findings && check.Checked; ++f) {
            TFinding finding;
            finding.Kind = static_cast<TFindingKind>(input.ConsumeIntegralInRange<int>(fkMissing, fkUnusedSuppression));
            finding.File = input.ConsumeBool() ? original.File : check.Catalogue.File;
            finding.Line = input.ConsumeIntegral<std::uint32_t>();
            finding.Text = input.ConsumeRandomLengthString(128);
            check.Findings.push_back(std::move(finding));
        }
        check.IssueCount = static_cast<std::int32_t>(check.Findings.size());
    }

    std::ostringstream json;
    {
        const auto writer = MakeFindingWriter(TOutputFormat::Json, json);
        writer->Begin(original, checks.size());
        for (const auto& check : checks)
            writer->Translation(check);
        writer->End();
    }
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(json.str());
    } catch (const nlohmann::json::exception&) {
        FUZZ_CHECK(!"the json output does not parse");
    }
    FUZZ_CHECK(bytesOf(document.at("original"), "file") == original.File);
    const auto& translations = document.at("translations");
    FUZZ_CHECK(translations.size() == checks.size());
    int status = 0;
    for (std::size_t t = 0; t < checks.size(); ++t) {
        const auto& object = translations.at(t);
        const auto& check = checks[t];
        FUZZ_CHECK(bytesOf(object, "file") == check.Catalogue.File);
        FUZZ_CHECK(object.at("loaded") == check.Catalogue.Loaded);
        if (!check.Catalogue.Loaded)
            FUZZ_CHECK(bytesOf(object, "reason") == check.Catalogue.Reason);
        const auto& findings = object.at("findings");
        FUZZ_CHECK(findings.size() == check.Findings.size());
        for (std::size_t f = 0; f < findings.size(); ++f) {
            FUZZ_CHECK(findings.at(f).at("kind") == FindingKindName(check.Findings[f].Kind));
            FUZZ_CHECK(findings.at(f).at("severity") == SeverityName(FindingSeverity(check.Findings[f].Kind)));
            FUZZ_CHECK(findings.at(f).at("line") == check.Findings[f].Line);
            FUZZ_CHECK(bytesOf(findings.at(f), "file") == check.Findings[f].File);
            FUZZ_CHECK(bytesOf(findings.at(f), "text") == check.Findings[f].Text);
        }
        FUZZ_CHECK(object.at("status") == CheckStatus(original, check));
        status = std::max(status, CheckStatus(original, check));
    }
    FUZZ_CHECK(document.at("status") == status);

    std::ostringstream gnu;
    {
        const auto writer = MakeFindingWriter(TOutputFormat::Gnu, gnu);
        writer->Begin(original, checks.size());
        for (const auto& check : checks)
            writer->Translation(check);
        writer->End();
    }
    // File names are escaped in gnu lines; a finding's text with a line
    // break of its own is the caller's to keep out (the entry check quotes
    // its texts as the catalogue writes them).
    bool plain = true;
    for (const auto& check : checks)
        for (const auto& finding : check.Findings)
            plain = plain && !HasLineBreakOrNul(finding.Text);
    if (plain) {
        std::size_t at = 0;
        std::istringstream lines(gnu.str());
        for (const auto& check : checks)
            for (const auto& finding : check.Findings) {
                std::string line;
                FUZZ_CHECK(static_cast<bool>(std::getline(lines, line)));
                const std::string prefix = GnuFileName(finding.File) + ":" + std::to_string(finding.Line) + ": "
                    + std::string(SeverityName(FindingSeverity(finding.Kind))) + ": ";
                FUZZ_CHECK(line.compare(0, prefix.size(), prefix) == 0);
                at += line.size() + 1;
            }
        FUZZ_CHECK(at == gnu.str().size());
    }

    // A SARIF log that parses, with a result for every finding; workflow
    // commands one to a line, whatever the bytes.
    std::ostringstream sarif;
    std::ostringstream github;
    for (auto [format, out] : {std::pair{TOutputFormat::Sarif, &sarif}, std::pair{TOutputFormat::Github, &github}}) {
        const auto writer = MakeFindingWriter(format, *out);
        writer->Begin(original, checks.size());
        for (const auto& check : checks)
            writer->Translation(check);
        writer->End();
    }
    std::size_t findingCount = 0;
    std::size_t failures = original.Loaded ? 0 : 1;
    for (const auto& check : checks) {
        findingCount += check.Findings.size();
        failures += check.Catalogue.Loaded ? 0 : 1;
    }
    try {
        const auto log = nlohmann::json::parse(sarif.str());
        FUZZ_CHECK(log.at("runs").at(0).at("results").size() == findingCount);
    } catch (const nlohmann::json::exception&) {
        FUZZ_CHECK(!"the sarif output does not parse");
    }
    std::size_t commands = 0;
    std::istringstream commandLines(github.str());
    for (std::string line; std::getline(commandLines, line); ++commands)
        FUZZ_CHECK(line.starts_with("::error ") || line.starts_with("::warning "));
    FUZZ_CHECK(commands == findingCount + failures);
    return 0;
}
