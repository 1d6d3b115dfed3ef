// The user interface on Windows: owner-less message boxes and synchronous
// window messages.
#include "platform/ui.h"

#include <windows.h>

namespace td::platform {

void ShowMessage(const tdchar* text) { MessageBoxW(nullptr, text, nullptr, MB_OK); }

void SendWindowMessage(uintptr_t window, uint32_t message, intptr_t wparam, intptr_t lparam) {
  SendMessageW(reinterpret_cast<HWND>(window), message, static_cast<WPARAM>(wparam),
               static_cast<LPARAM>(lparam));
}

}  // namespace td::platform
