// Catalogue files on POSIX systems (Linux): open, read lease, reading, and
// whether the file changed since it was opened. The mapping and its guard
// are in MappedFile_posix.cpp.

#include "FileOpen.h"

#include "FileOpenError.h"
#include "MappedFile.h"
#include "Messages.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string fullPath(const std::string& path)
{
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    return error || path.empty() ? path : absolute.string();
}

[[noreturn]] void failOpen(const std::string& path, int error)
{
    throw EFileOpenError(fullPath(path), std::strerror(error));
}

std::uint64_t physicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return UINT64_MAX;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

// A read lease cannot be had while any process holds the file open for
// writing; taking one and giving it back at once tells whether one does.
// Where no lease can be had for another reason (the file is not ours, the
// file system has no leases) nothing is known, and the file loads. A writer
// that opens the file in between would break the lease and signal us: the
// signal is made SIGURG, which is ignored unless someone handles it, rather
// than SIGIO, which would end the process.
bool heldOpenForWriting(int fd)
{
    if (::fcntl(fd, F_SETSIG, SIGURG) != 0)
        return false;
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return false;
    }
    return errno == EAGAIN;
}

class TReadBytes : public TFileBytes
{
public:
    TReadBytes(int handle, const TFileStamp& stamp, std::unique_ptr<char[]> buffer)
        : TFileBytes(handle, stamp), FBuffer(std::move(buffer))
    {
    }
    std::string_view Bytes() const noexcept override { return {FBuffer.get(), FSize}; }
    char* Data() noexcept { return FBuffer.get(); }
    void SetSize(std::size_t size) noexcept { FSize = size; }

private:
    std::unique_ptr<char[]> FBuffer;
    std::size_t FSize = 0;
};

TFileStamp stampOf(const struct stat& info)
{
    return {static_cast<std::uint64_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
            static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

// A duplicate of the descriptor, for bytes that outlive the open file.
int duplicate(int fd, const std::string& path)
{
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        failOpen(path, errno);
    return copy;
}

} // namespace

// Opening never blocks: a FIFO or a device is refused by its kind, checked
// on the open descriptor.
TCatalogueFile::TCatalogueFile(const std::string& path) : FPath(path)
{
    if (path.empty())
        throw EFileOpenError(path, std::strerror(ENOENT));
    FHandle = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (FHandle < 0)
        failOpen(path, errno);
    try {
        struct stat info {};
        if (::fstat(FHandle, &info) != 0)
            failOpen(path, errno);
        if (S_ISDIR(info.st_mode))
            failOpen(path, EISDIR);
        if (!S_ISREG(info.st_mode))
            throw EFileOpenError(fullPath(path), FormatUIText(L"Not a regular file"));
        if (heldOpenForWriting(FHandle))
            throw EFileOpenError(fullPath(path), FormatUIText(L"Another process has the file open for writing"));
        // The whole file is held at once: one larger than the machine's
        // memory cannot be held, however much address space it seems to get
        // (a sparse file costs no disk, but all of its size in memory).
        if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > physicalMemory())
            throw std::bad_alloc();
        FStamp = stampOf(info);
    } catch (...) {
        ::close(FHandle);
        throw;
    }
}

TCatalogueFile::~TCatalogueFile()
{
    ::close(FHandle);
}

std::unique_ptr<TFileBytes> TCatalogueFile::Bytes(bool mayMap) const
{
    const auto size = static_cast<std::size_t>(FStamp.Size);
    if (mayMap && FStamp.Size >= MapFrom && MappedFilesGuarded())
        if (auto mapped = MapGuardedFile(FHandle, duplicate(FHandle, FPath), FStamp, size))
            return mapped;

    auto buffer = std::make_unique_for_overwrite<char[]>(size ? size : 1);
    const int copy = duplicate(FHandle, FPath);
    std::unique_ptr<TReadBytes> bytes;
    try {
        bytes = std::make_unique<TReadBytes>(copy, FStamp, std::move(buffer));
    } catch (...) {
        ::close(copy);
        throw;
    }
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(FHandle, bytes->Data() + got, size - got, static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failOpen(FPath, errno);
        }
        if (n == 0)
            break; // the file shrank, or holds fewer bytes than it says
        got += static_cast<std::size_t>(n);
    }
    bytes->SetSize(got);
    return bytes;
}

void TCatalogueFile::Fail(const std::string& reason) const
{
    throw EFileOpenError(fullPath(FPath), reason);
}

TFileBytes::~TFileBytes()
{
    ::close(FHandle);
}

TFileChange TFileBytes::Change() const noexcept
{
    struct stat info {};
    if (::fstat(FHandle, &info) != 0)
        return TFileChange::Changed; // nothing can be known of it
    const TFileStamp now = stampOf(info);
    if (Damaged() || now.Size < FStamp.Size)
        return TFileChange::CutShort;
    if (now.Size != FStamp.Size || now.Seconds != FStamp.Seconds || now.Nanoseconds != FStamp.Nanoseconds)
        return TFileChange::Changed;
    return TFileChange::None;
}

std::string FileChangeReason(TFileChange change)
{
    return change == TFileChange::CutShort ? FormatUIText(L"The file was cut short while it was checked")
                                           : FormatUIText(L"The file changed while it was read");
}
