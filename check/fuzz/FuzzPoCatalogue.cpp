// The PO reader and the entry check on any bytes: faults and entries carry
// lines of the text; the entries of a clean reading, written out again in
// PO syntax, read back the same; a catalogue checked against itself misses
// no entry, whatever the mode; and checked against a translation made from
// it by a few changes of its lines, it misses exactly the entries that no
// entry of the translation has the context and identifier of. The reader's
// fast byte scans find what the plain ones find.

#include "EngineTuning.h"
#include "FuzzSupport.h"
#include "entries/PoCatalogue.h"
#include "entries/PoScan.h"
#include "entries/EntryCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

void writeString(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                const char octal[] = {'\\', char('0' + ((c >> 6) & 3)), char('0' + ((c >> 3) & 7)), char('0' + (c & 7)),
                                      0};
                out += octal;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

std::string writeCatalogue(const TPoCatalogue& catalogue)
{
    std::string out;
    for (const auto& entry : catalogue.Entries()) {
        const std::string mark = entry.Obsolete ? "#~ " : "";
        if (!entry.Flags.empty()) {
            out += "#,";
            for (auto flag : entry.Flags) {
                out += ' ';
                out += flag;
            }
            // A backslash at the end of a line joins the next line to it, in
            // a comment too: a flag that ends in one is followed by a blank.
            if (out.back() == '\\')
                out += ' ';
            out += '\n';
        }
        if (entry.HasContext) {
            out += mark + "msgctxt ";
            writeString(out, entry.Context());
            out += '\n';
        }
        out += mark + "msgid ";
        writeString(out, entry.Id);
        out += '\n';
        if (entry.HasPlural) {
            out += mark + "msgid_plural ";
            writeString(out, entry.PluralId());
            out += '\n';
            for (std::size_t k = 0; k < entry.Forms.size(); ++k) {
                out += mark + "msgstr[" + std::to_string(k) + "] ";
                writeString(out, entry.Forms[k]);
                out += '\n';
            }
        } else {
            out += mark + "msgstr ";
            writeString(out, entry.Forms.at(0));
            out += '\n';
        }
        out += '\n';
    }
    return out;
}

// The text with a few of its lines changed, as the bytes of the input at
// its end choose: a line left out, doubled, made obsolete, or a byte of it
// changed.
std::string mutated(std::string_view text)
{
    std::vector<std::string> lines;
    for (std::size_t from = 0; from <= text.size();) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        lines.emplace_back(text.substr(from, end - from));
        from = end + 1;
    }
    const auto* choice = reinterpret_cast<const std::uint8_t*>(text.data()) + text.size();
    const std::size_t changes = std::min<std::size_t>(text.size() / 2, 3);
    for (std::size_t c = 0; c < changes && !lines.empty(); ++c) {
        const std::uint8_t pick = *--choice;
        const std::size_t at = (static_cast<std::size_t>(*--choice) * 7 + c) % lines.size();
        switch (pick % 4) {
        case 0:
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
            break;
        case 1:
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), lines[at]);
            break;
        case 2:
            lines[at] = "#~ " + lines[at];
            break;
        default:
            if (!lines[at].empty())
                lines[at][pick % lines[at].size()] = static_cast<char>('a' + pick % 26);
            break;
        }
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i)
            out += '\n';
        out += lines[i];
    }
    return out;
}

