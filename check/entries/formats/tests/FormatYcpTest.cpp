// PENDING: the ycp-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable YcpTable{"ycp", {}, {}};

} // namespace formats::cases
