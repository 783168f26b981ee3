#pragma once

#include "EngineTuning.h"
#include "FileOpen.h"
#include "HugePages.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TLineCollator;
struct TTestSeams;

using TLineIndex = std::ptrdiff_t;

// Raised by get, put and delete for an index outside 0 to count - 1.
class EListError : public std::out_of_range
{
public:
    explicit EListError(TLineIndex index);
    TLineIndex Index() const noexcept { return FIndex; }

private:
    TLineIndex FIndex;
};

// Splits catalogue bytes into lines: CR LF, a lone CR and a lone LF each end
// a line; a zero byte ends the text; the last line needs no terminator.
// Appends views into bytes to lines. A large text is split on several
// threads, as the tuning says.
void SplitCatalogueText(std::string_view bytes, std::vector<std::string_view>& lines, const TEngineTuning& tuning = {},
                        const TTestSeams* seams = nullptr);

// An ordered list of 8-bit text lines, as the check sees a catalogue. Lines
// are bytes, never decoded; the list is not sorted and may hold equal lines.
// IndexOf compares lines with the list's collator.
class TLineList
{
public:
    // A null collator means the user's (TLineCollator::UserDefault).
    explicit TLineList(std::shared_ptr<const TLineCollator> collator = nullptr);
    TLineList(const TLineList&) = delete;
    TLineList& operator=(const TLineList&) = delete;
    TLineList(TLineList&&) noexcept;
    TLineList& operator=(TLineList&&) noexcept;
    ~TLineList();

    void Clear();

    // Replaces the content with the lines of the file. The file must be an
    // existing regular file that no other process holds open for writing;
    // it is held whole at once (mapped or read), and one larger than the
    // machine's memory is never held. When it cannot be opened or held, or
    // it changed while it was read, the list keeps its previous content
    // (EFileOpenError, std::bad_alloc). The split is shared out as the
    // tuning says; seams is null outside the tests.
    void LoadFromFile(const std::string& path, const TEngineTuning& tuning = {}, const TTestSeams* seams = nullptr);
    // The same, from a file already open.
    void LoadFromFile(const TCatalogueFile& file, const TEngineTuning& tuning = {}, const TTestSeams* seams = nullptr);

    // What became of the loaded file since it was opened (TFileChange):
    // lines of a mapped file that was cut short read as zeros now, and
    // those of one that was written may hold its new bytes. None for a list
    // not loaded from a file.
    TFileChange Change() const noexcept;
    bool Intact() const noexcept { return Change() == TFileChange::None; }

    // The loaded file's bytes; empty for a list not loaded from a file.
    std::string_view FileBytes() const noexcept { return FFile ? FFile->Bytes() : std::string_view(); }

    // Replaces the content with the lines of the given bytes (the same split
    // as LoadFromFile).
    void SetText(std::string_view bytes, const TEngineTuning& tuning = {}, const TTestSeams* seams = nullptr);

    TLineIndex Count() const noexcept { return static_cast<TLineIndex>(FLines.size()); }
    std::string_view Get(TLineIndex index) const;
    void Put(TLineIndex index, std::string_view line);
    void Delete(TLineIndex index);
    void Append(std::string_view line);

    // The first index, scanning from 0, whose line is the same line as the
    // given one under the list's collator; -1 when there is none.
    TLineIndex IndexOf(std::string_view line) const;

    // The number of the file's line where the line at index begins, counted
    // from 1 as the split counts lines (CR LF, CR and LF each end one); a
    // joined line has the number of its first line. For index Count(), the
    // line after the last. Lines added by Append follow on from the last.
    std::uint64_t LineNumber(TLineIndex index) const;

    const TLineCollator& Collator() const noexcept { return *FCollator; }

    // All lines in order; valid until the list next changes.
    std::span<const std::string_view> Lines() const noexcept { return FLines; }

private:
    friend class TContinuationJoin;
    friend class TJoinClaims;

    void CheckIndex(TLineIndex index) const;
    std::uint64_t Origin(std::size_t index) const noexcept;
    std::string_view Store(std::string_view line);

    // Lines are views into storage the list owns: the loaded file's bytes
    // and one block per line written by SetText, Put, Append or a join
    // (the join's large blocks on huge pages).
    struct THugeBlockFree {
        void operator()(char* block) const noexcept { FreeHugePageBlock(block); }
    };
    // Filled on several threads by the split: its elements are not written
    // before.
    using TLines = THugeArray<std::string_view>;
    TLines FLines;
    std::vector<std::unique_ptr<char[]>> FStorage;
    std::vector<std::unique_ptr<char, THugeBlockFree>> FHugeStorage;
    std::unique_ptr<TFileBytes> FFile;
    std::shared_ptr<const TLineCollator> FCollator;

    // Where the lines' numbers stop running on by one from those above:
    // from Index on, line Index + k begins at the file's line Origin + k
    // (both from 0). Before the first jump, a line's origin is its index.
    // Empty after a load; a join adds one jump below each joined line.
    struct TNumberJump {
        std::size_t Index;
        std::uint64_t Origin;
    };
    THugeArray<TNumberJump> FJumps;
};

// Merges every continuation line (a non-empty line whose first byte is a
// double quote) into the line above it, walking from the last line upward:
// the line above loses its last byte, the continuation line its first.
// A continuation line at index 0 raises EListError for index -1, after every
// join below it has been made. A long list is joined in parts of about
// tuning.JoinPartLines lines on several threads.
void JoinContinuationLines(TLineList& list, const TEngineTuning& tuning = {}, const TTestSeams* seams = nullptr);
