#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

// The application's one default error handler. Every event handler runs its
// body through KivGuard or KivGuardLater, so that no exception crosses a Qt
// frame: what escapes is handed to the installed handler, and the program
// goes on.

using TKivErrorHandler = std::function<void(const std::string& message)>;

// Installs the handler that shows an escaped error (the application installs
// its error box, KivUseErrorBox). Passing an empty handler restores the
// fallback, which writes the message to standard error.
void KivSetErrorHandler(TKivErrorHandler handler);

// Makes the error box the installed handler. The application does this once
// at start-up; from then on every escaped error is shown in the box.
void KivUseErrorBox();

// The text that the error box shows for a message: the message itself, with a
// full stop appended when it is not empty and its last byte sorts after '.'
// (so "Disk full" gets one, "Out of range (5)" and "Done." do not).
std::string KivErrorBoxText(std::string_view message);

// Shows a message (UTF-8) in the application's modal error box: the text of
// KivErrorBoxText, the application's display name as caption, the critical
// icon and one OK button. Returns when the user has closed the box. Needs a
// QApplication.
void KivShowErrorBox(const std::string& message);

// The message of an exception: what() for std::exception, a fixed text for
// anything else.
std::string KivExceptionMessage(std::exception_ptr error);

// Hands an escaped exception to the installed handler. Never throws.
void KivHandleException(std::exception_ptr error) noexcept;

// Hands an escaped exception to the installed handler once the event being
// delivered now has been delivered, from the event loop; at once where no
// event loop can run (no application object). Never throws.
void KivHandleExceptionLater(std::exception_ptr error) noexcept;

// Runs the body of a handler of a direct user action (a click, a key, a
// drop): what escapes goes to the handler at once, and the error box opens
// before the guard returns.
template <class F>
void KivGuard(F&& body) noexcept
{
    try {
        body();
    } catch (...) {
        KivHandleException(std::current_exception());
    }
}

// Runs the body of a handler of anything else (showing, resizing, polishing,
// focus, an event filter): what escapes goes to the handler once the event
// has been delivered, so that no error box starts a modal loop in the middle
// of Qt's handling of the event.
template <class F>
void KivGuardLater(F&& body) noexcept
{
    try {
        body();
    } catch (...) {
        KivHandleExceptionLater(std::current_exception());
    }
}
