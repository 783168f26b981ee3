// The index against the plain scan: it must find exactly the first line
// that TLineList::IndexOf finds, among lines where the collator's shortcuts
// could go wrong.

#include "CatalogueText.h"
#include "FirstMatch.h"
#include "LineCollator.h"
#include "LineLookup.h"
#include "TrickyLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

TEST(LineLookup, FindsTheSameFirstLineAsThePlainScan)
{
    // Thousands of filler lines (enough for the index to be built on several
    // threads) with the tricky lines scattered among them, several times and
    // in turned case, so that the first of several equal lines matters.
    const auto tricky = TestLines();
    std::mt19937 random(11);
    for (const char* locale : {"root", "tr", "cs", "th"}) {
        SCOPED_TRACE(locale);
        const auto collator = TLineCollator::Create(locale);
        TLineList list(collator);
        for (int n = 0; n < 12000; ++n) {
            if (random() % 8 == 0)
                list.Append(tricky[random() % tricky.size()]);
            else
                list.Append("#: src/unit" + std::to_string(n) + ".cpp:" + std::to_string(random() % 1000));
        }
        std::vector<std::string> queries = tricky;
        queries.insert(queries.end(),
                       {"#: src/unit5.cpp:1", "#: SRC/UNIT17.CPP:", "not in the list", "\xc3\xa9t\xc3\xa9"});
        std::vector<std::string_view> views(queries.begin(), queries.end());
        const auto hashes = HashLines(*collator, views, 3);

        std::vector<TLineIndex> expected;
        for (const auto& query : queries)
            expected.push_back(list.IndexOf(query));
        EXPECT_TRUE(std::count(expected.begin(), expected.end(), -1) > 0);
        for (unsigned threads : {1u, 4u}) {
            const TLineLookup lookup(list, {.Threads = threads});
            for (std::size_t q = 0; q < queries.size(); ++q)
                ASSERT_EQ(FirstMatch(lookup, queries[q]), expected[q]) << threads << " threads: " << queries[q];
            std::vector<TLineIndex> first(views.size(), -2);
            lookup.FirstMatches(views, hashes, first);
            EXPECT_EQ(first, expected) << threads << " threads, hashed before";
        }
    }
    const TLineList empty(TLineCollator::Create("root"));
    EXPECT_EQ(FirstMatch(TLineLookup(empty), "a"), -1);
}
