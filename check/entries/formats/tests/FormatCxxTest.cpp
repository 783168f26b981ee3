// PENDING: the c++-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable CxxTable{"c++", {}, {}};

} // namespace formats::cases
