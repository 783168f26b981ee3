// PENDING: the scheme-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable SchemeTable{"scheme", {}, {}};

} // namespace formats::cases
