#pragma once

#include <cstddef>
#include <string_view>

// The line split's two passes over a piece of catalogue bytes: CR LF, a lone
// CR and a lone LF each end a line, a zero byte ends the text, and the last
// line needs no terminator (an empty one after the last terminator is no
// line). The count says how many lines the fill will write; bytes that do
// not change in between give the fill exactly that many.
//
// The fill comes in a plain way and a fast way that give the same answers
// for every input (the tests and the split's fuzzer hold them to it): the
// plain fill looks for each line's end from its start; the fast one takes
// a block of 64 bytes at a time as bit masks of its CRs, LFs and zero bytes
// and reads the lines off the masks, bit by bit.
namespace LineSplit {

// What the split of a piece will give: its number of lines, and whether a
// zero byte ends the text within it.
struct TPieceCount {
    std::size_t Lines = 0;
    bool EndsText = false;
};

// Counts the lines of bytes without making them.
TPieceCount Count(std::string_view bytes);

// Writes the lines of bytes to out, at most room of them; the number
// written, or room + 1 when more lines follow. Never writes past room
// lines, whatever the bytes do meanwhile.
std::size_t FillPlain(std::string_view bytes, std::string_view* out, std::size_t room);
std::size_t FillBlocks(std::string_view bytes, std::string_view* out, std::size_t room);

// The fill the split uses.
inline std::size_t Fill(std::string_view bytes, std::string_view* out, std::size_t room)
{
    return FillBlocks(bytes, out, room);
}

} // namespace LineSplit
