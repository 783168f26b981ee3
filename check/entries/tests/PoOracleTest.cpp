// The PO reader held against GNU gettext's own PO library: on real
// catalogues and on mutated ones, every entry must read the same.

#include "entries/PoCatalogue.h"
#include "TestFiles.h"

#include <gettext-po.h>
#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Reduces two readings of one catalogue, gettext's and our own, to the same plain entry type, so
// that a test can compare them field by field. A comparison loads the file's bytes, gives them to
// our reader, checks that a refusal and the charset agree, and only then lets gettext read the
// same path. Entries are compared one by one only when both sides read without errors; otherwise
// just the two clean flags must match. One test feeds this from a directory of catalogues. The
// other feeds it from small seeds that are altered at random, written to a temporary directory and
// read back.
struct TReadEntry {
    // An absent context and an empty one are different values here: no msgctxt gives nullopt,
    // while msgctxt "" gives an empty string.
    std::optional<std::string> Context;
    std::string Id;
    std::optional<std::string> PluralId;
    // Holds the single msgstr when there is no plural, otherwise msgstr[0], msgstr[1] and so on in
    // index order.
    std::vector<std::string> Forms;
    bool Fuzzy = false;
    bool Obsolete = false;
    std::vector<std::string> Formats;
    std::optional<std::string> PreviousContext;
    std::optional<std::string> PreviousId;
    std::optional<std::string> PreviousPluralId;

    // Takes in each field, so a field added above is compared at once and must then be filled by
    // both readWithGettext and readWithOurs.
    bool operator==(const TReadEntry&) const = default;
};

// GoogleTest prints entries through this when a comparison fails. Optional fields that are absent
// are left out, so a missing context and an empty one (ctx="") look different in the message.
std::ostream& operator<<(std::ostream& out, const TReadEntry& entry)
{
    auto text = [&](const char* name, const std::optional<std::string>& value) {
        if (value)
            out << ' ' << name << "=\"" << *value << '"';
    };
    text("ctx", entry.Context);
    out << " id=\"" << entry.Id << '"';
    text("plural", entry.PluralId);
    for (std::size_t i = 0; i < entry.Forms.size(); ++i)
        out << " str[" << i << "]=\"" << entry.Forms[i] << '"';
    out << (entry.Fuzzy ? " fuzzy" : "") << (entry.Obsolete ? " obsolete" : "");
    for (const auto& format : entry.Formats)
        out << ' ' << format;
    text("prevctx", entry.PreviousContext);
    text("previd", entry.PreviousId);
    text("prevplural", entry.PreviousPluralId);
    return out;
}

// Copies gettext's null-terminated list of format names, such as "c-format". Both readers walk
// this same list, so their Formats vectors come out in the same order and can be compared
// directly.
std::vector<std::string> formatTypes()
{
    std::vector<std::string> types;
    for (const char* const* type = po_format_list(); *type; ++type)
        types.emplace_back(*type);
    return types;
}

// The handlers are plain function pointers with no argument for state of their own, so the count
// has to live outside them. readWithGettext sets it to zero before each read; two reads at the
// same time would mix their counts.
int gettextErrors = 0;

// Warnings don't count: a file that gettext only warns about is still a clean read.
void countError(int severity, po_message_t, const char*, size_t, size_t, int, const char*)
{
    if (severity != PO_SEVERITY_WARNING)
        ++gettextErrors;
}

// The handler for problems that concern two places at once. One call adds one error, though it
// carries two messages.
void countError2(int severity, po_message_t, const char*, size_t, size_t, int, const char*, po_message_t, const char*,
                 size_t, size_t, int, const char*)
{
    if (severity != PO_SEVERITY_WARNING)
        ++gettextErrors;
}

struct TRead {
    bool Clean = false; // read without errors
    std::vector<TReadEntry> Entries;
};

std::optional<std::string> optionalText(const char* text)
{
    return text ? std::optional<std::string>(text) : std::nullopt;
}

