#include "HoldUntilExit.h"

#include <mutex>
#include <vector>

void HoldUntilExit(std::shared_ptr<void> held) noexcept
{
    static std::mutex lock;
    try {
        const std::lock_guard<std::mutex> guard(lock);
        // Never destroyed: a list destroyed at exit would free what it holds.
        static auto* const kept = new std::vector<std::shared_ptr<void>>;
        kept->push_back(std::move(held));
    } catch (...) {
        // held is freed on return
    }
}
