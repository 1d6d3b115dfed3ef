// The dispatch rule for the host services that have a local form of their
// own in place of a controller slot.
#pragma once

#include "api/core/library.h"
#include "platform/types.h"

namespace td {

// Uninitialised: E_FAIL. Remote mode: `remote()`. Local mode: `local()`,
// which needs no controller. Takes no lock.
template <class Local, class Remote>
Result DispatchLocalForm(Local&& local, Remote&& remote) {
  LibraryState& lib = Library();
  if (!lib.Initialised()) return kE_FAIL;
  if (lib.Remote()) return remote();
  return local();
}

}  // namespace td
