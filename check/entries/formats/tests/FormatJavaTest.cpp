// PENDING: the java-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable JavaTable{"java", {}, {}};

} // namespace formats::cases
