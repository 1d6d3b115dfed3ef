// The caller's free space on POSIX: statvfs's blocks available to
// unprivileged users.
#include "platform/free_space.h"

#include <sys/statvfs.h>

#include <string>

#include "platform/posix/utf8.h"

namespace td::platform {

bool CallerFreeBytes(const tdchar* location, uint64_t* freeBytes) {
  if (!location) return false;
  std::string path;
  posix::AppendUtf8(location, TextLength(location), &path);
  struct statvfs info;
  if (statvfs(path.c_str(), &info) != 0) return false;
  *freeBytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
  return true;
}

}  // namespace td::platform
