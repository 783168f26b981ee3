// PENDING: the qt-plural-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable QtPluralTable{"qt-plural", {}, {}};

} // namespace formats::cases
