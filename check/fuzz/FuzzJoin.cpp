// JoinContinuationLines against the literal walk of get, put and delete:
// the same lines afterwards and the same index error, with every join below
// a continuation line at index 0 made all the same. The first byte chooses
// how the list is filled (from a file's bytes, or line by line as Put and
// Append leave it) and whether it is joined in parts on threads; the rest
// is the catalogue's content.

#include "EngineTuning.h"
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

// The index of the error the join raised, if any.
template <class F>
std::optional<TLineIndex> indexErrorOf(F&& join)
{
    try {
        join();
    } catch (const EListError& error) {
        return error.Index();
    }
    return std::nullopt;
}

void expectLines(const TLineList& list, const std::vector<std::string>& expected)
{
    FUZZ_CHECK(list.Count() == static_cast<TLineIndex>(expected.size()));
    for (TLineIndex i = 0; i < list.Count(); ++i) {
        FUZZ_CHECK(list.Get(i) == expected[static_cast<std::size_t>(i)]);
        FUZZ_CHECK(!HasLineBreakOrNul(list.Get(i)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t how = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    TLineList list(FuzzCollator(0));
    if (how % 3 == 0) {
        list.SetText(bytes);
    } else {
        for (const auto& line : ref::SplitLines(bytes))
            list.Append(line);
    }
    if (how % 3 == 2 && list.Count() > 0) {
        // Lines written over by Put, and one deleted in the middle.
        for (TLineIndex i = 0; i < list.Count(); i += 2)
            list.Put(i, std::string(list.Get(i)));
        list.Append("spare");
        list.Delete(list.Count() / 2);
    }

    ref::TList expected(std::vector<std::string>(list.Lines().begin(), list.Lines().end()));
    const auto expectedError = indexErrorOf([&] { ref::JoinContinuationLines(expected); });
    FUZZ_CHECK(!expectedError || *expectedError == -1);

    // Now and then the list is cut in parts of a few lines, joined on
    // threads of their own.
    TEngineTuning tuning;
    if (how / 3 % 2) {
        tuning.JoinPartLines = 1 + how / 6 % 4;
        tuning.Threads = 3;
    }
    const auto actualError = indexErrorOf([&] { JoinContinuationLines(list, tuning); });
    FUZZ_CHECK(actualError == expectedError);
    expectLines(list, expected.Lines);

    // Once joined, only line 0 can still begin with a double quote: a second
    // join changes nothing and raises the same error again.
    const auto again = indexErrorOf([&] { JoinContinuationLines(list, tuning); });
    FUZZ_CHECK(again == expectedError);
    expectLines(list, expected.Lines);
    return 0;
}
