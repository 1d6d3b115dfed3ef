// A question box: a text with OK and Cancel buttons, without owner window,
// shown on a thread of its own while the caller goes on working.
#pragma once

#include "platform/types.h"

namespace td::platform {

enum class BoxAnswer : int {
  kOpen = 0,       // still shown
  kOk = 1,         // the user pressed OK
  kCancel = 2,     // the user pressed Cancel (or closed the box)
  kClosed = 3,     // closed by CloseQuestionBox
  kNoDisplay = 4,  // no box could be shown (no desktop)
};

// Called on the box's thread when the user answered, before the box's
// thread ends; never for a box closed by CloseQuestionBox.
using BoxAnswerFn = void (*)(void* context, BoxAnswer answer);

using QuestionBoxHandle = struct QuestionBoxObject*;

// Shows `text` under `caption` on a new thread; null when no thread could be
// started. The texts are copied.
QuestionBoxHandle OpenQuestionBox(const tdchar* text, const tdchar* caption, BoxAnswerFn onAnswer,
                                  void* context);
// The box's answer so far; kOpen while it is shown.
BoxAnswer QuestionBoxAnswer(QuestionBoxHandle box);
// Closes the box if it is still shown, without calling onAnswer, waits for
// its thread to end (the thread is asked, never killed) and frees the handle.
// Null does nothing.
void CloseQuestionBox(QuestionBoxHandle box);

}  // namespace td::platform
