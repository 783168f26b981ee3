// Huge pages on POSIX systems: the kernel's transparent huge pages, asked
// for with madvise where there is such a call.

#include "HugePages.h"

#include <algorithm>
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

namespace {

// What a block's mapping is, kept in the page just before the block.
struct TBlockMapping {
    void* Base;
    std::size_t Length;
};

} // namespace

// A block is a mapping of its own, cut to begin one page before a huge
// page (the page that says where the mapping is) and to end on one: its
// huge pages are never shared with other arrays, so each is taken whole
// when first written, and the whole mapping goes back to the system when the
// block is freed.
void* AllocateHugePageBlock(std::size_t size)
{
    const std::size_t hugePage = HugePageSize();
    const std::size_t page = pageSize();
    if (size > SIZE_MAX - 3 * hugePage)
        throw std::bad_alloc();
    const std::size_t rounded = (std::max<std::size_t>(size, 1) + hugePage - 1) & ~(hugePage - 1);
    const std::size_t length = rounded + hugePage;
    void* const mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    char* const raw = static_cast<char*>(mapped);
    const auto at = (reinterpret_cast<std::uintptr_t>(raw) + page + hugePage - 1) & ~(hugePage - 1);
    char* const block = raw + (at - reinterpret_cast<std::uintptr_t>(raw));
    char* const base = block - page;
    if (base > raw)
        ::munmap(raw, static_cast<std::size_t>(base - raw));
    if (block + rounded < raw + length)
        ::munmap(block + rounded, static_cast<std::size_t>(raw + length - (block + rounded)));
    const TBlockMapping mapping{base, rounded + page};
    std::memcpy(base, &mapping, sizeof mapping);
    AdviseHugePages(block, rounded);
    return block;
}

void FreeHugePageBlock(void* block) noexcept
{
    if (!block)
        return;
    TBlockMapping mapping{};
    std::memcpy(&mapping, static_cast<char*>(block) - pageSize(), sizeof mapping);
    ::munmap(mapping.Base, mapping.Length);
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
