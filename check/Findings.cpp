#include "Findings.h"

#include "Kivi18n.h"
#include "Messages.h"
#include "Report.h"

#include <nlohmann/json.hpp>
#include <unicode/utf8.h>

#include <algorithm>
#include <new>
#include <optional>
#include <ostream>
#include <utility>

namespace {

// The messages of the findings of a report, each wording translated and
// made 8-bit once, when first wanted.
class TFindingMessages
{
public:
    std::string operator()(const TFinding& finding)
    {
        if (!finding.Message.empty())
            return finding.Message;
        switch (finding.Kind) {
        case fkMissing:
            if (!FMissing)
                // xgettext:c-format
                FMissing.emplace(TranslateUIText(L"No translation found for: %s"));
            return FMissing->Fill({finding.Text});
        case fkParametersDiffer:
            if (!FDiffer)
                // xgettext:c-format
                FDiffer.emplace(TranslateUIText(L"Parameters different for: %s"));
            return FDiffer->Fill({finding.Text});
        default:
            break;
        }
        return finding.Text;
    }

private:
    std::optional<TUIFormat> FMissing;
    std::optional<TUIFormat> FDiffer;
};

} // namespace

std::string FindingMessage(const TFinding& finding)
{
    return TFindingMessages()(finding);
}

std::string_view FindingKindName(TFindingKind kind)
{
    switch (kind) {
    case fkMissing:
        return "missing";
    case fkParametersDiffer:
        return "parameters-different";
    case fkUntranslated:
        return "untranslated";
    case fkFuzzy:
        return "fuzzy";
    case fkPluralForms:
        return "plural-forms";
    case fkMalformed:
        return "malformed";
    case fkFormatNotSimple:
        return "format-not-simple";
    case fkNewlines:
        return "newlines";
    case fkAccelerators:
        return "accelerators";
    case fkHeader:
        return "header";
    case fkUnusedSuppression:
        return "unused-suppression";
    }
    return "unknown";
}

bool FindingKindByName(std::string_view name, TFindingKind& kind)
{
    for (unsigned k = 0; k < findingKindCount; ++k)
        if (FindingKindName(TFindingKind(k)) == name) {
            kind = TFindingKind(k);
            return true;
        }
    return false;
}

TSeverity FindingSeverity(TFindingKind kind)
{
    switch (kind) {
    case fkParametersDiffer:
    case fkFormatNotSimple:
    case fkPluralForms:
    case fkNewlines:
    case fkMalformed:
        return TSeverity::Error;
    case fkMissing:
    case fkUntranslated:
    case fkFuzzy:
    case fkAccelerators:
    case fkHeader:
    case fkUnusedSuppression:
        break;
    }
    return TSeverity::Warning;
}

std::string_view SeverityName(TSeverity severity)
{
    return severity == TSeverity::Error ? "error" : "warning";
}

namespace {

// How many findings of the source are of the kinds.
std::size_t sourceCount(const TTranslationCheck& check, TKindSet kinds)
{
    if (!check.Source)
        return 0;
    const auto& counts = check.Source->KindCounts();
    std::size_t count = 0;
    for (unsigned k = 0; k < findingKindCount; ++k)
        if (kinds & KindBit(TFindingKind(k)))
            count += counts[k];
    return count;
}

} // namespace

void KeepKinds(TTranslationCheck& check, TKindSet kinds)
{
    if ((kinds & allFindingKinds) == allFindingKinds)
        return;
    const std::size_t before = check.Findings.size() + sourceCount(check, check.SourceKinds);
    std::erase_if(check.Findings, [&](const TFinding& finding) { return !(kinds & KindBit(finding.Kind)); });
    check.SourceKinds &= kinds;
    const std::size_t dropped = before - check.Findings.size() - sourceCount(check, check.SourceKinds);
    check.IssueCount -= static_cast<std::int32_t>(std::min<std::size_t>(dropped, std::size_t(check.IssueCount)));
}

