#include "EntryRun.h"

#include "Findings.h"
#include "LineCollator.h"
#include "Parallel.h"

#include <algorithm>

void CheckEntryTranslations(const std::string& originalName, const std::vector<std::string>& translatedNames,
                            const TEntryCheckOptions& options, TFindingWriter& writer,
                            std::shared_ptr<const TLineCollator> collator)
{
    if (!collator)
        collator = TLineCollator::UserDefault();
    TPoCatalogue original;
    TCatalogueLoad originalLoad;
    TPoCatalogue translated[2];
    TCatalogueLoad translatedLoad[2];
    RunOnThreads(translatedNames.empty() ? 1 : 2, [&](unsigned k) {
        if (k == 0) {
            originalLoad = LoadEntryCatalogue(originalName, original, collator);
            // The check looks the original's keys up in the translation only.
            original.ReleaseKeyIndex();
        } else
            translatedLoad[0] = LoadEntryCatalogue(translatedNames[0], translated[0], collator);
    });
    writer.Begin(originalLoad, translatedNames.size());
    bool originalNoted = false;
    for (std::size_t t = 0; t < translatedNames.size(); ++t) {
        const std::size_t now = t % 2;
        const std::size_t next = 1 - now;
        TTranslationCheck check;
        RunOnThreads(t + 1 < translatedNames.size() ? 2 : 1, [&](unsigned k) {
            if (k == 0)
                check = CheckEntryTranslation(originalLoad, original, translatedLoad[now], translated[now], options,
                                              *collator);
            else
                translatedLoad[next] = LoadEntryCatalogue(translatedNames[t + 1], translated[next], collator);
        });
        translated[now] = TPoCatalogue();
        // The original's notes once, with the first check that makes them.
        if (originalNoted)
            std::erase_if(check.Notes, [](const TNote& note) { return note.InOriginal; });
        else
            originalNoted = check.Checked;
        writer.Translation(check);
    }
    writer.End();
}
