#pragma once

#include <exception>
#include <functional>
#include <string>

// The application's one default error handler. Every event handler runs its
// body through KivGuard, so that no exception crosses a Qt frame: what
// escapes is handed to the installed handler, and the program goes on.

using TKivErrorHandler = std::function<void(const std::string& message)>;

// Installs the handler that shows an escaped error (the application installs
// its error box). Passing an empty handler restores the default, which writes
// the message to standard error.
void KivSetErrorHandler(TKivErrorHandler handler);

// The message of an exception: what() for std::exception, a fixed text for
// anything else.
std::string KivExceptionMessage(std::exception_ptr error);

// Hands an escaped exception to the installed handler. Never throws.
void KivHandleException(std::exception_ptr error) noexcept;

template <class F>
void KivGuard(F&& body) noexcept
{
    try {
        body();
    } catch (...) {
        KivHandleException(std::current_exception());
    }
}
