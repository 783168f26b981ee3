// PENDING: the php-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable PhpTable{"php", {}, {}};

} // namespace formats::cases
