// PENDING: the boost-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable BoostTable{"boost", {}, {}};

} // namespace formats::cases
