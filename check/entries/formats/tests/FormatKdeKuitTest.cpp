// PENDING: the kde-kuit-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable KdeKuitTable{"kde-kuit", {}, {}};

} // namespace formats::cases
