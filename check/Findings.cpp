#include "Findings.h"

#include "Kivi18n.h"
#include "Messages.h"
#include "Report.h"

#include <nlohmann/json.hpp>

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
    }
    return "unknown";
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

int CheckStatus(const TCatalogueLoad& original, const TTranslationCheck& check)
{
    if (!original.Loaded || !check.Catalogue.Loaded || !check.Checked || check.Error)
        return 2;
    return check.IssueCount == 0 ? 0 : 1;
}

void AppendReportLines(const TCatalogueLoad& original, const TTranslationCheck& check, TReport& report)
{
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
    for (const TFinding& finding : check.Findings)
        report.Append(finding.Message.empty()
                          ? message(finding)
                          : finding.Message + " (" + finding.File + ":" + std::to_string(finding.Line) + ")");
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
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80; // the range of the first continuation byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (text.size() - at < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(at + k);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
            return 0;
    }
    return length;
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
        for (const TFinding& finding : check.Findings) {
            FOut << finding.File << ':' << finding.Line << ": ";
            if (inOriginal(finding))
                FOut << check.Catalogue.File << ": ";
            FOut << message(finding) << '\n';
        }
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

class TJsonWriter : public TFindingWriter
{
public:
    // The version of docs/polyvet-check.schema.json that the document
    // follows: a new kind is a new version.
    static constexpr int schemaVersion = 2;

    explicit TJsonWriter(std::ostream& out) : FOut(out) {}

    void Begin(const TCatalogueLoad& original, std::size_t) override
    {
        FOriginal = original;
        FOut << "{\n  \"version\": " << schemaVersion << ",\n  \"original\": " << dump(catalogueJson(original))
             << ",\n  \"translations\": [";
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
        for (const TFinding& finding : check.Findings) {
            TJson item = TJson::object();
            item["kind"] = FindingKindName(finding.Kind);
            putText(item, "file", finding.File);
            item["line"] = finding.Line;
            putText(item, "text", finding.Text);
            if (!finding.Message.empty())
                putText(item, "message", finding.Message);
            if (!std::exchange(first, false))
                FOut << ',';
            FOut << dump(item);
        }
        TJson tail = TJson::object();
        tail["issues"] = check.IssueCount;
        if (check.Error)
            putText(tail, "error", ErrorMessage(check.Error));
        const int status = CheckStatus(FOriginal, check);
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
    TCatalogueLoad FOriginal;
    std::size_t FWritten = 0;
    int FStatus = 0;
};

} // namespace

std::unique_ptr<TFindingWriter> MakeFindingWriter(TOutputFormat format, std::ostream& out)
{
    switch (format) {
    case TOutputFormat::Gnu:
        return std::make_unique<TGnuWriter>(out);
    case TOutputFormat::Json:
        return std::make_unique<TJsonWriter>(out);
    case TOutputFormat::Text:
        break;
    }
    return std::make_unique<TTextWriter>(out);
}
