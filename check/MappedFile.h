#pragma once

// Private to the opening of catalogue files: the guarded mapping of a file
// and what it shares with the rest of the opening.

#include "FileOpen.h"

#include <cstddef>
#include <memory>
#include <string>

// A duplicate of the descriptor, for bytes that outlive the open file;
// raises EFileOpenError for the path when none can be had.
int DuplicateHandle(int fd, const std::string& path);

// The first size bytes of the open file, mapped under the guard that
// GuardMappedFiles installs; null where the guard is not installed, the
// mapping fails or too many mappings are guarded at once (the caller reads
// the file then). Raises what DuplicateHandle raises.
std::unique_ptr<TFileBytes> MapGuardedFile(int fd, const TFileStamp& stamp, std::size_t size, const std::string& path);
