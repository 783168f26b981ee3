// PENDING: the tcl-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable TclTable{"tcl", {}, {}};

} // namespace formats::cases
