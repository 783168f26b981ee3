// Linked into a test build of polyvet-check: allocations fail on demand.
//
//   POLYVET_FAIL_ALLOCATION=N   the N-th allocation fails (counting from 1)
//   POLYVET_FAIL_ALLOCATION=N+  the N-th and every later one fails
//
// Allocations are those of operator new. (ICU's own are left alone: ICU 72
// crashes in its collation loader when one of them fails.) At exit the
// number of allocations made is written to the file that
// POLYVET_COUNT_ALLOCATIONS names, if it is set. POLYVET_SMALL_TUNING=1
// makes the engine share out its work already on small catalogues, so that
// the threaded paths fail too: the program runs with a tuning of small
// sizes then.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "CheckProgram.h"

namespace {

std::atomic<long> allocations{0};

struct TPlan {
    long First = 0; // 0: none fails
    bool Onward = false;
};

const TPlan& plan()
{
    static const TPlan value = [] {
        TPlan p;
        if (const char* text = std::getenv("POLYVET_FAIL_ALLOCATION")) {
            char* end = nullptr;
            p.First = std::strtol(text, &end, 10);
            p.Onward = end && *end == '+';
        }
        return p;
    }();
    return value;
}

// Counts one allocation; true when it is to fail.
bool failsNow()
{
    const long n = allocations.fetch_add(1, std::memory_order_relaxed) + 1;
    const TPlan& p = plan();
    return p.First > 0 && (n == p.First || (p.Onward && n > p.First));
}

void* allocate(std::size_t size)
{
    if (failsNow())
        return nullptr;
    return std::malloc(size ? size : 1);
}

// Writes the count once the program has ended.
struct TCountAtExit {
    ~TCountAtExit()
    {
        if (const char* path = std::getenv("POLYVET_COUNT_ALLOCATIONS"))
            if (std::FILE* out = std::fopen(path, "w")) {
                std::fprintf(out, "%ld\n", allocations.load());
                std::fclose(out);
            }
    }
} countAtExit;

// The sizes of POLYVET_SMALL_TUNING.
TEngineTuning smallTuning()
{
    TEngineTuning tuning;
    tuning.LinesPerThread = 16;
    tuning.SplitPieceSize = 256;
    tuning.WalkBlock = 8;
    tuning.Threads = 4;
    tuning.OneThreadBelowBytes = 0;
    return tuning;
}

} // namespace

int main(int argc, char** argv)
{
    return RunCheckProgram(argc, argv, std::getenv("POLYVET_SMALL_TUNING") ? smallTuning() : TEngineTuning());
}

void* operator new(std::size_t size)
{
    if (void* block = allocate(size))
        return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}
