// PENDING: the awk-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable AwkTable{"awk", {}, {}};

} // namespace formats::cases
