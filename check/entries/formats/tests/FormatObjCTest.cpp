// PENDING: the objc-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable ObjCTable{"objc", {}, {}};

} // namespace formats::cases
