#include "CatalogueText.h"

#include "FileOpen.h"
#include "LineCollator.h"
#include "LineSplit.h"
#include "Messages.h"
#include "Parallel.h"
#include "TestSeams.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <span>
#include <thread>
#include <utility>

EListError::EListError(TLineIndex index)
    : std::out_of_range(FormatUIText(L"List index out of bounds (%d)", {std::int64_t(index)})), FIndex(index)
{
}

namespace {

// The lines of bytes appended to lines: counted, then written in place.
// False when the bytes changed between the two passes: lines then holds as
// many more lines as were counted, all empty.
template <typename TLines>
bool splitPiece(std::string_view bytes, TLines& lines)
{
    const std::size_t before = lines.size();
    const std::size_t count = LineSplit::Count(bytes).Lines;
    lines.resize(before + count);
    if (LineSplit::Fill(bytes, lines.data() + before, count) == count)
        return true;
    std::fill(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end(), std::string_view());
    return false;
}

// A large text is split in pieces on several threads: each piece's lines are
// counted first, then written straight into their place in the list. Every
// LF ends a line (alone or after a CR), so a piece that begins right after
// an LF begins with a line, and the pieces' lines in order are the lines of
// the whole text, up to the piece whose zero byte ends it. False when the
// bytes changed between the two passes (a mapped file being written): the
// list then holds as many lines as were counted, some of them empty.
template <typename TLines>
bool splitText(std::string_view bytes, TLines& lines, const TEngineTuning& tuning, const TTestSeams* seams)
{
    const std::size_t pieceSize = std::max<std::size_t>(1, tuning.SplitPieceSize);
    const TEngineThreads engine = EngineThreads(tuning, seams);
    const auto threads = static_cast<unsigned>(std::min<std::size_t>(engine.Most, bytes.size() / pieceSize));
    if (threads <= 1)
        return splitPiece(bytes, lines);

    std::vector<std::size_t> cuts{0};
    for (unsigned t = 1; t < threads; ++t) {
        const std::size_t from = std::max(cuts.back(), t * (bytes.size() / threads));
        const void* lf = std::memchr(bytes.data() + from, '\n', bytes.size() - from);
        if (!lf)
            break;
        const auto cut = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
        if (cut < bytes.size() && cut > cuts.back())
            cuts.push_back(cut);
    }
    cuts.push_back(bytes.size());
    auto piece = [&](std::size_t k) { return bytes.substr(cuts[k], cuts[k + 1] - cuts[k]); };

    std::size_t pieces = cuts.size() - 1;
    std::vector<LineSplit::TPieceCount> counts(pieces);
    RunOnThreads(engine, static_cast<unsigned>(pieces), [&](unsigned k) { counts[k] = LineSplit::Count(piece(k)); });
    std::vector<std::size_t> offsets(pieces + 1, lines.size());
    for (std::size_t k = 0; k < pieces; ++k) {
        offsets[k + 1] = offsets[k] + counts[k].Lines;
        if (counts[k].EndsText) {
            pieces = k + 1;
            break;
        }
    }
    // The list of a large text is written once and read often: huge pages
    // halve the time of writing it (fewer faults) and spare TLB misses.
    if (lines.capacity() < offsets[pieces]) {
        TLines room;
        room.reserve(offsets[pieces]);
        AdviseHugePages(room.data(), room.capacity() * sizeof(std::string_view));
        room.assign(lines.begin(), lines.end());
        lines.swap(room);
    }
    lines.resize(offsets[pieces]);
    std::atomic<bool> same{true};
    RunOnThreads(engine, static_cast<unsigned>(pieces), [&](unsigned k) {
        std::string_view* const out = lines.data() + offsets[k];
        const std::size_t room = offsets[k + 1] - offsets[k];
        const std::size_t written = LineSplit::Fill(piece(k), out, room);
        if (written != room) {
            std::fill(out, out + room, std::string_view());
            same = false;
        }
    });
    return same;
}

} // namespace

