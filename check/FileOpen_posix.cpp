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
// file's new end raises SIGBUS; the handler puts a page of zeros in its place
// and notes the damage, so the access goes on and the loss is seen. A fault
// outside these ranges goes to whatever handled SIGBUS before.
struct TGuardedRange {
    std::atomic<std::uintptr_t> Begin{0};
    std::atomic<std::uintptr_t> End{0};
    std::atomic<bool> Damaged{false};
    std::atomic<bool> Taken{false};  // the slot belongs to a mapping
    std::atomic<bool> Active{false}; // and the handler may look at it
};

constexpr int guardedRanges = 64;
TGuardedRange guarded[guardedRanges];
std::uintptr_t pageSize = 4096;
struct sigaction previousBusHandler {};

void onBusError(int signal, siginfo_t* info, void* context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (auto& range : guarded) {
        if (!range.Active.load(std::memory_order_acquire))
            continue;
        if (address < range.Begin.load(std::memory_order_relaxed)
            || address >= range.End.load(std::memory_order_relaxed))
            continue;
        void* page = reinterpret_cast<void*>(address & ~(pageSize - 1));
        if (::mmap(page, pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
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

bool installBusHandler()
{
    static const bool installed = [] {
        const long size = ::sysconf(_SC_PAGESIZE);
        if (size > 0)
            pageSize = static_cast<std::uintptr_t>(size);
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &previousBusHandler) == 0;
    }();
    return installed;
}

TGuardedRange* guard(const void* begin, std::size_t size)
{
    if (!installBusHandler())
        return nullptr;
    for (auto& range : guarded) {
        bool free = false;
        if (!range.Taken.compare_exchange_strong(free, true, std::memory_order_acq_rel))
            continue;
        range.Begin.store(reinterpret_cast<std::uintptr_t>(begin), std::memory_order_relaxed);
        range.End.store(reinterpret_cast<std::uintptr_t>(begin) + size, std::memory_order_relaxed);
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
    TMappedBytes(void* base, std::size_t size, TGuardedRange* range) : FBase(base), FSize(size), FRange(range) {}
    ~TMappedBytes() override { unguard(FRange, FBase, FSize); }
    std::string_view Bytes() const noexcept override { return {static_cast<const char*>(FBase), FSize}; }
    bool Intact() const noexcept override { return !FRange->Damaged.load(std::memory_order_relaxed); }

private:
    void* FBase;
    std::size_t FSize;
    TGuardedRange* FRange;
};

class TReadBytes : public TFileBytes
{
public:
    explicit TReadBytes(std::size_t capacity) : FBuffer(std::make_unique_for_overwrite<char[]>(capacity ? capacity : 1))
    {
    }
    std::string_view Bytes() const noexcept override { return {FBuffer.get(), FSize}; }
    bool Intact() const noexcept override { return true; }
    char* Data() noexcept { return FBuffer.get(); }
    void SetSize(std::size_t size) noexcept { FSize = size; }

private:
    std::unique_ptr<char[]> FBuffer;
    std::size_t FSize = 0;
};

std::unique_ptr<TFileBytes> mapFile(int fd, std::size_t size)
{
    void* base = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (base == MAP_FAILED)
        return nullptr;
    TGuardedRange* range = guard(base, size);
    if (!range) {
        ::munmap(base, size);
        return nullptr;
    }
    try {
        return std::make_unique<TMappedBytes>(base, size, range);
    } catch (...) {
        unguard(range, base, size);
        throw;
    }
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
        FSize = static_cast<std::uint64_t>(info.st_size);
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
    const auto size = static_cast<std::size_t>(FSize);
    if (mayMap && FSize >= MapFrom)
        if (auto mapped = mapFile(FHandle, size))
            return mapped;

    auto bytes = std::make_unique<TReadBytes>(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(FHandle, bytes->Data() + got, size - got, static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failOpen(FPath, errno);
        }
        if (n == 0)
            break; // the file shrank: lines come only from what was read
        got += static_cast<std::size_t>(n);
    }
    bytes->SetSize(got);
    return bytes;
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
