// kde-format: ki18n's directives, '%' and a number from 1 on (%1 .. %99 and
// beyond); read in MiscDirectives.cpp, shared with kde-kuit-format.
#include "FormatUnits.h"
#include "MiscDirectives.h"

namespace formats {

namespace {

class TKde final : public TMiscKdeLanguage
{
public:
    std::string_view Name() const override { return "kde"; }
};

} // namespace

const TFormatLanguage& KdeFormat()
{
    static const TKde language;
    return language;
}

} // namespace formats