std::size_t FindingCount(const TTranslationCheck& check)
{
    return check.Findings.size() + sourceCount(check, check.SourceKinds);
}

TKindSet FindingKinds(const TTranslationCheck& check)
{
    TKindSet kinds = 0;
    for (const TFinding& finding : check.Findings)
        kinds |= KindBit(finding.Kind);
    if (check.Source) {
        const auto& counts = check.Source->KindCounts();
        for (unsigned k = 0; k < findingKindCount; ++k)
            if (counts[k] != 0)
                kinds |= KindBit(TFindingKind(k)) & check.SourceKinds;
    }
    return kinds;
}

void ForEachFinding(const TTranslationCheck& check, const std::function<void(const TFinding&)>& visit)
{
    for (const TFinding& finding : check.Findings)
        visit(finding);
    if (check.Source && sourceCount(check, check.SourceKinds) != 0)
        check.Source->Visit(check.SourceKinds, visit);
}

void HoldFindings(TTranslationCheck& check)
{
    if (!check.Source)
        return;
    check.Findings.reserve(FindingCount(check));
    check.Source->Visit(check.SourceKinds, [&](const TFinding& finding) { check.Findings.push_back(finding); });
    check.Source.reset();
    check.SourceKinds = allFindingKinds;
}

double TranslatedPercent(const TTranslationCheck::TStatistics& statistics)
{
    if (statistics.Original == 0)
        return 100;
    return static_cast<double>(statistics.Translated) * 100 / static_cast<double>(statistics.Original);
}

std::string StatisticsMessage(const TTranslationCheck::TStatistics& statistics)
{
    auto count = [](std::uint64_t n) { return static_cast<std::int64_t>(std::min<std::uint64_t>(n, INT64_MAX)); };
    // xgettext:c-format
    return FormatUIPlural(L"%d translated message", L"%d translated messages", count(statistics.Translated),
                          {count(statistics.Translated)})
        + ", "
        // xgettext:c-format
        + FormatUIPlural(L"%d fuzzy translation", L"%d fuzzy translations", count(statistics.Fuzzy),
                         {count(statistics.Fuzzy)})
        + ", "
        // xgettext:c-format
        + FormatUIPlural(L"%d untranslated message", L"%d untranslated messages", count(statistics.Untranslated),
                         {count(statistics.Untranslated)})
        + ", "
        // xgettext:c-format
        + FormatUIPlural(L"%d missing message.", L"%d missing messages.", count(statistics.Missing),
                         {count(statistics.Missing)});
}

std::string GnuFileName(std::string_view name)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (byte < 0x20 || byte == 0x7F)
            out.append("\\x").append(1, hex[byte >> 4]).append(1, hex[byte & 15]);
        else
            out += c;
    }
    return out;
}

namespace {

// True for a finding whose line is in the original: it names the
// translation it concerns in a diagnostic.
bool inOriginal(const TFinding& finding)
{
    return finding.Kind == fkMissing || finding.InOriginal;
}

} // namespace

std::string ErrorMessage(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return OutOfMemoryMessage();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return FormatUIText(L"unknown error");
}

int CheckStatus(const TCatalogueLoad& original, const TTranslationCheck& check, const TStatusRule& rule)
{
    if (!original.Loaded || !check.Catalogue.Loaded || !check.Checked || check.Error)
        return 2;
    bool fails = false;
    const TKindSet kinds = FindingKinds(check);
    if (rule.FailOn == TSeverity::Warning)
        fails = check.IssueCount != 0 || kinds != 0;
    else
        for (unsigned k = 0; k < findingKindCount; ++k)
            fails = fails || ((kinds & KindBit(TFindingKind(k))) && FindingSeverity(TFindingKind(k)) >= rule.FailOn);
    if (rule.FailUnder && check.Statistics && TranslatedPercent(*check.Statistics) < *rule.FailUnder)
        fails = true;
    return fails ? 1 : 0;
}

