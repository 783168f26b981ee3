// PENDING: the kde-kuit-format unit is being written.
#include "FormatUnits.h"

namespace formats {

namespace {

class TPending final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "kde-kuit"; }
    std::unique_ptr<TDirectives> Parse(std::string_view, bool) const override { return nullptr; }
    TFormatFault Compare(const TDirectives&, const TDirectives&, bool) const override { return TFormatFault::None; }
};

} // namespace

const TFormatLanguage& KdeKuitFormat()
{
    static const TPending language;
    return language;
}

} // namespace formats
