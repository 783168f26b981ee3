#include "HugePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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

// Elements that copy as bytes are left for the owner to write; any other
// element is still constructed, and a large array begins on a huge page.
TEST(HugePages, AnUnwrittenArrayConstructsOnlyWhatNeedsIt)
{
    THugeArray<std::string> texts;
    texts.resize(3);
    texts.emplace_back(5, 'x');
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.end()), (std::vector<std::string>{"", "", "", "xxxxx"}));

    const std::size_t n = (std::size_t(4) << 20) / sizeof(std::string_view) + 1;
    auto views = UnwrittenArray<std::string_view>(n);
    ASSERT_EQ(views.size(), n);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(views.data()) % HugePageSize(), 0u);
    static const std::string text = "line";
    for (std::size_t i = 0; i < n; ++i)
        views[i] = std::string_view(text).substr(i % 5);
    for (std::size_t i = 0; i < n; i += 4099)
        EXPECT_EQ(views[i], std::string_view(text).substr(i % 5)) << i;
}
