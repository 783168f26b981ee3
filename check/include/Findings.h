#pragma once

// What a check found, as records, and the ways of writing them out. The
// report of the window is one rendering of these records (the text format);
// GNU-style "FILE:LINE: MESSAGE" diagnostics and a JSON document are others.

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TReport;

// The kinds of problem. Each has its report line and its name in JSON
// (FindingMessage, FindingKindName); a new kind adds a row to both.
enum TFindingKind : unsigned char
{
    fkMissing,          // an identifier of the original has no entry in the translation
    fkParametersDiffer, // the entry's parameters differ under the mode
    // Kinds of the entry check only (polyvet-check --entries).
    fkUntranslated,      // a translated form is empty
    fkFuzzy,             // the translation is marked fuzzy: the runtime ignores it
    fkPluralForms,       // the number of plural forms is not the header's nplurals
    fkMalformed,         // a fault of a catalogue's text or header
    fkFormatNotSimple,   // qt-format: a form unfit for arg() of several arguments where its identifier is fit
    fkNewlines,          // a form and its identifier do not both begin, or both end, with a newline
    fkAccelerators,      // a form lacks its identifier's keyboard accelerator mark, or has several (opt-in)
    fkHeader,            // a header field missing or the template's, a charset not portable (opt-in)
    fkUnusedSuppression, // a translator comment "polyvet: ignore KIND" that silenced nothing
};
constexpr unsigned findingKindCount = fkUnusedSuppression + 1;

// A set of kinds, a bit for each (1 << kind).
using TKindSet = std::uint32_t;
constexpr TKindSet allFindingKinds = (TKindSet(1) << findingKindCount) - 1;
constexpr TKindSet KindBit(TFindingKind kind)
{
    return TKindSet(1) << kind;
}

// How much a finding matters: an error where the translated program breaks
// or misbehaves at run time, a warning where it shows the original's text.
enum class TSeverity : unsigned char
{
    Warning,
    Error,
};
TSeverity FindingSeverity(TFindingKind kind);
// "warning", "error": the words of GCC's and msgfmt's diagnostics, never
// translated, so that problem matchers find them in every language.
std::string_view SeverityName(TSeverity severity);

// One problem: its kind, the catalogue and line where it is (the file name
// as given, lines counted from 1 as the split counts them), and the
// identifier line it is about, after joining, byte for byte.
struct TFinding {
    TFindingKind Kind = fkMissing;
    std::string File;
    std::uint64_t Line = 0;
    std::string Text;
    // The entry check words its report lines itself (and says where, in the
    // text format); for the line check this stays empty.
    std::string Message;
    bool InOriginal = false; // a fault of the original's, besides fkMissing
};

// "No translation found for: TEXT", "Parameters different for: TEXT".
std::string FindingMessage(const TFinding& finding);
// "missing", "parameters-different".
std::string_view FindingKindName(TFindingKind kind);
// The kind of a name of FindingKindName; false for any other text.
bool FindingKindByName(std::string_view name, TFindingKind& kind);

// Whether a catalogue loaded and, when it did not, why not (a short text
// such as the system's reason for a failed open).
struct TCatalogueLoad {
    std::string File; // as given
    bool Loaded = false;
    std::string Reason;
    // No original: each translation is checked against its own identifiers
    // (the entry check); File is empty and Loaded true.
    bool Absent = false;
    // For the original read from a file: the character set its header
    // declares (DeclaredCharset), in which the window shows the report's
    // catalogue bytes; empty where it declares none or was not read.
    std::string Charset{};
};

// A remark about a catalogue that changes neither the report nor the exit
// status, such as a format flag the program does not know.
struct TNote {
    std::string File; // as given
    std::uint64_t Line = 0;
    std::string Text;
    bool InOriginal = false;
};

// Findings that a check keeps in a compact form of its own (indexes into
// the catalogues it checked) and words one at a time when they are wanted,
// so that a check of many findings holds a few bytes for each.
class TFindingSource
{
public:
    virtual ~TFindingSource() = default;
    // How many findings of each kind.
    virtual const std::array<std::size_t, findingKindCount>& KindCounts() const noexcept = 0;
    // Gives each finding of the kinds to visit, in order; the finding given
    // lasts until visit returns.
    virtual void Visit(TKindSet kinds, const std::function<void(const TFinding&)>& visit) const = 0;
};

// The check of one translation against the original.
struct TTranslationCheck {
    TCatalogueLoad Catalogue;
    bool Checked = false;           // both catalogues loaded and the walk began
    std::vector<TFinding> Findings; // in the original's order
    std::int32_t IssueCount = 0;    // the problems found; the report's summary
    std::exception_ptr Error;       // an error that ended the walk early
    // Remarks that are no findings, for standard error.
    std::vector<TNote> Notes;
    // The entries counted, when asked for (the entry check).
    struct TStatistics {
        std::uint64_t Translated = 0;   // as msgfmt --statistics counts them
        std::uint64_t Fuzzy = 0;        // likewise
        std::uint64_t Untranslated = 0; // likewise
        std::uint64_t Missing = 0;      // entries of the original the translation lacks
        std::uint64_t Original = 0;     // the original's entries, neither obsolete nor the header
    };
    std::optional<TStatistics> Statistics;
    // Findings after those of Findings, of the kinds of SourceKinds, kept
    // by the check that made them (the entry check). They refer to the
    // catalogues checked, which must outlive them. Read all findings with
    // ForEachFinding.
    std::shared_ptr<const TFindingSource> Source;
    TKindSet SourceKinds = allFindingKinds;
};

