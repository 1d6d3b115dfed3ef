// The window in the foreground of the desktop.
#pragma once

namespace td::platform {

// The foreground window, or null when there is none (always on POSIX, which
// has no desktop).
void* ForegroundWindow();
// Makes `window` the foreground window again; null does nothing.
void RestoreForegroundWindow(void* window);

}  // namespace td::platform
