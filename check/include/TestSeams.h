#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Faults a test puts into a run, where the run would otherwise need a
// broken system or a file changed at just the right moment. A run takes a
// pointer to them in its options and hands it down to the steps that have
// a seam; outside the tests it is null and no step looks for one.
struct TTestSeams {
    // Every line hash the index uses is masked with this: 0 gives all lines
    // one hash, which the index must survive.
    std::uint64_t IndexHashMask = ~std::uint64_t(0);
    // Starting a worker thread fails, as when the system has none to give.
    bool FailThreadStarts = false;
    // Called by TLineLookup::FirstMatches for each line before it is looked
    // up; what it raises counts as an error met for that line.
    void (*BeforeLookUp)(std::string_view line) = nullptr;
    // Called by a load with the file's path once its bytes have been taken
    // and split, before the load asks whether the file changed meanwhile:
    // a test changes the file there.
    void (*AfterReading)(const std::string& path) = nullptr;
};
