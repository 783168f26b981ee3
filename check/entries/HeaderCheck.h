#pragma once

// The header entry's fields, as msgfmt --check-header holds them: the
// fields a translation needs, each present and no longer the template's
// placeholder, and a charset that every gettext can convert from.

#include "entries/EntryFindings.h"
#include "entries/PoCatalogue.h"

#include <string_view>
#include <vector>

// Adds a finding (efHeader, at the header) for each fault of the header of
// the catalogue, or one when it has no header.
void CheckHeader(const TPoCatalogue& catalogue, std::vector<TEntryFinding>& findings);

// Whether gettext counts a charset name among the portable ones (letter
// case aside).
bool IsPortableCharset(std::string_view charset);
