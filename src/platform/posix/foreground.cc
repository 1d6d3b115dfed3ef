// The foreground window on POSIX: there is no desktop, so there is none.
#include "platform/foreground.h"

namespace td::platform {

void* ForegroundWindow() { return nullptr; }

void RestoreForegroundWindow(void* /*window*/) {}

}  // namespace td::platform
