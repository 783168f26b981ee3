#include "HugePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include <unistd.h>

TEST(HugePages, TheSizeIsAPowerOfTwoOfWholePages)
{
    const std::size_t size = HugePageSize();
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    EXPECT_EQ(size & (size - 1), 0u) << size;
    EXPECT_GE(size, page);
    EXPECT_EQ(size % page, 0u);
}

// A block begins on a huge page and holds all it was asked for, small or
// a little over a huge page.
TEST(HugePages, ABlockBeginsOnAHugePageAndHoldsItsSize)
{
    const std::size_t hugePage = HugePageSize();
    for (const std::size_t size : {std::size_t(1), hugePage - 1, hugePage, hugePage + 1}) {
        void* const block = AllocateHugePageBlock(size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % hugePage, 0u) << size;
        std::memset(block, 0x5a, size);
        EXPECT_EQ(static_cast<unsigned char*>(block)[size - 1], 0x5a);
        FreeHugePageBlock(block);
    }
    FreeHugePageBlock(nullptr);
}