void SplitCatalogueText(std::string_view bytes, std::vector<std::string_view>& lines, const TEngineTuning& tuning,
                        const TTestSeams* seams)
{
    splitText(bytes, lines, tuning, seams);
}

TLineList::TLineList(std::shared_ptr<const TLineCollator> collator)
    : FCollator(collator ? std::move(collator) : TLineCollator::UserDefault())
{
}

TLineList::TLineList(TLineList&&) noexcept = default;
TLineList& TLineList::operator=(TLineList&&) noexcept = default;
TLineList::~TLineList() = default;

void TLineList::Clear()
{
    FLines.clear();
    FStorage.clear();
    FHugeStorage.clear();
    FFile.reset();
    FJumps.clear();
}

void TLineList::LoadFromFile(const std::string& path, const TEngineTuning& tuning, const TTestSeams* seams)
{
    const TCatalogueFile file(path);
    LoadFromFile(file, tuning, seams);
}

// A file that changed between its open and the end of the split (another
// process wrote it or cut it short) is not loaded: its lines could mix two
// versions, or miss what was cut off.
void TLineList::LoadFromFile(const TCatalogueFile& file, const TEngineTuning& tuning, const TTestSeams* seams)
{
    auto bytes = file.Bytes();
    TLines lines;
    const bool same = splitText(bytes->Bytes(), lines, tuning, seams);
    if (seams && seams->AfterReading)
        seams->AfterReading(file.Path());
    if (!same || bytes->Change() != TFileChange::None)
        file.Fail(FileChangeReason(TFileChange::Changed));
    Clear();
    FLines = std::move(lines);
    FFile = std::move(bytes);
}

TFileChange TLineList::Change() const noexcept
{
    return FFile ? FFile->Change() : TFileChange::None;
}

void TLineList::SetText(std::string_view bytes, const TEngineTuning& tuning, const TTestSeams* seams)
{
    auto buffer = std::make_unique_for_overwrite<char[]>(bytes.empty() ? 1 : bytes.size());
    std::memcpy(buffer.get(), bytes.data(), bytes.size());
    TLines lines;
    splitText(std::string_view(buffer.get(), bytes.size()), lines, tuning, seams);
    Clear();
    FLines = std::move(lines);
    FStorage.push_back(std::move(buffer));
}

void TLineList::CheckIndex(TLineIndex index) const
{
    if (index < 0 || index >= Count())
        throw EListError(index);
}

std::string_view TLineList::Store(std::string_view line)
{
    auto block = std::make_unique_for_overwrite<char[]>(line.empty() ? 1 : line.size());
    std::memcpy(block.get(), line.data(), line.size());
    std::string_view stored(block.get(), line.size());
    FStorage.push_back(std::move(block));
    return stored;
}

std::string_view TLineList::Get(TLineIndex index) const
{
    CheckIndex(index);
    return FLines[static_cast<std::size_t>(index)];
}

void TLineList::Put(TLineIndex index, std::string_view line)
{
    CheckIndex(index);
    FLines[static_cast<std::size_t>(index)] = Store(line);
}

void TLineList::Delete(TLineIndex index)
{
    CheckIndex(index);
    // The lines below keep their numbers: the one moving up to index takes
    // its origin along.
    const auto at = static_cast<std::size_t>(index);
    const std::uint64_t below = Origin(at + 1);
    FLines.erase(FLines.begin() + index);
    for (auto& jump : FJumps)
        if (jump.Index > at)
            --jump.Index;
    std::erase_if(FJumps, [&](const TNumberJump& jump) { return jump.Index == at; });
    const auto place = std::find_if(FJumps.begin(), FJumps.end(),
                                    [&](const TNumberJump& jump) { return jump.Index > at; });
    FJumps.insert(place, {at, below});
}

std::uint64_t TLineList::Origin(std::size_t index) const noexcept
{
    const auto after = std::upper_bound(FJumps.begin(), FJumps.end(), index,
                                        [](std::size_t i, const TNumberJump& jump) { return i < jump.Index; });
    if (after == FJumps.begin())
        return index;
    const auto& jump = *(after - 1);
    return jump.Origin + (index - jump.Index);
}

