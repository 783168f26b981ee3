#include "ReportText.h"

#include "Findings.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// windows-1252's characters for the bytes 80 to 9F; 0 marks the unassigned.
constexpr std::array<char16_t, 32> Windows1252High = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QString byteForByte(std::string_view bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        char16_t unit = byte;
        if (byte >= 0x80 && byte <= 0x9F && Windows1252High[byte - 0x80] != 0)
            unit = Windows1252High[byte - 0x80];
        text += QChar(unit);
    }
    return text;
}

struct TConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// The bytes read in the character set, or a null text where ICU does not
// know the set or the bytes are not valid in it.
QString decoded(std::string_view bytes, const std::string& charset)
{
    if (charset.empty())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, TConverterCloser> converter(ucnv_open(charset.c_str(), &status));
    if (U_FAILURE(status))
        return {};
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        return {};
    // Every byte gives at most two UTF-16 units.
    std::vector<UChar> units(2 * bytes.size() + 1);
    const int32_t length = ucnv_toUChars(converter.get(), units.data(), static_cast<int32_t>(units.size()),
                                         bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status))
        return {};
    QString text(reinterpret_cast<const QChar*>(units.data()), length);
    if (text.isNull())
        text = QStringLiteral("");
    return text;
}

bool isCharsetChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == ':';
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

QString ReportLineText(std::string_view line, const std::string& charset)
{
    // Where UTF-8 ends: the first byte that starts no sequence; and the end
    // of the last non-ASCII character before it.
    std::size_t i = 0;
    std::size_t afterLastWide = 0;
    while (i < line.size()) {
        const std::size_t length = Utf8SequenceLength(line, i);
        if (length == 0)
            break;
        i += length;
        if (length > 1)
            afterLastWide = i;
    }
    if (i == line.size())
        return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));

    const std::string_view message = line.substr(0, afterLastWide);
    const std::string_view rest = line.substr(afterLastWide);
    QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    const QString inCharset = decoded(rest, charset);
    text += inCharset.isNull() ? byteForByte(rest) : inCharset;
    return text;
}

std::string DeclaredCharset(std::string_view catalogueStart)
{
    // The header entry's text lies in its msgstr's quoted lines; the field
    // may be split across them, so look at the text as a whole.
    constexpr std::string_view field = "content-type:";
    for (std::size_t at = 0; at < catalogueStart.size(); ++at) {
        if (!startsWithNoCase(catalogueStart.substr(at), field))
            continue;
        std::size_t end = catalogueStart.find("\\n", at);
        if (end == std::string_view::npos)
            end = catalogueStart.size();
        const std::string_view value = catalogueStart.substr(at + field.size(), end - at - field.size());
        for (std::size_t k = 0; k < value.size(); ++k) {
            if (!startsWithNoCase(value.substr(k), "charset="))
                continue;
            const std::size_t first = k + 8;
            std::size_t last = first;
            while (last < value.size() && isCharsetChar(value[last]))
                ++last;
            std::string charset(value.substr(first, last - first));
            if (charset.empty() || (charset.size() == 7 && startsWithNoCase(charset, "CHARSET")))
                return {};
            return charset;
        }
        return {};
    }
    return {};
}

std::string DeclaredCharsetOfFile(const std::string& path)
{
    // Only a regular file, and without waiting: a FIFO without a writer
    // would block the open.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    const auto closer = qScopeGuard([descriptor] { ::close(descriptor); });
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    std::string start(64 * 1024, '\0');
    std::size_t filled = 0;
    while (filled < start.size()) {
        const ssize_t got = ::read(descriptor, start.data() + filled, start.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    start.resize(filled);
    return DeclaredCharset(start);
}
