// The character set a catalogue declares, as the window reads the report's
// bytes in it, and how both checks hand the original's to their writer.

#include "CheckRun.h"
#include "DeclaredCharset.h"
#include "Findings.h"
#include "entries/EntryRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Ends inside the header's msgstr, so a continuation line that a case appends becomes a further
// field. The doubled backslash puts the two characters \n into the file, not a line end.
const std::string header = "msgid \"\"\nmsgstr \"\"\n\"Project-Id-Version: x\\n\"\n";

TEST(DeclaredCharset, IsTheContentTypeFieldsParameter)
{
    // The charset is read from the first Content-Type field alone, after continuation lines are
    // joined. The placeholder CHARSET counts as no declaration, and a charset= in another field is
    // not taken. In the last case a comment of 65536 letters pushes the field out of the part that
    // is searched.
    const struct {
        const char* Name;
        std::string Catalogue;
        std::string Charset;
    } cases[] = {
        {"usual", header + "\"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n", "ISO-8859-1"},
        {"any letter case", header + "\"content-type: text/plain; CHARSET=koi8-r\\n\"\n", "koi8-r"},
        {"split over two lines", header + "\"Content-Type: text/plain; \"\n\"charset=EUC-JP\\n\"\n", "EUC-JP"},
        {"ends at a character no name holds", header + "\"Content-Type: text/plain; charset=UTF-8 ;\\n\"\n", "UTF-8"},
        {"template", header + "\"Content-Type: text/plain; charset=CHARSET\\n\"\n", ""},
        {"no charset", header + "\"Content-Type: text/plain\\n\"\n\"X-charset=latin1\\n\"\n", ""},
        {"the first field decides",
         header + "\"Content-Type: text/plain\\n\"\n\"Content-Type: text/plain; charset=latin1\\n\"\n", ""},
        {"no header", "msgid \"a\"\nmsgstr \"b\"\n", ""},
        {"empty", "", ""},
        {"beyond the first 64 KiB",
         header + "# " + std::string(64 << 10, 'x') + "\n\"Content-Type: text/plain; charset=latin1\\n\"\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeclaredCharset(c.Catalogue), c.Charset) << c.Name;
}

// Keeps what the writer is given of the original.
class TOriginalWriter : public TFindingWriter
{
public:
    // Takes a copy, since the tests read it after the run has ended.
    void Begin(const TCatalogueLoad& original, std::size_t) override { Original = original; }
    void Translation(const TTranslationCheck&) override {}
    void End() override {}

    TCatalogueLoad Original;
};

class CheckRunCharset : public ::testing::Test
{
protected:
    CheckRunCharset()
    {
        // The random number keeps test processes that run at the same time out of each other's
        // directories.
        std::random_device random;
        FDir = std::filesystem::temp_directory_path() / ("polyvet-charset-" + std::to_string(random()));
        std::filesystem::create_directories(FDir);
    }
    ~CheckRunCharset() override
    {
        // The overload with an error code reports a failure without throwing, which a destructor
        // must not do.
        std::error_code ignored;
        std::filesystem::remove_all(FDir, ignored);
    }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        // The stream is a temporary and closes at the end of this statement, so the bytes are in
        // the file before its path is returned. Binary mode keeps line ends as given.
        std::ofstream(FDir / name, std::ios::binary) << bytes;
        return (FDir / name).string();
    }

    std::filesystem::path FDir;
};

// The original's charset comes with its load, from the bytes the run read:
// also where the line check cannot take the lines (a continuation line
// first), never where the file did not open.
TEST_F(CheckRunCharset, BothChecksHandTheOriginalsCharsetToTheWriter)
{
    using TRun = std::function<void(const std::string&, const std::string&, TFindingWriter&)>;
    const struct {
        const char* Name;
        TRun Run;
    } runs[] = {
        {"lines",
         [](const std::string& o, const std::string& t, TFindingWriter& w) { CheckTranslations(o, {t}, 1, w); }},
        {"entries",
         [](const std::string& o, const std::string& t, TFindingWriter& w) { CheckEntryTranslations(o, {t}, {}, w); }},
    };
    // The byte a4 is the euro sign in ISO-8859-15 and is not UTF-8 by itself, so the identifier
    // can be read only with the declaration.
    const std::string latin9 =
        Write("latin9.po",
              header + "\"Content-Type: text/plain; charset=ISO-8859-15\\n\"\n\nmsgid \"\xa4\"\nmsgstr \"\"\n");
    const std::string none = Write("none.po", "msgid \"a\"\nmsgstr \"b\"\n");
    const std::string translated = Write("de.po", "msgid \"a\"\nmsgstr \"b\"\n");
    const std::string missing = (FDir / "missing.po").string();
    const struct {
        const char* Name;
        std::string Original;
        std::string Charset;
    } originals[] = {
        {"declared", latin9, "ISO-8859-15"},
        {"none declared", none, ""},
        {"not there", missing, ""},
    };
    // Declares a charset that none of the originals has, so a mix-up of the two catalogues would
    // show as ISO-8859-1 in the writer.
    const std::string translatedLatin1 = Write("latin1.po",
                                               header + "\"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n");
    for (const auto& run : runs)
        for (const auto& original : originals) {
            TOriginalWriter writer;
            run.Run(original.Original, translatedLatin1, writer);
            EXPECT_EQ(writer.Original.Charset, original.Charset) << run.Name << ", " << original.Name;
        }

    TOriginalWriter writer;
    // The line check refuses this file because of its first line, yet the charset declared in that
    // same line still has to arrive.
    CheckTranslations(Write("continued.po", "\"Content-Type: text/plain; charset=KOI8-R\\n\"\n"), {translated}, 1,
                      writer);
    EXPECT_FALSE(writer.Original.Loaded);
    EXPECT_EQ(writer.Original.Charset, "KOI8-R");
}

} // namespace
