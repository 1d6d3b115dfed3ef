// Calling any export of the table by ordinal, with one machine word per
// argument: the program binds every function by its name in the public
// header, which the import library resolves to its ordinal.
#pragma once

#include <cstdint>

namespace tdctl {

using ExportCall = int32_t (*)(const intptr_t* words);

// The caller of the function exported at `ordinal`, or null when the table
// has none; `words` must hold one word per argument of its row.
ExportCall ExportFor(int32_t ordinal);

}  // namespace tdctl