std::uint64_t TLineList::LineNumber(TLineIndex index) const
{
    if (index != Count())
        CheckIndex(index);
    return Origin(static_cast<std::size_t>(index)) + 1;
}

void TLineList::Append(std::string_view line)
{
    FLines.push_back(Store(line));
}

TLineIndex TLineList::IndexOf(std::string_view line) const
{
    for (std::size_t i = 0; i < FLines.size(); ++i)
        if (FCollator->Same(FLines[i], line))
            return static_cast<TLineIndex>(i);
    return -1;
}

// Walking upward, each join makes the line above "itself without its last
// byte" followed by the joined line without its first byte; the result is
// examined again. Done literally, a run of n continuation lines copies O(n^2)
// bytes and deletes n times from the middle of the list. Here the line being
// formed is kept as a chain of pieces (front piece last) and written out once,
// when it stops being a continuation line. Finished lines are written into
// the list itself from its end upward (never over a line not yet read), and
// the unused front is removed once at the end; joined lines are packed into
// a few large blocks. The result is exactly the literal walk's.
// Memory that the parts of a join take in pieces of a few hundred KiB
// (more for a larger need) from one large block after another, so that the
// parts share their huge pages instead of each leaving its own partly
// written. The blocks grow with what was taken, up to 32 MiB, and large ones
// are asked for huge pages.
class TJoinClaims
{
public:
    // A piece of at least size bytes (aligned for any array of the join).
    std::span<char> Take(std::size_t size);
    // Hands the blocks to the list, which keeps them for its lines.
    void GiveTo(std::vector<std::unique_ptr<char[]>>& small,
                std::vector<std::unique_ptr<char, TLineList::THugeBlockFree>>& huge);

private:
    static constexpr std::size_t pieceSize = 256 * 1024;
    static constexpr std::size_t alignment = 16;
    std::mutex FLock;
    char* FFree = nullptr;
    std::size_t FLeft = 0;
    std::size_t FTotal = 0;
    std::vector<std::unique_ptr<char[]>> FSmall;
    std::vector<std::unique_ptr<char, TLineList::THugeBlockFree>> FHuge;
};

std::span<char> TJoinClaims::Take(std::size_t size)
{
    if (size > std::size_t(-1) / 2)
        throw std::bad_alloc();
    size = (std::max(size, pieceSize) + alignment - 1) & ~(alignment - 1);
    const std::lock_guard<std::mutex> guard(FLock);
    if (size > FLeft) {
        std::size_t blockSize = std::max(size, std::clamp<std::size_t>(FTotal, pieceSize, 32 << 20));
        if (blockSize >= THugePageAllocator<char>::From) {
            // A whole number of huge pages.
            constexpr std::size_t hugePage = std::size_t(2) << 20;
            blockSize = (blockSize + hugePage - 1) & ~(hugePage - 1);
            FHuge.reserve(FHuge.size() + 1);
            FHuge.emplace_back(static_cast<char*>(AllocateHugePageBlock(blockSize)));
            FFree = FHuge.back().get();
        } else {
            FSmall.push_back(std::make_unique_for_overwrite<char[]>(blockSize));
            FFree = FSmall.back().get();
        }
        FLeft = blockSize;
        FTotal += blockSize;
    }
    const std::span<char> piece(FFree, size);
    FFree += size;
    FLeft -= size;
    return piece;
}

void TJoinClaims::GiveTo(std::vector<std::unique_ptr<char[]>>& small,
                         std::vector<std::unique_ptr<char, TLineList::THugeBlockFree>>& huge)
{
    small.reserve(small.size() + FSmall.size());
    huge.reserve(huge.size() + FHuge.size());
    for (auto& block : FSmall)
        small.push_back(std::move(block));
    for (auto& block : FHuge)
        huge.push_back(std::move(block));
    FSmall.clear();
    FHuge.clear();
}

class TContinuationJoin
{
public:
    TContinuationJoin(TLineList& list, const TEngineTuning& tuning, const TTestSeams* seams);

