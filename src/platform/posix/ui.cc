// The user interface on POSIX: there is no desktop. A message box becomes its
// text, as UTF-8, on standard error and returns at once (as a box does where
// no display exists); there are no windows, so window messages go nowhere
// and window receivers of alarms hear nothing.
#include "platform/ui.h"

#include <cstdio>
#include <string>

#include "platform/text.h"

namespace td::platform {

void ShowMessage(const tdchar* text) {
  std::fprintf(stderr, "%s\n", WideToAnsi(text).c_str());
  std::fflush(stderr);
}

void SendWindowMessage(uintptr_t window, uint32_t message, intptr_t wparam, intptr_t lparam) {}

}  // namespace td::platform