// Zeroes the error count, reads the file, copies out each message and only then looks at the
// count. When gettext returns no file, the result keeps its defaults: not clean and without
// entries.
TRead readWithGettext(const std::string& path)
{
    static const po_xerror_handler handler{countError, countError2};
    gettextErrors = 0;
    TRead result;
    po_file_t file = po_file_read(path.c_str(), &handler);
    if (!file)
        return result;
    static const auto types = formatTypes();
    // A null domain selects the default one, so messages under another domain directive are not
    // visited.
    po_message_iterator_t it = po_message_iterator(file, nullptr);
    while (po_message_t message = po_next_message(it)) {
        TReadEntry entry;
        entry.Context = optionalText(po_message_msgctxt(message));
        entry.Id = po_message_msgid(message);
        entry.PluralId = optionalText(po_message_msgid_plural(message));
        if (entry.PluralId) {
            // The library returns null for the first index past the last form, which ends the
            // loop. With two forms, i runs 0, 1 and stops at 2.
            for (int i = 0; const char* form = po_message_msgstr_plural(message, i); ++i)
                entry.Forms.emplace_back(form);
        } else {
            entry.Forms.emplace_back(po_message_msgstr(message));
        }
        entry.Fuzzy = po_message_is_fuzzy(message) != 0;
        entry.Obsolete = po_message_is_obsolete(message) != 0;
        for (const auto& type : types)
            if (po_message_is_format(message, type.c_str()))
                entry.Formats.push_back(type);
        entry.PreviousContext = optionalText(po_message_prev_msgctxt(message));
        entry.PreviousId = optionalText(po_message_prev_msgid(message));
        entry.PreviousPluralId = optionalText(po_message_prev_msgid_plural(message));
        result.Entries.push_back(std::move(entry));
    }
    // The entries hold their own copies of the strings, so the iterator and the file can go now,
    // the iterator first.
    po_message_iterator_free(it);
    po_file_free(file);
    result.Clean = gettextErrors == 0;
    return result;
}

TRead readWithOurs(const TPoCatalogue& catalogue)
{
    static const auto types = formatTypes();
    TRead result;
    result.Clean = catalogue.Problems().empty();
    for (const auto& e : catalogue.Entries()) {
        TReadEntry entry;
        if (e.HasContext)
            entry.Context = std::string(e.Context());
        entry.Id = e.Id;
        if (e.HasPlural)
            entry.PluralId = std::string(e.PluralId());
        for (auto form : e.Forms)
            entry.Forms.emplace_back(form);
        entry.Fuzzy = e.Fuzzy;
        entry.Obsolete = e.Obsolete;
        // Gettext's names end in "-format", 7 characters, and FormatMark is asked without them:
        // "c-format" has 8 characters, so the key is "c". Only fmYes counts; any other mark leaves
        // the type out.
        for (const auto& type : types)
            if (e.FormatMark(std::string_view(type).substr(0, type.size() - 7)) == TPoEntry::fmYes)
                entry.Formats.push_back(type);
        if (e.HasPreviousContext())
            entry.PreviousContext = std::string(e.PreviousContext());
        if (e.HasPreviousId())
            entry.PreviousId = std::string(e.PreviousId());
        if (e.HasPreviousPluralId())
            entry.PreviousPluralId = std::string(e.PreviousPluralId());
        result.Entries.push_back(std::move(entry));
    }
    return result;
}

std::string problemsOf(const TPoCatalogue& catalogue)
{
    std::ostringstream out;
    for (const auto& problem : catalogue.Problems())
        out << problem.Line << ": " << problem.Message << '\n';
    return out.str();
}

// Charsets in which ASCII text is not written as ASCII: the reader refuses
// a catalogue whose header names one.
const char* const refusedCharsets[] = {"UTF-16", "UTF-32", "IBM037", "BOCU-1"};

// The name ICU knows the charset by, "" when it knows none.
std::string canonicalCharset(const std::string& charset)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(charset.c_str(), &status);
    if (U_FAILURE(status))
        return {};
    // The name is copied into a string before the converter that owns it is closed.
    std::string name = ucnv_getName(converter, &status);
    ucnv_close(converter);
    return U_FAILURE(status) ? std::string() : name;
}

