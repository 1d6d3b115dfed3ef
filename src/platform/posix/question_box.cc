// The question box on POSIX: there is no desktop and no one to answer, so
// no box is shown and no thread runs; the box stays "shown" until it is
// closed, and its question is never answered (no cancel).
#include "platform/question_box.h"

namespace td::platform {

struct QuestionBoxObject {
  BoxAnswer answer = BoxAnswer::kOpen;
};

QuestionBoxHandle OpenQuestionBox(const tdchar*, const tdchar*, BoxAnswerFn, void*) {
  return new QuestionBoxObject;
}

BoxAnswer QuestionBoxAnswer(QuestionBoxHandle box) {
  return box ? box->answer : BoxAnswer::kClosed;
}

void CloseQuestionBox(QuestionBoxHandle box) { delete box; }

}  // namespace td::platform
