#pragma once

#include <cstddef>
#include <exception>
#include <mutex>
#include <utility>

// The error met at the lowest position of a piece of work done on several
// threads: each thread keeps what it met where it met it, and the one of
// the lowest position wins whatever the order the threads met them in.
class TFirstFailure
{
public:
    // Positions are below none: At() is none until an error is kept.
    explicit TFirstFailure(std::size_t none) noexcept : FAt(none) {}

    // Keeps error (the exception being handled, by default) as met at
    // position at, unless one was kept at a position as low; an error at
    // none or beyond is not kept.
    void Keep(std::size_t at, std::exception_ptr error = std::current_exception()) noexcept
    {
        const std::lock_guard<std::mutex> guard(FLock);
        if (at < FAt) {
            FAt = at;
            FError = std::move(error);
        }
    }

    // The lowest position at which an error was kept, or none.
    std::size_t At() const noexcept
    {
        const std::lock_guard<std::mutex> guard(FLock);
        return FAt;
    }

    // Raises the error kept, if any.
    void Rethrow() const
    {
        std::exception_ptr error;
        {
            const std::lock_guard<std::mutex> guard(FLock);
            error = FError;
        }
        if (error)
            std::rethrow_exception(error);
    }

private:
    mutable std::mutex FLock;
    std::size_t FAt;
    std::exception_ptr FError;
};
