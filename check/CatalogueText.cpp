#include "CatalogueText.h"

#include "LineCollator.h"
#include "Messages.h"
#include "Parallel.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

EListError::EListError(TLineIndex index)
    : std::out_of_range(FormatUIText(L"List index out of bounds (%d)", {std::int64_t(index)}))
    , FIndex(index)
{
}

EFileOpenError::EFileOpenError(const std::string& path, const std::string& reason)
    : std::runtime_error(FormatUIText(L"Cannot open file \"%s\". %s", {path, reason}))
    , FPath(path)
    , FReason(reason)
{
}

namespace {

// The first byte from p on that is CR, LF or NUL, or end.
const char* findLineEnd(const char* p, const char* const end)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i nul = _mm_setzero_si128();
    while (end - p >= 16) {
        __m128i block;
        std::memcpy(&block, p, sizeof block);
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)),
                                          _mm_cmpeq_epi8(block, nul));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask)
            return p + std::countr_zero(mask);
        p += 16;
    }
#endif
    while (p != end && *p != '\r' && *p != '\n' && *p != '\0')
        ++p;
    return p;
}

void splitPiece(std::string_view bytes, std::vector<std::string_view>& lines)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    // Catalogue lines are rarely shorter than this on average; reserving
    // spares the copies of a growing list.
    lines.reserve(lines.size() + bytes.size() / 24 + 1);
    while (p != end && *p != '\0') {
        const char* start = p;
        p = findLineEnd(p, end);
        lines.emplace_back(start, static_cast<std::size_t>(p - start));
        if (p != end && *p == '\r')
            ++p;
        if (p != end && *p == '\n')
            ++p;
    }
}

} // namespace

// A large text is split in pieces on several threads. The text ends at its
// first zero byte, so only what stands before it is split. Every LF ends a
// line (alone or after a CR), so a piece that begins right after an LF
// begins with a line, and the pieces' lines in order are the lines of the
// whole text.
void SplitCatalogueText(std::string_view bytes, std::vector<std::string_view>& lines)
{
    if (const void* nul = std::memchr(bytes.data(), '\0', bytes.size()))
        bytes = bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()));
    const std::size_t pieceSize = std::max<std::size_t>(1, EngineTuning().SplitPieceSize);
    const auto threads = static_cast<unsigned>(std::min<std::size_t>(EngineThreads(), bytes.size() / pieceSize));
    if (threads <= 1) {
        splitPiece(bytes, lines);
        return;
    }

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

    const std::size_t pieces = cuts.size() - 1;
    std::vector<std::vector<std::string_view>> pieceLines(pieces);
    RunOnThreads(static_cast<unsigned>(pieces), [&](unsigned k) {
        splitPiece(bytes.substr(cuts[k], cuts[k + 1] - cuts[k]), pieceLines[k]);
    });
    std::size_t total = lines.size();
    for (const auto& part : pieceLines)
        total += part.size();
    lines.reserve(total);
    for (const auto& part : pieceLines)
        lines.insert(lines.end(), part.begin(), part.end());
}

namespace {

std::string fullPath(const std::string& path)
{
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    return error || path.empty() ? path : absolute.string();
}

class TFileHandle
{
public:
    explicit TFileHandle(int fd) : FFd(fd) {}
    ~TFileHandle()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    int Get() const { return FFd; }

private:
    int FFd;
};

std::uint64_t physicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return UINT64_MAX;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

// Reads the whole regular file at path. Opening never blocks: a FIFO or a
// device is refused by its kind, checked on the open descriptor.
std::unique_ptr<char[]> readWholeFile(const std::string& path, std::size_t& size)
{
    if (path.empty())
        throw EFileOpenError(path, std::strerror(ENOENT));
    TFileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0)
        throw EFileOpenError(fullPath(path), std::strerror(errno));
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0)
        throw EFileOpenError(fullPath(path), std::strerror(errno));
    if (S_ISDIR(info.st_mode))
        throw EFileOpenError(fullPath(path), std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode))
        throw EFileOpenError(fullPath(path), "Not a regular file");
    // The whole file is held at once: one larger than the machine's memory
    // cannot be held, however much address space an allocation seems to get
    // (a sparse file costs no disk, but all of its size in memory).
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > physicalMemory())
        throw std::bad_alloc();

    const auto wanted = static_cast<std::size_t>(info.st_size);
    auto buffer = std::make_unique_for_overwrite<char[]>(wanted == 0 ? 1 : wanted);
    std::size_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::read(file.Get(), buffer.get() + got, wanted - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EFileOpenError(fullPath(path), std::strerror(errno));
        }
        if (n == 0)
            break; // the file shrank: lines come only from what was read
        got += static_cast<std::size_t>(n);
    }
    size = got;
    return buffer;
}

} // namespace

