#pragma once

// Opening a catalogue file and getting at its bytes: the one place that
// knows the platform's files. Each platform adds one FileOpen_*.cpp.

#include "FileOpenError.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// What became of a file since it was opened, as its open descriptor tells:
// it is shorter now, or bytes of its mapping could no longer be read
// (CutShort); its size or its modification time (to the nanosecond)
// differs (Changed); or neither. Its status change time and the inode its
// path names are not looked at: a change of mode, or an editor saving a new
// file in its place, is no change of the file that was opened.
enum class TFileChange
{
    None,
    CutShort,
    Changed
};

// The reason a load or a check gives for a change: "The file was cut short
// while it was checked" or "The file changed while it was read".
std::string FileChangeReason(TFileChange change);

// The size and modification time of an open file.
struct TFileStamp {
    std::uint64_t Size = 0;
    std::int64_t Seconds = 0;
    std::int64_t Nanoseconds = 0;
};

// The bytes of a catalogue file, held for as long as the object lives
// (mapped or read into memory), with the file kept open to tell whether it
// changed since it was opened.
class TFileBytes
{
public:
    TFileBytes(int handle, const TFileStamp& stamp) noexcept : FHandle(handle), FStamp(stamp) {}
    TFileBytes(const TFileBytes&) = delete;
    TFileBytes& operator=(const TFileBytes&) = delete;
    virtual ~TFileBytes();

    virtual std::string_view Bytes() const noexcept = 0;

    // What became of the file since it was opened (one fstat). Bytes of a
    // mapping that could no longer be read read as zeros from then on; read
    // bytes stay as they were read.
    TFileChange Change() const noexcept;
    bool Intact() const noexcept { return Change() == TFileChange::None; }

protected:
    // True once bytes of a mapping could not be read.
    virtual bool Damaged() const noexcept { return false; }

private:
    int FHandle; // owned: a duplicate of the catalogue file's
    TFileStamp FStamp;
};

// Mapping a file is safe only where a fault on a page that the file no
// longer holds (another process cut it short) is caught. A program that
// wants its catalogues mapped calls this once, early: it installs the
// handler of SIGBUS that puts zeros in place of the lost pages, and is a
// no-op after the first call. Until it has been called, files are read.
// False when the handler could not be installed (files are read then).
bool GuardMappedFiles() noexcept;

// A catalogue file open for reading. The open fails (EFileOpenError, with
// the full path and the reason) when the path names no regular file or when
// another process holds the file open for writing. That is known only where
// a read lease can be had (the caller owns the file or may take leases):
// elsewhere a writer goes unseen at the open, and what protects the check
// is that a file that changes after the open is refused (Change). The size
// is taken once, at the open: bytes the file gains later are not read, and
// bytes it loses are not made up. A file larger than the machine's memory
// raises std::bad_alloc. The file is closed with the object; bytes taken
// from it stay valid and keep a duplicate of its descriptor.
class TCatalogueFile
{
public:
    explicit TCatalogueFile(const std::string& path);
    TCatalogueFile(const TCatalogueFile&) = delete;
    TCatalogueFile& operator=(const TCatalogueFile&) = delete;
    ~TCatalogueFile();

    // All bytes up to the size taken at the open, or fewer when the file
    // shrank. Large files are mapped where GuardMappedFiles was called and
    // mayMap is not false; small ones are always read. Whether the file
    // changed meanwhile, the bytes tell (TFileBytes::Change).
    std::unique_ptr<TFileBytes> Bytes(bool mayMap = true) const;

    const std::string& Path() const noexcept { return FPath; }

    // Raises EFileOpenError for the file (its full path) with the reason.
    [[noreturn]] void Fail(const std::string& reason) const;

    // Files at least this large are mapped rather than read (once
    // GuardMappedFiles has been called).
    static constexpr std::uint64_t MapFrom = std::uint64_t(256) << 10;

private:
    std::string FPath;
    int FHandle = -1;
    TFileStamp FStamp;
};
