// The tables of cases against GNU gettext's msgfmt -c, for the languages it
// knows: each pair becomes an entry of a catalogue of the language, and
// msgfmt must reject exactly the entries whose form the table calls faulty,
// but where a row says why we do not follow it.

#include "FormatCases.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

using namespace formats;
using namespace formats::cases;

namespace {

// The languages that gettext 0.21 does not know: it takes their flags for
// no flag at all.
constexpr std::string_view newerThanPeer[] = {"c++", "rust", "go", "d", "modula2", "ocaml", "sh-printf"};

std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out + '"';
}

// The rows of a table that msgfmt can judge: every strict pair, and the
// pairs that may leave out the count where we accept them (we are never
// laxer than msgfmt's check of such a form).
bool judged(const TPairCase& row)
{
    return !row.MayOmitCount || row.Expected == TFormatFault::None;
}

} // namespace

TEST(FormatLanguages, TablesAgreeWithMsgfmt)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path()
        / ("polyvet-formats-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const TFormatTable* table : AllTables()) {
        if (std::find(std::begin(newerThanPeer), std::end(newerThanPeer), table->Language) != std::end(newerThanPeer))
            continue;
        // One entry a row, each under a context of its own; the line of each
        // entry's first keyword.
        std::ostringstream po;
        po << "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
              "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n";
        std::size_t line = 4; // the lines written so far
        std::vector<std::pair<std::size_t, const TPairCase*>> rows;
        for (std::size_t i = 0; i < table->Pairs.size(); ++i) {
            const TPairCase& row = table->Pairs[i];
            if (!judged(row))
                continue;
            po << "\n";
            ++line;
            rows.emplace_back(line + 1, &row);
            po << "#, " << table->Language << "-format\nmsgctxt \"row " << i << "\"\nmsgid " << quoted(row.Identifier)
               << "\n";
            line += 3;
            if (row.MayOmitCount) {
                // Form 0 serves n = 1 alone: msgfmt holds it to the plural
                // identifier loosely.
                po << "msgid_plural " << quoted(row.Identifier) << "\nmsgstr[0] " << quoted(row.Form) << "\nmsgstr[1] "
                   << quoted(row.Identifier) << "\n";
                line += 3;
            } else {
                po << "msgstr " << quoted(row.Form) << "\n";
                line += 1;
            }
        }
        const std::filesystem::path file = dir / (std::string(table->Language) + ".po");
        const std::filesystem::path errors = dir / (std::string(table->Language) + ".err");
        std::ofstream(file) << po.str();
        const std::string command = std::string(POLYVET_MSGFMT) + " -c -o /dev/null '" + file.string() + "' 2>'"
            + errors.string() + "'";
        [[maybe_unused]] const int status = std::system(command.c_str());
        std::ifstream in(errors);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The entries msgfmt names, by the line of their first keyword.
        std::set<std::size_t> rejected;
        const std::regex located(":([0-9]+): (.*)");
        for (std::sregex_iterator it(text.begin(), text.end(), located), end; it != end; ++it) {
            const std::size_t at = std::stoul((*it)[1]);
            if ((*it)[2].str().starts_with("warning:"))
                continue;
            for (auto r = rows.rbegin(); r != rows.rend(); ++r)
                if (r->first <= at) {
                    rejected.insert(r->first);
                    break;
                }
        }
        for (const auto& [start, row] : rows) {
            const bool ours = row->Expected != TFormatFault::None;
            const bool peer = rejected.count(start) > 0;
            if (row->PeerDiffers)
                EXPECT_EQ(ours, !peer) << table->Language << ": marked as differing, but msgfmt agrees: \""
                                       << row->Identifier << "\" / \"" << row->Form << "\": " << row->Why;
            else
                EXPECT_EQ(ours, peer) << table->Language << ": msgfmt " << (peer ? "rejects" : "accepts") << " \""
                                      << row->Identifier << "\" / \"" << row->Form << "\""
                                      << (row->MayOmitCount ? " (a form of n = 1)" : "") << ": " << row->Why;
        }
    }
    std::filesystem::remove_all(dir);
}
