// PENDING: the qt-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable QtTable{"qt", {}, {}};

} // namespace formats::cases
