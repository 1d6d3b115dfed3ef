// Where the operating system enters the library on load and unload.
#include "api/core/lifecycle.h"

#include "api/core/library.h"

#ifdef _WIN32

namespace {
// The loader's notification codes (winnt.h), spelled here because only the
// platform seam includes system headers.
constexpr unsigned long kProcessDetach = 0;
constexpr unsigned long kProcessAttach = 1;
}  // namespace

// The C runtime builds the static members before process attach and tears
// them down after process detach.
// A detach with `reserved` set comes from process exit: the system ends the
// other threads itself, and a thread woken or awaited now would race with its
// own end (under Wine that race takes the whole process down).
extern "C" int __stdcall DllMain(void* /*instance*/, unsigned long reason, void* reserved) {
  if (reason == kProcessAttach) td::AttachLibrary();
  if (reason == kProcessDetach) reserved ? td::DetachLibraryAtProcessExit() : td::DetachLibrary();
  return 1;
}

#else

#include <cstdlib>

namespace {

void OnUnload() { td::DetachLibrary(); }

// Runs after the static members are built. The detach step is registered
// with atexit, which in a shared object runs at dlclose as well as at exit,
// and always before the destructors of statics built earlier.
__attribute__((constructor(TD_LIBRARY_ENTRY_PRIORITY))) void OnLoad() {
  td::AttachLibrary();
  std::atexit(OnUnload);
}

}  // namespace

#endif
