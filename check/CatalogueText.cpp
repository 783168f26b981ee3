#include "CatalogueText.h"

#include "LineCollator.h"
#include "Messages.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <utility>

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

void SplitCatalogueText(std::string_view bytes, std::vector<std::string_view>& lines)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p != end && *p != '\0') {
        const char* start = p;
        while (p != end && *p != '\r' && *p != '\n' && *p != '\0')
            ++p;
        lines.emplace_back(start, static_cast<std::size_t>(p - start));
        if (p != end && *p == '\r')
            ++p;
        if (p != end && *p == '\n')
            ++p;
    }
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
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > SIZE_MAX / 2)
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
// when it stops being a continuation line; the finished lines are collected
// bottom-up and reversed at the end. The result is exactly the literal walk's.
void JoinContinuationLines(TLineList& list)
{
    auto& lines = list.FLines;
    if (lines.empty())
        return;

    std::vector<std::string_view> out; // bottom-up
    out.reserve(lines.size());
    std::vector<std::string_view> pieces; // the line being formed, front piece at the back

    auto pieceFront = [&]() -> char {
        // First byte of the formed line; the caller knows it is not empty.
        while (pieces.back().empty())
            pieces.pop_back();
        return pieces.back().front();
    };
    auto formedIsContinuation = [&]() {
        while (!pieces.empty() && pieces.back().empty())
            pieces.pop_back();
        return !pieces.empty() && pieces.back().front() == '"';
    };
    auto finishFormed = [&]() {
        if (pieces.size() == 1) {
            out.push_back(pieces.front()); // untouched line, or a view of one
        } else {
            std::size_t length = 0;
            for (auto piece : pieces)
                length += piece.size();
            std::string joined;
            joined.reserve(length);
            for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
                joined.append(*it);
            out.push_back(list.Store(joined));
        }
        pieces.clear();
    };

    std::size_t i = lines.size() - 1;
    pieces.push_back(lines[i]);
    for (;;) {
        if (formedIsContinuation()) {
            if (i == 0) {
                finishFormed();
                lines.assign(out.rbegin(), out.rend());
                throw EListError(-1);
            }
            // Drop the formed line's first byte, then put the line above,
            // without its last byte, in front of it.
            (void)pieceFront();
            pieces.back().remove_prefix(1);
            std::string_view above = lines[--i];
            if (!above.empty())
                above.remove_suffix(1);
            pieces.push_back(above);
            continue;
        }
        if (pieces.empty())
            pieces.push_back(std::string_view());
        finishFormed();
        if (i == 0)
            break;
        pieces.push_back(lines[--i]);
    }
    lines.assign(out.rbegin(), out.rend());
}
