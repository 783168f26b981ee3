// PENDING: the javascript-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable JavaScriptTable{"javascript", {}, {}};

} // namespace formats::cases
