#pragma once

#include <QString>

#include <string>
#include <string_view>

// How the report pane shows a report line, which holds catalogue text byte
// for byte as the catalogue has it. polyvet-check writes the bytes; the pane
// shows characters:
//
// - a line that is valid UTF-8 is read as UTF-8;
// - otherwise the line's text up to its last non-ASCII UTF-8 character
//   before the first byte that is not UTF-8 is read as UTF-8 (the message,
//   which may be translated), and the rest is read in the character set that
//   the original catalogue's header declares (ICU's converters);
// - where no character set is declared, ICU does not know it, or the rest is
//   not valid in it, the rest is read byte for byte as windows-1252, whose
//   five unassigned bytes (81, 8D, 8F, 90, 9D) stand for the Latin-1
//   characters of the same number. Every byte gives one character and no two
//   bytes the same one, so nothing of the line is lost.
QString ReportLineText(std::string_view line, const std::string& charset);
