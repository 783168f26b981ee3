// objc-format: C's printf directives and "%@", which takes an object.
#include "FormatUnits.h"
#include "PrintfDirectives.h"

namespace formats {

namespace {

class TObjC final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "objc"; }
    std::unique_ptr<TDirectives> Parse(std::string_view text, bool translation) const override
    {
        return ParseCPrintf(text, translation, true);
    }
    bool ParseInto(std::string_view text, bool translation, std::unique_ptr<TDirectives>& into) const override
    {
        return ParseCPrintfInto(text, translation, true, into);
    }
    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override
    {
        return PrintfCompare(identifier, form, mayOmitCount, CPrintfCountable);
    }
};

} // namespace

const TFormatLanguage& ObjCFormat()
{
    static const TObjC language;
    return language;
}

} // namespace formats
