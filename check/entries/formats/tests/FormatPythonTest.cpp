// PENDING: the python-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable PythonTable{"python", {}, {}};

} // namespace formats::cases
