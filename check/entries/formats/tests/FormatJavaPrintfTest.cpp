// PENDING: the java-printf-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable JavaPrintfTable{"java-printf", {}, {}};

} // namespace formats::cases
