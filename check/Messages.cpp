#include "Messages.h"

#include "Kivi18n.h"

#include <charconv>

namespace {

void appendArg(std::string& out, const TMessageArg& arg)
{
    if (const auto* text = std::get_if<std::string_view>(&arg)) {
        out.append(*text);
    } else {
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, std::get<std::int64_t>(arg));
        out.append(digits, result.ptr);
    }
}

// Fills the conversions of an 8-bit format from args.
std::string fill(const std::string& format, std::initializer_list<TMessageArg> args)
{
    std::string out;
    // Room for the format and every argument once, as most formats use
    // them: the text is then written in place, without growing.
    std::size_t room = format.size() + 24 * args.size();
    for (const TMessageArg& arg : args)
        if (const auto* text = std::get_if<std::string_view>(&arg))
            room += text->size();
    out.reserve(room);
    std::size_t next = 0; // the argument of the next conversion without a number
    for (std::size_t i = 0; i < format.size(); ++i) {
        // The text up to the next '%' as it stands.
        const std::size_t percent = format.find('%', i);
        if (percent == std::string::npos) {
            out.append(format, i, std::string::npos);
            break;
        }
        out.append(format, i, percent - i);
        i = percent;
        if (i + 1 == format.size()) {
            out += '%';
            continue;
        }
        if (format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // "%N$s": the N-th argument, counting from 1.
        std::size_t at = i + 1;
        std::size_t number = 0;
        while (at < format.size() && format[at] >= '0' && format[at] <= '9' && number < args.size() + 1) {
            number = number * 10 + static_cast<std::size_t>(format[at] - '0');
            ++at;
        }
        const bool numbered = at > i + 1 && at < format.size() && format[at] == '$';
        if (numbered)
            ++at;
        else
            at = i + 1;
        const char conversion = at < format.size() ? format[at] : '\0';
        const std::size_t index = numbered ? number - 1 : next;
        if ((conversion == 's' || conversion == 'd') && (!numbered || number > 0) && index < args.size()) {
            appendArg(out, *(args.begin() + index));
            if (!numbered)
                ++next;
            i = at;
        } else {
            out += '%';
        }
    }
    return out;
}

} // namespace

std::string FormatUIText(std::wstring_view literal, std::initializer_list<TMessageArg> args)
{
    return fill(WideToSystemText(TranslateUIText(literal)), args);
}

TUIFormat::TUIFormat(std::wstring_view translated) : FFormat(WideToSystemText(translated))
{
}

std::string TUIFormat::Fill(std::initializer_list<TMessageArg> args) const
{
    return fill(FFormat, args);
}

std::string FormatUIPlural(std::wstring_view singular, std::wstring_view plural, std::int64_t count,
                           std::initializer_list<TMessageArg> args)
{
    const auto n = count < 0 ? std::uint64_t(0) : static_cast<std::uint64_t>(count);
    return fill(WideToSystemText(TranslateUIPlural(singular, plural, n)), args);
}
