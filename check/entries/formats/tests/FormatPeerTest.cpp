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
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <sys/wait.h>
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

// The rows of rows that msgfmt -c rejects, run on one catalogue of them;
// null when msgfmt ended on a signal, which it does on a few texts.
std::optional<std::set<const TPairCase*>> peerRejects(std::string_view language,
                                                      const std::vector<const TPairCase*>& rows,
                                                      const std::filesystem::path& dir)
{
    // One entry a row, each under a context of its own; the line of each
    // entry's first keyword.
    std::ostringstream po;
    po << "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
          "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n";
    std::size_t line = 4; // the lines written so far
    std::vector<std::pair<std::size_t, const TPairCase*>> starts;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TPairCase& row = *rows[i];
        po << "\n";
        ++line;
        starts.emplace_back(line + 1, &row);
        po << "#, " << language << "-format\nmsgctxt \"row " << i << "\"\nmsgid " << quoted(row.Identifier) << "\n";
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
    const std::filesystem::path file = dir / (std::string(language) + ".po");
    const std::filesystem::path errors = dir / (std::string(language) + ".err");
    std::ofstream(file) << po.str();
    const std::string command = std::string(POLYVET_MSGFMT) + " -c -o /dev/null '" + file.string() + "' 2>'"
        + errors.string() + "'";
    const int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return std::nullopt;
    std::ifstream in(errors);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<const TPairCase*> rejected;
    const std::regex located(":([0-9]+): (.*)");
    for (std::sregex_iterator it(text.begin(), text.end(), located), end; it != end; ++it) {
        const std::size_t at = std::stoul((*it)[1]);
        if ((*it)[2].str().starts_with("warning:"))
            continue;
        for (auto r = starts.rbegin(); r != starts.rend(); ++r)
            if (r->first <= at) {
                rejected.insert(r->second);
                break;
            }
    }
    return rejected;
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
        std::vector<const TPairCase*> rows;
        for (const TPairCase& row : table->Pairs)
            if (judged(row))
                rows.push_back(&row);
        // All rows at once; one at a time where msgfmt falls over on one of
        // them, leaving out the rows it cannot judge.
        std::set<const TPairCase*> rejected;
        std::vector<const TPairCase*> answered = rows;
        if (const auto all = peerRejects(table->Language, rows, dir)) {
            rejected = *all;
        } else {
            answered.clear();
            for (const TPairCase* row : rows)
                if (const auto one = peerRejects(table->Language, {row}, dir)) {
                    answered.push_back(row);
                    rejected.insert(one->begin(), one->end());
                }
        }
        for (const TPairCase* row : answered) {
            const bool ours = row->Expected != TFormatFault::None;
            const bool peer = rejected.count(row) > 0;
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
