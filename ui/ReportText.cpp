#include "ReportText.h"

#include "Findings.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <array>
#include <memory>
#include <vector>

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
