// PENDING: the sh-printf-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable ShPrintfTable{"sh-printf", {}, {}};

} // namespace formats::cases
