#include "HeaderCheck.h"

#include "Messages.h"

#include <algorithm>
#include <string>

namespace {

// The fields a translation's header needs, with the value a template
// leaves in each ("" where it leaves none that is wrong).
struct TRequiredField {
    std::string_view Name;
    std::string_view Placeholder;
    bool HasPlaceholder;
};

constexpr TRequiredField requiredFields[] = {
    {"Project-Id-Version", "PACKAGE VERSION", true},
    {"PO-Revision-Date", "YEAR-MO-DA HO:MI+ZONE", true},
    {"Last-Translator", "FULL NAME <EMAIL@ADDRESS>", true},
    {"Language-Team", "LANGUAGE <LL@li.org>", true},
    {"MIME-Version", "", false},
    {"Content-Type", "text/plain; charset=CHARSET", true},
    {"Content-Transfer-Encoding", "ENCODING", true},
    {"Language", "", true},
};

// The charsets that gettext's manual calls portable, in the spellings
// msgfmt accepts.
constexpr std::string_view portableCharsets[] = {
    "ASCII",       "ANSI_X3.4-1968", "US-ASCII",    "ISO-8859-1",  "ISO_8859-1",  "ISO-8859-2",
    "ISO_8859-2",  "ISO-8859-3",     "ISO_8859-3",  "ISO-8859-4",  "ISO_8859-4",  "ISO-8859-5",
    "ISO_8859-5",  "ISO-8859-6",     "ISO_8859-6",  "ISO-8859-7",  "ISO_8859-7",  "ISO-8859-8",
    "ISO_8859-8",  "ISO-8859-9",     "ISO_8859-9",  "ISO-8859-13", "ISO_8859-13", "ISO-8859-14",
    "ISO_8859-14", "ISO-8859-15",    "ISO_8859-15", "KOI8-R",      "KOI8-U",      "KOI8-T",
    "CP850",       "CP866",          "CP874",       "CP932",       "CP949",       "CP950",
    "CP1250",      "CP1251",         "CP1252",      "CP1253",      "CP1254",      "CP1255",
    "CP1256",      "CP1257",         "GB2312",      "EUC-JP",      "EUC-KR",      "EUC-TW",
    "BIG5",        "BIG5-HKSCS",     "GBK",         "GB18030",     "SHIFT_JIS",   "JOHAB",
    "TIS-620",     "VISCII",         "GEORGIAN-PS", "UTF-8",
};

bool sameLetters(std::string_view a, std::string_view b)
{
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return upper(x) == upper(y); });
}

// The value of a header field as msgfmt compares it: the rest of its line
// after the colon and one space. False when the header has no such field.
bool findField(std::string_view header, std::string_view name, std::string_view& value)
{
    for (std::size_t at = 0; at < header.size();) {
        std::size_t end = header.find('\n', at);
        if (end == std::string_view::npos)
            end = header.size();
        const std::string_view line = header.substr(at, end - at);
        at = end + 1;
        if (line.size() > name.size() && line.starts_with(name) && line[name.size()] == ':') {
            value = line.substr(name.size() + 1);
            if (value.starts_with(' '))
                value.remove_prefix(1);
            return true;
        }
    }
    return false;
}

} // namespace

bool IsPortableCharset(std::string_view charset)
{
    return std::any_of(std::begin(portableCharsets), std::end(portableCharsets),
                       [&](std::string_view portable) { return sameLetters(portable, charset); });
}

void CheckHeader(const TPoCatalogue& catalogue, std::vector<TEntryFinding>& findings)
{
    const TPoEntry* header = catalogue.Header();
    if (!header || header->Forms.empty()) {
        findings.push_back({efHeader, false, 1, FormatUIText(L"The catalogue has no header entry"), {}});
        return;
    }
    const std::string_view text = header->Forms[0];
    const std::size_t line = catalogue.HeaderLine();
    for (const auto& field : requiredFields) {
        std::string_view value;
        if (!findField(text, field.Name, value))
            findings.push_back(
                {efHeader, false, line, FormatUIText(L"The header lacks the field %s", {std::string(field.Name)}), {}});
        else if (field.HasPlaceholder && value == field.Placeholder)
            findings.push_back({efHeader,
                                false,
                                line,
                                FormatUIText(L"The header field %s still has the template's value: %s",
                                             {std::string(field.Name), std::string(value)}),
                                {}});
    }
    const std::string& charset = catalogue.Charset();
    if (!charset.empty() && !IsPortableCharset(charset))
        findings.push_back({efHeader,
                            false,
                            line,
                            FormatUIText(L"The header's charset %s is not a portable encoding name", {charset}),
                            {}});
}
