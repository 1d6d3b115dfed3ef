// The little user interface the library has: message boxes and window
// messages to alarm receiver windows.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace td::platform {

// Shows a message box without owner window and without caption, with an OK
// button, and returns when it is closed (at once where no display exists).
void ShowMessage(const tdchar* text);

constexpr uint32_t kWmUser = 0x400;
// Sends `message` synchronously to `window` (a window handle's value) and
// returns when the window's thread has handled it.
void SendWindowMessage(uintptr_t window, uint32_t message, intptr_t wparam, intptr_t lparam);

}  // namespace td::platform
