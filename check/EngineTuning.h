#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The sizes at which the engine shares its work out among threads, cuts a
// text in pieces and splits its index into regions. The defaults suit real
// catalogues; the tests and the fuzzers make them small, so that inputs of
// a few kilobytes take the paths that otherwise only large catalogues take.
//
// Read by each step of a run as it starts: change them only while no run
// is going on.
struct TEngineTuning {
    // Hashing and indexing a line list: a thread for every this many lines;
    // the index has regions when it is built in more than one part.
    std::size_t LinesPerThread = 4096;
    // The split: a text is cut in pieces of at least this many bytes.
    std::size_t SplitPieceSize = std::size_t(1) << 20;
    // The PO reader: a catalogue is read in parts of at least this many
    // lines on several threads.
    std::size_t PoLinesPerPart = 16384;
    // The join of continuation lines: a line list is joined in parts of at
    // least this many lines on several threads.
    std::size_t JoinPartLines = std::size_t(1) << 16;
    // The walk: lines per block taken by a free thread.
    std::size_t WalkBlock = 2048;
    // A run whose catalogues are smaller than this, all together, loads and
    // checks them on the calling thread: starting another costs more than it
    // saves there.
    std::uintmax_t OneThreadBelowBytes = std::uintmax_t(256) << 10;
    // At most this many threads work at once (the caller's included); 0
    // means as many as the process may run at once.
    unsigned MaxThreads = 0;
    // Exactly this many threads work at once, however many processors the
    // process may use (MaxThreads still caps it); 0 leaves it to them. The
    // tests and fuzzers set it so that a one-processor machine takes the
    // threaded paths too.
    unsigned Threads = 0;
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

// The tuning in force.
const TEngineTuning& EngineTuning() noexcept;

// Puts a tuning in force for its lifetime and then restores the one before.
class TEngineTuningScope
{
public:
    explicit TEngineTuningScope(const TEngineTuning& tuning) noexcept;
    ~TEngineTuningScope();
    TEngineTuningScope(const TEngineTuningScope&) = delete;
    TEngineTuningScope& operator=(const TEngineTuningScope&) = delete;

private:
    TEngineTuning FSaved;
};
