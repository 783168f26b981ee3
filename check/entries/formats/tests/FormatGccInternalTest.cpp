// PENDING: the gcc-internal-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable GccInternalTable{"gcc-internal", {}, {}};

} // namespace formats::cases