// Whether the charset is one of those (ICU matches names loosely).
bool refusedCharset(std::string_view charset)
{
    const std::string name = canonicalCharset(std::string(charset));
    // An unknown charset gives "". Without this check it would equal a refused charset that ICU
    // doesn't know either, and so pass for refused.
    return !name.empty()
        && std::any_of(std::begin(refusedCharsets), std::end(refusedCharsets),
                       [&](const char* refused) { return canonicalCharset(refused) == name; });
}

// Compares what both read; with a clean read of both, every entry in order.
// In parts, the reader cuts a catalogue into pieces of a few lines read on
// several threads.
void expectSameRead(const std::string& path, const std::string& what, bool inParts = false)
{
    TEngineTuning tuning;
    if (inParts)
        tuning.PoLinesPerPart = 3;
    TPoCatalogue ours;
    // Binary mode keeps carriage returns and zero bytes as they are, so our reader gets the same
    // bytes that gettext finds under the path.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    ours.SetText(bytes.str(), tuning);
    if (!ours.Refusal().empty()) {
        // gettext reads such a file as ASCII and warns: its texts would not
        // convert, and the reader refuses it.
        EXPECT_TRUE(refusedCharset(ours.Charset())) << what << ": " << ours.Refusal();
        return;
    }
    // The other half of the refusal check: a charset from the refused list must not get this far.
    EXPECT_FALSE(refusedCharset(ours.Charset())) << what << ": not refused";
    const TRead theirs = readWithGettext(path);
    const TRead mine = readWithOurs(ours);
    // One side reporting errors while the other reads clean is a failure in itself. When both
    // report errors, the test ends here without comparing what each salvaged.
    EXPECT_EQ(theirs.Clean, mine.Clean) << what << "\nour problems:\n" << problemsOf(ours) << "text:\n" << bytes.str();
    if (!theirs.Clean || !mine.Clean)
        return;
    // Stops before the loop when the counts differ, as the loop indexes both vectors by the size
    // of ours.
    ASSERT_EQ(theirs.Entries.size(), mine.Entries.size()) << what;
    for (std::size_t i = 0; i < mine.Entries.size(); ++i)
        ASSERT_EQ(theirs.Entries[i], mine.Entries[i]) << what << ", entry " << i << "\ntext:\n" << bytes.str();
}

std::vector<std::filesystem::path> corpusCatalogues()
{
    std::vector<std::filesystem::path> files;
    const std::filesystem::path corpus = POLYVET_CORPUS_DIR;
    std::error_code error;
    // With the error code, a missing directory gives an empty list instead of an exception, and
    // the corpus test is then skipped.
    if (!std::filesystem::is_directory(corpus, error))
        return files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(corpus, error))
        if (item.is_regular_file() && (item.path().extension() == ".po" || item.path().extension() == ".pot"))
            files.push_back(item.path());
    // Directory order is unspecified; sorting makes the files come in the same order on each run.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(PoOracle, CorpusCataloguesReadAsGettextReadsThem)
{
    const auto files = corpusCatalogues();
    if (files.empty())
        GTEST_SKIP() << "no catalogues in " << POLYVET_CORPUS_DIR;
    for (const auto& file : files) {
        expectSameRead(file.string(), file.string());
        expectSameRead(file.string(), file.string() + ", in parts", true);
    }
}

