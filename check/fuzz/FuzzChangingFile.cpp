// Catalogue files of several hundred kilobytes, mapped, that change while
// they are checked. The input grows into an original of numbered entries
// around its bytes and a translation that lacks some of them; its first
// bytes say which check runs (lines or entries) on how many threads, and
// whether, how and when one of the files changes: rewritten in place with
// its bytes shifted by one, cut short, or grown, while it loads or while it
// is checked. A file that changed ends that check with the file's reason and
// no findings; an unchanged pair gives the plain run's report (lines) or the
// findings of the same bytes read from memory (entries).

#include "EngineTuning.h"
#include "FileOpen.h"
#include "FuzzRun.h"
#include "TestSeams.h"
#include "entries/EntryCheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string changedReason = "The file changed while it was read";
const std::string cutReason = "The file was cut short while it was checked";

enum TChangeKind : std::uint8_t
{
    ckNone,
    ckShift,
    ckCut,
    ckGrow
};

// What the seams change, and whether they did.
struct TChange {
    TChangeKind Kind = ckNone;
    std::string Path;
    std::uint8_t Where = 0; // where a cut falls, in 256ths of the file
    std::atomic<bool> Made{false};
};
TChange change;

void makeChange()
{
    if (change.Kind == ckNone || change.Made.exchange(true))
        return;
    const int fd = ::open(change.Path.c_str(), O_RDWR);
    FUZZ_CHECK(fd >= 0);
    struct stat info {};
    FUZZ_CHECK(::fstat(fd, &info) == 0 && info.st_size > 1);
    const auto size = static_cast<std::size_t>(info.st_size);
    if (change.Kind == ckShift) {
        std::string bytes(size, '\0');
        FUZZ_CHECK(::pread(fd, bytes.data(), size, 0) == static_cast<ssize_t>(size));
        const std::string shifted = bytes.back() + bytes.substr(0, size - 1);
        FUZZ_CHECK(::pwrite(fd, shifted.data(), size, 0) == static_cast<ssize_t>(size));
    } else if (change.Kind == ckCut) {
        // Strictly shorter: a cut to the same size changes nothing.
        FUZZ_CHECK(::ftruncate(fd, static_cast<off_t>((size - 1) * change.Where / 256)) == 0);
    } else {
        const std::string more = "msgid \"grown\"\nmsgstr \"\"\n";
        FUZZ_CHECK(::pwrite(fd, more.data(), more.size(), static_cast<off_t>(size)) == ssize_t(more.size()));
    }
    ::close(fd);
}

void changeAfterReading(const std::string& path)
{
    if (path == change.Path)
        makeChange();
}

void changeBeforeLookUp(std::string_view)
{
    makeChange();
}

// The file's times set far back, so that a change made within the clock
// tick of its writing still moves its modification time.
void age(const std::string& path)
{
    const timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    FUZZ_CHECK(::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0);
}

