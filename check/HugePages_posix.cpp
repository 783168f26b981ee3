// Huge pages on POSIX systems: the kernel's transparent huge pages, asked
// for with madvise where there is such a call.

#include "HugePages.h"

#include <cstdint>
#include <cstring>
#include <fstream>

#include <sys/mman.h>
#include <unistd.h>

namespace {

std::size_t pageSize() noexcept
{
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::size_t>(size) : std::size_t(4096);
}

bool isPowerOfTwo(std::size_t n) noexcept
{
    return n != 0 && (n & (n - 1)) == 0;
}

// The size the kernel gives transparent huge pages, or 0 when it does not
// say.
std::size_t kernelHugePageSize() noexcept
{
    try {
        std::ifstream in("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
        unsigned long long size = 0;
        if (in >> size && size <= SIZE_MAX)
            return static_cast<std::size_t>(size);
    } catch (...) {
    }
    return 0;
}

// Where the kernel does not say, a huge page is what one page-table page
// maps: as many pages as a page holds eight-byte entries (2 MiB for pages
// of 4 KiB, 512 MiB for pages of 64 KiB).
std::size_t findHugePageSize() noexcept
{
    const std::size_t page = pageSize();
    const std::size_t told = kernelHugePageSize();
    if (isPowerOfTwo(told) && told >= page)
        return told;
    const std::size_t entries = page / 8;
    return entries != 0 && page <= SIZE_MAX / entries ? page * entries : page;
}

} // namespace

std::size_t HugePageSize() noexcept
{
    static const std::size_t size = findHugePageSize();
    return size;
}

// The address of the block operator new gave is kept just before the
// aligned block.
void* AllocateHugePageBlock(std::size_t size)
{
    const std::size_t hugePage = HugePageSize();
    if (size > SIZE_MAX - 3 * hugePage)
        throw std::bad_alloc();
    const std::size_t rounded = (size + hugePage - 1) & ~(hugePage - 1);
    char* const raw = static_cast<char*>(::operator new(rounded + hugePage + sizeof(void*)));
    const auto at = (reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*) + hugePage - 1) & ~(hugePage - 1);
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
    if (size < HugePageSize())
        return;
    const std::uintptr_t page = pageSize();
    const auto from = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}
