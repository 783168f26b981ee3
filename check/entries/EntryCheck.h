#pragma once

#include "PoCatalogue.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TLineCollator;

// What the entry check finds.
enum TEntryFindingKind
{
    efMissing,      // no entry of the translation has the (context, identifier)
    efUntranslated, // a translated form is empty
    efFuzzy,        // the translation is marked fuzzy: the runtime ignores it
    efParameters,   // a form's parameters differ from its source's
    efPluralForms,  // the number of plural forms is not the header's nplurals
    efMalformed,    // a fault of a catalogue's text or header
};

// One finding: its report line and where it is, in the original (a missing
// entry, a fault of the original) or in the translation (all others).
struct TEntryFinding {
    TEntryFindingKind Kind = efMissing;
    bool InOriginal = false;
    std::size_t Line = 0;
    std::string Text;    // the report line
    std::string Subject; // the entry as the catalogue writes it; empty for a fault
};

// Checks every entry of the original that is neither obsolete nor the header
// against the translation, entry by entry as the gettext runtime sees them:
// exact lookup of (context, identifier), then the translation's fuzzy mark,
// empty forms, parameters form by form under the entry's format flags
// (those without a c-format or qt-format flag under the mode's rules), and
// the number of plural forms. Faults of either catalogue come first.
// The collator serves only to point at an entry whose identifier differs
// from a missing one in letter case.
std::vector<TEntryFinding> CheckEntries(const TPoCatalogue& original, const TPoCatalogue& translated, int mode,
                                        const TLineCollator& collator);

// The parameter comparison of one form, for the tests: the source text, the
// translated text (both decoded, UTF-8), the format language ("c", "qt", or
// "" for the mode's rules), and whether the form may leave out the count.
bool EntryParametersAgree(std::string_view source, std::string_view translated, std::string_view language, int mode,
                          bool mayOmitCount, const TLineCollator& collator);

struct TCatalogueLoad;
struct TTranslationCheck;

// Loads a catalogue for the entry check; a failure to load (the file, or
// memory) becomes the load's reason.
TCatalogueLoad LoadEntryCatalogue(const std::string& name, TPoCatalogue& catalogue,
                                  const std::shared_ptr<const TLineCollator>& collator);

// The entry check of one translation, as the findings' writers take it;
// nothing is checked when either catalogue did not load.
TTranslationCheck CheckEntryTranslation(const TCatalogueLoad& originalLoad, const TPoCatalogue& original,
                                        const TCatalogueLoad& translatedLoad, const TPoCatalogue& translated, int mode,
                                        const TLineCollator& collator);
