// PENDING: the rust-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable RustTable{"rust", {}, {}};

} // namespace formats::cases
