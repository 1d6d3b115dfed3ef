// The system's version on Windows: GetVersionExW with the basic record.
#include "platform/system_version.h"

#include <windows.h>

namespace td::platform {

bool QuerySystemVersion(uint32_t* major, uint32_t* minor, tdstring* name) {
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExW(&info)) return false;
#pragma GCC diagnostic pop
  *major = info.dwMajorVersion;
  *minor = info.dwMinorVersion;
  *name = L"Windows";
  return true;
}

}  // namespace td::platform
