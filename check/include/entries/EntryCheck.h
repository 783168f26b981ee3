#pragma once

#include "EntryFindings.h"
#include "PoCatalogue.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TLineCollator;
struct TTestSeams;

// What the entry check holds each entry to, beyond its lookup, fuzzy mark,
// forms and parameters.
struct TEntryCheckOptions {
    int Mode = 0;             // the parameter check mode, for entries without a format flag
    char AcceleratorMark = 0; // the keyboard accelerator mark to check, 0 for none ('&' as msgfmt's)
    bool CheckHeader = false; // the header's fields, as msgfmt --check-header
    // The catalogue is checked against its own identifiers: the original and
    // the translation are one, whose faults count once, and whose fuzzy and
    // untranslated entries are no findings.
    bool Alone = false;
    // The kinds reported (TKindSet of Findings.h): a suppression of a kind
    // outside them, or of one the options leave unchecked, silences nothing
    // and is not reported as unused.
    std::uint32_t Kinds = UINT32_MAX;
    bool Statistics = false; // count the entries (TTranslationCheck::Statistics)
    // How a run shares its work out, and the faults a test puts into it
    // (null outside the tests).
    TEngineTuning Tuning = {};
    const TTestSeams* Seams = nullptr;
    // The process ends right after the run: the catalogues and findings the
    // run holds at its end are left to the system (HoldUntilExit), not freed.
    bool LeaveToExit = false;
};

// Suppressions: a translator comment of an entry of the translation
//     # polyvet: ignore KIND[, KIND...]
// with kinds by their names in JSON ("parameters" for parameters-different)
// silences the findings of those kinds that concern that entry (for the
// header: those of the header's fields and plural forms). A suppression
// that silences nothing, or names no kind, is a finding of its own.

// A remark about a catalogue that is no finding: it changes neither the
// report nor the exit status.
struct TEntryNote {
    bool InOriginal = false;
    std::size_t Line = 0;
    std::string Text;
};

// Checks every entry of the original that is neither obsolete nor the header
// against the translation, entry by entry as the gettext runtime sees them:
// exact lookup of (context, identifier), then the translation's fuzzy mark,
// empty forms, parameters form by form under the entry's format flags
// (each language of gettext's by its own rules, entries without a format
// flag by the mode's), newlines at the ends of each form, the number of
// plural forms, and what the options add. Faults of either catalogue come
// first. A flag of a language that gettext does not know leaves its
// entries' parameters unchecked and becomes a note.
// The collator serves only to point at an entry whose identifier differs
// from a missing one in letter case.
std::vector<TEntryFinding> CheckEntries(const TPoCatalogue& original, const TPoCatalogue& translated,
                                        const TEntryCheckOptions& options, const TLineCollator& collator,
                                        std::vector<TEntryNote>* notes = nullptr);

// The parameter comparison of one form, for the tests: the source text, the
// translated text (both decoded, UTF-8), the format language ("c",
// "python-brace", or "" for the mode's rules), and whether the form may
// leave out the count.
bool EntryParametersAgree(std::string_view source, std::string_view translated, std::string_view language, int mode,
                          bool mayOmitCount, const TLineCollator& collator);

struct TCatalogueLoad;
struct TTranslationCheck;

// Loads a catalogue for the entry check, read as the tuning says; a failure
// to load (the file, or memory) becomes the load's reason.
TCatalogueLoad LoadEntryCatalogue(const std::string& name, TPoCatalogue& catalogue,
                                  const std::shared_ptr<const TLineCollator>& collator,
                                  const TEngineTuning& tuning = {}, const TTestSeams* seams = nullptr);

// The entry check of one translation, as the findings' writers take it;
// nothing is checked when either catalogue did not load.
TTranslationCheck CheckEntryTranslation(const TCatalogueLoad& originalLoad, const TPoCatalogue& original,
                                        const TCatalogueLoad& translatedLoad, const TPoCatalogue& translated,
                                        const TEntryCheckOptions& options, const TLineCollator& collator);
