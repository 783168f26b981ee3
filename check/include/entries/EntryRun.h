#pragma once

// The entry check of several translations against one original, as the
// line check's CheckTranslations runs the line check.

#include "EntryCheck.h"

#include <memory>
#include <string>
#include <vector>

class TFindingWriter;
class TLineCollator;

// Where the catalogues of a run come from besides their files: the name
// "-" stands for standard input (read whole, once), which the output names
// StdinName.
struct TEntrySources {
    std::string StdinName = "<stdin>";
    int StdinDescriptor = 0;
};

// Reads the original once and checks each translation in turn against it,
// the next one loading while one is checked. The writer gets the
// original's load, then each translation's check in the order given, then
// the end; a check's findings are worded from its catalogues, which are
// kept until the writer has had it (TFindingWriter). A note about the
// original comes with the first translation's check only. The collator
// null means the user's.
void CheckEntryTranslations(const std::string& originalName, const std::vector<std::string>& translatedNames,
                            const TEntryCheckOptions& options, TFindingWriter& writer,
                            std::shared_ptr<const TLineCollator> collator = nullptr, const TEntrySources& sources = {});

// Checks each catalogue against its own identifiers (TEntryCheckOptions::
// Alone): the writer gets an absent original (TCatalogueLoad::Absent),
// then each catalogue's check in the order given, then the end.
void CheckEntryCatalogues(const std::vector<std::string>& names, const TEntryCheckOptions& options,
                          TFindingWriter& writer, std::shared_ptr<const TLineCollator> collator = nullptr,
                          const TEntrySources& sources = {});
