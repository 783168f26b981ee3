#include "WindowCheck.h"

#include "CheckRun.h"
#include "Findings.h"
#include "Messages.h"
#include "entries/EntryRun.h"

#include <exception>
#include <string_view>

namespace {

// Passes the lines on and notes where the findings begin: right after
// "Checking translation..." and the empty line below it.
class TPlacesReport : public TReport
{
public:
    explicit TPlacesReport(TReport& report) : FReport(report), FChecking(FormatUIText(L"Checking translation...")) {}

    void Clear() override
    {
        FReport.Clear();
        FCount = 0;
        FFindingsFrom = 0;
    }

    void Append(std::string_view line) override
    {
        FReport.Append(line);
        ++FCount;
        if (FFindingsFrom == 0 && line == FChecking)
            FFindingsFrom = FCount + 1;
    }

    void SetCharset(const std::string& charset) override { FReport.SetCharset(charset); }

    std::size_t FindingsFrom() const { return FFindingsFrom; }

private:
    TReport& FReport;
    const std::string FChecking;
    std::size_t FCount = 0;
    std::size_t FFindingsFrom = 0; // 0 until "Checking translation..." is written
};

// Writes a check's report and takes its findings' places.
class TPlacesWriter : public TFindingWriter
{
public:
    TPlacesWriter(TReport& report, TWindowCheckKind kind) : FReport(report), FKind(kind) {}

    void Begin(const TCatalogueLoad& original, std::size_t) override
    {
        FOriginal = original;
        FReport.SetCharset(original.Charset);
    }

    void Translation(const TTranslationCheck& check) override
    {
        Error = check.Error;
        if (FKind == TWindowCheckKind::Entries && !check.Checked)
            AppendLoadingLines(check);
        else
            AppendReportLines(FOriginal, check, FReport);
        Places.FirstLine = FReport.FindingsFrom();
        Places.Places.reserve(FindingCount(check));
        ForEachFinding(check, [&](const TFinding& finding) {
            Places.Places.push_back({finding.File != check.Catalogue.File, finding.Line});
        });
    }

    void End() override {}

    TReportPlaces Places;
    std::exception_ptr Error;

private:
    // The loading lines, each failure with its reason.
    void AppendLoadingLines(const TTranslationCheck& check)
    {
        const auto unable = [this](const TCatalogueLoad& load) {
            if (load.Reason.empty())
                FReport.Append(FormatUIText(L"Unable to load: %s", {load.File}));
            else
                // xgettext:c-format
                FReport.Append(FormatUIText(L"Unable to load: %s (%s)", {load.File, load.Reason}));
        };
        FReport.Append(FormatUIText(L"Loading original..."));
        if (!FOriginal.Loaded)
            unable(FOriginal);
        FReport.Append(FormatUIText(L"Loading translation..."));
        if (!check.Catalogue.Loaded)
            unable(check.Catalogue);
    }

    TPlacesReport FReport;
    const TWindowCheckKind FKind;
    TCatalogueLoad FOriginal;
};

} // namespace

TReportPlaces RunWindowCheck(const std::string& originalName, const std::string& translatedName, int mode,
                             TWindowCheckKind kind, TReport& report, const TTestSeams* seams)
{
    TPlacesWriter writer(report, kind);
    report.Clear();
    if (kind == TWindowCheckKind::Entries) {
        CheckEntryTranslations(originalName, {translatedName}, {.Mode = mode, .Seams = seams}, writer);
    } else {
        TCheckOptions options;
        options.Seams = seams;
        CheckTranslations(originalName, {translatedName}, mode, writer, options);
    }
    if (writer.Error)
        std::rethrow_exception(writer.Error);
    return std::move(writer.Places);
}
