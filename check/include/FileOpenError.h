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

// Raised when a catalogue file that was opened and read changed afterwards,
// while it was checked (another process cut it short, say); its message says
// so rather than that the file could not be opened.
class EFileChangedError : public EFileOpenError
{
public:
    EFileChangedError(const std::string& path, const std::string& reason);
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};
