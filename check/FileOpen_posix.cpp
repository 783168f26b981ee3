// Catalogue files on POSIX systems (Linux): open, read lease, mapping with a
// guard against truncation, reading.

#include "FileOpen.h"

#include "CatalogueText.h"
#include "Messages.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string fullPath(const std::string& path)
{
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    return error || path.empty() ? path : absolute.string();
}

[[noreturn]] void failOpen(const std::string& path, int error)
{
    throw EFileOpenError(fullPath(path), std::strerror(error));
}

std::uint64_t physicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return UINT64_MAX;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

// A read lease cannot be had while any process holds the file open for
// writing; taking one and giving it back at once tells whether one does.
// Where no lease can be had for another reason (the file is not ours, the
// file system has no leases) nothing is known, and the file loads. A writer
// that opens the file in between would break the lease and signal us: the
// signal is made SIGURG, which is ignored unless someone handles it, rather
// than SIGIO, which would end the process.
bool heldOpenForWriting(int fd)
{
    if (::fcntl(fd, F_SETSIG, SIGURG) != 0)
        return false;
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return false;
    }
    return errno == EAGAIN;
}

// Mappings that another process can cut short. Touching a page beyond the
// file's new end raises SIGBUS; the handler maps zeros over the rest of the
// range, from the faulting page to its end, in one mapping, and notes the
// damage, so the access goes on and the loss is seen. A range thus holds
// two mappings at most however many pages fault (one per faulting page
// would split it until the kernel refuses the next). A fault outside these
// ranges goes to whatever handled SIGBUS before.
struct TGuardedRange {
    std::atomic<std::uintptr_t> Begin{0};
    std::atomic<std::uintptr_t> End{0}; // rounded up to a page
    std::atomic<bool> Damaged{false};
    std::atomic<bool> Taken{false};  // the slot belongs to a mapping
    std::atomic<bool> Active{false}; // and the handler may look at it
};

constexpr int guardedRanges = 64;
TGuardedRange guarded[guardedRanges];
std::uintptr_t pageSize = 4096;
struct sigaction previousBusHandler {};
std::atomic<bool> guardInstalled{false};

void onBusError(int signal, siginfo_t* info, void* context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (auto& range : guarded) {
        if (!range.Active.load(std::memory_order_acquire))
            continue;
        const std::uintptr_t end = range.End.load(std::memory_order_relaxed);
        if (address < range.Begin.load(std::memory_order_relaxed) || address >= end)
            continue;
        const std::uintptr_t page = address & ~(pageSize - 1);
        if (::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0)
            != MAP_FAILED) {
            range.Damaged.store(true, std::memory_order_relaxed);
            return;
        }
        break;
    }
    if (previousBusHandler.sa_flags & SA_SIGINFO) {
        previousBusHandler.sa_sigaction(signal, info, context);
        return;
    }
    if (previousBusHandler.sa_handler != SIG_DFL && previousBusHandler.sa_handler != SIG_IGN) {
        previousBusHandler.sa_handler(signal);
        return;
    }
    // Nobody else wants it: the fault repeats and ends the process.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(SIGBUS, &fallback, nullptr);
}

TGuardedRange* guard(const void* begin, std::size_t size)
{
    if (!guardInstalled.load(std::memory_order_acquire))
        return nullptr;
    const auto from = reinterpret_cast<std::uintptr_t>(begin);
    for (auto& range : guarded) {
        bool free = false;
        if (!range.Taken.compare_exchange_strong(free, true, std::memory_order_acq_rel))
            continue;
        range.Begin.store(from, std::memory_order_relaxed);
        range.End.store((from + size + pageSize - 1) & ~(pageSize - 1), std::memory_order_relaxed);
        range.Damaged.store(false, std::memory_order_relaxed);
        range.Active.store(true, std::memory_order_release);
        return &range;
    }
    return nullptr; // too many at once: the caller reads instead
}

void unguard(TGuardedRange* range, void* base, std::size_t size)
{
    range->Active.store(false, std::memory_order_release);
    ::munmap(base, size);
    range->Taken.store(false, std::memory_order_release);
}

class TMappedBytes : public TFileBytes
{
public:
    TMappedBytes(int handle, const TFileStamp& stamp, void* base, std::size_t size, TGuardedRange* range)
        : TFileBytes(handle, stamp), FBase(base), FSize(size), FRange(range)
    {
    }
    ~TMappedBytes() override { unguard(FRange, FBase, FSize); }
    std::string_view Bytes() const noexcept override { return {static_cast<const char*>(FBase), FSize}; }

protected:
    bool Damaged() const noexcept override { return FRange->Damaged.load(std::memory_order_relaxed); }

private:
    void* FBase;
    std::size_t FSize;
    TGuardedRange* FRange;
};

class TReadBytes : public TFileBytes
{
public:
    TReadBytes(int handle, const TFileStamp& stamp, std::unique_ptr<char[]> buffer)
        : TFileBytes(handle, stamp), FBuffer(std::move(buffer))
    {
    }
    std::string_view Bytes() const noexcept override { return {FBuffer.get(), FSize}; }
    char* Data() noexcept { return FBuffer.get(); }
    void SetSize(std::size_t size) noexcept { FSize = size; }

private:
    std::unique_ptr<char[]> FBuffer;
    std::size_t FSize = 0;
};

// A duplicate of the descriptor, for bytes that outlive the open file.
int duplicate(int fd, const std::string& path)
{
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        failOpen(path, errno);
    return copy;
}

