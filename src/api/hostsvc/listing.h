// Listings of a directory on the library's own machine.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace td {

// Appends "|name" for every entry of `directory` but "." and ".." to the
// text in `buffer` (`capacity` characters), as the system returns them. Only
// whole entries are appended and the text stays terminated inside capacity:
// an entry that no longer fits ends the listing with E_FAIL. S_OK when the
// directory was read to its end; E_FAIL when it cannot be searched or its
// search pattern (the directory and "\*") does not fit in capacity
// characters (nothing appended), or the search failed.
Result ListLocalDirText(const tdchar* directory, tdchar* buffer, int32_t capacity);

// Fills records[0 .. n-1] with the entries of `directory`, "." and ".."
// included, and stores the number written in *count: S_OK when every entry
// was recorded, E_FAIL when the array filled up (further entries not looked
// for), the directory cannot be searched or n < 1 (nothing written, count 0).
Result ListLocalDirEntries(const tdchar* directory, int32_t n, void* records, int32_t* count);

}  // namespace td
