#pragma once

#include <stdexcept>
#include <string>

// Raised when a catalogue file cannot be opened or read, or changed while
// it was read or checked: the full path and the reason.
class EFileOpenError : public std::runtime_error
{
public:
    EFileOpenError(const std::string& path, const std::string& reason);
    const std::string& Path() const noexcept { return FPath; }
    const std::string& Reason() const noexcept { return FReason; }

private:
    std::string FPath;
    std::string FReason;
};
