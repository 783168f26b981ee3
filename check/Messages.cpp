#include "Messages.h"

#include "Kivi18n.h"

#include <charconv>

std::string FormatUIText(std::wstring_view literal, std::initializer_list<TMessageArg> args)
{
    const std::string format = WideToSystemText(TranslateUIText(literal));
    std::string out;
    out.reserve(format.size() + 64);
    auto arg = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 == format.size()) {
            out += c;
            continue;
        }
        const char conversion = format[i + 1];
        if (conversion == '%') {
            out += '%';
            ++i;
        } else if ((conversion == 's' || conversion == 'd') && arg != args.end()) {
            if (const auto* text = std::get_if<std::string_view>(&*arg)) {
                out.append(*text);
            } else {
                char digits[24];
                const auto number = std::get<std::int64_t>(*arg);
                const auto result = std::to_chars(digits, digits + sizeof digits, number);
                out.append(digits, result.ptr);
            }
            ++arg;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}
