// PENDING: the lua-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable LuaTable{"lua", {}, {}};

} // namespace formats::cases
