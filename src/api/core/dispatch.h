// The rule every catalogue function follows to reach the controller (or, for
// the functions the extension serves, the extension).
#pragma once

#include "api/core/library.h"

namespace td {

// Uninitialised: E_FAIL. Remote mode: `remote()`. Local mode: `local(held)`
// with the interface the library state holds in member `Held`, or E_FAIL
// when it holds none. Takes no lock and allocates nothing.
template <auto Held, class Local, class Remote>
Result DispatchTo(Local&& local, Remote&& remote) {
  LibraryState& lib = Library();
  if (!lib.Initialised()) return kE_FAIL;
  if (lib.Remote()) return remote();
  auto* held = lib.*Held;
  if (!held) return kE_FAIL;
  return local(held);
}

// The rule with the controller in local mode.
template <class Local, class Remote>
Result Dispatch(Local&& local, Remote&& remote) {
  return DispatchTo<&LibraryState::controller>(local, remote);
}

// The rule with the extension's interface in local mode.
template <class Local, class Remote>
Result DispatchExtension(Local&& local, Remote&& remote) {
  return DispatchTo<&LibraryState::extension>(local, remote);
}

}  // namespace td