    // The whole join; EListError for a continuation line at the top, once
    // every join below it is made.
    void Run();

private:
    // A stretch of the list joined on its own, from its last line up, its
    // finished lines written into its own stretch from the bottom up.
    struct TPart {
        std::size_t From = 0;
        std::size_t To = 0;
        std::size_t Write = 0;                // lines[Write, To) are finished, in order
        std::uint64_t BelowOrigin = 0;        // of the line below the one put next
        bool ContinuesAtTop = false;          // the list's first line was a continuation line
        std::vector<std::string_view> Pieces; // the line being formed, front piece at the back
        // Where the numbers of the lines below a line do not follow on by
        // one (below a joined line), from the bottom up, each by the place
        // in lines of the line below: in pieces taken from FJumpClaims, the
        // last one filled up to JumpsLeft.
        std::vector<std::span<TLineList::TNumberJump>> Jumps;
        std::size_t JumpsLeft = 0;
        std::size_t JumpCount = 0;
        // Where the part writes its joined lines, taken from FTextClaims.
        std::span<char> Text;
    };

    static bool isContinuation(std::string_view line) noexcept { return !line.empty() && line.front() == '"'; }
    // A line that ends every join reaching it: the join takes it as the
    // front of the line it forms, and goes no higher. The list can be cut
    // above such a line.
    static bool stopsJoins(std::string_view line) noexcept { return line.size() >= 2 && line.front() != '"'; }
    // The parts, each beginning at a line that stops joins (the first at 0).
    std::vector<TPart> cut() const;
    void joinPart(TPart& part);
    // Joins the continuation line at i, and any above it, into the line
    // above them; i is then at the line that took them. False when the
    // list's first line is a continuation line (the formed line is put).
    bool joinAt(TPart& part, std::size_t& i);
    // Room for size bytes of joined lines.
    char* allocate(TPart& part, std::size_t size);
    void addJump(TPart& part, const TLineList::TNumberJump& jump);
    // The line the pieces form, written out when it is made of several.
    std::string_view formed(TPart& part);
    static void dropEmptyFront(TPart& part) noexcept;
    // The file's line (from 0) where the list's line at index began before
    // the join.
    std::uint64_t originOf(std::size_t index) const noexcept;
    // Writes a finished line above those finished so far.
    void put(TPart& part, std::string_view line, std::uint64_t origin);
    // Moves the parts' finished lines to the list's front, in order, and
    // gives it their jumps.
    void finish(std::vector<TPart>& parts);
    // Moves the finished lines of each part k to at[k], where they begin in
    // the joined list (at.back() lines in all).
    void moveUp(const std::vector<TPart>& parts, const std::vector<std::size_t>& at);

    TLineList& FList;
    TLineList::TLines& FLines;
    const THugeArray<TLineList::TNumberJump> FOldJumps;
    const std::size_t FCount;
    const std::size_t FPartLines;
    const TEngineThreads FEngine;
    TJoinClaims FTextClaims; // kept by the list
    TJoinClaims FJumpClaims; // freed with the join
};

TContinuationJoin::TContinuationJoin(TLineList& list, const TEngineTuning& tuning, const TTestSeams* seams)
    : FList(list), FLines(list.FLines), FOldJumps(std::move(list.FJumps)), FCount(FLines.size()),
      FPartLines(tuning.JoinPartLines), FEngine(EngineThreads(tuning, seams))
{
    list.FJumps.clear();
}

std::vector<TContinuationJoin::TPart> TContinuationJoin::cut() const
{
    const unsigned most = PartsFor(FCount, FPartLines, FEngine.Most);
    std::vector<std::size_t> starts{0};
    for (unsigned k = 1; k < most; ++k) {
        std::size_t at = std::max(starts.back() + 1, k * (FCount / most));
        while (at < FCount && !stopsJoins(FLines[at]))
            ++at;
        if (at < FCount)
            starts.push_back(at);
    }
    std::vector<TPart> parts(starts.size());
    for (std::size_t k = 0; k < parts.size(); ++k) {
        TPart& part = parts[k];
        part.From = starts[k];
        part.To = k + 1 < starts.size() ? starts[k + 1] : FCount;
        part.Write = part.To;
        // The line below a part is the first of the part below, which
        // begins where it began.
        part.BelowOrigin = originOf(part.To);
    }
    return parts;
}