void AppendReportLines(const TCatalogueLoad& original, const TTranslationCheck& check, TReport& report)
{
    if (!original.Absent)
        report.Append(FormatUIText(L"Loading original..."));
    if (!original.Loaded)
        report.Append(FormatUIText(L"Unable to load: %s", {original.File}));
    report.Append(FormatUIText(L"Loading translation..."));
    if (!check.Catalogue.Loaded)
        report.Append(FormatUIText(L"Unable to load: %s", {check.Catalogue.File}));
    if (!check.Checked)
        return;
    report.Append(FormatUIText(L"Checking translation..."));
    report.Append({});
    TFindingMessages message;
    std::string line;
    ForEachFinding(check, [&](const TFinding& finding) {
        if (finding.Message.empty()) {
            report.Append(message(finding));
            return;
        }
        line.assign(finding.Message).append(" (").append(finding.File).append(1, ':');
        line.append(std::to_string(finding.Line)).append(1, ')');
        report.Append(line);
    });
    if (check.Error)
        return;
    report.Append({});
    report.Append(FormatUIText(L"Finished."));
    if (check.IssueCount == 0)
        report.Append(FormatUIText(L"Check found no problems"));
    else
        report.Append(FormatUIPlural(L"Found %d issue(s)", L"Found %d issue(s)", check.IssueCount,
                                     {std::int64_t(check.IssueCount)}));
}

std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) noexcept
{
    // ICU's reading, over at most the four bytes a sequence can take.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data() + at);
    const auto left = static_cast<std::int32_t>(std::min<std::size_t>(text.size() - at, 4));
    std::int32_t length = 0;
    UChar32 c = 0;
    U8_NEXT(bytes, length, left, c);
    return c < 0 ? 0 : static_cast<std::size_t>(length);
}

bool IsUtf8(std::string_view bytes) noexcept
{
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = Utf8SequenceLength(bytes, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

namespace {

// The length of the longest part of a well-formed UTF-8 sequence that
// begins at text[at], where none is whole: the lead byte and as many of
// the bytes that may follow it as follow it, 1 at least.
std::size_t illFormedLength(std::string_view text, std::size_t at) noexcept
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    unsigned char low = 0x80; // the range of the first continuation byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 1;
    }
    std::size_t k = 1;
    for (; k < length && at + k < text.size(); ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
            break;
    }
    return k;
}

} // namespace

// Whether a byte of ASCII stands for itself in a JSON string.
constexpr bool plainInJson(unsigned char byte)
{
    return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

bool AppendJsonString(std::string& out, std::string_view bytes)
{
    static constexpr char hex[] = "0123456789abcdef";
    bool utf8 = true;
    out += '"';
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t plain = at;
        while (plain < bytes.size() && plainInJson(static_cast<unsigned char>(bytes[plain])))
            ++plain;
        out.append(bytes, at, plain - at);
        if ((at = plain) == bytes.size())
            break;
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte >= 0x80) {
            const std::size_t length = Utf8SequenceLength(bytes, at);
            if (length == 0) {
                utf8 = false;
                out += "\xEF\xBF\xBD";
                at += illFormedLength(bytes, at);
            } else {
                out.append(bytes, at, length);
                at += length;
            }
            continue;
        }
        ++at;
        switch (byte) {
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out.append("\\u00").append(1, hex[byte >> 4]).append(1, hex[byte & 15]);
        }
    }
    out += '"';
    return utf8;
}

std::string Base64(std::string_view bytes)
{
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        out += digits[v >> 18 & 63];
        out += digits[v >> 12 & 63];
        out += digits[v >> 6 & 63];
        out += digits[v & 63];
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = at(i) << 16;
        out += digits[v >> 18 & 63];
        out += digits[v >> 12 & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const unsigned v = at(i) << 16 | at(i + 1) << 8;
        out += digits[v >> 18 & 63];
        out += digits[v >> 12 & 63];
        out += digits[v >> 6 & 63];
        out += '=';
    }
    return out;
}

