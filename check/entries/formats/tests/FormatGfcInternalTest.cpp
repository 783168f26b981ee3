// PENDING: the gfc-internal-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable GfcInternalTable{"gfc-internal", {}, {}};

} // namespace formats::cases
