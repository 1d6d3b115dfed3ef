// Windows only: an alarm reaches a registered window as a synchronous
// WM_USER with wparam and lparam, before DispatchAlarm returns.
#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "connection/link.h"

namespace td {
namespace {

std::atomic<int> heardW{0}, heardL{0}, heardCount{0};

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_USER) {
    heardW = static_cast<int>(w);
    heardL = static_cast<int>(l);
    ++heardCount;
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

TEST(AlarmWindow, ReceivesWmUserSynchronously) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TdAlarmReceiverTest";
  RegisterClassW(&wc);
  std::atomic<HWND> window{nullptr};
  std::atomic<bool> quit{false};
  // The window lives on a thread of its own that pumps its messages.
  std::thread owner([&] {
    HWND w = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             wc.hInstance, nullptr);
    window = w;
    MSG msg;
    while (!quit && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    if (w) DestroyWindow(w);
  });
  for (int i = 0; i < 200 && !window; ++i) Sleep(5);
  ASSERT_NE(window.load(), nullptr);

  auto link = std::make_unique<CTCPClientLink>();
  int index = 0;
  ASSERT_EQ(link->RegisterAlarmReceiver(1, reinterpret_cast<intptr_t>(window.load()), &index),
            kS_OK);
  EXPECT_EQ(link->DispatchAlarm(5, 7), 0);
  EXPECT_EQ(heardCount.load(), 1);  // handled before the dispatch returned
  EXPECT_EQ(heardW.load(), 5);
  EXPECT_EQ(heardL.load(), 7);

  quit = true;
  PostMessageW(window.load(), WM_NULL, 0, 0);
  owner.join();
}

}  // namespace
}  // namespace td