// Keeps only the findings of the given kinds; the issue count follows.
void KeepKinds(TTranslationCheck& check, TKindSet kinds);

// The findings of a check, those of Findings and then those of its source.
std::size_t FindingCount(const TTranslationCheck& check);
// The kinds among them.
TKindSet FindingKinds(const TTranslationCheck& check);
// Gives each of them to visit, in order; the finding given lasts until
// visit returns.
void ForEachFinding(const TTranslationCheck& check, const std::function<void(const TFinding&)>& visit);
// Words the findings of the check's source into Findings and lets the
// source go, for a check kept after the catalogues it refers to are gone.
void HoldFindings(TTranslationCheck& check);

// What makes a check fail (status 1): a finding of FailOn's severity or a
// higher one, or translated entries below FailUnder percent of the
// original's entries (for a check with statistics).
struct TStatusRule {
    TSeverity FailOn = TSeverity::Warning;
    std::optional<double> FailUnder;
};

// The translated share of the original's entries, in percent (100 for an
// original without entries).
double TranslatedPercent(const TTranslationCheck::TStatistics& statistics);

// The message of an error, for a diagnostic: "out of memory" for a failed
// allocation.
std::string ErrorMessage(const std::exception_ptr& error);

// Exit status of one check, as diff's: 0 no problems, 1 problems that fail
// under the rule, 2 trouble (a catalogue that did not load, an error that
// ended the walk).
int CheckStatus(const TCatalogueLoad& original, const TTranslationCheck& check, const TStatusRule& rule = {});

// The report lines of one check, exactly as the window shows them: the
// loading lines, and when both catalogues loaded the problem lines, then
// "Finished." and the summary (not when an error ended the walk).
void AppendReportLines(const TCatalogueLoad& original, const TTranslationCheck& check, TReport& report);

// Receives a run's results in order: the original once, then each
// translation in the order given, then the end. The findings of a check's
// source refer to catalogues that live until Translation returns: a writer
// that keeps a check keeps it with HoldFindings.
class TFindingWriter
{
public:
    virtual ~TFindingWriter() = default;
    virtual void Begin(const TCatalogueLoad& original, std::size_t translations) = 0;
    virtual void Translation(const TTranslationCheck& check) = 0;
    virtual void End() = 0;
};

enum class TOutputFormat
{
    Text,
    Gnu,
    Json,
    Github,
    Sarif,
};

// The text format: each translation's report lines; with several
// translations each preceded by "==> FILE <==" and separated from the next
// by an empty line.
// The gnu format: one "FILE:LINE: SEVERITY: MESSAGE" line per finding. A
// finding in another file than the translation names the translation before
// its message: "ORIGINAL:LINE: SEVERITY: TRANSLATED: MESSAGE". File names
// are written with GnuFileName.
// The json format: one document for the run (docs/polyvet-check.schema.json).
// Catalogue bytes that are not UTF-8 stand in JSON with U+FFFD in their
// place, and exactly, in base64, beside them.
// The github format: a workflow command of GitHub Actions per finding
// ("::error file=F,line=L,title=KIND::MESSAGE"), escaped as the runner
// reads them, and one per catalogue that did not load.
// The sarif format: one SARIF 2.1.0 log, a rule for every kind.
// With statistics, every format gives them for each translation. The rule
// decides each translation's status in JSON.
std::unique_ptr<TFindingWriter> MakeFindingWriter(TOutputFormat format, std::ostream& out,
                                                  const TStatusRule& rule = {});

// A file name for a gnu line, where a line end in it would end the line: a
// backslash doubled, line ends and other control characters as \n, \r, \t
// or \xHH (two hex digits); all else as it is.
std::string GnuFileName(std::string_view name);

// The statistics line of a translation: "N translated messages, N fuzzy
// translations, N untranslated messages, N missing from the translation."
std::string StatisticsMessage(const TTranslationCheck::TStatistics& statistics);

// The length of the well-formed UTF-8 sequence (no overlong forms, no
// surrogates, nothing above U+10FFFF) that begins at text[at], 1 to 4; 0
// where none begins there.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) noexcept;

// True when bytes are well-formed UTF-8 throughout.
bool IsUtf8(std::string_view bytes) noexcept;

// Standard base64 (RFC 4648, with padding).
std::string Base64(std::string_view bytes);

// Appends bytes to out as a JSON string, quotes and all, as the JSON
// documents write text: '"', '\\' and control characters escaped, other
// characters as they are, and each longest part of an ill-formed UTF-8
// sequence (a byte that begins none, or the bytes that begin one cut
// short) as one U+FFFD. True when the bytes are UTF-8 throughout.
bool AppendJsonString(std::string& out, std::string_view bytes);
