// PENDING: the ocaml-format table is being written.
#include "FormatCases.h"

namespace formats::cases {

const TFormatTable OCamlTable{"ocaml", {}, {}};

} // namespace formats::cases