TLineList::TLineList(std::shared_ptr<const TLineCollator> collator)
    : FCollator(collator ? std::move(collator) : TLineCollator::UserDefault())
{
}

TLineList::~TLineList() = default;

void TLineList::Clear()
{
    FLines.clear();
    FStorage.clear();
}

void TLineList::LoadFromFile(const std::string& path)
{
    std::size_t size = 0;
    auto buffer = readWholeFile(path, size);
    std::vector<std::string_view> lines;
    SplitCatalogueText(std::string_view(buffer.get(), size), lines);
    Clear();
    FLines = std::move(lines);
    FStorage.push_back(std::move(buffer));
}

void TLineList::SetText(std::string_view bytes)
{
    auto buffer = std::make_unique_for_overwrite<char[]>(bytes.empty() ? 1 : bytes.size());
    std::memcpy(buffer.get(), bytes.data(), bytes.size());
    std::vector<std::string_view> lines;
    SplitCatalogueText(std::string_view(buffer.get(), bytes.size()), lines);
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
    FLines.erase(FLines.begin() + index);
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
void JoinContinuationLines(TLineList& list)
{
    auto& lines = list.FLines;
    if (lines.empty())
        return;

    auto isContinuation = [](std::string_view line) { return !line.empty() && line.front() == '"'; };

    char* blockFree = nullptr;
    std::size_t blockLeft = 0;
    auto allocate = [&](std::size_t size) {
        if (size > blockLeft) {
            const std::size_t blockSize = std::max<std::size_t>(size, 256 * 1024);
            list.FStorage.push_back(std::make_unique_for_overwrite<char[]>(blockSize));
            blockFree = list.FStorage.back().get();
            blockLeft = blockSize;
        }
        char* block = blockFree;
        blockFree += size;
        blockLeft -= size;
        return block;
    };

    std::vector<std::string_view> pieces; // the line being formed, front piece at the back
    auto dropEmptyFront = [&]() {
        while (!pieces.empty() && pieces.back().empty())
            pieces.pop_back();
    };
    auto formed = [&]() -> std::string_view {
        dropEmptyFront();
        if (pieces.empty())
            return {};
        if (pieces.size() == 1)
            return pieces.front(); // a view of one line
        std::size_t length = 0;
        for (auto piece : pieces)
            length += piece.size();
        char* joined = allocate(length);
        char* out = joined;
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
            std::memcpy(out, it->data(), it->size());
            out += it->size();
        }
        return {joined, length};
    };

    const std::size_t count = lines.size();
    std::size_t write = count; // lines[write, count) are finished, in order
    std::size_t i = count;     // lines[0, i) are not read yet
    while (i > 0) {
        const std::string_view line = lines[--i];
        if (!isContinuation(line)) {
            lines[--write] = line;
            continue;
        }
        pieces.clear();
        pieces.push_back(line);
        for (;;) {
            // The formed line is a continuation line: its front piece is
            // not empty and begins with a double quote.
            if (i == 0) {
                lines[--write] = formed();
                lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(write));
                throw EListError(-1);
            }
            pieces.back().remove_prefix(1);
            std::string_view above = lines[--i];
            if (!above.empty())
                above.remove_suffix(1);
            pieces.push_back(above);
            dropEmptyFront();
            if (pieces.empty() || pieces.back().front() != '"')
                break;
        }
        lines[--write] = formed();
    }
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(write));
}