// Small catalogues that use every part of the syntax; the mutations below
// start from them.
const char* const seeds[] = {
    "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
    "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n"
    "# translator comment\n#. extracted\n#: file.c:12\n#, c-format, fuzzy\n#| msgid \"Old %d\"\n"
    "msgid \"One %d\"\nmsgstr \"Eins %d\"\n\n"
    "msgctxt \"menu\"\nmsgid \"\"\n\"Open\\n\"\n\"file\"\nmsgstr \"\\t\\\"auf\\\"\\\\ \\101\\x42\"\n\n"
    "#, qt-format\nmsgid \"%n file\"\nmsgid_plural \"%n files\"\nmsgstr[0] \"%n Datei\"\nmsgstr[1] \"%n Dateien\"\n\n"
    "#~ msgid \"gone\"\n#~ msgstr \"weg\"\n",
    "#, no-c-format\nmsgid \"100%\"\nmsgstr \"100 %\"\n\n"
    "#| msgctxt \"a\"\n#| msgid \"b\"\n#| msgid_plural \"c\"\nmsgid \"b\" \"2\"\nmsgid_plural \"c\"\n"
    "msgstr [ 0 ] \"x\"\nmsgstr[1] \"\"\n\n"
    "#, possible-c-format, no-qt-format\nmsgctxt \"\" msgid \"e\" msgstr \"f\"\n\n"
    "#~| msgid \"old\"\n#~ msgctxt \"k\"\n#~ msgid \"g\"\n#~ msgstr \"h\"\n",
};

// Mutations that keep close to PO syntax, so that the library's and our
// reading of broken and odd text are compared, not only of clean text.
std::string mutate(std::string text, std::mt19937& random)
{
    using namespace std::string_view_literals;
    // The sv suffix matters for the pieces with a zero byte: "\n\0\n"sv has three bytes, while the
    // plain literal would end at the zero and give only one.
    static const std::string_view pieces[] = {
        "\0"sv,
        "\r"sv,
        "\r\r"sv,
        "\n\0\n"sv,
        "\x81"sv,
        "\xa4"sv,
        "\x8e"sv,
        "\x81\x30"sv,
        "\xa1\xa1"sv,
        "\xfe"sv,
        "\"",
        "\\",
        "#~ ",
        "#| ",
        "#, fuzzy\n",
        "#, c-format\n",
        "msgid ",
        "msgstr ",
        "msgstr[0] ",
        "msgstr[1] ",
        "msgstr[2] ",
        "msgctxt ",
        "msgid_plural ",
        "\n",
        "\"\"",
        "\"a\"",
        "\\n",
        "\\x4",
        "\\777",
        "[",
        "]",
        "0",
        " ",
        "\r\n",
        "#",
        "\t",
        "\\q",
        "\xc3\xa9",
        "\xff",
        "#~| msgid ",
        "domain ",
        "\"\\\"\"",
        "\n\n",
        "#,\n",
    };
    std::uniform_int_distribution<int> steps(1, 4);
    for (int n = steps(random); n > 0; --n) {
        // Earlier erasures can leave nothing to alter, so a minimal entry takes the place of an
        // empty text.
        if (text.empty())
            text = "msgid \"a\"\nmsgstr \"b\"\n";
        // The upper bound is the size itself, so an insertion can also append. Erasing at that
        // position is allowed and removes nothing.
        std::uniform_int_distribution<std::size_t> at(0, text.size());
        std::size_t pos = at(random);
        switch (std::uniform_int_distribution<int>(0, 3)(random)) {
        case 0:
            text.insert(pos, pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(random)]);
            break;
        case 1:
            text.erase(pos, std::uniform_int_distribution<std::size_t>(1, 8)(random));
            break;
        case 2: {
            // Copy a line somewhere else.
            const std::size_t from = text.rfind('\n', pos);
            // For "ab\ncd\n" and pos 4, the line feed before is at 2, so start is 3, end is 5 and
            // the copied line is "cd\n". A text with no line feed at all is copied whole.
            const std::size_t start = from == std::string::npos ? 0 : from + 1;
            const std::size_t end = std::min(text.find('\n', start), text.size());
            const std::string line = text.substr(start, end - start) + "\n";
            text.insert(std::min(text.size(), at(random)), line);
            break;
        }
        default:
            // pos may equal the size, where there is no character to overwrite.
            if (pos < text.size())
                text[pos] = static_cast<char>(std::uniform_int_distribution<int>(32, 126)(random));
            break;
        }
    }
    return text;
}