// The entry check of a catalogue against a translation made from it.
void checkAgainstMutation(const TPoCatalogue& original, std::string_view bytes, int mode)
{
    TPoCatalogue translated;
    translated.SetText(mutated(bytes));
    // A refused catalogue does not load: it is never checked.
    if (!original.Refusal().empty() || !translated.Refusal().empty())
        return;
    const auto findings = CheckEntries(original, translated, {.Mode = mode}, *FuzzCollator(0));
    for (const auto& finding : findings) {
        const std::size_t lines =
            std::max<std::size_t>(finding.InOriginal ? original.LineCount() : translated.LineCount(), 1);
        FUZZ_CHECK(finding.Line >= 1 && finding.Line <= lines);
        FUZZ_CHECK(!finding.Text.empty());
    }
    // Keys compare as Comparable gives them, converted or not.
    using TKey = std::tuple<bool, std::string, std::string>;
    std::map<TKey, int> present;
    for (const auto& entry : translated.Entries())
        if (!entry.Obsolete)
            present.try_emplace({entry.HasContext, translated.Comparable(entry.Context()),
                                 translated.Comparable(entry.Id)},
                                1);
    std::vector<std::size_t> expected;
    for (const auto& entry : original.Entries())
        if (!entry.Obsolete && !entry.IsHeader()
            && !present.count({entry.HasContext, original.Comparable(entry.Context()), original.Comparable(entry.Id)}))
            expected.push_back(entry.Line);
    std::vector<std::size_t> missing;
    for (const auto& finding : findings)
        if (finding.Kind == efMissing)
            missing.push_back(finding.Line);
    FUZZ_CHECK(missing == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TPoCatalogue catalogue;
    catalogue.SetText(bytes);
    const std::size_t lines = std::max<std::size_t>(catalogue.LineCount(), 1);
    for (const auto& problem : catalogue.Problems()) {
        FUZZ_CHECK(problem.Line >= 1 && problem.Line <= lines);
        FUZZ_CHECK(!problem.Message.empty());
    }
    for (const auto& entry : catalogue.Entries()) {
        FUZZ_CHECK(entry.Line >= 1 && entry.Line <= lines);
        FUZZ_CHECK(entry.StringLine >= entry.Line && entry.StringLine <= lines);
        FUZZ_CHECK(!entry.Forms.empty() && entry.Forms.size() == entry.FormLines.size());
        FUZZ_CHECK(entry.HasPlural || entry.Forms.size() == 1);
        FUZZ_CHECK(entry.Id.find('\0') == std::string_view::npos);
    }

    // The reader's fast byte scans find what the plain ones find.
    {
        FUZZ_CHECK(TPoFastScan::CountByte(bytes, '\n') == TPoPlainScan::CountByte(bytes, '\n'));
        std::vector<std::size_t> fast;
        std::vector<std::size_t> plain;
        TPoFastScan::EachFeed(bytes, [&](std::size_t at) {
            fast.push_back(at);
            return true;
        });
        TPoPlainScan::EachFeed(bytes, [&](std::size_t at) {
            plain.push_back(at);
            return true;
        });
        FUZZ_CHECK(fast == plain);
        for (std::size_t pos = 0; pos <= std::min<std::size_t>(bytes.size(), 256); ++pos) {
            bool fastHigh = false;
            bool plainHigh = false;
            FUZZ_CHECK(TPoFastScan::FindStringStop(bytes, pos, fastHigh)
                       == TPoPlainScan::FindStringStop(bytes, pos, plainHigh));
            FUZZ_CHECK(fastHigh == plainHigh);
        }
    }

    // A thread's converter gives every text as Comparable does.
    {
        TPoTextConverter converter(catalogue);
        std::string buffer;
        for (const auto& entry : catalogue.Entries())
            for (const std::string_view text : {entry.Context(), entry.Id, entry.PluralId()})
                FUZZ_CHECK(converter.Convert(text, buffer) == catalogue.Comparable(text));
        FUZZ_CHECK(converter.Convert(bytes, buffer) == catalogue.Comparable(bytes));
    }

    // Read in parts of a few lines, its duplicates searched in regions of
    // the index, on several threads: the same entries and faults.
    {
        TEngineTuning tuning;
        tuning.PoLinesPerPart = 2;
        tuning.PoKeysPerPart = 2;
        tuning.SplitPieceSize = 64;
        tuning.Threads = 3;
        TPoCatalogue parted;
        parted.SetText(bytes, tuning);
        FUZZ_CHECK(parted.Entries().size() == catalogue.Entries().size());
        FUZZ_CHECK(parted.Problems().size() == catalogue.Problems().size());
        for (std::size_t i = 0; i < parted.Problems().size(); ++i)
            FUZZ_CHECK(parted.Problems()[i].Line == catalogue.Problems()[i].Line
                       && parted.Problems()[i].Message == catalogue.Problems()[i].Message);
        for (std::size_t i = 0; i < parted.Entries().size(); ++i) {
            const auto& a = catalogue.Entries()[i];
            const auto& b = parted.Entries()[i];
            FUZZ_CHECK(a.Line == b.Line && a.Context() == b.Context() && a.Id == b.Id && a.Forms == b.Forms
                       && a.Flags == b.Flags && a.Obsolete == b.Obsolete && a.PreviousId() == b.PreviousId());
            FUZZ_CHECK(a.StringLine == b.StringLine && a.FormLines == b.FormLines && a.Fuzzy == b.Fuzzy
                       && a.HasContext == b.HasContext && a.HasPlural == b.HasPlural && a.PluralId() == b.PluralId()
                       && a.RawContext() == b.RawContext() && a.RawId() == b.RawId() && a.KeyHash == b.KeyHash);
            FUZZ_CHECK(a.HasPreviousContext() == b.HasPreviousContext() && a.PreviousContext() == b.PreviousContext()
                       && a.HasPreviousId() == b.HasPreviousId() && a.HasPreviousPluralId() == b.HasPreviousPluralId()
                       && a.PreviousPluralId() == b.PreviousPluralId());
            FUZZ_CHECK(parted.KeyIndex().Find(b.KeyHash, b.HasContext, b.Context(), b.Id) == i);
        }
        // Without its index, the same entries and faults.
        TPoCatalogue unindexed;
        unindexed.KeepKeyIndex(false);
        unindexed.SetText(bytes, tuning);
        FUZZ_CHECK(unindexed.Entries().size() == catalogue.Entries().size());
        FUZZ_CHECK(unindexed.Problems().size() == catalogue.Problems().size());
        for (std::size_t i = 0; i < unindexed.Problems().size(); ++i)
            FUZZ_CHECK(unindexed.Problems()[i].Line == catalogue.Problems()[i].Line
                       && unindexed.Problems()[i].Message == catalogue.Problems()[i].Message);
        for (std::size_t i = 0; i < unindexed.Entries().size(); ++i)
            FUZZ_CHECK(unindexed.Entries()[i].Line == catalogue.Entries()[i].Line
                       && unindexed.Entries()[i].KeyHash == catalogue.Entries()[i].KeyHash);
        FUZZ_CHECK(parted.HeaderProblems().size() == catalogue.HeaderProblems().size());
        FUZZ_CHECK(parted.Charset() == catalogue.Charset() && parted.NeedsConversion() == catalogue.NeedsConversion());
        FUZZ_CHECK(parted.PluralCount() == catalogue.PluralCount()
                   && parted.PluralExpression() == catalogue.PluralExpression());
        FUZZ_CHECK((parted.Header() == nullptr) == (catalogue.Header() == nullptr));
        if (parted.Header())
            FUZZ_CHECK(parted.Header() - parted.Entries().data() == catalogue.Header() - catalogue.Entries().data());
    }

    // A clean reading that needs no charset conversion reads back the same.
    if (catalogue.Problems().empty() && !catalogue.NeedsConversion() && catalogue.Charset().empty()) {
        TPoCatalogue again;
        again.SetText(writeCatalogue(catalogue));
        FUZZ_CHECK(again.Problems().empty());
        FUZZ_CHECK(again.Entries().size() == catalogue.Entries().size());
        for (std::size_t i = 0; i < again.Entries().size(); ++i) {
            const auto& a = catalogue.Entries()[i];
            const auto& b = again.Entries()[i];
            FUZZ_CHECK(a.HasContext == b.HasContext && a.Context() == b.Context() && a.Id == b.Id);
            FUZZ_CHECK(a.HasPlural == b.HasPlural && a.PluralId() == b.PluralId() && a.Forms == b.Forms);
            FUZZ_CHECK(a.Obsolete == b.Obsolete && a.Fuzzy == b.Fuzzy && a.Flags == b.Flags);
        }
    }

    // Every entry finds itself.
    const int mode = size > 0 ? data[0] % 3 : 0;
    for (const auto& finding : CheckEntries(catalogue, catalogue, {.Mode = mode}, *FuzzCollator(0)))
        FUZZ_CHECK(finding.Kind != efMissing);
    checkAgainstMutation(catalogue, bytes, mode);
    return 0;
}
