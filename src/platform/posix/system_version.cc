// The system's version on POSIX: uname's kernel release (major.minor) and
// the kernel's own name.
#include "platform/system_version.h"

#include <sys/utsname.h>

#include <cstdlib>

#include "platform/text.h"

namespace td::platform {

bool QuerySystemVersion(uint32_t* major, uint32_t* minor, tdstring* name) {
  utsname info;
  if (uname(&info) != 0) return false;
  char* end = nullptr;
  *major = static_cast<uint32_t>(std::strtoul(info.release, &end, 10));
  *minor = (end && *end == '.') ? static_cast<uint32_t>(std::strtoul(end + 1, nullptr, 10)) : 0;
  *name = AnsiToWide(info.sysname);
  return true;
}

}  // namespace td::platform
