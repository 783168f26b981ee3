// PENDING: the python-brace-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable PythonBraceTable{"python-brace", {}, {}};

} // namespace formats::cases
