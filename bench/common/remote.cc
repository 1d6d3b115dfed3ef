#include "common/remote.h"

#include <memory>
#include <string>

#include "support/tdapi_loader.h"

namespace td::bench {

bool OpenRemoteWithStandIn(InitRemoteFn init, const char* host, int32_t timeoutMs,
                           const char* standInPath) {
  const std::string ascii = host;
  const std::basic_string<TDCHAR> text(ascii.begin(), ascii.end());
  if (init(text.c_str(), timeoutMs) == 0) return true;
  std::unique_ptr<td::test::LoadedLibrary> standIn(new td::test::LoadedLibrary(standInPath));
  if (!standIn->loaded()) return false;
  // Left loaded until the process ends: the library works with it from now on.
  standIn.release();
  return init(text.c_str(), timeoutMs) == 0;
}

}  // namespace td::bench
