#include "entries/EntryRun.h"

#include "DeclaredCharset.h"
#include "Findings.h"
#include "HoldUntilExit.h"
#include "LineCollator.h"
#include "Messages.h"
#include "Parallel.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <unistd.h>

namespace {

// Loads a catalogue, or reads it from standard input for "-".
TCatalogueLoad load(const std::string& name, TPoCatalogue& catalogue,
                    const std::shared_ptr<const TLineCollator>& collator, const TEntrySources& sources,
                    const TEntryCheckOptions& options)
{
    if (name != "-")
        return LoadEntryCatalogue(name, catalogue, collator, options.Tuning, options.Seams);
    TCatalogueLoad result;
    result.File = sources.StdinName;
    try {
        std::string bytes;
        char block[1 << 16];
        for (;;) {
            const ssize_t n = ::read(sources.StdinDescriptor, block, sizeof block);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result.Reason = std::strerror(errno);
                return result;
            }
            if (n == 0)
                break;
            bytes.append(block, static_cast<std::size_t>(n));
        }
        catalogue.SetText(bytes, options.Tuning, options.Seams);
        result.Loaded = true;
    } catch (const std::bad_alloc&) {
        result.Reason = ErrorMessage(std::current_exception());
    }
    return result;
}

// The collator of the run, made when none was given.
void makeCollator(std::shared_ptr<const TLineCollator>& collator, bool large)
{
    if (!collator)
        collator = TLineCollator::UserDefault();
    if (large)
        collator->PrepareElementsAhead();
}

} // namespace

void CheckEntryTranslations(const std::string& originalName, const std::vector<std::string>& translatedNames,
                            const TEntryCheckOptions& options, TFindingWriter& writer,
                            std::shared_ptr<const TLineCollator> collator, const TEntrySources& sources)
{
    TPoCatalogue original;
    TCatalogueLoad originalLoad;
    TPoCatalogue translated[2];
    TCatalogueLoad translatedLoad[2];
    const TEngineThreads threads = EngineThreads(options.Tuning, options.Seams);
    // The collator, which reading does not need, is made beside the reading
    // of the first catalogues.
    const std::shared_ptr<const TLineCollator> given = collator;
    RunOnThreads(threads, translatedNames.empty() ? 2 : 3, [&](unsigned k) {
        if (k == 0) {
            // The check looks the original's keys up in the translation only.
            original.KeepKeyIndex(false);
            originalLoad = load(originalName, original, given, sources, options);
            originalLoad.Charset = DeclaredCharset(original.FileBytes());
        } else if (k == 1 && !translatedNames.empty())
            translatedLoad[0] = load(translatedNames[0], translated[0], given, sources, options);
        else
            makeCollator(collator,
                         !BelowOneThreadSize({&originalName,
                                              translatedNames.empty() ? &originalName : &translatedNames[0]},
                                             options.Tuning));
    });
    writer.Begin(originalLoad, translatedNames.size());
    bool originalNoted = false;
    for (std::size_t t = 0; t < translatedNames.size(); ++t) {
        const std::size_t now = t % 2;
        const std::size_t next = 1 - now;
        TTranslationCheck check;
        RunOnThreads(threads, t + 1 < translatedNames.size() ? 2 : 1, [&](unsigned k) {
            if (k == 0)
                check = CheckEntryTranslation(originalLoad, original, translatedLoad[now], translated[now], options,
                                              *collator);
            else
                translatedLoad[next] = load(translatedNames[t + 1], translated[next], collator, sources, options);
        });
        // The original's notes once, with the first check that makes them.
        if (originalNoted)
            std::erase_if(check.Notes, [](const TNote& note) { return note.InOriginal; });
        else
            originalNoted = check.Checked;
        // The findings are worded from the catalogues as they are written.
        writer.Translation(check);
        if (options.LeaveToExit && t + 1 == translatedNames.size()) {
            HoldUntilExit(std::move(check));
            HoldUntilExit(std::move(translated[now]));
        }
        check = TTranslationCheck();
        translated[now] = TPoCatalogue();
    }
    writer.End();
    if (options.LeaveToExit)
        HoldUntilExit(std::move(original));
}

void CheckEntryCatalogues(const std::vector<std::string>& names, const TEntryCheckOptions& options,
                          TFindingWriter& writer, std::shared_ptr<const TLineCollator> collator,
                          const TEntrySources& sources)
{
    TCatalogueLoad absent;
    absent.Loaded = true;
    absent.Absent = true;
    TEntryCheckOptions alone = options;
    alone.Alone = true;
    TPoCatalogue catalogue[2];
    TCatalogueLoad loads[2];
    const TEngineThreads threads = EngineThreads(options.Tuning, options.Seams);
    // The collator is made beside the reading of the first catalogue.
    const std::shared_ptr<const TLineCollator> given = collator;
    RunOnThreads(threads, 2, [&](unsigned k) {
        if (k == 0 && !names.empty())
            loads[0] = load(names[0], catalogue[0], given, sources, options);
        else if (k == 1)
            makeCollator(collator, !names.empty() && !BelowOneThreadSize({&names[0]}, options.Tuning));
    });
    writer.Begin(absent, names.size());
    for (std::size_t t = 0; t < names.size(); ++t) {
        const std::size_t now = t % 2;
        const std::size_t next = 1 - now;
        TTranslationCheck check;
        RunOnThreads(threads, t + 1 < names.size() ? 2 : 1, [&](unsigned k) {
            if (k == 0)
                check = CheckEntryTranslation(absent, catalogue[now], loads[now], catalogue[now], alone, *collator);
            else
                loads[next] = load(names[t + 1], catalogue[next], collator, sources, options);
        });
        writer.Translation(check);
        if (options.LeaveToExit && t + 1 == names.size()) {
            HoldUntilExit(std::move(check));
            HoldUntilExit(std::move(catalogue[now]));
        }
        check = TTranslationCheck();
        catalogue[now] = TPoCatalogue();
    }
    writer.End();
}
