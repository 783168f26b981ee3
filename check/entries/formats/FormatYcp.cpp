// ycp-format: YCP's sformat, '%' and a digit from 1 to 9, "%%" for a '%';
// read in MiscDirectives.cpp, shared with smalltalk-format.
#include "FormatUnits.h"
#include "MiscDirectives.h"

namespace formats {

namespace {

class TYcp final : public TMiscDigitLanguage
{
public:
    std::string_view Name() const override { return "ycp"; }
};

} // namespace

const TFormatLanguage& YcpFormat()
{
    static const TYcp language;
    return language;
}

} // namespace formats
