// PENDING: the c-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable CTable{"c", {}, {}};

} // namespace formats::cases