namespace {

class TTextWriter : public TFindingWriter
{
public:
    explicit TTextWriter(std::ostream& out) : FOut(out) {}

    void Begin(const TCatalogueLoad& original, std::size_t translations) override
    {
        FOriginal = original;
        FSeveral = translations > 1;
    }

    void Translation(const TTranslationCheck& check) override
    {
        if (FSeveral) {
            if (FWritten++ > 0)
                FOut.put('\n');
            FOut << "==> " << check.Catalogue.File << " <==\n";
        }
        TStreamReport report(FOut);
        AppendReportLines(FOriginal, check, report);
        if (check.Statistics)
            report.Append(StatisticsMessage(*check.Statistics));
    }

    void End() override {}

private:
    std::ostream& FOut;
    TCatalogueLoad FOriginal;
    bool FSeveral = false;
    std::size_t FWritten = 0;
};

class TGnuWriter : public TFindingWriter
{
public:
    explicit TGnuWriter(std::ostream& out) : FOut(out) {}

    void Begin(const TCatalogueLoad&, std::size_t) override {}

    void Translation(const TTranslationCheck& check) override
    {
        TFindingMessages message;
        const std::string translation = GnuFileName(check.Catalogue.File);
        ForEachFinding(check, [&](const TFinding& finding) {
            FOut << GnuFileName(finding.File) << ':' << finding.Line << ": "
                 << SeverityName(FindingSeverity(finding.Kind)) << ": ";
            if (inOriginal(finding))
                FOut << translation << ": ";
            FOut << message(finding) << '\n';
        });
        if (check.Statistics)
            FOut << GnuFileName(check.Catalogue.File) << ": " << StatisticsMessage(*check.Statistics) << '\n';
    }

    void End() override {}

private:
    std::ostream& FOut;
};

using TJson = nlohmann::ordered_json;

// A text field: the bytes as a JSON string, where bytes that are not UTF-8
// stand as U+FFFD (on output), and then the exact bytes in base64 beside it
// under the key with "_base64" appended.
void putText(TJson& object, const std::string& key, std::string_view bytes)
{
    object[key] = std::string(bytes);
    if (!IsUtf8(bytes))
        object[key + "_base64"] = Base64(bytes);
}

TJson catalogueJson(const TCatalogueLoad& catalogue)
{
    TJson object = TJson::object();
    putText(object, "file", catalogue.File);
    object["loaded"] = catalogue.Loaded;
    if (!catalogue.Loaded)
        putText(object, "reason", catalogue.Reason);
    return object;
}

TJson statisticsJson(const TTranslationCheck::TStatistics& statistics)
{
    TJson object = TJson::object();
    object["translated"] = statistics.Translated;
    object["fuzzy"] = statistics.Fuzzy;
    object["untranslated"] = statistics.Untranslated;
    object["missing"] = statistics.Missing;
    object["original"] = statistics.Original;
    return object;
}

// A text field of an object as putText makes it and the document's dump
// writes it, into out: "KEY":TEXT, and "KEY_base64":BYTES beside it where
// the bytes are not UTF-8; after a comma but for the first field.
void appendField(std::string& out, std::string_view key, std::string_view bytes, bool comma = true)
{
    if (comma)
        out += ',';
    out.append(1, '"').append(key).append("\":");
    if (!AppendJsonString(out, bytes))
        out.append(",\"").append(key).append("_base64\":\"").append(Base64(bytes)).append(1, '"');
}

class TJsonWriter : public TFindingWriter
{
public:
    // The version of docs/polyvet-check.schema.json that the document
    // follows: a new kind is a new version.
    static constexpr int schemaVersion = 3;

    TJsonWriter(std::ostream& out, const TStatusRule& rule) : FOut(out), FRule(rule) {}

