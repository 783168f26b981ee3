#pragma once

#include "EngineTuning.h"
#include "Findings.h"
#include "Report.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TLineCollator;
struct TTestSeams;

// How long the phases of a run took, for measuring.
// The two catalogues load at the same time, each on a thread of its own:
// Load and Join add up the time taken for both.
struct TCheckPhases {
    std::chrono::nanoseconds Load{};  // reading and splitting both files
    std::chrono::nanoseconds Join{};  // joining continuation lines
    std::chrono::nanoseconds Index{}; // building the lookup index
    std::chrono::nanoseconds Walk{};  // the walk over the identifier lines
};

struct TCheckOptions {
    // The line comparison; null means the user's locale.
    std::shared_ptr<const TLineCollator> Collator;
    // Filled with the phases' times when set.
    TCheckPhases* Phases = nullptr;
    // How the run shares its work out.
    TEngineTuning Tuning = {};
    // The faults a test puts into the run; null outside the tests.
    const TTestSeams* Seams = nullptr;
    // The process ends right after the run: what the run holds at its end
    // (the original, the last translations and their indexes, the findings
    // once written) is left to the system (HoldUntilExit), not freed.
    bool LeaveToExit = false;
};

struct TCheckResult {
    bool Loaded = false;         // both catalogues loaded; the walk ran
    std::int32_t IssueCount = 0; // problem lines written
};

// One whole check run: clears the report, loads both catalogues, looks every
// identifier line of the untranslated catalogue up in the translation,
// compares parameters under the mode, and ends with "Finished." and the
// summary. Failures to load become report lines; any other error ends the
// run and propagates, the lines written so far staying in the report.
TCheckResult CheckCatalogues(const std::string& untranslatedName, const std::string& translatedName, int mode,
                             TReport& report, const TCheckOptions& options = {});

// Checks several translations against one original: the original is loaded
// and joined once and the collator opened once, while the translations load
// and are checked side by side on the available cores. The writer gets the
// original's outcome, then each translation's check in the order given, as
// soon as it and those before it are done, then the end. A failure to load
// is part of a check's outcome, and so is an error that ends one
// translation's walk (TTranslationCheck::Error); an error of the writer ends
// the whole run and propagates.
void CheckTranslations(const std::string& untranslatedName, const std::vector<std::string>& translatedNames, int mode,
                       TFindingWriter& writer, const TCheckOptions& options = {});
