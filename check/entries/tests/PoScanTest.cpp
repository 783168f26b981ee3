// The PO reader's fast byte scans give what the plain ones give: line
// feeds, and where a string's piece stops, at every position, block
// boundaries and text ends included.

#include "entries/PoScan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

template <typename TScan>
std::vector<std::size_t> feeds(std::string_view text, std::size_t most)
{
    std::vector<std::size_t> found;
    TScan::EachFeed(text, [&](std::size_t at) {
        found.push_back(at);
        return found.size() < most;
    });
    return found;
}

void expectSameScans(std::string_view text)
{
    SCOPED_TRACE(::testing::PrintToString(std::string(text)));
    for (const char b : {'\n', '\x01', '\xFF'})
        EXPECT_EQ(TPoFastScan::CountByte(text, b), TPoPlainScan::CountByte(text, b)) << "of " << int(b);
    for (const std::size_t most : {std::size_t(1), std::size_t(3), text.size() + 1})
        EXPECT_EQ(feeds<TPoFastScan>(text, most), feeds<TPoPlainScan>(text, most));
    for (std::size_t pos = 0; pos <= text.size(); ++pos) {
        bool fastHigh = false;
        bool plainHigh = false;
        EXPECT_EQ(TPoFastScan::FindStringStop(text, pos, fastHigh), TPoPlainScan::FindStringStop(text, pos, plainHigh))
            << "from " << pos;
        EXPECT_EQ(fastHigh, plainHigh) << "from " << pos;
        // A high byte already seen stays seen.
        bool seen = true;
        TPoFastScan::FindStringStop(text, pos, seen);
        EXPECT_TRUE(seen);
    }
}

TEST(PoScan, FastScansFindWhatThePlainOnesFind)
{
    const std::string block(16, 'a');
    const std::string cases[] = {
        "",
        "\n",
        "\n\n\n",
        "msgid \"a\"\nmsgstr \"b\"\n",
        // A stop or a high byte in every place of a block and across the
        // last block's overlap with the one before.
        block + "\"" + block,
        block + "\\" + std::string(5, 'b'),
        block + std::string(1, '\0') + "c" + std::string(1, '\x04'),
        std::string(15, 'a') + "\xC3\xBC\"" + block,
        block + block + "\xE2\x82\xAC",
        "\xFF" + block + "\"",
        block + "\"\xFF",
        // Line feeds at 63, 64, 127 and in the tail of a text of 64-byte
        // blocks.
        std::string(63, 'x') + "\n" + "\n" + std::string(62, 'y') + "\n" + "z\n",
        std::string(200, '\n'),
        // More than 255 blocks of hits, the most one byte lane counts.
        std::string(16 * 300 + 5, '\x01'),
    };
    for (const auto& text : cases)
        expectSameScans(text);
}

TEST(PoScan, FastScansAgreeOnRandomBytes)
{
    // Bytes drawn mostly from those the scans stop at or tell apart.
    const char alphabet[] = {'a', ' ', '"', '\\', '\n', '\0', '\x01', '\x04', '\x7F', '\x80', '\xC3', '\xFF'};
    std::mt19937 random(20240601);
    for (int round = 0; round < 300; ++round) {
        std::string text(random() % 300, 'a');
        const auto kinds = 1 + random() % sizeof alphabet;
        for (char& c : text)
            c = random() % 4 ? 'a' : alphabet[random() % kinds];
        expectSameScans(text);
    }
    // Every 8-bit byte, in every position of a block.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    for (std::size_t shift = 0; shift < 17; ++shift)
        expectSameScans(std::string(shift, 'a') + all);
}

} // namespace