    void Begin(const TCatalogueLoad& original, std::size_t) override
    {
        FOriginal = original;
        FOut << "{\n  \"version\": " << schemaVersion << ",\n  ";
        if (!original.Absent)
            FOut << "\"original\": " << dump(catalogueJson(original)) << ",\n  ";
        FOut << "\"translations\": [";
    }

    // The translation's object is written a finding at a time, as its
    // one-line dump would be: the findings quote their entries, and a
    // document of all of them besides the findings would double the memory
    // that they take.
    void Translation(const TTranslationCheck& check) override
    {
        TJson head = catalogueJson(check.Catalogue);
        head["checked"] = check.Checked;
        std::string text = dump(head);
        text.pop_back(); // the closing brace
        FOut << (FWritten++ > 0 ? ",\n    " : "\n    ") << text << ",\"findings\":[";
        bool first = true;
        std::string item;
        ForEachFinding(check, [&](const TFinding& finding) {
            item.assign(std::exchange(first, false) ? "{" : ",{");
            appendField(item, "kind", FindingKindName(finding.Kind), false);
            appendField(item, "severity", SeverityName(FindingSeverity(finding.Kind)));
            appendField(item, "file", finding.File);
            item.append(",\"line\":").append(std::to_string(finding.Line));
            appendField(item, "text", finding.Text);
            if (!finding.Message.empty())
                appendField(item, "message", finding.Message);
            item += '}';
            FOut.write(item.data(), static_cast<std::streamsize>(item.size()));
        });
        TJson tail = TJson::object();
        tail["issues"] = check.IssueCount;
        if (check.Error)
            putText(tail, "error", ErrorMessage(check.Error));
        if (check.Statistics)
            tail["statistics"] = statisticsJson(*check.Statistics);
        const int status = CheckStatus(FOriginal, check, FRule);
        tail["status"] = status;
        FStatus = std::max(FStatus, status);
        text = dump(tail);
        text.front() = ','; // the opening brace
        FOut << ']' << text;
    }

    void End() override { FOut << (FWritten > 0 ? "\n  ],\n" : "],\n") << "  \"status\": " << FStatus << "\n}\n"; }

private:
    static std::string dump(const TJson& value) { return value.dump(-1, ' ', false, TJson::error_handler_t::replace); }

    std::ostream& FOut;
    TStatusRule FRule;
    TCatalogueLoad FOriginal;
    std::size_t FWritten = 0;
    int FStatus = 0;
};

} // namespace

namespace {

// Bytes as UTF-8 for a reader that takes nothing else: each ill-formed
// sequence becomes U+FFFD.
std::string asUtf8(std::string_view bytes)
{
    if (IsUtf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = Utf8SequenceLength(bytes, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++at;
        } else {
            out.append(bytes.substr(at, length));
            at += length;
        }
    }
    return out;
}

// A workflow command's message: '%' and line ends escaped as the runner
// reads them back; a property value besides ':' and ',', which end it.
std::string githubEscape(std::string_view bytes, bool property)
{
    std::string out;
    for (const char c : asUtf8(bytes)) {
        switch (c) {
        case '%':
            out += "%25";
            break;
        case '\r':
            out += "%0D";
            break;
        case '\n':
            out += "%0A";
            break;
        case ':':
            out += property ? "%3A" : ":";
            break;
        case ',':
            out += property ? "%2C" : ",";
            break;
        default:
            out += c;
        }
    }
    return out;
}

class TGithubWriter : public TFindingWriter
{
public:
    explicit TGithubWriter(std::ostream& out) : FOut(out) {}

    void Begin(const TCatalogueLoad& original, std::size_t) override
    {
        if (!original.Loaded)
            loadFailure(original);
    }

