// The format languages on fuzzed texts: no language's reader or comparison
// fails on any text, a text that is valid both as an identifier and as a
// translation serves for itself, and a form that may leave out the count
// is never held tighter than one that may not. ParseInto, reading into the
// room an earlier input's reading left (of any language), reads as Parse.

#include "FuzzSupport.h"
#include "entries/formats/FormatLanguage.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using namespace formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const auto languages = FormatLanguages();
    const TFormatLanguage& language = *languages[input.ConsumeIntegralInRange<std::size_t>(0, languages.size() - 1)];
    const std::string identifier = input.ConsumeRandomLengthString(2048);
    const std::string form = input.ConsumeRemainingBytesAsString();

    const auto asIdentifier = language.Parse(identifier, false);
    const auto asForm = language.Parse(form, true);
    if (asIdentifier && asForm) {
        const TFormatFault strict = language.Compare(*asIdentifier, *asForm, false);
        const TFormatFault loose = language.Compare(*asIdentifier, *asForm, true);
        FUZZ_CHECK(strict != TFormatFault::Invalid && loose != TFormatFault::Invalid);
        FUZZ_CHECK(strict != TFormatFault::None || loose == TFormatFault::None);
    }
    if (asIdentifier) {
        if (const auto self = language.Parse(identifier, true)) {
            FUZZ_CHECK(language.Compare(*asIdentifier, *self, false) == TFormatFault::None);
        }
    }
    FUZZ_CHECK(CheckFormat(language, identifier, form, false) == TFormatFault::None || asIdentifier);

    static std::unique_ptr<TDirectives> identifierRoom;
    static std::unique_ptr<TDirectives> formRoom;
    FUZZ_CHECK(language.ParseInto(identifier, false, identifierRoom) == (asIdentifier != nullptr));
    FUZZ_CHECK(language.ParseInto(form, true, formRoom) == (asForm != nullptr));
    if (asIdentifier && asForm) {
        for (const bool mayOmitCount : {false, true})
            FUZZ_CHECK(language.Compare(*identifierRoom, *formRoom, mayOmitCount)
                       == language.Compare(*asIdentifier, *asForm, mayOmitCount));
        FUZZ_CHECK(language.Compare(*asIdentifier, *identifierRoom, false)
                   == language.Compare(*asIdentifier, *language.Parse(identifier, false), false));
    }
    return 0;
}
