// PENDING: the object-pascal-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable ObjectPascalTable{"object-pascal", {}, {}};

} // namespace formats::cases
