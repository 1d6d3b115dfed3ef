// The rule every catalogue function follows to reach the controller (or, for
// the functions the extension serves, the extension), and the host services
// that have a local form of their own in place of a controller slot.
#pragma once

#include "api/core/library.h"

namespace td {

// Uninitialised: E_FAIL. Remote mode: `remote()`. Local mode: `local()`.
// Takes no lock.
template <class Local, class Remote>
Result DispatchLocalForm(Local&& local, Remote&& remote) {
  LibraryState& lib = Library();
  if (!lib.Initialised()) return kE_FAIL;
  if (lib.Remote()) return remote();
  return local();
}

// The same with `local(held)` in local mode: the interface the library state
// holds in member `Held`, or E_FAIL when it holds none. Takes no lock and
// allocates nothing.
template <auto Held, class Local, class Remote>
Result DispatchTo(Local&& local, Remote&& remote) {
  return DispatchLocalForm(
      [&]() -> Result {
        auto* held = Library().*Held;
        return held ? local(held) : kE_FAIL;
      },
      remote);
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