bool isReason(const std::string& reason, TChangeKind kind, bool whileLoading)
{
    return reason == changedReason || (kind == ckCut && !whileLoading && reason == cutReason);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool guarded = GuardMappedFiles();
    FUZZ_CHECK(guarded);
    FuzzedDataProvider input(data, size);
    const auto flags = input.ConsumeIntegral<std::uint8_t>();
    const auto more = input.ConsumeIntegral<std::uint8_t>();
    const std::string body = input.ConsumeRemainingBytesAsString();
    const bool entries = flags & 1;
    const auto kind = static_cast<TChangeKind>((flags >> 1) & 3);
    const bool changeOriginal = flags & 8;
    const bool whileLoading = flags & 16;
    const int mode = (flags >> 5) % 3;

    // Several hundred kilobytes around the input's bytes, as entries of a
    // long comment each (few lines keep the plain run fast); every seventh
    // is left out of the translation.
    std::string original = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    std::string translated = original;
    const std::string comment = "#. " + std::string(400, 'c') + "\n";
    for (int i = 0; original.size() < TCatalogueFile::MapFrom + (TCatalogueFile::MapFrom >> 2); ++i) {
        const std::string entry = comment + "msgid \"%1 entry " + std::to_string(i) + "\"\nmsgstr \"%1 Eintrag "
            + std::to_string(i) + "\"\n" + body + "\n\n";
        original += entry;
        if (i % 7 != 3)
            translated += entry;
    }

    TEngineTuning tuning;
    tuning.Threads = 1 + (more & 3);
    tuning.SplitPieceSize = 4096 << (more >> 6);
    tuning.LinesPerThread = 512;
    tuning.WalkBlock = 256;
    tuning.PoLinesPerPart = 1024;
    tuning.OneThreadBelowBytes = 0;

    TScratchFiles files;
    const std::string originalName = files.Write("default.po", original);
    const std::string translatedName = files.Write("de.po", translated);
    age(originalName);
    age(translatedName);
    change.Kind = kind;
    change.Path = changeOriginal ? originalName : translatedName;
    change.Where = static_cast<std::uint8_t>(more >> 2);
    change.Made = false;
    TTestSeams seams;
    if (whileLoading)
        seams.AfterReading = changeAfterReading;
    else if (!entries)
        seams.BeforeLookUp = changeBeforeLookUp;
    const auto& collator = FuzzCollator(0);

    if (!entries) {
        TLinesReport report;
        TCheckOptions options;
        options.Collator = collator;
        options.Tuning = tuning;
        options.Seams = &seams;
        bool failed = false;
        std::string failedPath;
        std::string reason;
        TCheckResult result;
        try {
            result = CheckCatalogues(originalName, translatedName, mode, report, options);
        } catch (const EFileOpenError& e) {
            failed = true;
            failedPath = e.Path();
            reason = e.Reason();
        }
        FUZZ_CHECK(change.Made == (kind != ckNone));
        for (const auto& line : report.Lines)
            if (kind != ckNone)
                FUZZ_CHECK(line.find(" for: ") == std::string::npos);
        if (kind == ckNone) {
            FUZZ_CHECK(!failed);
            FUZZ_CHECK(report.Lines
                       == PlainReport(originalName, original, translatedName, translated, mode, collator,
                                      TPlainLookup::SortKeys));
        } else if (whileLoading) {
            FUZZ_CHECK(!failed && !result.Loaded);
            FUZZ_CHECK(std::find(report.Lines.begin(), report.Lines.end(), "Unable to load: " + change.Path)
                       != report.Lines.end());
        } else {
            FUZZ_CHECK(failed && failedPath == change.Path && isReason(reason, kind, false));
        }
        return 0;
    }

    TPoCatalogue originalCatalogue;
    TPoCatalogue translatedCatalogue;
    TCatalogueLoad originalLoad;
    TCatalogueLoad translatedLoad;
    originalLoad = LoadEntryCatalogue(originalName, originalCatalogue, collator, tuning, &seams);
    translatedLoad = LoadEntryCatalogue(translatedName, translatedCatalogue, collator, tuning, &seams);
    if (!whileLoading)
        makeChange();
    FUZZ_CHECK(change.Made == (kind != ckNone));
    const TTranslationCheck check = CheckEntryTranslation(originalLoad, originalCatalogue, translatedLoad,
                                                          translatedCatalogue, {.Mode = mode}, *collator);
    if (kind == ckNone) {
        FUZZ_CHECK(originalLoad.Loaded && translatedLoad.Loaded && !check.Error);
        TPoCatalogue originalRead;
        TPoCatalogue translatedRead;
        originalRead.SetText(original);
        translatedRead.SetText(translated);
        const auto expected = CheckEntries(originalRead, translatedRead, {.Mode = mode}, *collator);
        FUZZ_CHECK(expected.size() == FindingCount(check));
        std::size_t i = 0;
        ForEachFinding(check, [&](const TFinding& finding) {
            FUZZ_CHECK(i < expected.size() && expected[i].Line == finding.Line && expected[i].Text == finding.Message);
            ++i;
        });
    } else if (whileLoading) {
        const TCatalogueLoad& changed = changeOriginal ? originalLoad : translatedLoad;
        FUZZ_CHECK(!changed.Loaded && changed.Reason == changedReason);
        FUZZ_CHECK(FindingCount(check) == 0);
    } else {
        FUZZ_CHECK(FindingCount(check) == 0 && check.Error);
        try {
            std::rethrow_exception(check.Error);
        } catch (const EFileOpenError& e) {
            FUZZ_CHECK(e.Path() == change.Path && isReason(e.Reason(), kind, false));
        }
    }
    return 0;
}