    void Translation(const TTranslationCheck& check) override
    {
        if (!check.Catalogue.Loaded)
            loadFailure(check.Catalogue);
        TFindingMessages message;
        ForEachFinding(check, [&](const TFinding& finding) {
            std::string text = message(finding);
            if (inOriginal(finding))
                text = check.Catalogue.File + ": " + text;
            FOut << "::" << SeverityName(FindingSeverity(finding.Kind)) << " file=" << githubEscape(finding.File, true)
                 << ",line=" << finding.Line << ",title=" << FindingKindName(finding.Kind)
                 << "::" << githubEscape(text, false) << '\n';
        });
        if (check.Statistics)
            FOut << "::notice file=" << githubEscape(check.Catalogue.File, true)
                 << ",title=statistics::" << githubEscape(StatisticsMessage(*check.Statistics), false) << '\n';
    }

    void End() override {}

private:
    void loadFailure(const TCatalogueLoad& catalogue)
    {
        FOut << "::error file=" << githubEscape(catalogue.File, true) << ",title=polyvet-check::"
             << githubEscape(FormatUIText(L"Unable to load: %s", {catalogue.File}) + ": " + catalogue.Reason, false)
             << '\n';
    }

    std::ostream& FOut;
};

// A file name as a URI reference of SARIF: a relative one stays relative, an
// absolute one gets the file scheme; every byte but the unreserved ones and
// '/' is percent-encoded, so the name's exact bytes come back.
std::string fileUri(std::string_view name)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = name.starts_with('/') ? "file://" : "";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~' || c == '/')
            out += c;
        else
            out.append(1, '%').append(1, hex[byte >> 4]).append(1, hex[byte & 15]);
    }
    return out;
}

// What each kind means, for the rules of a SARIF log.
std::string_view kindDescription(TFindingKind kind)
{
    switch (kind) {
    case fkMissing:
        return "An identifier of the original has no entry in the translation.";
    case fkParametersDiffer:
        return "The entry's formatting parameters differ from its identifier's.";
    case fkUntranslated:
        return "A translated form is empty.";
    case fkFuzzy:
        return "The translation is marked fuzzy, which the runtime ignores.";
    case fkPluralForms:
        return "The number of plural forms is not the header's nplurals.";
    case fkMalformed:
        return "A fault of a catalogue's text or header.";
    case fkFormatNotSimple:
        return "A qt-format form is unfit for arg() of several arguments where its identifier is fit.";
    case fkNewlines:
        return "A form and its identifier do not both begin, or both end, with a newline.";
    case fkAccelerators:
        return "A form lacks its identifier's keyboard accelerator mark, or has several.";
    case fkHeader:
        return "A header field is missing or left as the template has it, or the charset is not portable.";
    case fkUnusedSuppression:
        return "A translator comment \"polyvet: ignore KIND\" silenced nothing.";
    }
    return "";
}

class TSarifWriter : public TFindingWriter
{
public:
    explicit TSarifWriter(std::ostream& out) : FOut(out) {}

    void Begin(const TCatalogueLoad& original, std::size_t) override
    {
        TJson rules = TJson::array();
        for (unsigned k = 0; k < findingKindCount; ++k) {
            const auto kind = TFindingKind(k);
            TJson rule = TJson::object();
            rule["id"] = FindingKindName(kind);
            rule["shortDescription"] = {{"text", kindDescription(kind)}};
            rule["defaultConfiguration"] = {{"level", SeverityName(FindingSeverity(kind))}};
            rules.push_back(std::move(rule));
        }
        TJson driver = TJson::object();
        driver["name"] = "polyvet-check";
        driver["rules"] = std::move(rules);
        FOut << "{\n  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n  \"version\": \"2.1.0\",\n"
             << "  \"runs\": [\n    {\n      \"tool\": " << dump(TJson{{"driver", std::move(driver)}})
             << ",\n      \"results\": [";
        if (!original.Loaded)
            loadFailure(original);
    }

