#include "FileOpenError.h"

#include "Messages.h"

EFileOpenError::EFileOpenError(const std::string& path, const std::string& reason)
    : std::runtime_error(FormatUIText(L"Cannot open file \"%s\". %s", {path, reason})), FPath(path), FReason(reason)
{
}

EFileChangedError::EFileChangedError(const std::string& path, const std::string& reason)
    : EFileOpenError(path, reason), FMessage(FormatUIText(L"Cannot check file \"%s\". %s", {path, reason}))
{
}