char* TContinuationJoin::allocate(TPart& part, std::size_t size)
{
    if (size > part.Text.size())
        part.Text = FTextClaims.Take(size);
    char* const room = part.Text.data();
    part.Text = part.Text.subspan(size);
    return room;
}

void TContinuationJoin::addJump(TPart& part, const TLineList::TNumberJump& jump)
{
    if (part.JumpsLeft == 0) {
        const std::span<char> room = FJumpClaims.Take(16384 * sizeof(TLineList::TNumberJump));
        part.Jumps.emplace_back(reinterpret_cast<TLineList::TNumberJump*>(room.data()),
                                room.size() / sizeof(TLineList::TNumberJump));
        part.JumpsLeft = part.Jumps.back().size();
    }
    auto& piece = part.Jumps.back();
    piece[piece.size() - part.JumpsLeft--] = jump;
    ++part.JumpCount;
}

void TContinuationJoin::dropEmptyFront(TPart& part) noexcept
{
    while (!part.Pieces.empty() && part.Pieces.back().empty())
        part.Pieces.pop_back();
}

std::string_view TContinuationJoin::formed(TPart& part)
{
    dropEmptyFront(part);
    const auto& pieces = part.Pieces;
    if (pieces.empty())
        return {};
    if (pieces.size() == 1)
        return pieces.front(); // a view of one line
    std::size_t length = 0;
    for (auto piece : pieces)
        length += piece.size();
    char* joined = allocate(part, length);
    char* out = joined;
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        std::memcpy(out, it->data(), it->size());
        out += it->size();
    }
    return {joined, length};
}

std::uint64_t TContinuationJoin::originOf(std::size_t index) const noexcept
{
    if (FOldJumps.empty())
        return index;
    const auto after = std::upper_bound(FOldJumps.begin(), FOldJumps.end(), index,
                                        [](std::size_t at, const TLineList::TNumberJump& jump) {
                                            return at < jump.Index;
                                        });
    if (after == FOldJumps.begin())
        return index;
    return (after - 1)->Origin + (index - (after - 1)->Index);
}

void TContinuationJoin::put(TPart& part, std::string_view line, std::uint64_t origin)
{
    if (part.BelowOrigin != origin + 1)
        addJump(part, {part.Write, part.BelowOrigin});
    FLines[--part.Write] = line;
    part.BelowOrigin = origin;
}

bool TContinuationJoin::joinAt(TPart& part, std::size_t& i)
{
    auto& pieces = part.Pieces;
    pieces.clear();
    pieces.push_back(FLines[i]);
    for (;;) {
        // The formed line is a continuation line: its front piece is not
        // empty and begins with a double quote.
        if (i == 0) {
            put(part, formed(part), originOf(0));
            return false;
        }
        pieces.back().remove_prefix(1);
        std::string_view above = FLines[--i];
        if (!above.empty())
            above.remove_suffix(1);
        pieces.push_back(above);
        dropEmptyFront(part);
        if (pieces.empty() || pieces.back().front() != '"')
            return true;
    }
}

void TContinuationJoin::joinPart(TPart& part)
{
    std::size_t i = part.To; // lines[From, i) are not read yet
    while (i > part.From) {
        --i;
        if (!isContinuation(FLines[i])) {
            put(part, FLines[i], originOf(i));
        } else if (joinAt(part, i)) {
            put(part, formed(part), originOf(i));
        } else {
            part.ContinuesAtTop = true;
            break;
        }
    }
    // The first line, when it does not begin at the file's first line (one
    // was deleted before).
    if (part.From == 0 && part.BelowOrigin != 0)
        addJump(part, {part.Write, part.BelowOrigin});
}

