// PENDING: the d-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable DTable{"d", {}, {}};

} // namespace formats::cases
