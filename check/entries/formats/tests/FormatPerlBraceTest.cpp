// PENDING: the perl-brace-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable PerlBraceTable{"perl-brace", {}, {}};

} // namespace formats::cases
