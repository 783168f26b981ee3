#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TReport;
struct TTestSeams;

// Where a finding of the report lies: in which of the two catalogues, and
// on which of its lines (counted from 1 as the check splits them; 0 where
// the finding names no line).
struct TFindingPlace {
    bool InOriginal = false;
    std::uint64_t Line = 0;
};

// The findings of a run in the window, in the order of the report: the
// report's line FirstLine (counted from 0) is the first finding's, the
// lines after it the next ones'.
struct TReportPlaces {
    std::size_t FirstLine = 0;
    std::vector<TFindingPlace> Places;
};

// Which check the window runs.
enum class TWindowCheckKind : std::uint8_t
{
    Lines,   // the line check, its report exactly as CheckCatalogues writes it
    Entries, // the entry check: findings with their FILE:LINE, and why a catalogue did not load
};

// One check run of the window: clears the report and writes it, and gives
// the place of every finding written. An error that ends the run goes on
// to the caller, the lines written so far staying in the report. The seams
// are the faults a test puts into the run (null: none).
TReportPlaces RunWindowCheck(const std::string& originalName, const std::string& translatedName, int mode,
                             TWindowCheckKind kind, TReport& report, const TTestSeams* seams = nullptr);
