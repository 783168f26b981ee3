#pragma once

// Large arrays on huge pages, where the platform has them: one page fault
// per huge page instead of one per small page when an array is first
// written.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// The size of a huge page as the kernel has them (at least the size of a
// page); found once.
std::size_t HugePageSize() noexcept;

// Asks for huge pages for a large block of memory not yet touched, where
// the platform has them; nothing happens otherwise.
void AdviseHugePages(void* data, std::size_t size) noexcept;

// A block of at least size bytes (size not 0) that begins on a huge page and
// ends on one, asked for huge pages: a large array in it takes one page
// fault per huge page. A mapping of its own, given back whole when freed
// (by FreeHugePageBlock); raises std::bad_alloc.
void* AllocateHugePageBlock(std::size_t size);
void FreeHugePageBlock(void* block) noexcept;

// Arrays of 1 MiB and more in huge-page blocks, smaller ones from operator
// new.
template <typename T>
class THugePageAllocator
{
public:
    using value_type = T;
    static constexpr std::size_t From = std::size_t(1) << 20;

    THugePageAllocator() noexcept = default;
    template <typename U>
    THugePageAllocator(const THugePageAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        return static_cast<T*>(bytes >= From ? AllocateHugePageBlock(bytes) : ::operator new(bytes));
    }
    void deallocate(T* block, std::size_t n) noexcept
    {
        if (n * sizeof(T) >= From)
            FreeHugePageBlock(block);
        else
            ::operator delete(block);
    }
    friend bool operator==(const THugePageAllocator&, const THugePageAllocator&) noexcept { return true; }
};

// THugePageAllocator whose vectors leave the elements that resize adds
// unwritten: an array filled afterwards, on several threads, has its pages
// first touched by the threads that fill it, not by one thread writing
// zeros before them. Elements that can be copied as bytes (such as
// std::string_view, whose default constructor writes) are not constructed
// at all, others are default-initialised; the vector's owner writes every
// element before reading it.
template <typename T>
class TFillLaterAllocator : public THugePageAllocator<T>
{
public:
    template <typename U>
    struct rebind {
        using other = TFillLaterAllocator<U>;
    };

    TFillLaterAllocator() noexcept = default;
    template <typename U>
    TFillLaterAllocator(const TFillLaterAllocator<U>&) noexcept
    {
    }

    template <typename U>
    void construct(U* at) noexcept(noexcept(::new (static_cast<void*>(at)) U))
    {
        if constexpr (!std::is_trivially_copyable_v<U> || !std::is_trivially_destructible_v<U>)
            ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... TArgs>
    void construct(U* at, TArgs&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<TArgs>(args)...);
    }
    friend bool operator==(const TFillLaterAllocator&, const TFillLaterAllocator&) noexcept { return true; }
};

// A large array of the engine: on huge pages from 1 MiB on, its elements
// not written by resize (see TFillLaterAllocator).
template <typename T>
using THugeArray = std::vector<T, TFillLaterAllocator<T>>;

// An array of n elements left for the caller to write.
template <typename T>
THugeArray<T> UnwrittenArray(std::size_t n)
{
    THugeArray<T> v;
    v.resize(n);
    return v;
}
