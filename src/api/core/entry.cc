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

// The C++ runtime's registration of a shared object's teardown, and the
// object's own handle (what the compiler uses for every static member).
extern "C" int __cxa_atexit(void (*fn)(void*), void* argument, void* dso);
extern "C" void* __dso_handle;

namespace {

void OnUnload(void*) { td::DetachLibrary(); }

// Runs after the static members are built. The detach step is registered as
// part of this shared object's teardown, which runs at dlclose as well as at
// exit, and always before the destructors of statics built earlier. (A plain
// atexit would do the same with glibc alone, but the sanitizers' atexit
// belongs to the whole process and would run it after the unload.)
__attribute__((constructor(TD_LIBRARY_ENTRY_PRIORITY))) void OnLoad() {
  td::AttachLibrary();
  __cxa_atexit(&OnUnload, nullptr, &__dso_handle);
}

}  // namespace

#endif
