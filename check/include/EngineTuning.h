#pragma once

#include <cstddef>
#include <cstdint>

// The sizes at which a run shares its work out among threads, cuts a text
// in pieces and splits its index into regions: a plain value that a run
// takes in its options and hands down to each step. The defaults suit real
// catalogues; the tests and the fuzzers make them small, so that inputs of
// a few kilobytes take the paths that otherwise only large catalogues take.
struct TEngineTuning {
    // Hashing and indexing a line list: a thread for every this many lines;
    // the index has regions when it is built in more than one part.
    std::size_t LinesPerThread = 4096;
    // The split: a text is cut in pieces of at least this many bytes.
    std::size_t SplitPieceSize = std::size_t(1) << 20;
    // The PO reader: a catalogue is read in parts of at least this many
    // lines on several threads.
    std::size_t PoLinesPerPart = 16384;
    // The PO reader's duplicate search and key index: built in regions on
    // several threads, a thread for at least this many entries.
    std::size_t PoKeysPerPart = 8192;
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
};
