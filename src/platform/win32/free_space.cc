// The caller's free space on Windows: GetDiskFreeSpaceExW's first count.
#include "platform/free_space.h"

#include <windows.h>

namespace td::platform {

bool CallerFreeBytes(const tdchar* location, uint64_t* freeBytes) {
  ULARGE_INTEGER callerFree;
  if (!location || !GetDiskFreeSpaceExW(location, &callerFree, nullptr, nullptr)) return false;
  *freeBytes = callerFree.QuadPart;
  return true;
}

}  // namespace td::platform
