#pragma once

// Shared by the fuzz targets: an invariant check that survives NDEBUG, the
// collators the targets pick from, and literal reference walks written the
// plain, slow way, step by step, for the engine to be held against.

#include "CatalogueText.h"
#include "LineCollator.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

[[noreturn]] inline void FuzzFail(const char* file, int line, const char* what)
{
    std::fprintf(stderr, "%s:%d: invariant failed: %s\n", file, line, what);
    std::abort(); // libFuzzer keeps the input as a crash artifact
}

#define FUZZ_CHECK(condition) ((condition) ? void(0) : FuzzFail(__FILE__, __LINE__, #condition))

// A few collations that differ on letter case, on letters made of several
// characters, on ignorable characters and on the order of accents, so that
// every way of hashing a line is taken; the root collation first.
inline const std::shared_ptr<const TLineCollator>& FuzzCollator(std::uint8_t selector)
{
    static const std::array<std::shared_ptr<const TLineCollator>, 7> collators{
        TLineCollator::Create("root"), TLineCollator::Create("tr"),    TLineCollator::Create("da"),
        TLineCollator::Create("th"),   TLineCollator::Create("fr_CA"), TLineCollator::Create("cs"),
        TLineCollator::Create("ja")};
    return collators[selector % collators.size()];
}

inline bool HasLineBreakOrNul(std::string_view line)
{
    return line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

inline std::string AsciiUpper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

inline std::string AsciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

namespace ref {

// The split of a catalogue's bytes, one step at a time.
inline std::vector<std::string_view> SplitLineViews(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    std::size_t current = 0;
    for (;;) {
        if (current == bytes.size() || bytes[current] == '\0')
            break;
        std::size_t stop = current;
        while (stop < bytes.size() && bytes[stop] != '\r' && bytes[stop] != '\n' && bytes[stop] != '\0')
            ++stop;
        lines.push_back(bytes.substr(current, stop - current));
        current = stop;
        if (current < bytes.size() && bytes[current] == '\r')
            ++current;
        if (current < bytes.size() && bytes[current] == '\n')
            ++current;
    }
    return lines;
}

inline std::vector<std::string> SplitLines(std::string_view bytes)
{
    const auto views = SplitLineViews(bytes);
    return std::vector<std::string>(views.begin(), views.end());
}

// A line list with nothing but get, put and delete, each refusing an index
// outside 0 to count - 1 with the engine's index error.
class TList
{
public:
    explicit TList(std::vector<std::string> lines) : Lines(std::move(lines)) {}

    TLineIndex Count() const { return static_cast<TLineIndex>(Lines.size()); }
    const std::string& Get(TLineIndex i) const
    {
        Check(i);
        return Lines[static_cast<std::size_t>(i)];
    }
    void Put(TLineIndex i, std::string line)
    {
        Check(i);
        Lines[static_cast<std::size_t>(i)] = std::move(line);
    }
    void Delete(TLineIndex i)
    {
        Check(i);
        Lines.erase(Lines.begin() + i);
    }

    std::vector<std::string> Lines;

private:
    void Check(TLineIndex i) const
    {
        if (i < 0 || i >= Count())
            throw EListError(i);
    }
};

// JoinContinuationLines exactly as its steps read: from the last line up,
// a continuation line is joined by get, put and delete. Index 0 being one
// makes the get of line -1 fail.
inline void JoinContinuationLines(TList& list)
{
    TLineIndex i = list.Count() - 1;
    while (i >= 0) {
        const std::string& line = list.Get(i);
        if (!line.empty() && line[0] == '"') {
            std::string formed = list.Get(i - 1);
            if (!formed.empty())
                formed.pop_back();
            formed += list.Get(i).substr(1);
            list.Put(i - 1, std::move(formed));
            list.Delete(i);
        }
        --i;
    }
}

// The marker string: each '%' with the character after it, NUL at the end.
inline std::string ExtractParameters(std::string_view text)
{
    std::string markers;
    std::size_t position = 0;
    while (position < text.size()) {
        if (text[position] == '%') {
            markers.push_back('%');
            markers.push_back(position + 1 < text.size() ? text[position + 1] : '\0');
            position += 2;
        } else {
            position += 1;
        }
    }
    return markers;
}

// The parameter items of a marker string, pair by pair.
inline std::vector<std::string> ParameterItems(std::string_view markers)
{
    std::vector<unsigned char> following;
    for (std::size_t i = 1; i < markers.size(); i += 2)
        following.push_back(static_cast<unsigned char>(markers[i]));

    std::vector<std::string> items;
    std::size_t pair = 0;
    while (pair < following.size()) {
        const unsigned char c = following[pair];
        if (c == '"') {
            std::string written;
            std::size_t later = pair + 1;
            bool closed = false;
            for (; later < following.size(); ++later) {
                if (following[later] == '"') {
                    closed = true;
                    break;
                }
                written += ',';
                if (following[later] == '%')
                    written += ',';
                else if (following[later] != 0)
                    written += static_cast<char>(following[later]);
            }
            if (closed) {
                items.push_back(written + ",");
                pair = later + 1;
                continue;
            }
            if (written.size() > 1)
                items.push_back(written.substr(0, written.size() - 1));
            break;
        }
        if (c >= 33 && c != '%' && c != ',')
            items.emplace_back(1, static_cast<char>(c));
        ++pair;
    }
    return items;
}

} // namespace ref
