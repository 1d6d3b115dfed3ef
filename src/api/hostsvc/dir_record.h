// The directory entry record of the listing functions: 540 bytes, records
// back to back. The time is stored low half first, the size high half first.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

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
inline DirEntryRecord MakeDirRecord(const platform::DirEntry& entry) {
  DirEntryRecord r;
  std::memset(&r, 0, sizeof r);
  r.attributes = entry.attributes;
  r.writeTimeLow = static_cast<uint32_t>(entry.writeTime);
  r.writeTimeHigh = static_cast<uint32_t>(entry.writeTime >> 32);
  r.sizeHigh = static_cast<uint32_t>(entry.size >> 32);
  r.sizeLow = static_cast<uint32_t>(entry.size);
  const size_t n = std::min<size_t>(entry.name.size(), kDirRecordNameChars - 1);
  for (size_t i = 0; i < n; ++i) r.name[i] = static_cast<uint16_t>(entry.name[i]);
  return r;
}

}  // namespace td
