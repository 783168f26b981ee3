// PENDING: the csharp-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable CSharpTable{"csharp", {}, {}};

} // namespace formats::cases
