// smalltalk-format: GNU Smalltalk's bindWith:, '%' and a digit from 1 to 9,
// "%%" for a '%'; read in MiscDirectives.cpp, shared with ycp-format.
#include "FormatUnits.h"
#include "MiscDirectives.h"

namespace formats {

namespace {

class TSmalltalk final : public TMiscDigitLanguage
{
public:
    std::string_view Name() const override { return "smalltalk"; }
};

} // namespace

const TFormatLanguage& SmalltalkFormat()
{
    static const TSmalltalk language;
    return language;
}

} // namespace formats