// The parts' finished lines, [Write, To) of each, move up to follow one
// another from the list's top. A part's lines move up by all the lines the
// parts above it and itself joined away, a gap that grows from part to part.
// Lines can move together on several threads as long as none is written
// where a line not yet moved stands: from the first line not yet in place,
// every line whose place lies within the gap below that line's source. So
// the lines move in rounds of one gap each; where the gap is too small for
// threads to be worth it, a part moves on its own as one block.
void TContinuationJoin::moveUp(const std::vector<TPart>& parts, const std::vector<std::size_t>& at)
{
    // A gap of fewer lines than a quarter of a part is moved whole.
    const std::size_t fewestPerThread = std::max<std::size_t>(1, FPartLines / 4);
    // Copies the lines whose places are [from, to), which lie before all
    // their sources.
    auto copy = [&](std::size_t from, std::size_t to) {
        std::size_t k = static_cast<std::size_t>(std::upper_bound(at.begin(), at.end(), from) - at.begin()) - 1;
        for (; from < to; ++k) {
            const std::size_t end = std::min(to, at[k + 1]);
            const std::size_t source = parts[k].Write + (from - at[k]);
            std::memcpy(FLines.data() + from, FLines.data() + source, (end - from) * sizeof(std::string_view));
            from = end;
        }
    };
    const std::size_t total = at.back();
    std::size_t k = 0;
    for (std::size_t place = 0; place < total;) {
        while (at[k + 1] <= place)
            ++k;
        const std::size_t gap = parts[k].Write - at[k];
        if (gap < fewestPerThread) {
            // The part's lines in one block, moved whole.
            const std::size_t end = at[k + 1];
            if (gap != 0)
                std::memmove(FLines.data() + place, FLines.data() + place + gap,
                             (end - place) * sizeof(std::string_view));
            place = end;
            continue;
        }
        const std::size_t end = std::min(total, place + gap);
        const std::size_t count = end - place;
        const std::size_t block = std::max(fewestPerThread, (count + FEngine.Most - 1) / FEngine.Most);
        RunBlocksOnThreads(FEngine, count, block,
                           [&](std::size_t from, std::size_t to) { copy(place + from, place + to); });
        place = end;
    }
}

void TContinuationJoin::finish(std::vector<TPart>& parts)
{
    // Each part's lines follow those of the parts above it.
    std::vector<std::size_t> at(parts.size() + 1, 0);
    std::vector<std::size_t> jumpsAt(parts.size() + 1, 0);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const TPart& part = parts[k];
        at[k + 1] = at[k] + (part.To - part.Write);
        jumpsAt[k + 1] = jumpsAt[k] + part.JumpCount;
    }
    moveUp(parts, at);
    FLines.resize(at.back());
    // The jumps in order: each part's from its top down, renumbered.
    auto jumps = UnwrittenArray<TLineList::TNumberJump>(jumpsAt.back());
    RunOnThreads(FEngine, static_cast<unsigned>(parts.size()), [&](unsigned k) {
        const TPart& part = parts[k];
        TLineList::TNumberJump* out = jumps.data() + jumpsAt[k + 1];
        std::size_t left = part.JumpCount;
        for (const auto& piece : part.Jumps)
            for (std::size_t j = 0; j < piece.size() && left > 0; ++j, --left)
                *--out = {piece[j].Index - part.Write + at[k], piece[j].Origin};
    });
    FList.FJumps = std::move(jumps);
    FTextClaims.GiveTo(FList.FStorage, FList.FHugeStorage);
}

void TContinuationJoin::Run()
{
    std::vector<TPart> parts = cut();
    RunOnThreads(FEngine, static_cast<unsigned>(parts.size()), [&](unsigned k) { joinPart(parts[k]); });
    finish(parts);
    if (parts.front().ContinuesAtTop)
        throw EListError(-1);
}

void JoinContinuationLines(TLineList& list, const TEngineTuning& tuning, const TTestSeams* seams)
{
    if (list.Lines().empty())
        return;
    TContinuationJoin join(list, tuning, seams);
    join.Run();
}