std::unique_ptr<TFileBytes> mapFile(int fd, const TFileStamp& stamp, std::size_t size, const std::string& path)
{
    if (!guardInstalled.load(std::memory_order_acquire))
        return nullptr;
    void* base = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (base == MAP_FAILED)
        return nullptr;
    TGuardedRange* range = guard(base, size);
    if (!range) {
        ::munmap(base, size);
        return nullptr;
    }
    int copy = -1;
    try {
        copy = duplicate(fd, path);
        return std::make_unique<TMappedBytes>(copy, stamp, base, size, range);
    } catch (...) {
        if (copy >= 0)
            ::close(copy);
        unguard(range, base, size);
        throw;
    }
}

TFileStamp stampOf(const struct stat& info)
{
    return {static_cast<std::uint64_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
            static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

} // namespace

// Opening never blocks: a FIFO or a device is refused by its kind, checked
// on the open descriptor.
TCatalogueFile::TCatalogueFile(const std::string& path) : FPath(path)
{
    if (path.empty())
        throw EFileOpenError(path, std::strerror(ENOENT));
    FHandle = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (FHandle < 0)
        failOpen(path, errno);
    try {
        struct stat info {};
        if (::fstat(FHandle, &info) != 0)
            failOpen(path, errno);
        if (S_ISDIR(info.st_mode))
            failOpen(path, EISDIR);
        if (!S_ISREG(info.st_mode))
            throw EFileOpenError(fullPath(path), FormatUIText(L"Not a regular file"));
        if (heldOpenForWriting(FHandle))
            throw EFileOpenError(fullPath(path), FormatUIText(L"Another process has the file open for writing"));
        // The whole file is held at once: one larger than the machine's
        // memory cannot be held, however much address space it seems to get
        // (a sparse file costs no disk, but all of its size in memory).
        if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > physicalMemory())
            throw std::bad_alloc();
        FStamp = stampOf(info);
    } catch (...) {
        ::close(FHandle);
        throw;
    }
}

TCatalogueFile::~TCatalogueFile()
{
    ::close(FHandle);
}

std::unique_ptr<TFileBytes> TCatalogueFile::Bytes(bool mayMap) const
{
    const auto size = static_cast<std::size_t>(FStamp.Size);
    if (mayMap && FStamp.Size >= MapFrom)
        if (auto mapped = mapFile(FHandle, FStamp, size, FPath))
            return mapped;

    auto buffer = std::make_unique_for_overwrite<char[]>(size ? size : 1);
    const int copy = duplicate(FHandle, FPath);
    std::unique_ptr<TReadBytes> bytes;
    try {
        bytes = std::make_unique<TReadBytes>(copy, FStamp, std::move(buffer));
    } catch (...) {
        ::close(copy);
        throw;
    }
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(FHandle, bytes->Data() + got, size - got, static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failOpen(FPath, errno);
        }
        if (n == 0)
            break; // the file shrank, or holds fewer bytes than it says
        got += static_cast<std::size_t>(n);
    }
    bytes->SetSize(got);
    return bytes;
}

void TCatalogueFile::Fail(const std::string& reason) const
{
    throw EFileOpenError(fullPath(FPath), reason);
}

TFileBytes::~TFileBytes()
{
    ::close(FHandle);
}

TFileChange TFileBytes::Change() const noexcept
{
    struct stat info {};
    if (::fstat(FHandle, &info) != 0)
        return TFileChange::Changed; // nothing can be known of it
    const TFileStamp now = stampOf(info);
    if (Damaged() || now.Size < FStamp.Size)
        return TFileChange::CutShort;
    if (now.Size != FStamp.Size || now.Seconds != FStamp.Seconds || now.Nanoseconds != FStamp.Nanoseconds)
        return TFileChange::Changed;
    return TFileChange::None;
}

std::string FileChangeReason(TFileChange change)
{
    return change == TFileChange::CutShort ? FormatUIText(L"The file was cut short while it was checked")
                                           : FormatUIText(L"The file changed while it was read");
}

bool GuardMappedFiles() noexcept
{
    static const bool installed = [] {
        const long size = ::sysconf(_SC_PAGESIZE);
        if (size > 0)
            pageSize = static_cast<std::uintptr_t>(size);
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        const bool ok = ::sigaction(SIGBUS, &action, &previousBusHandler) == 0;
        guardInstalled.store(ok, std::memory_order_release);
        return ok;
    }();
    return installed;
}

namespace {

constexpr std::size_t hugePageSize = std::size_t(2) << 20;

} // namespace

// The address of the block operator new gave is kept just before the
// aligned block.
void* AllocateHugePageBlock(std::size_t size)
{
    if (size > std::size_t(-1) - 3 * hugePageSize)
        throw std::bad_alloc();
    const std::size_t rounded = (size + hugePageSize - 1) & ~(hugePageSize - 1);
    char* const raw = static_cast<char*>(::operator new(rounded + hugePageSize + sizeof(void*)));
    const auto at = (reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*) + hugePageSize - 1) & ~(hugePageSize - 1);
    char* const block = raw + (at - reinterpret_cast<std::uintptr_t>(raw));
    std::memcpy(block - sizeof(void*), &raw, sizeof raw);
    AdviseHugePages(block, rounded);
    return block;
}

void FreeHugePageBlock(void* block) noexcept
{
    if (!block)
        return;
    char* raw = nullptr;
    std::memcpy(&raw, static_cast<char*>(block) - sizeof(void*), sizeof raw);
    ::operator delete(raw);
}

void AdviseHugePages(void* data, std::size_t size) noexcept
{
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;
    if (size < hugePage)
        return;
    const long size0 = ::sysconf(_SC_PAGESIZE);
    const auto page = size0 > 0 ? static_cast<std::uintptr_t>(size0) : std::uintptr_t(4096);
    const auto from = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}
