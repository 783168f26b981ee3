#include "HugePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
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

namespace {

// The flags of the mapping that holds address, as /proc/self/smaps gives
// them ("rd wr mr ... hg"); empty where the system does not say.
std::string mappingFlags(const void* address)
{
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long long from = 0;
        unsigned long long to = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> from >> dash >> to && dash == '-')
            inside = from <= at && at < to;
        else if (inside && line.starts_with("VmFlags:"))
            return line.substr(8) + ' ';
    }
    return {};
}

} // namespace

// Only the huge pages a block fills are advised: the partly used last one
// stays in small pages, so that writing its first bytes does not clear a
// whole huge page.
TEST(HugePages, OnlyTheHugePagesABlockFillsAreAdvised)
{
    const std::size_t hugePage = HugePageSize();
    const std::size_t size = 2 * hugePage + hugePage / 4;
    auto* const block = static_cast<unsigned char*>(AllocateHugePageBlock(size));
    const std::string filled = mappingFlags(block);
    const std::string last = mappingFlags(block + 2 * hugePage);
    FreeHugePageBlock(block);
    if (filled.find(" hg ") == std::string::npos)
        GTEST_SKIP() << "the system does not take the advice: " << filled;
    EXPECT_EQ(last.find(" hg "), std::string::npos) << last;
}
