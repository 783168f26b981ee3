// PENDING: the kde-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable KdeTable{"kde", {}, {}};

} // namespace formats::cases
