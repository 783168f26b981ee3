// PENDING: the ruby-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable RubyTable{"ruby", {}, {}};

} // namespace formats::cases
