// PENDING: the sh-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable ShTable{"sh", {}, {}};

} // namespace formats::cases
