#include "FileOpenError.h"

#include "Messages.h"

EFileOpenError::EFileOpenError(const std::string& path, const std::string& reason)
    : std::runtime_error(FormatUIText(L"Cannot open file \"%s\". %s", {path, reason})), FPath(path), FReason(reason)
{
}
