#pragma once

// Private to the opening of catalogue files: the guarded mapping of a file.

#include "FileOpen.h"

#include <cstddef>
#include <memory>

// True once GuardMappedFiles has installed the guard: files may be mapped.
bool MappedFilesGuarded() noexcept;

// The first size bytes of the open file fd, mapped under the guard, the
// bytes owning copy (a duplicate of fd); null, copy closed, where the guard
// is not installed, the mapping fails or too many mappings are guarded at
// once (the caller reads the file then).
std::unique_ptr<TFileBytes> MapGuardedFile(int fd, int copy, const TFileStamp& stamp, std::size_t size);
