// The question box on Windows: a message box with OK and Cancel on a thread
// of its own. Closing it from outside is cooperative: the closer marks the
// box as closing and sends its window WM_CLOSE until the thread has left
// MessageBoxW; the thread is never terminated.
#include "platform/question_box.h"

#include <windows.h>

#include <atomic>
#include <string>

#include "platform/thread.h"

namespace td::platform {

namespace {

// How often the closer looks for the box's window while the thread runs on:
// the window may not exist yet when the close is asked for.
constexpr int kClosePollMs = 10;
// The longest the closer waits for the thread: a box that does not go in
// that time (a hung desktop) is left behind with its memory rather than
// killed in the middle of the window system's code.
constexpr int kClosePolls = 1000;

}  // namespace

struct QuestionBoxObject {
  std::wstring text, caption;
  BoxAnswerFn onAnswer = nullptr;
  void* context = nullptr;
  std::atomic<int> answer{static_cast<int>(BoxAnswer::kOpen)};
  std::atomic<bool> closing{false};
  ThreadHandle thread = nullptr;
  uint32_t threadId = 0;  // the Windows thread id, which EnumThreadWindows takes
};

namespace {

uint32_t BoxThread(void* argument) {
  auto* box = static_cast<QuestionBoxObject*>(argument);
  BoxAnswer a = BoxAnswer::kClosed;
  if (!box->closing.load()) {
    const int r = MessageBoxW(nullptr, box->text.c_str(), box->caption.c_str(),
                              MB_OKCANCEL | MB_SETFOREGROUND);
    a = r == IDOK ? BoxAnswer::kOk : r == IDCANCEL ? BoxAnswer::kCancel : BoxAnswer::kNoDisplay;
    if (box->closing.load())
      a = BoxAnswer::kClosed;
    else if ((a == BoxAnswer::kOk || a == BoxAnswer::kCancel) && box->onAnswer)
      box->onAnswer(box->context, a);
  }
  box->answer.store(static_cast<int>(a));
  return 0;
}

BOOL CALLBACK CloseDialog(HWND window, LPARAM) {
  wchar_t cls[16] = {};
  if (GetClassNameW(window, cls, 16) > 0 && lstrcmpW(cls, L"#32770") == 0)
    PostMessageW(window, WM_CLOSE, 0, 0);
  return TRUE;
}

}  // namespace

QuestionBoxHandle OpenQuestionBox(const tdchar* text, const tdchar* caption, BoxAnswerFn onAnswer,
                                  void* context) {
  auto* box = new QuestionBoxObject;
  box->text = text ? text : L"";
  box->caption = caption ? caption : L"";
  box->onAnswer = onAnswer;
  box->context = context;
  box->thread = StartThread(BoxThread, box, &box->threadId);
  if (!box->thread) {
    delete box;
    return nullptr;
  }
  return box;
}

BoxAnswer QuestionBoxAnswer(QuestionBoxHandle box) {
  return box ? static_cast<BoxAnswer>(box->answer.load()) : BoxAnswer::kClosed;
}

void CloseQuestionBox(QuestionBoxHandle box) {
  if (!box) return;
  box->closing.store(true);
  bool ended = false;
  for (int i = 0; i < kClosePolls && !ended; ++i) {
    ended = WaitForThread(box->thread, kClosePollMs);
    if (!ended) EnumThreadWindows(box->threadId, CloseDialog, 0);
  }
  CloseThread(box->thread);
  if (ended) delete box;
}

}  // namespace td::platform
