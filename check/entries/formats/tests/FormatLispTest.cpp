// PENDING: the lisp-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable LispTable{"lisp", {}, {}};

} // namespace formats::cases
