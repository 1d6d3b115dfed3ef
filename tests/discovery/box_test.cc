// The search's question box for real (Windows under Xvfb): a thread of the
// test finds the box by its caption and presses its buttons, as a user would.
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "lan_fixture.h"

namespace td::test {
namespace {

constexpr wchar_t kCaption[] = L"Auto Connection";
// How long the presser looks for a box before it gives up.
constexpr int kFindLimitMs = 10000;

HWND WaitForBox(HWND other) {
  for (int waited = 0; waited < kFindLimitMs; waited += 10) {
    HWND box = FindWindowW(nullptr, kCaption);
    if (box && box != other && IsWindowVisible(box)) return box;
    Sleep(10);
  }
  return nullptr;
}

class QuestionBox : public LanTest {
 protected:
  void SetUp() override {
    LanTest::SetUp();
    Host(0, "discovery silent");
    Host(1, "discovery silent");
    WriteSettings("<TransferMode>2</TransferMode>\n<SerialNo>NOBODY</SerialNo>\n");
  }
};

TEST_F(QuestionBox, CancelEndsTheSearchAtTheNextAttemptAndTheBoxGoes) {
  auto api = LoadSettingsApi();
  std::atomic<bool> pressed{false};
  wchar_t text[64] = {};
  std::thread user([&] {
    HWND box = WaitForBox(nullptr);
    if (!box) return;
    // The box's text is its one static control that holds text.
    for (HWND c = FindWindowExW(box, nullptr, L"Static", nullptr); c && !text[0];
         c = FindWindowExW(box, c, L"Static", nullptr))
      GetWindowTextW(c, text, 64);
    pressed = PostMessageW(box, WM_COMMAND, IDCANCEL, 0) != 0;
  });
  TDCHAR buffer[32];
  const auto start = Clock::now();
  EXPECT_EQ(api->SearchHostSerial(buffer, 32), -4);
  const long ms = ElapsedMs(start);
  user.join();
  EXPECT_TRUE(pressed) << "no box captioned Auto Connection appeared";
  EXPECT_EQ(std::wstring(text), L"Auto searching Server IP at Lan...");
  EXPECT_LT(ms, 15 * 1101) << "the cancel ended the search before its last attempt";
  EXPECT_EQ(FindWindowW(nullptr, kCaption), nullptr) << "the box is gone with the search";
  // The cancel was reported right after the datagram of the next attempt.
  const long datagrams = Field(HostState(0), "datagrams");
  EXPECT_GE(datagrams, 2);
  EXPECT_LT(datagrams, 15);
}

TEST_F(QuestionBox, OkClosesTheBoxAndTheNextAttemptShowsItAgain) {
  auto api = LoadSettingsApi();
  std::atomic<bool> okPressed{false}, shownAgain{false};
  std::thread user([&] {
    HWND first = WaitForBox(nullptr);
    if (!first) return;
    okPressed = PostMessageW(first, WM_COMMAND, IDOK, 0) != 0;
    // The search goes on; the next attempt brings a new box, which ends it.
    HWND again = WaitForBox(first);
    if (!again) again = WaitForBox(nullptr);
    if (!again) return;
    shownAgain = true;
    PostMessageW(again, WM_COMMAND, IDCANCEL, 0);
  });
  TDCHAR buffer[32];
  EXPECT_EQ(api->SearchHostSerial(buffer, 32), -4);
  user.join();
  EXPECT_TRUE(okPressed);
  EXPECT_TRUE(shownAgain);
  EXPECT_EQ(FindWindowW(nullptr, kCaption), nullptr);
}

TEST_F(QuestionBox, FoundAtOnceTheBoxIsClosedToo) {
  Host(0, "discovery answer");
  Host(0, "discovery serial NOBODY");
  auto api = LoadSettingsApi();
  TDCHAR buffer[32];
  EXPECT_EQ(api->SearchHostSerial(buffer, 32), 0);
  EXPECT_EQ(FindWindowW(nullptr, kCaption), nullptr);
}

}  // namespace
}  // namespace td::test
