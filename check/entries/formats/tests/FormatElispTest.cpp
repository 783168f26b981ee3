// PENDING: the elisp-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable ElispTable{"elisp", {}, {}};

} // namespace formats::cases