// Text that both readers must see with the same lines: the reader takes a
// catalogue's last line to end in a line feed, which joins a backslash at
// its end to nothing.
bool sameLineEnds(const std::string& text)
{
    return !text.ends_with('\\');
}

// The charsets of the real catalogues, the multibyte charsets the runtime
// reads, and those the reader refuses.
const char* const seedCharsets[] = {"UTF-8",   "ISO-8859-1", "CP1251", "CP932",  "BIG5",   "EUC-JP", "Shift_JIS",
                                    "GB18030", "EUC-KR",     "UTF-16", "UTF-32", "IBM037", "BOCU-1"};

// The text in the charset, as a converter writes it.
std::string encoded(const char* charset, std::u16string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(charset, &status);
    if (U_FAILURE(status))
        return {};
    // Four bytes for each UTF-16 unit plus 8 spare: the six-unit sample below gets 32 and needs 16
    // in UTF-8. Too small a buffer would be an ICU failure and give an empty string.
    std::string out(text.size() * 4 + 8, '\0');
    const std::int32_t length = ucnv_fromUChars(converter, out.data(), static_cast<std::int32_t>(out.size()),
                                                text.data(), static_cast<std::int32_t>(text.size()), &status);
    ucnv_close(converter);
    if (U_FAILURE(status))
        return {};
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// The first seed with the charset in its header and texts of the charset
// (ASCII written as ASCII, whatever the charset does).
std::string seedIn(const char* charset)
{
    std::string text = seeds[0];
    // Relies on the first seed naming UTF-8 in its header and holding "Eins" further down. If
    // either were missing, find would return npos and replace would throw.
    text.replace(text.find("UTF-8"), 5, charset);
    // The refused charsets count as not CJK and get the ISO-8859-1 sample, so their seeds name the
    // charset in the header while the rest stays ASCII-based.
    const bool cjk = !refusedCharset(charset) && std::string_view(charset) != "ISO-8859-1"
        && std::string_view(charset) != "CP1251";
    const std::string sample = std::string_view(charset) == "CP1251"
        ? encoded(charset, u"\u041e\u0442\u043a\u0440\u044b\u0442\u044c \u2116")
        : cjk ? encoded(charset, u"\u958b\u304f \u30bd\u30fc\u30b9")
              : encoded("ISO-8859-1", u"\u00d6ffnen \u00e9");
    const std::size_t at = text.find("Eins");
    text.replace(at, 4, sample);
    return text;
}

TEST(PoOracle, MutatedCataloguesReadAsGettextReadsThem)
{
    TTempDir dir;
    // A fixed seed repeats the same mutations on each run with the same standard library, so the
    // round number in a failure message is enough to find the case again.
    std::mt19937 random(20261222);
    std::vector<std::string> starts(std::begin(seeds), std::end(seeds));
    for (const char* charset : seedCharsets)
        starts.push_back(seedIn(charset));
    int compared = 0;
    for (int round = 0; round < 7000; ++round) {
        std::string text = starts[static_cast<std::size_t>(round) % starts.size()];
        // Now and then a file whose lines all end in a lone CR.
        if (round % 13 == 5)
            std::replace(text.begin(), text.end(), '\n', '\r');
        text = mutate(std::move(text), random);
        if (!sameLineEnds(text))
            continue;
        const std::string path = dir.Write("mutated.po", text);
        // Odd rounds read in parts. There are 15 starting texts, an odd number, so each gets both
        // ways: the first is read whole in round 0 and in parts in round 15. An even number would
        // tie each text to one way.
        expectSameRead(path, "mutation " + std::to_string(round), round % 2 == 1);
        // A failed ASSERT leaves only expectSameRead, so the loop has to stop itself at the first
        // mismatch.
        if (HasFailure())
            return;
        ++compared;
    }
    // Guards against a run that passes because nearly all rounds were skipped. Rounds that ended
    // in a refusal or in errors on both sides count too.
    EXPECT_GT(compared, 1000);
}

} // namespace
