// PENDING: the go-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable GoTable{"go", {}, {}};

} // namespace formats::cases
