// PENDING: the librep-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable LibrepTable{"librep", {}, {}};

} // namespace formats::cases
