// PENDING: the smalltalk-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable SmalltalkTable{"smalltalk", {}, {}};

} // namespace formats::cases
