// PENDING: the modula2-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable Modula2Table{"modula2", {}, {}};

} // namespace formats::cases
