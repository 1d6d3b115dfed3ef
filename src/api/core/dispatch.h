// The rule every catalogue function follows to reach the controller.
#pragma once

#include "api/core/library.h"

namespace td {

// Uninitialised: E_FAIL. Remote mode: `remote()`. Local mode: `local(controller)`,
// or E_FAIL when no controller is held. Takes no lock and allocates nothing.
template <class Local, class Remote>
Result Dispatch(Local&& local, Remote&& remote) {
  LibraryState& lib = Library();
  if (!lib.initialised) return kE_FAIL;
  if (lib.remoteMode) return remote();
  if (!lib.controller) return kE_FAIL;
  return local(lib.controller);
}

}  // namespace td
