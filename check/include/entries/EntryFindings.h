#pragma once

// What the entry check finds, as the check and its parts (the header's
// fields) make it.

#include <cstddef>
#include <string>

// What the entry check finds.
enum TEntryFindingKind
{
    efMissing,           // no entry of the translation has the (context, identifier)
    efUntranslated,      // a translated form is empty
    efFuzzy,             // the translation is marked fuzzy: the runtime ignores it
    efParameters,        // a form's parameters differ from its source's
    efPluralForms,       // the number of plural forms is not the header's nplurals
    efMalformed,         // a fault of a catalogue's text or header
    efFormatNotSimple,   // qt-format: the identifier suits arg() of several arguments, a form does not
    efNewlines,          // a form and its identifier do not both begin, or both end, with a newline
    efAccelerators,      // a form lacks its identifier's one keyboard accelerator mark, or has several
    efHeader,            // a header field missing or left as the template has it, or a charset not portable
    efUnusedSuppression, // a translator comment "polyvet: ignore KIND" that silenced nothing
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
