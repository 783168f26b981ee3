// PENDING: the perl-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable PerlTable{"perl", {}, {}};

} // namespace formats::cases
