#include "KivErrors.h"

#include <cstdio>
#include <new>
#include <utility>

namespace {

TKivErrorHandler& installedHandler()
{
    static TKivErrorHandler handler;
    return handler;
}

} // namespace

void KivSetErrorHandler(TKivErrorHandler handler)
{
    installedHandler() = std::move(handler);
}

std::string KivExceptionMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::bad_alloc&) {
        return "Out of memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

void KivHandleException(std::exception_ptr error) noexcept
{
    try {
        const std::string message = KivExceptionMessage(std::move(error));
        if (const auto& handler = installedHandler())
            handler(message);
        else
            std::fprintf(stderr, "%s\n", message.c_str());
    } catch (...) {
        // The handler itself failed (out of memory, a throwing box): there is
        // nowhere left to report to.
        std::fputs("Unhandled error\n", stderr);
    }
}
