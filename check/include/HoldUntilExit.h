#pragma once

#include <memory>
#include <type_traits>
#include <utility>

// Keeps what a run leaves behind until the process exits, never freeing it.
// A program that ends right after its run has the system take back all of
// its memory at once, far faster than freeing catalogues, indexes and
// findings piece by piece on the way to the exit status. What is kept stays
// reachable, so that leak checkers do not count it. Where even keeping it
// fails (no memory for the note), it is freed as usual.
void HoldUntilExit(std::shared_ptr<void> held) noexcept;

// Moves value into the keeping; value is left as its type leaves what it
// was moved from.
template <typename T>
void HoldUntilExit(T&& value) noexcept
{
    static_assert(std::is_rvalue_reference_v<T&&>, "HoldUntilExit takes what it keeps by moving it");
    std::shared_ptr<void> held;
    try {
        held = std::make_shared<std::remove_cvref_t<T>>(std::move(value));
    } catch (...) {
        return;
    }
    HoldUntilExit(std::move(held));
}
