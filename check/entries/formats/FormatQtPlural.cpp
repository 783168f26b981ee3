// qt-plural-format: QObject::tr's count, %n (or %Ln, in the locale's
// digits); nothing else is a directive and every text is valid. A form uses
// the count where its identifier does, as often as it likes, and may leave
// it out where it serves a single count.
#include "FormatUnits.h"

namespace formats {

namespace {

class TQtPluralDirectives final : public TDirectives
{
public:
    bool FCount = false;
};

class TQtPlural final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "qt-plural"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        auto directives = std::make_unique<TQtPluralDirectives>();
        for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i)) {
            std::size_t p = i + 1;
            if (p < text.size() && text[p] == 'L')
                ++p;
            if (p < text.size() && text[p] == 'n') {
                directives->FCount = true;
                break;
            }
            i = p;
        }
        return directives;
    }

    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override
    {
        const bool want = static_cast<const TQtPluralDirectives&>(identifier).FCount;
        const bool got = static_cast<const TQtPluralDirectives&>(form).FCount;
        return want == got || (want && mayOmitCount) ? TFormatFault::None : TFormatFault::Differ;
    }
};

} // namespace

const TFormatLanguage& QtPluralFormat()
{
    static const TQtPlural language;
    return language;
}

} // namespace formats
