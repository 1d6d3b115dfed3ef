// The directory entry record of the listing functions: 540 bytes, records
// back to back. The time is stored low half first, the size high half first.
#pragma once

#include <cstdint>

#include "platform/dir_search.h"
#include "platform/types.h"

namespace td {

// Characters of the record's name field, terminator included.
constexpr int kDirRecordNameChars = 260;

struct DirEntryRecord {
  uint32_t attributes;
  uint32_t writeTimeLow;
  uint32_t writeTimeHigh;
  uint32_t sizeHigh;
  uint32_t sizeLow;
  uint16_t name[kDirRecordNameChars];
};
static_assert(sizeof(DirEntryRecord) == 540, "the controller's record layout");

// The record of `entry`: a name longer than the field holds is cut to 259
// characters and terminated; the rest of the field is zero.
DirEntryRecord MakeDirRecord(const platform::DirEntry& entry);

}  // namespace td
