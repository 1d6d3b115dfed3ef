// The foreground window on Windows.
#include "platform/foreground.h"

#include <windows.h>

namespace td::platform {

void* ForegroundWindow() { return GetForegroundWindow(); }

void RestoreForegroundWindow(void* window) {
  if (window) SetForegroundWindow(static_cast<HWND>(window));
}

}  // namespace td::platform