    // Results are written as they come, a translation's findings at a
    // time; the invocation, which sums up the run, follows them.
    void Translation(const TTranslationCheck& check) override
    {
        if (!check.Catalogue.Loaded)
            loadFailure(check.Catalogue);
        if (check.Error)
            notify(check.Catalogue.File, ErrorMessage(check.Error));
        TFindingMessages message;
        std::string result;
        ForEachFinding(check, [&](const TFinding& finding) {
            std::string text = message(finding);
            if (inOriginal(finding))
                text = check.Catalogue.File + ": " + text;
            result.assign(FResults++ > 0 ? ",\n        " : "\n        ");
            result.append("{\"ruleId\":\"").append(FindingKindName(finding.Kind));
            result.append("\",\"ruleIndex\":").append(std::to_string(static_cast<unsigned>(finding.Kind)));
            result.append(",\"level\":\"").append(SeverityName(FindingSeverity(finding.Kind)));
            result.append("\",\"message\":{\"text\":");
            AppendJsonString(result, text);
            result.append("},\"locations\":[");
            appendLocation(result, finding.File, finding.Line);
            result.append("]}");
            FOut.write(result.data(), static_cast<std::streamsize>(result.size()));
        });
        if (check.Statistics) {
            TJson item = statisticsJson(*check.Statistics);
            item["uri"] = fileUri(check.Catalogue.File);
            FStatistics.push_back(std::move(item));
        }
    }

    void End() override
    {
        TJson invocation = TJson::object();
        invocation["executionSuccessful"] = FNotifications.empty();
        if (!FNotifications.empty())
            invocation["toolExecutionNotifications"] = std::move(FNotifications);
        FOut << (FResults > 0 ? "\n      ],\n" : "],\n") << "      \"invocations\": [" << dump(invocation) << "]";
        if (!FStatistics.empty())
            FOut << ",\n      \"properties\": " << dump(TJson{{"statistics", std::move(FStatistics)}});
        FOut << "\n    }\n  ]\n}\n";
    }

private:
    static std::string dump(const TJson& value) { return value.dump(-1, ' ', false, TJson::error_handler_t::replace); }

    // A location as the dump of location() writes it, into out.
    static void appendLocation(std::string& out, const std::string& file, std::uint64_t line)
    {
        out.append("{\"physicalLocation\":{\"artifactLocation\":{\"uri\":");
        AppendJsonString(out, fileUri(file));
        out += '}';
        if (line > 0)
            out.append(",\"region\":{\"startLine\":").append(std::to_string(line)).append(1, '}');
        out.append("}}");
    }

    static TJson location(const std::string& file, std::uint64_t line)
    {
        TJson physical = TJson::object();
        physical["artifactLocation"] = {{"uri", fileUri(file)}};
        if (line > 0)
            physical["region"] = {{"startLine", line}};
        return {{"physicalLocation", std::move(physical)}};
    }

    void notify(const std::string& file, const std::string& text)
    {
        TJson notification = TJson::object();
        notification["level"] = "error";
        notification["message"] = {{"text", file + ": " + text}};
        notification["locations"] = TJson::array({location(file, 0)});
        FNotifications.push_back(std::move(notification));
    }

    void loadFailure(const TCatalogueLoad& catalogue) { notify(catalogue.File, catalogue.Reason); }

    std::ostream& FOut;
    std::size_t FResults = 0;
    TJson FNotifications = TJson::array();
    TJson FStatistics = TJson::array();
};

} // namespace

std::unique_ptr<TFindingWriter> MakeFindingWriter(TOutputFormat format, std::ostream& out, const TStatusRule& rule)
{
    switch (format) {
    case TOutputFormat::Gnu:
        return std::make_unique<TGnuWriter>(out);
    case TOutputFormat::Json:
        return std::make_unique<TJsonWriter>(out, rule);
    case TOutputFormat::Github:
        return std::make_unique<TGithubWriter>(out);
    case TOutputFormat::Sarif:
        return std::make_unique<TSarifWriter>(out);
    case TOutputFormat::Text:
        break;
    }
    return std::make_unique<TTextWriter>(out);
}
