// Searching a directory entry by entry, in the order the file system keeps them.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace td::platform {

// File attribute bits as the file system reports them.
constexpr uint32_t kAttributeDirectory = 0x10;
constexpr uint32_t kAttributeNormal = 0x80;

// One entry of a directory.
struct DirEntry {
  uint32_t attributes = 0;
  uint64_t writeTime = 0;  // 100-ns intervals since 1601-01-01 UTC
  uint64_t size = 0;       // bytes
  tdstring name;           // without the directory
};

// A running search.
using DirSearchHandle = struct DirSearchObject*;

// Starts the search of `pattern`, a directory followed by "\*" (every entry,
// "." and ".." included), and stores its first entry in *entry; null when the
// directory cannot be searched or has no entry.
DirSearchHandle FindFirstEntry(const tdchar* pattern, DirEntry* entry);
// The next entry: true with *entry filled; false when there is none, with
// *noMoreEntries telling whether the search simply ended (rather than failed).
bool FindNextEntry(DirSearchHandle search, DirEntry* entry, bool* noMoreEntries);
// Ends the search; null does nothing.
void CloseDirSearch(DirSearchHandle search);

}  // namespace td::platform
